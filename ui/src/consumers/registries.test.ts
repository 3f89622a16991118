import { afterEach, describe, expect, it, vi } from "vitest";
import {
  addActiveConsumer,
  addMessages,
  consumerRegistries,
  emptyRegistries,
  initConsumerResults,
  removeConsumerResults,
  setActiveConsumerPaused,
  withActiveConsumer,
  withActiveConsumerPaused,
  withMessages,
  withoutActiveConsumer,
  withoutConsumerResults,
  withStartedConsumer,
  type ConsumerBatch,
  type ConsumerRegistries,
} from "./registries";
import { kafkaMessage, kafkaMessages } from "./sample-messages";

const now = new Date("2026-03-01T12:00:00.000Z");
const ordersConsumer = { id: "c-orders", clusterId: "prod", topic: "orders", source: "manual" } as const;

function deliveredBy(consumerId: string, topic: string, firstOffset: number, count: number): ConsumerBatch[] {
  return [{ consumerId, messages: kafkaMessages(topic, firstOffset, count) }];
}

const offsets = (state: ConsumerRegistries, consumerId: string) =>
  state.consumerResults.get(consumerId)?.messages.map((message) => message.offset);

afterEach(() => consumerRegistries.setState(emptyRegistries, true));

describe("active consumers", () => {
  it("fill the message count, start time and paused mark the caller left out", () => {
    const state = withActiveConsumer(emptyRegistries, ordersConsumer, now);
    expect(state.activeConsumers.get("c-orders")).toEqual({
      ...ordersConsumer,
      messageCount: 0,
      startedAt: "2026-03-01T12:00:00.000Z",
      isPaused: false,
    });
  });

  it("replace an entry added again under the same id", () => {
    const first = withActiveConsumer(emptyRegistries, { ...ordersConsumer, messageCount: 40 }, now);
    const second = withActiveConsumer(first, { ...ordersConsumer, topic: "payments" }, now);
    expect(second.activeConsumers.size).toBe(1);
    expect(second.activeConsumers.get("c-orders")).toMatchObject({ topic: "payments", messageCount: 0 });
  });

  it("are marked paused only when known; an unknown id changes nothing", () => {
    const state = withActiveConsumer(emptyRegistries, ordersConsumer, now);
    expect(withActiveConsumerPaused(state, "c-orders", true).activeConsumers.get("c-orders")?.isPaused).toBe(true);
    expect(withActiveConsumerPaused(state, "c-unknown", true)).toBe(state);
  });
});

describe("adding messages", () => {
  it("updates the records of two consumers in one batch, each newest message being the last it delivered", () => {
    const batch = [...deliveredBy("a", "orders", 0, 2), ...deliveredBy("b", "payments", 10, 1), ...deliveredBy("a", "orders", 2, 1)];
    const state = withMessages(emptyRegistries, batch);
    expect(offsets(state, "a")).toEqual([2, 1, 0]);
    expect(offsets(state, "b")).toEqual([10]);
    expect(state.consumerResults.get("a")).toMatchObject({ topic: "orders", totalCount: 3 });
    expect(state.consumerResults.get("b")).toMatchObject({ topic: "payments", totalCount: 1 });
  });

  it("puts a later batch in front of the earlier messages", () => {
    const first = withMessages(emptyRegistries, deliveredBy("a", "orders", 0, 2));
    const second = withMessages(first, deliveredBy("a", "orders", 2, 2));
    expect(offsets(second, "a")).toEqual([3, 2, 1, 0]);
    expect(second.consumerResults.get("a")?.totalCount).toBe(4);
  });

  it.each([
    ["a full list receiving 10 more", 1000, 10, [1009, 1008], 1010],
    ["an empty list receiving more than the cap at once", 0, 1005, [1004, 1003], 1005],
    ["a list of 995 receiving 10", 995, 10, [1004, 1003], 1005],
  ])("keeps the 1000 newest of a started consumer for %s, and counts every message", (_, before, arriving, firstOffsets, total) => {
    const started = withActiveConsumer(emptyRegistries, { ...ordersConsumer, id: "a" }, now);
    const filled = withMessages(started, deliveredBy("a", "orders", 0, before));
    const state = withMessages(filled, deliveredBy("a", "orders", before, arriving));
    const list = offsets(state, "a")!;
    expect(list).toHaveLength(1000);
    expect(list.slice(0, 2)).toEqual(firstOffsets);
    expect(list[999]).toBe(before + arriving - 1000);
    expect(state.consumerResults.get("a")?.totalCount).toBe(total);
  });

  it("keeps the 1000 newest across several batches of one consumer taken together, another's between them", () => {
    const started = withActiveConsumer(emptyRegistries, { ...ordersConsumer, id: "a" }, now);
    const frame = [...deliveredBy("a", "orders", 0, 700), ...deliveredBy("b", "payments", 0, 3), ...deliveredBy("a", "orders", 700, 400), ...deliveredBy("a", "orders", 1100, 5)];
    const state = withMessages(started, frame);
    const list = offsets(state, "a")!;
    expect(list).toHaveLength(1000);
    expect(list.slice(0, 6)).toEqual([1104, 1103, 1102, 1101, 1100, 1099]);
    expect(list.slice(404, 406)).toEqual([700, 699]);
    expect(list[999]).toBe(105);
    expect(state.consumerResults.get("a")?.totalCount).toBe(1105);
    expect(state.activeConsumers.get("a")?.messageCount).toBe(1105);
    expect(offsets(state, "b")).toEqual([2, 1, 0]);
  });

  it("keeps every message that arrives before the consumer's start is answered, and the 1000 newest from then on", () => {
    const early = withMessages(withMessages(emptyRegistries, deliveredBy("a", "orders", 0, 1200)), deliveredBy("a", "orders", 1200, 300));
    expect(offsets(early, "a")).toHaveLength(1500);
    expect(offsets(early, "a")?.slice(0, 1)).toEqual([1499]);
    expect(offsets(early, "a")?.at(-1)).toBe(0);

    const started = withStartedConsumer(early, { ...ordersConsumer, id: "a" }, now);
    expect(offsets(started, "a")).toEqual(offsets(early, "a")?.slice(0, 1000));
    expect(started.activeConsumers.get("a")?.messageCount).toBe(1500);
    const later = withMessages(started, deliveredBy("a", "orders", 1500, 10));
    expect(offsets(later, "a")).toHaveLength(1000);
    expect(offsets(later, "a")?.slice(0, 1)).toEqual([1509]);
    expect(later.consumerResults.get("a")?.totalCount).toBe(1510);
  });

  it("caps again the results of a stopped consumer whose last messages arrive late", () => {
    const started = withMessages(withActiveConsumer(emptyRegistries, { ...ordersConsumer, id: "a" }, now), deliveredBy("a", "orders", 0, 1));
    const stopped = withoutActiveConsumer(started, "a");
    expect(offsets(withMessages(stopped, deliveredBy("a", "orders", 1, 1200)), "a")).toHaveLength(1000);
  });

  it.each([
    ["stopped, its results removed", true, (state: ConsumerRegistries) => withoutConsumerResults(withoutActiveConsumer(state, "a"), "a")],
    ["given up before its start was answered, its results removed", false, (state: ConsumerRegistries) => withoutConsumerResults(state, "a")],
  ])("keeps nothing of a late batch from a consumer %s", (_, started, end) => {
    const before = started ? withActiveConsumer(emptyRegistries, { ...ordersConsumer, id: "a" }, now) : emptyRegistries;
    const ended = end(withMessages(before, deliveredBy("a", "orders", 0, 5)));
    // Beside it, a consumer whose start is not answered yet keeps every message.
    const late = withMessages(ended, [...deliveredBy("a", "orders", 5, 1500), ...deliveredBy("b", "orders", 0, 1500)]);
    expect(late.consumerResults.has("a")).toBe(false);
    expect(offsets(late, "b")).toHaveLength(1500);
  });

  it("takes the topic of the consumer's messages in this batch", () => {
    const earlier = withMessages(emptyRegistries, deliveredBy("a", "orders", 0, 1));
    const state = withMessages(earlier, [{ consumerId: "a", messages: [kafkaMessage("orders-v2", 5)] }]);
    expect(state.consumerResults.get("a")?.topic).toBe("orders-v2");
  });

  it("raises the message count of known consumers and adds no entry for unknown ones", () => {
    const started = withActiveConsumer(emptyRegistries, { ...ordersConsumer, id: "a" }, now);
    const state = withMessages(started, [...deliveredBy("a", "orders", 0, 3), ...deliveredBy("query-1", "orders", 0, 2)]);
    expect(state.activeConsumers.get("a")?.messageCount).toBe(3);
    expect(state.activeConsumers.has("query-1")).toBe(false);
    expect(state.consumerResults.get("query-1")?.totalCount).toBe(2);
  });

  it("changes nothing for no batches or batches without messages", () => {
    expect(withMessages(emptyRegistries, [])).toBe(emptyRegistries);
    expect(withMessages(emptyRegistries, [{ consumerId: "a", messages: [] }])).toBe(emptyRegistries);
  });
});

describe("the application-wide registries", () => {
  it("apply a batch of two consumers in one update", () => {
    addActiveConsumer({ ...ordersConsumer, id: "a" });
    const listener = vi.fn();
    const unsubscribe = consumerRegistries.subscribe(listener);
    addMessages([...deliveredBy("a", "orders", 0, 2), ...deliveredBy("b", "payments", 0, 2)]);
    unsubscribe();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(consumerRegistries.getState().activeConsumers.get("a")?.messageCount).toBe(2);
  });

  it("do not notify for a pause of an unknown consumer", () => {
    const listener = vi.fn();
    const unsubscribe = consumerRegistries.subscribe(listener);
    setActiveConsumerPaused("c-unknown", true);
    unsubscribe();
    expect(listener).not.toHaveBeenCalled();
  });

  it("keep a consumer's results after a reset until they are removed", () => {
    addMessages(deliveredBy("a", "orders", 0, 5));
    initConsumerResults("a", "orders");
    expect(consumerRegistries.getState().consumerResults.get("a")).toEqual({ topic: "orders", messages: [], totalCount: 0 });
    addMessages(deliveredBy("a", "orders", 5, 1));
    expect(consumerRegistries.getState().consumerResults.get("a")?.totalCount).toBe(1);
    removeConsumerResults("a");
    expect(consumerRegistries.getState().consumerResults.has("a")).toBe(false);
  });
});
