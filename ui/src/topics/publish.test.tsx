import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { logged, loggedMessages } from "@/clusters/test-backend";
import { buildPublishRequest, formatJson, publishStartDetails } from "./publish-form";
import { PublishTab } from "./PublishTab";
import { startTopicBackend } from "./test-topics";

describe("the publish request", () => {
  const form = { key: "", value: "v", headers: [], partition: "" };

  it.each([
    ["an empty partition field sends no partition", { partition: "" }, {}],
    ["a partition of 2 sends 2", { partition: "2" }, { partition: 2 }],
    ["a key is sent when typed", { key: "k1" }, { key: "k1" }],
    [
      "a header row with an empty key is not sent, and values go as typed",
      { headers: [{ key: "", value: "x" }, { key: "h", value: "abc" }] },
      { headers: [{ key: "h", value: "abc" }] },
    ],
    [
      "any Unicode in a header value goes as typed",
      { headers: [{ key: "price", value: "5 €" }, { key: "mood", value: "😀" }, { key: "latin", value: "é" }, { key: "empty", value: "" }] },
      { headers: [{ key: "price", value: "5 €" }, { key: "mood", value: "😀" }, { key: "latin", value: "é" }, { key: "empty", value: "" }] },
    ],
  ])("%s", (_case, fields, expected) => {
    expect(buildPublishRequest("orders", { ...form, ...fields })).toEqual({ topicName: "orders", value: "v", headers: [], ...expected });
  });

  it("pretty-prints JSON with two spaces and leaves other text alone", () => {
    expect(formatJson('{"a":[1]}')).toBe('{\n  "a": [\n    1\n  ]\n}');
    expect(formatJson("{not json")).toBe("{not json");
  });

  it("logs the key or (none) and the value cut to 50 characters", () => {
    expect(publishStartDetails({ ...form, value: "x".repeat(51) })).toBe(`Key: (none)\nValue: ${"x".repeat(50)}...`);
    expect(publishStartDetails({ ...form, key: "k", value: "short" })).toBe("Key: k\nValue: short");
  });
});

describe("publishing from the topic view", () => {
  function showPublish() {
    const user = userEvent.setup();
    render(<PublishTab clusterId="c1" topicName="orders" />);
    return user;
  }
  const value = () => screen.getByRole("textbox", { name: "Value" }) as HTMLTextAreaElement;

  it("publishes the typed message, shows where it landed and clears the form", async () => {
    const backend = startTopicBackend().reply("kafka_publish_message", () => ({ success: true, partition: 1, offset: 42 }));
    const user = showPublish();
    await user.type(screen.getByRole("textbox", { name: "Key (optional)" }), "k1");
    await user.type(value(), "hello");
    await user.click(screen.getByRole("button", { name: "Add" }));
    await user.type(screen.getByRole("textbox", { name: "Header 1 key" }), "trace");
    await user.type(screen.getByRole("textbox", { name: "Header 1 value" }), "abc");
    await user.click(screen.getByRole("button", { name: "Publish Message" }));

    expect(await screen.findByText("Message published to partition 1, offset 42")).toBeTruthy();
    expect(backend.argsOf("kafka_publish_message")).toEqual([
      { clusterId: "c1", request: { topicName: "orders", key: "k1", value: "hello", headers: [{ key: "trace", value: "abc" }] } },
    ]);
    expect(value().value).toBe("");
    expect(loggedMessages()).toEqual([
      "info: Publishing message to topic: orders",
      "info: Message published to orders (partition: 1, offset: 42)",
    ]);
    expect(logged()[1]!.durationMs).toBeTypeOf("number");
  });

  it.each([
    ["an answer without success", () => ({ success: false, partition: 0, offset: 0, error: "" }), "Failed to publish message", "error: Failed to publish message"],
    ["a failed call", () => Promise.reject({ code: "READ_ONLY", message: "Cluster is read-only" }), "Cluster is read-only", "error: Publish error: Cluster is read-only"],
  ])("shows %s and keeps the input", async (_case, answer, shown, entry) => {
    startTopicBackend().reply("kafka_publish_message", answer);
    const user = showPublish();
    await user.type(value(), "hello");
    await user.click(screen.getByRole("button", { name: "Publish Message" }));
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(value().value).toBe("hello");
    expect(loggedMessages()).toContain(entry);
  });

  it("publishes a header value with characters above U+00FF as typed", async () => {
    const backend = startTopicBackend().reply("kafka_publish_message", () => ({ success: true, partition: 0, offset: 7 }));
    const user = showPublish();
    await user.type(value(), "hello");
    await user.click(screen.getByRole("button", { name: "Add" }));
    await user.type(screen.getByRole("textbox", { name: "Header 1 key" }), "h");
    await user.type(screen.getByRole("textbox", { name: "Header 1 value" }), "5 € 😀");
    await user.click(screen.getByRole("button", { name: "Publish Message" }));
    expect(await screen.findByText("Message published to partition 0, offset 7")).toBeTruthy();
    expect(backend.argsOf("kafka_publish_message")).toEqual([
      { clusterId: "c1", request: { topicName: "orders", value: "hello", headers: [{ key: "h", value: "5 € 😀" }] } },
    ]);
  });
});
