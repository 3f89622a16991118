/** A small Kafka-style mark: a central node linked to four satellites, drawn in the current colour. */
export function KafkaLogo({ size = 16, className }: { size?: number; className?: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.6} className={className} aria-hidden="true">
      <circle cx="12" cy="4" r="2" />
      <circle cx="12" cy="12" r="2.6" />
      <circle cx="12" cy="20" r="2" />
      <circle cx="19" cy="8" r="1.8" />
      <circle cx="19" cy="16" r="1.8" />
      <path d="M12 6v3.4M12 14.6V18M14.3 10.8l3.1-1.8M14.3 13.2l3.1 1.8" />
    </svg>
  );
}
