import { Bug, CircleX, Info, TriangleAlert, type LucideIcon } from "lucide-react";
import type { LogLevel } from "./entry";

const icons: Readonly<Record<LogLevel, LucideIcon>> = {
  debug: Bug,
  info: Info,
  warning: TriangleAlert,
  error: CircleX,
};

export function LevelIcon({ level, className }: { level: LogLevel; className?: string }) {
  const Icon = icons[level];
  return <Icon className={className} aria-hidden="true" />;
}
