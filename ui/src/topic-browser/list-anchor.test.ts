import { describe, expect, it } from "vitest";
import { freshAnchor, leavesFollowMode, nextAnchor } from "./list-anchor";

describe("list anchoring", () => {
  it("falls by the number of rows added above once the list has rows, and starts over when it shrinks", () => {
    const first = nextAnchor(freshAnchor, 5);
    expect(first).toEqual({ firstItemIndex: 200000, previousCount: 5 });
    const grown = nextAnchor(first, 15);
    expect(grown).toEqual({ firstItemIndex: 199990, previousCount: 15 });
    expect(nextAnchor(grown, 15)).toBe(grown);
    expect(nextAnchor(grown, 0)).toEqual(freshAnchor);
    expect(nextAnchor(grown, 3)).toEqual({ firstItemIndex: 200000, previousCount: 3 });
  });

  it("keeps the index while following, so the newest rows appear at the top", () => {
    const first = nextAnchor(freshAnchor, 5, true);
    expect(nextAnchor(first, 15, true)).toEqual({ firstItemIndex: 200000, previousCount: 15 });
    expect(nextAnchor(nextAnchor(first, 15, true), 25, false)).toEqual({ firstItemIndex: 199990, previousCount: 25 });
  });

  it.each([
    [0, false],
    [5, false],
    [5.5, true],
    [300, true],
  ])("a scroll offset of %d px leaves follow mode: %s", (offset, leaves) => {
    expect(leavesFollowMode(offset)).toBe(leaves);
  });
});
