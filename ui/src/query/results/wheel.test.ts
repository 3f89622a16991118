import { describe, expect, it } from "vitest";
import { wheelScrollsWithin } from "./wheel";

// A box of the given scroll geometry; jsdom lays nothing out, so the numbers are set by hand.
function box(parent: HTMLElement | null, geometry?: { scrollTop: number; scrollHeight: number; clientHeight: number }): HTMLElement {
  const element = document.createElement("div");
  if (geometry) {
    element.style.overflowY = "auto";
    for (const [key, value] of Object.entries(geometry)) Object.defineProperty(element, key, { value, configurable: true });
  }
  (parent ?? document.body).appendChild(element);
  return element;
}

describe("wheelScrollsWithin", () => {
  it.each([
    ["down in a list with room below", { scrollTop: 0, scrollHeight: 300, clientHeight: 100 }, 40, true],
    ["up in a list with room above", { scrollTop: 50, scrollHeight: 300, clientHeight: 100 }, -40, true],
    ["down in a list at its end", { scrollTop: 200, scrollHeight: 300, clientHeight: 100 }, 40, false],
    ["up in a list at its top", { scrollTop: 0, scrollHeight: 300, clientHeight: 100 }, -40, false],
    ["in a list that does not overflow", { scrollTop: 0, scrollHeight: 100, clientHeight: 100 }, 40, false],
    ["sideways only", { scrollTop: 0, scrollHeight: 300, clientHeight: 100 }, 0, false],
  ])("scrolls %s: %s", (_case, geometry, deltaY, expected) => {
    const panel = box(null);
    const list = box(panel, geometry);
    const row = box(list);
    expect(wheelScrollsWithin(row, panel, deltaY)).toBe(expected);
  });

  it("finds an open value that scrolls inside a list at its end", () => {
    const panel = box(null);
    const list = box(panel, { scrollTop: 200, scrollHeight: 300, clientHeight: 100 });
    const value = box(list, { scrollTop: 0, scrollHeight: 400, clientHeight: 150 });
    expect(wheelScrollsWithin(value, panel, 40)).toBe(true);
  });

  it("looks no further than the boundary", () => {
    const editor = box(null, { scrollTop: 0, scrollHeight: 3000, clientHeight: 500 });
    const panel = box(editor);
    expect(wheelScrollsWithin(box(panel), panel, 40)).toBe(false);
  });
});
