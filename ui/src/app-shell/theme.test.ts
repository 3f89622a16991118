import { beforeEach, describe, expect, it } from "vitest";
import { createThemeStore, THEME_KEY } from "./theme";

beforeEach(() => localStorage.clear());

describe("the theme", () => {
  it.each<[string, string | null, string]>([
    ["a stored JSON text of a setting", '"dark"', "dark"],
    ["nothing stored", null, "system"],
    ["a text that is not JSON", "dark", "system"],
    ["an unknown setting", '"blue"', "system"],
    ["a JSON value of another kind", '{"theme":"dark"}', "system"],
  ])("starts from %s as %s", (_, text, setting) => {
    if (text !== null) localStorage.setItem(THEME_KEY, text);
    expect(createThemeStore(() => false).getState().setting).toBe(setting);
  });

  it.each<[boolean, string]>([
    [true, "dark"],
    [false, "light"],
  ])("resolves \"system\" by the colour-scheme preference (dark preferred: %s) to %s", (prefersDark, resolved) => {
    expect(createThemeStore(() => prefersDark).getState().resolved).toBe(resolved);
  });

  it("stores a chosen setting as a JSON text", () => {
    const store = createThemeStore(() => false);
    store.getState().setTheme("dark");
    expect(localStorage.getItem(THEME_KEY)).toBe('"dark"');
    expect(store.getState().resolved).toBe("dark");
  });

  it("toggled while \"system\" resolves to dark stores \"light\"", () => {
    const store = createThemeStore(() => true);
    store.getState().toggleTheme();
    expect(localStorage.getItem(THEME_KEY)).toBe('"light"');
    expect(store.getState()).toMatchObject({ setting: "light", resolved: "light" });
  });
});
