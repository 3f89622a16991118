import { describe, expect, it } from "vitest";
import type { ConfigEntry } from "@/backend";
import { BrokerConfigCatalogue, filterBrokerConfig, needsAuthorizationHint, sectionBrokerConfig } from "./broker-config-catalogue";
import { groupStateTone } from "./format";

const entry = (name: string, value: string, isDefault = true): ConfigEntry => ({ name, value, isDefault });

describe("the broker configuration catalogue", () => {
  const entries = [entry("x.unknown", "1"), entry("num.partitions", "3", false), entry("broker.id", "1"), entry("log.dirs", "/var/kafka")];

  it("knows its 35 settings", () => {
    expect(Object.keys(BrokerConfigCatalogue)).toHaveLength(35);
  });

  it("sorts entries into sections in display order with Other last, received order kept", () => {
    expect(sectionBrokerConfig(entries).map((s) => [s.label, s.entries.map((e) => e.name)])).toEqual([
      ["Protocol & Version", ["broker.id"]],
      ["Log & Storage", ["num.partitions", "log.dirs"]],
      ["Other", ["x.unknown"]],
    ]);
  });

  it.each([
    ["no filter shows all", { search: "", customOnly: false }, ["x.unknown", "num.partitions", "broker.id", "log.dirs"]],
    ["custom only hides defaults", { search: "", customOnly: true }, ["num.partitions"]],
    ["the search matches names ignoring case", { search: "BROKER", customOnly: false }, ["broker.id"]],
    ["the search matches values", { search: "/var", customOnly: false }, ["log.dirs"]],
    ["both filters together", { search: "log", customOnly: true }, []],
  ])("%s", (_case, filter, names) => {
    expect(filterBrokerConfig(entries, filter).map((e) => e.name)).toEqual(names);
  });

  it.each([
    ["Cluster authorization failed", true],
    ["AUTHORIZATION denied", true],
    ["Timed out", false],
  ])("gives the permission hint for %j: %s", (text, hint) => {
    expect(needsAuthorizationHint(text)).toBe(hint);
  });
});

describe("consumer group state colours", () => {
  it.each([
    ["Stable", "green"],
    ["PreparingRebalance", "yellow"],
    ["COMPLETING_REBALANCE", "yellow"],
    ["Empty", "red"],
    ["Dead", "red"],
    ["Unknown", "muted"],
  ])("colours %s %s", (state, tone) => {
    expect(groupStateTone(state)).toBe(tone);
  });
});
