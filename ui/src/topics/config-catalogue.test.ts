import { describe, expect, it } from "vitest";
import { configInfoLine, formatConfigValue, TopicConfigCatalogue, topicConfigInfo } from "./config-catalogue";

describe("formatConfigValue", () => {
  it.each([
    ["604800000", "ms", "7d"],
    ["86400000", "ms", "1d"],
    ["3600000", "ms", "1h"],
    ["60000", "ms", "1min"],
    ["90000", "ms", "90s"],
    ["1500", "ms", "1500ms"],
    ["-60000", "ms", "-1min"],
    ["1.5", "ms", "1.5ms"],
    ["-1", "ms", "unlimited"],
    ["9223372036854775807", "ms", "unlimited"],
    ["0", "ms", "0ms"],
    ["", "ms", "0ms"],
    ["-1", "bytes", "unlimited"],
    ["9223372036854775807", "bytes", "unlimited"],
    ["0", "bytes", "0 bytes"],
    ["1073741824", "bytes", "1 GB"],
    ["10485760", "bytes", "10 MB"],
    ["4096", "bytes", "4 KB"],
    ["1099511627776", "bytes", "1 TB"],
    ["-2048", "bytes", "-2 KB"],
    ["1048588", "bytes", "1048588 bytes"],
  ])("shows %s %s as %s", (value, unit, shown) => {
    expect(formatConfigValue(value, unit)).toBe(shown);
  });

  it.each([
    ["abc", "ms"],
    ["abc", "bytes"],
    ["604800000", ""],
    ["604800000", undefined],
    ["604800000", "hours"],
  ])("gives nothing for %s with unit %s", (value, unit) => {
    expect(formatConfigValue(value, unit)).toBeUndefined();
  });
});

describe("the topic configuration catalogue", () => {
  it("knows its 22 settings and nothing inherited from objects", () => {
    expect(Object.keys(TopicConfigCatalogue)).toHaveLength(22);
    expect(topicConfigInfo("toString")).toBeUndefined();
    expect(topicConfigInfo("retention.ms")?.category).toBe("retention");
  });

  it("describes a setting's type, unit, default and valid values in one line", () => {
    expect(configInfoLine(topicConfigInfo("retention.ms")!)).toBe("Type: long (ms) | Default: 604800000 | Valid: -1, or positive value");
    expect(configInfoLine(topicConfigInfo("retention.bytes")!)).toBe("Type: long (bytes) | Default: -1");
    expect(configInfoLine(topicConfigInfo("preallocate")!)).toBe("Type: boolean | Default: false | Valid: true, false");
  });
});
