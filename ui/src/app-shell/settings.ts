import { isRecord } from "@/state/local-storage";
import { createPersistedStore } from "@/state/persisted-store";
import { useStoreState } from "@/state/store";

export const SETTINGS_KEY = "ovrel-settings";

export interface Settings {
  /** Seconds between health checks; 0 turns them off. */
  readonly healthCheckIntervalSeconds: number;
  readonly maxReconnectAttempts: number;
}

export interface SettingsState extends Settings {
  updateSettings(settings: Partial<Settings>): void;
}

export const defaultSettings: Settings = { healthCheckIntervalSeconds: 30, maxReconnectAttempts: 3 };

const isWholeNumber = (value: unknown): value is number => Number.isSafeInteger(value) && (value as number) >= 0;

/** The stored settings that read: whole numbers of the known keys; anything else keeps its default. */
export function restoreSettings(stored: unknown): Partial<Settings> {
  if (!isRecord(stored)) return {};
  return {
    ...(isWholeNumber(stored.healthCheckIntervalSeconds) && { healthCheckIntervalSeconds: stored.healthCheckIntervalSeconds }),
    ...(isWholeNumber(stored.maxReconnectAttempts) && { maxReconnectAttempts: stored.maxReconnectAttempts }),
  };
}

export function createSettingsStore() {
  return createPersistedStore<SettingsState, Settings>(
    SETTINGS_KEY,
    (set) => ({
      ...defaultSettings,
      updateSettings: (settings) => set(restoreSettings(settings)),
    }),
    {
      pick: ({ healthCheckIntervalSeconds, maxReconnectAttempts }) => ({ healthCheckIntervalSeconds, maxReconnectAttempts }),
      restore: restoreSettings,
    },
  );
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;

export const settingsStore: SettingsStore = createSettingsStore();

export function useSettings(): Settings {
  const healthCheckIntervalSeconds = useStoreState(settingsStore, (state) => state.healthCheckIntervalSeconds);
  const maxReconnectAttempts = useStoreState(settingsStore, (state) => state.maxReconnectAttempts);
  return { healthCheckIntervalSeconds, maxReconnectAttempts };
}
