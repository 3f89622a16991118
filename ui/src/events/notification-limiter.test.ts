import { describe, expect, it } from "vitest";
import { NotificationLimiter } from "./notification-limiter";

describe("the notification limiter", () => {
  it.each<[string, [alertId: string, now: number][], boolean[]]>([
    ["allows the first notification of an alert", [["a", 1000]], [true]],
    ["denies a second within 5,000 ms", [["a", 1000], ["a", 5999]], [true, false]],
    ["allows one exactly 5,000 ms later", [["a", 1000], ["a", 6000]], [true, true]],
    ["keeps each alert apart", [["a", 1000], ["b", 1001]], [true, true]],
    ["measures from the last shown notification, not the last denied one", [["a", 0], ["a", 4000], ["a", 5000]], [true, false, true]],
  ])("%s", (_, asks, answers) => {
    const limiter = new NotificationLimiter();
    expect(asks.map(([alertId, now]) => limiter.mayNotify(alertId, now))).toEqual(answers);
  });
});
