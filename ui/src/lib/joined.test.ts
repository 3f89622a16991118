import { describe, expect, it } from "vitest";
import { joined } from "./joined";

describe("joined", () => {
  it("gives the one list itself, and several in order", () => {
    const one = [1, 2];
    expect(joined([one])).toBe(one);
    expect(joined([[1], [], [2, 3], [4]])).toEqual([1, 2, 3, 4]);
    expect(joined([])).toEqual([]);
  });

  it("keeps lists that hold lists as they are", () => {
    expect(joined([[[1]], [[2, 3]]])).toEqual([[1], [2, 3]]);
  });
});
