import { describe, expect, it } from "vitest";
import type { KafkaMessage } from "@/backend";
import { matchesFilters, type MessageFilter } from "@/topic-browser/filters";
import { readBatch } from "./payloads";

// Messages as the backend writes them, field for field and in its order.
const sent = [
  `{"topic":"orders","partition":2,"offset":41,"timestamp":"2026-01-05T10:00:00.000+00:00","timestampType":"CREATE_TIME","key":"order-7","keyFormat":"text","value":"{\\"total\\":12.5,\\"state\\":\\"paid\\",\\"items\\":[{\\"sku\\":\\"A\\"}]}","valueFormat":"json","headers":[{"key":"source","value":"web"},{"key":"trace","value":"t-1"}]}`,
  `{"topic":"orders","partition":0,"offset":42,"timestamp":"2026-01-05T10:00:01.000+00:00","timestampType":"LOG_APPEND_TIME","keyFormat":"text","value":"Caf\\u00e9 \\u20ac needle","valueFormat":"text","headers":[]}`,
  `{"topic":"orders","partition":1,"offset":43,"timestamp":"2026-01-05T10:00:02.000+00:00","timestampType":"CREATE_TIME","key":"/w==","keyFormat":"binary","value":"","valueFormat":"text","headers":[],"valueTruncated":true,"valueOriginalSize":2000000,"isTombstone":true}`,
];
const parsed = (): KafkaMessage[] => sent.map((text) => JSON.parse(text) as KafkaMessage);
const kept = (): readonly KafkaMessage[] => readBatch({ consumerId: "c-1", messages: parsed() })!.messages;

describe("readBatch", () => {
  it("keeps every field of each message as parsed, in the same order, and no field it lacked", () => {
    const records = kept();
    parsed().forEach((message, i) => {
      const record = records[i]!;
      expect({ ...record }).toStrictEqual(message);
      expect(Object.keys(record)).toEqual(Object.keys(message));
      expect(JSON.stringify(record)).toBe(JSON.stringify(message));
    });
    expect("key" in records[1]!).toBe(false);
    expect("valueTruncated" in records[0]!).toBe(false);
  });

  it("shares one header list among messages in a row whose headers are equal, and keeps the others' own", () => {
    const withHeaders = (headers: unknown) => ({ ...parsed()[0]!, headers });
    const trace = (value: string) => [{ key: "source", value: "web" }, { key: "trace", value }];
    const records = readBatch({
      consumerId: "c-1",
      messages: [trace("t-1"), trace("t-1"), trace("t-2"), trace("t-2").slice(0, 1), [], [{ key: "source", value: "web" }], [null], [null]].map(withHeaders),
    })!.messages;
    const shares = records.slice(1).map((record, i) => record.headers === records[i]!.headers);
    expect(shares).toEqual([true, false, false, false, false, false, false]);
    expect(records.map((record) => record.headers)).toEqual([trace("t-1"), trace("t-1"), trace("t-2"), trace("t-2").slice(0, 1), [], [{ key: "source", value: "web" }], [null], [null]]);
  });

  it("leaves out what is no message, and a batch with none", () => {
    const batch = readBatch({ consumerId: "c-1", messages: [null, 7, [], { partition: 0 }, parsed()[0]] });
    expect(batch?.messages).toHaveLength(1);
    expect(batch?.messages[0]?.offset).toBe(41);
    const [first, second, third] = parsed();
    expect(readBatch({ consumerId: "c-1", messages: [first, { partition: 0 }, second, null, third] })?.messages.map((m) => m.offset)).toEqual([41, 42, 43]);
    expect(readBatch({ consumerId: "c-1", messages: [{ offset: 1 }] })).toBeNull();
    expect(readBatch({ consumerId: 7, messages: parsed() })).toBeNull();
  });

  it("gives every filter the same answers as the parsed messages", () => {
    const filters: MessageFilter[] = [
      { id: "1", type: "text", label: "", enabled: true, value: "needle" },
      { id: "2", type: "text", label: "", enabled: true, value: "CAFÉ", operator: "startsWith" },
      { id: "3", type: "text", label: "", enabled: true, value: "^order-\\d$", operator: "regex" },
      { id: "4", type: "key", label: "", enabled: true, value: "order", operator: "contains" },
      { id: "5", type: "jsonPath", label: "", enabled: true, value: "value.total > 10" },
      { id: "6", type: "jsonPath", label: "", enabled: true, value: "value.items[0].sku = 'A'" },
      { id: "7", type: "partition", label: "", enabled: true, partition: 1 },
      { id: "8", type: "isJson", label: "", enabled: true, boolValue: false },
      { id: "9", type: "header", label: "", enabled: true, headerKey: "source", headerValue: "WEB" },
      { id: "10", type: "header", label: "", enabled: true, headerKey: "trace" },
    ];
    const answers = (messages: readonly KafkaMessage[]) => filters.map((filter) => messages.map((m) => matchesFilters(m, [filter])));
    const expected = answers(parsed());
    expect(answers(kept())).toEqual(expected);
    // Every filter lets some message through and holds some back, so each answer counts.
    expected.forEach((row, i) => expect(new Set(row).size, `filter ${filters[i]!.id}: ${row}`).toBe(2));
  });
});
