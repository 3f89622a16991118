const two = (n: number) => String(n).padStart(2, "0");

/** 14.12.2024, 09:05 in local time; the raw text when it is no valid time. */
export function formatFileDate(time: string): string {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return time;
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}, ${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** "just now", "{m}m ago", "{h}h ago", "{d}d ago", then the older date as `olderDate` writes it. */
export function formatRelativeTime(time: string, now: Date = new Date(), olderDate: (time: string) => string = formatFileDate): string {
  const then = new Date(time).getTime();
  if (Number.isNaN(then)) return time;
  const minutes = Math.floor((now.getTime() - then) / 60000);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  if (hours < 24) return `${hours}h ago`;
  if (days < 7) return `${days}d ago`;
  return olderDate(time);
}
