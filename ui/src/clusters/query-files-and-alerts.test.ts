import { describe, expect, it } from "vitest";
import { alertsSource, noAlerts, noQueryFiles, provideAlerts, provideQueryFiles, queryFilesSource, subscribeQueryFilesAndAlerts } from "./query-files-and-alerts";

describe("the query files and alerts the clusters see", () => {
  it("are none until a feature provides them, and none again once it takes itself out", () => {
    expect(queryFilesSource()).toBe(noQueryFiles);
    const files = { ...noQueryFiles, filesFor: () => [{ id: "qf-1", name: "query-1", hasAlerts: false }] };
    const takeOut = provideQueryFiles(files);
    expect(queryFilesSource().filesFor("prod")).toHaveLength(1);
    takeOut();
    expect(queryFilesSource()).toBe(noQueryFiles);
  });

  it("tell their listeners of every change the provided store reports, and of the provision itself", () => {
    const listeners: (() => void)[] = [];
    const alerts = { ...noAlerts, subscribe: (listener: () => void) => (listeners.push(listener), () => listeners.splice(0)) };
    let changes = 0;
    const stop = subscribeQueryFilesAndAlerts(() => changes++);
    const takeOut = provideAlerts(alerts);
    expect(alertsSource()).toBe(alerts);
    listeners[0]!();
    expect(changes).toBe(2);
    takeOut();
    expect(listeners).toEqual([]);
    expect(changes).toBe(3);
    stop();
  });
});
