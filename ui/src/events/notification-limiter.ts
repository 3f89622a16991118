export const NOTIFICATION_INTERVAL_MS = 5000;

/** At most one desktop notification per alert every 5,000 ms; a denied one does not move the window. */
export class NotificationLimiter {
  private readonly lastShown = new Map<string, number>();

  constructor(private readonly intervalMs = NOTIFICATION_INTERVAL_MS) {}

  /** May the alert notify at `now` (ms since the epoch)? A yes is recorded. */
  mayNotify(alertId: string, now: number): boolean {
    const last = this.lastShown.get(alertId);
    if (last !== undefined && now - last < this.intervalMs) return false;
    this.lastShown.set(alertId, now);
    return true;
  }
}
