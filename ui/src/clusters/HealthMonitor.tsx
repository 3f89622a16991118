import { useEffect, useRef } from "react";
import { settingsStore, useSettings } from "@/app-shell/settings";
import { createHealthChecks, scheduleHealthChecks, type HealthChecks } from "./health-checks";

/** Checks every connected cluster at the configured interval while mounted; draws nothing. */
export function HealthMonitor() {
  const { healthCheckIntervalSeconds } = useSettings();
  // Failure counts live as long as the monitor, across changes of the interval.
  const checks = useRef<HealthChecks | null>(null);
  checks.current ??= createHealthChecks({ maxReconnectAttempts: () => settingsStore.getState().maxReconnectAttempts });

  useEffect(() => scheduleHealthChecks(healthCheckIntervalSeconds, () => void checks.current?.runCycle()), [healthCheckIntervalSeconds]);
  return null;
}
