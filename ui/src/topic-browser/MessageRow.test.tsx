import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { KafkaMessage } from "@/backend";
import { defaultColumnLayout, visibleColumns } from "./columns";
import { MessageRow } from "./MessageRow";
import { RowContextMenu } from "./RowContextMenu";
import { tabState } from "./store";
import { jsonMessage, message } from "./test-messages";

function showRow(subject: KafkaMessage, { expanded = false, compacted = false } = {}) {
  const onToggle = vi.fn();
  render(
    <MessageRow message={subject} columns={visibleColumns(defaultColumnLayout)} expanded={expanded} compacted={compacted} onToggle={onToggle} onContextMenu={() => {}} />,
  );
  return onToggle;
}

describe("a message row", () => {
  it.each([
    ["compact,delete", true, "null (tombstone — marks key for deletion during log compaction)"],
    ["delete", false, "null (empty value)"],
  ])("shows a tombstone on a topic with the policy %s", (_policy, compacted, text) => {
    showRow(message({ isTombstone: true, key: "k" }), { expanded: true, compacted });
    expect(screen.queryByText("TOMBSTONE") !== null).toBe(compacted);
    expect(screen.getByText("(empty)")).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("cuts a value of 121 characters to its first 120 followed by three dots", () => {
    showRow(message({ value: "v".repeat(121) }));
    expect(screen.getByText(`${"v".repeat(120)}...`)).toBeTruthy();
  });

  it("shows the JSON badge and both copy buttons only for a JSON value that parses", () => {
    showRow(jsonMessage('{"a":1}'), { expanded: true });
    expect(screen.getByText("JSON")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Original" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Formatted" })).toBeTruthy();
  });

  it("shows a JSON value that does not parse as received, with only Copy", () => {
    showRow(jsonMessage("{nope"), { expanded: true });
    expect(screen.queryByText("JSON")).toBeNull();
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Original" })).toBeNull();
  });

  it("shows headers, truncation and markup from the broker as plain text", async () => {
    const onToggle = showRow(
      message({ value: "<b>bold</b>", valueTruncated: true, valueOriginalSize: 9000, headers: [{ key: "<i>h</i>", value: "v" }] }),
      { expanded: true },
    );
    expect(screen.getByText("H:1")).toBeTruthy();
    expect(screen.getByText("TRUNCATED").getAttribute("title")).toBe("Original size: 9000 bytes");
    expect(screen.getByText("<i>h</i>=v")).toBeTruthy();
    expect(document.querySelector("b")).toBeNull();
    await userEvent.click(screen.getAllByText("<b>bold</b>")[0]!);
    expect(onToggle).toHaveBeenCalledOnce();
  });

  it("drops the open details' copy confirmation when the row in that place shows another message", async () => {
    Object.defineProperty(navigator, "clipboard", { value: { writeText: () => Promise.resolve() }, configurable: true });
    const row = (subject: KafkaMessage) => (
      <MessageRow message={subject} columns={visibleColumns(defaultColumnLayout)} expanded compacted={false} onToggle={() => {}} onContextMenu={() => {}} />
    );
    const view = render(row(message({ offset: 1, value: "first" })));
    await userEvent.click(screen.getByRole("button", { name: "Copy" }));
    expect(await screen.findByText("Copied")).toBeTruthy();
    view.rerender(row(message({ offset: 2, value: "second" })));
    expect(screen.queryByText("Copied")).toBeNull();
  });
});

describe("the row menu", () => {
  it("cuts a long key in its label and filters on the whole key", async () => {
    const key = "k".repeat(31);
    const onClose = vi.fn();
    render(<RowContextMenu tabId="tab-menu" menu={{ x: 1, y: 1, message: message({ key }) }} onClose={onClose} />);
    await userEvent.click(screen.getByRole("menuitem", { name: `Filter on key “${"k".repeat(30)}…”` }));
    expect(tabState("tab-menu").filters[0]).toMatchObject({ type: "key", label: "Key", value: key, operator: "equals", enabled: true });
    expect(onClose).toHaveBeenCalled();
  });

  it("offers no key filter for a message without a key", () => {
    render(<RowContextMenu tabId="tab-menu-2" menu={{ x: 1, y: 1, message: message() }} onClose={() => {}} />);
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Copy whole message to clipboard"]);
  });

  it("closes on Escape", async () => {
    const onClose = vi.fn();
    render(<RowContextMenu tabId="tab-menu-3" menu={{ x: 1, y: 1, message: message() }} onClose={onClose} />);
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
