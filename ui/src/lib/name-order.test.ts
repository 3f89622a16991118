import { describe, expect, it } from "vitest";
import { compareNames, sortedByName } from "./name-order";

interface Named {
  readonly name: string;
  readonly internal?: boolean;
}

// The order the collator alone gives, the rule the lists have always followed.
const collatorOrder = (items: readonly Named[]) =>
  [...items].sort((a, b) => Number(b.internal ?? false) - Number(a.internal ?? false) || compareNames(a.name, b.name)).map((item) => item.name);

const names = (...list: string[]) => list.map((name) => ({ name }));

describe("the name order", () => {
  const cases: { what: string; items: Named[] }[] = [
    { what: "letters of both cases, which code units put apart", items: names("beta", "Alpha", "alpha", "Beta", "ALPHA", "gamma") },
    { what: "punctuation, which code units put between digits and letters", items: names("a_b", "a-b", "a.b", "a0b", "aZb", "a~b", "_first", "-first", ".first") },
    { what: "numbers, in the collator's order rather than by value", items: names("topic-10", "topic-9", "topic-100", "topic-09") },
    { what: "accented letters, which code units put after z", items: names("école", "ecole", "Ecole", "zebra", "éclair") },
    { what: "the ones picked first ahead, each part in name order", items: [{ name: "orders" }, { name: "__consumer_offsets", internal: true }, { name: "Apps" }, { name: "_schemas", internal: true }] },
    { what: "an empty list", items: [] },
  ];

  it.each(cases)("is the collator's with $what", ({ items }) => {
    for (const input of [items, items.toReversed()]) {
      expect(sortedByName(input, (item) => item.name, (item) => item.internal ?? false).map((item) => item.name)).toEqual(collatorOrder(items));
    }
  });

  it("is the collator's for thousands of names in a shuffled order", () => {
    const prefixes = ["Orders", "orders_v2", "app-logs", "App.Metrics", "zeta", "_schemas", "événements"];
    const items = Array.from({ length: 5_000 }, (_, index) => ({ name: `${prefixes[(index * 7919) % prefixes.length]}.${(index * 104_729) % 5_000}` }));
    expect(sortedByName(items, (item) => item.name).map((item) => item.name)).toEqual(collatorOrder(items));
  });

  it("leaves the list it was given as it was", () => {
    const items = names("b", "a");
    sortedByName(items, (item) => item.name);
    expect(items.map((item) => item.name)).toEqual(["b", "a"]);
  });
});
