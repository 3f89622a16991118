import { describe, expect, it } from "vitest";
import { scrollLeftShowing } from "./strip-scroll";

describe("scrolling the tab strip to a tab", () => {
  // A strip 500 wide over tabs 200 wide.
  it.each([
    ["a tab in view stays put", 0, 200, 0],
    ["a tab past the right edge comes in at the right", 0, 600, 300],
    ["a tab partly past the right edge comes in at the right", 100, 500, 200],
    ["a tab before the left edge comes in at the left", 700, 200, 200],
    ["a tab partly before the left edge comes in at the left", 300, 200, 200],
  ])("%s", (_, scrollLeft, left, expected) => {
    expect(scrollLeftShowing({ scrollLeft, width: 500 }, { left, width: 200 })).toBe(expected);
  });

  it("shows the start of a tab wider than the strip", () => {
    expect(scrollLeftShowing({ scrollLeft: 0, width: 150 }, { left: 400, width: 200 })).toBe(400);
  });
});
