import { beforeEach, describe, expect, it, vi } from "vitest";
import { createSettingsStore, SETTINGS_KEY } from "./settings";

beforeEach(() => localStorage.clear());

const stored = () => localStorage.getItem(SETTINGS_KEY);

describe("the stored settings", () => {
  it("are written whole in the persisted shape on every change", () => {
    const store = createSettingsStore();
    store.getState().updateSettings({ maxReconnectAttempts: 5 });
    expect(stored()).toBe('{"state":{"healthCheckIntervalSeconds":30,"maxReconnectAttempts":5},"version":0}');
  });

  it("keep health checks off after a restart when the interval was stored as 0", () => {
    localStorage.setItem(SETTINGS_KEY, '{"state":{"healthCheckIntervalSeconds":0,"maxReconnectAttempts":3},"version":0}');
    expect(createSettingsStore().getState().healthCheckIntervalSeconds).toBe(0);
  });

  it.each<[string, string, { healthCheckIntervalSeconds: number; maxReconnectAttempts: number }]>([
    ["a missing key is defaulted", '{"state":{"maxReconnectAttempts":7},"version":0}', { healthCheckIntervalSeconds: 30, maxReconnectAttempts: 7 }],
    ["a text that does not parse reads as the defaults", '{"state":{"healthCheck', { healthCheckIntervalSeconds: 30, maxReconnectAttempts: 3 }],
    ["values that are not whole numbers keep their defaults", '{"state":{"healthCheckIntervalSeconds":"10","maxReconnectAttempts":2.5},"version":0}', { healthCheckIntervalSeconds: 30, maxReconnectAttempts: 3 }],
    ["a negative number keeps its default", '{"state":{"healthCheckIntervalSeconds":-5},"version":0}', { healthCheckIntervalSeconds: 30, maxReconnectAttempts: 3 }],
    ["a state that is not an object reads as the defaults", '{"state":null,"version":0}', { healthCheckIntervalSeconds: 30, maxReconnectAttempts: 3 }],
    ["another version is still read", '{"state":{"healthCheckIntervalSeconds":60},"version":2}', { healthCheckIntervalSeconds: 60, maxReconnectAttempts: 3 }],
  ])("are restored tolerantly: %s", (_, text, expected) => {
    localStorage.setItem(SETTINGS_KEY, text);
    const { healthCheckIntervalSeconds, maxReconnectAttempts } = createSettingsStore().getState();
    expect({ healthCheckIntervalSeconds, maxReconnectAttempts }).toEqual(expected);
  });

  it("drop unknown keys, which the next write leaves out", () => {
    localStorage.setItem(SETTINGS_KEY, '{"state":{"healthCheckIntervalSeconds":10,"theme":"dark"},"extra":1,"version":0}');
    const store = createSettingsStore();
    expect(store.getState()).not.toHaveProperty("theme");
    store.getState().updateSettings({ maxReconnectAttempts: 1 });
    expect(JSON.parse(stored()!)).toEqual({ state: { healthCheckIntervalSeconds: 10, maxReconnectAttempts: 1 }, version: 0 });
  });

  it("still change when local storage refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = createSettingsStore();
    store.getState().updateSettings({ healthCheckIntervalSeconds: 15 });
    expect(store.getState().healthCheckIntervalSeconds).toBe(15);
  });
});
