import { readStoredJson, writeStored } from "@/state/local-storage";
import { createStore, useStoreState } from "@/state/store";

export const THEME_KEY = "ovrel-theme";

export type ThemeSetting = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export interface ThemeState {
  readonly setting: ThemeSetting;
  readonly resolved: ResolvedTheme;
  setTheme(setting: ThemeSetting): void;
  /** Stores the opposite of the theme in force. */
  toggleTheme(): void;
}

export function readThemeSetting(stored: unknown): ThemeSetting {
  return stored === "light" || stored === "dark" || stored === "system" ? stored : "system";
}

export function resolveTheme(setting: ThemeSetting, prefersDark: boolean): ResolvedTheme {
  if (setting === "system") return prefersDark ? "dark" : "light";
  return setting;
}

function webViewPrefersDark(): boolean {
  try {
    return window.matchMedia?.("(prefers-color-scheme: dark)").matches ?? false;
  } catch {
    return false;
  }
}

export function createThemeStore(prefersDark: () => boolean = webViewPrefersDark) {
  const setting = readThemeSetting(readStoredJson(THEME_KEY));
  return createStore<ThemeState>((set, get) => ({
    setting,
    resolved: resolveTheme(setting, prefersDark()),
    setTheme: (next) => {
      writeStored(THEME_KEY, JSON.stringify(next));
      set({ setting: next, resolved: resolveTheme(next, prefersDark()) });
    },
    toggleTheme: () => get().setTheme(get().resolved === "dark" ? "light" : "dark"),
  }));
}

export const themeStore = createThemeStore();

export function useTheme<T>(select: (state: ThemeState) => T): T {
  return useStoreState(themeStore, select);
}
