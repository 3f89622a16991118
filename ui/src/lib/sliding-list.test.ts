import { describe, expect, it } from "vitest";
import { SlidingList } from "./sliding-list";

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

describe("SlidingList", () => {
  it("reads from both ends and keeps the newest up to the limit", () => {
    const list = SlidingList.empty<number>().withAdded(range(0, 5), 3);
    expect(list.toArray()).toEqual([2, 3, 4]);
    expect([list.at(0), list.fromNewest(0), list.at(3), list.fromNewest(-1)]).toEqual([2, 4, undefined, undefined]);
    expect([list.at(-1), list.at(-3), list.at(-4), list.fromNewest(3)]).toEqual([4, 2, undefined, undefined]);
    expect(list.toNewestFirst()).toEqual([4, 3, 2]);
    expect(list.withoutOldest(2).toArray()).toEqual([4]);
    expect(list.withoutOldest(9).length).toBe(0);
  });

  it("leaves every earlier list as it was, through branches and compactions", () => {
    const base = SlidingList.empty<number>().withAdded(range(0, 10));
    const longer = base.withAdded(range(10, 5));
    const branch = base.withAdded([-1, -2]);
    const slid = longer.withAdded(range(15, 2000), 600);
    expect(base.toArray()).toEqual(range(0, 10));
    expect(longer.toArray()).toEqual(range(0, 15));
    expect(branch.toArray()).toEqual([...range(0, 10), -1, -2]);
    expect(slid.toArray()).toEqual(range(1415, 600));
  });

  it("tells what was added and dropped since an earlier list, and nothing for an unrelated one", () => {
    const first = SlidingList.empty<string>().withAdded(["a", "b", "c"]);
    const second = first.withAdded(["d", "e"], 4);
    expect(second.changesSince(first)).toEqual({ added: ["d", "e"], dropped: ["a"] });
    expect(second.changesSince(second)).toEqual({ added: [], dropped: [] });
    expect(first.changesSince(second)).toBeNull();
    expect(first.withAdded(["x"]).changesSince(second)).toBeNull();
    expect(first.withAdded(["a", "b", "c", "d"], 3).changesSince(first)).toBeNull();
    expect(SlidingList.empty<string>().withAdded(["a", "b", "c"]).changesSince(first)).toBeNull();
  });

  it("reads as an array in either order without copying", () => {
    const list = SlidingList.empty<number>().withAdded(range(0, 6), 4);
    const oldest = list.asArray("oldestFirst");
    const newest = list.asArray("newestFirst");
    expect([oldest.length, oldest[0], oldest[3], oldest[4], newest[0], newest[3]]).toEqual([4, 2, 5, undefined, 5, 2]);
    expect([...newest]).toEqual([5, 4, 3, 2]);
    expect(oldest.slice(1, 3)).toEqual([3, 4]);
    expect([2 in oldest, 4 in oldest]).toEqual([true, false]);
  });

  it("sums the weights of the entries it holds", () => {
    let list = SlidingList.empty<number>((n) => n);
    for (let i = 0; i < 50; i++) list = list.withAdded(range(i * 40, 40), 333);
    const kept = range(2000 - 333, 333);
    expect(list.weight).toBe(kept.reduce((a, b) => a + b, 0));
    expect(list.withoutOldest(33).weight).toBe(kept.slice(33).reduce((a, b) => a + b, 0));
    expect(list.filter((n) => n % 2 === 0).weight).toBe(0);
  });
});
