import { afterEach, describe, expect, it } from "vitest";
import { renderHook } from "@testing-library/react";
import { appActivityLog } from "@/activity-log/app-log";
import { FakePlatform } from "@/platform/fake-platform";
import { BACKEND_LOG, CONSUMER_BUFFER_FULL, MESSAGES_BATCH } from "./intake";
import { useBackendEvents } from "./use-backend-events";

const events = [MESSAGES_BATCH, CONSUMER_BUFFER_FULL, BACKEND_LOG];

afterEach(() => appActivityLog.getState().clearEntries());

describe("the live-event intake hook", () => {
  it("listens to the three backend events while mounted and to none afterwards", () => {
    const platform = new FakePlatform();
    const restore = platform.install();
    try {
      const { unmount } = renderHook(() => useBackendEvents());
      expect(events.map((event) => platform.listenerCount(event))).toEqual([1, 1, 1]);
      platform.emit(BACKEND_LOG, { level: "info", message: "connect completed", category: "api", clusterId: null, details: null, durationMs: 5 });
      expect(appActivityLog.getState().entries.at(-1)).toMatchObject({ message: "connect completed", source: "ovrel" });
      unmount();
      expect(events.map((event) => platform.listenerCount(event))).toEqual([0, 0, 0]);
    } finally {
      restore();
    }
  });
});
