// @vitest-environment node
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const css = readFileSync(new URL("./theme.css", import.meta.url), "utf8");

function tokensOf(selector: string): Record<string, string> {
  const start = css.indexOf(`${selector} {`);
  const block = css.slice(start, css.indexOf("}", start));
  return Object.fromEntries([...block.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map(([, name, value]) => [name, value!.trim()]));
}

// token, light, dark
const tokens: [string, string, string][] = [
  ["--background", "oklch(100% 0 0)", "oklch(18% 0 0)"],
  ["--foreground", "oklch(14.5% 0 0)", "oklch(98.5% 0 0)"],
  ["--card", "oklch(100% 0 0)", "oklch(22% 0 0)"],
  ["--card-foreground", "oklch(14.5% 0 0)", "oklch(98.5% 0 0)"],
  ["--popover", "oklch(100% 0 0)", "oklch(22% 0 0)"],
  ["--popover-foreground", "oklch(14.5% 0 0)", "oklch(98.5% 0 0)"],
  ["--primary", "oklch(20.5% 0 0)", "oklch(92.2% 0 0)"],
  ["--primary-foreground", "oklch(98.5% 0 0)", "oklch(22% 0 0)"],
  ["--secondary", "oklch(97% 0 0)", "oklch(30% 0 0)"],
  ["--secondary-foreground", "oklch(20.5% 0 0)", "oklch(98.5% 0 0)"],
  ["--muted", "oklch(97% 0 0)", "oklch(30% 0 0)"],
  ["--muted-foreground", "oklch(55.6% 0 0)", "oklch(70.8% 0 0)"],
  ["--accent", "oklch(97% 0 0)", "oklch(30% 0 0)"],
  ["--accent-foreground", "oklch(20.5% 0 0)", "oklch(98.5% 0 0)"],
  ["--destructive", "oklch(57.7% .245 27.325)", "oklch(70.4% .191 22.216)"],
  ["--border", "oklch(92.2% 0 0)", "oklch(100% 0 0/.12)"],
  ["--input", "oklch(92.2% 0 0)", "oklch(100% 0 0/.18)"],
  ["--ring", "oklch(70.8% 0 0)", "oklch(55.6% 0 0)"],
];

describe("the design tokens", () => {
  const light = tokensOf(":root");
  const dark = tokensOf(".dark");

  it.each(tokens)("%s is %s in the light theme and %s in the dark theme", (token, lightValue, darkValue) => {
    expect(light[token]).toBe(lightValue);
    expect(dark[token]).toBe(darkValue);
  });

  it("has a base radius shared by both themes and no token of its own in either beyond these", () => {
    expect(light["--radius"]).toBe(".625rem");
    expect(Object.keys(light).sort()).toEqual([...tokens.map(([token]) => token), "--radius"].sort());
    expect(Object.keys(dark).sort()).toEqual(tokens.map(([token]) => token).sort());
  });

  it("switches theme by the class dark on the root element", () => {
    expect(css).toContain("@custom-variant dark (&:where(.dark, .dark *));");
  });
});
