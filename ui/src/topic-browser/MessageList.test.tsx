import { act, fireEvent, render, screen } from "@testing-library/react";
import { VirtuosoMockContext } from "react-virtuoso";
import { createRef } from "react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { emptyBuffer, prependToBuffer, type MessageBuffer } from "./buffer";
import { defaultColumnLayout, visibleColumns } from "./columns";
import { MessageList } from "./MessageList";
import { bufferOf, message } from "./test-messages";

const messages = (count: number) => bufferOf(Array.from({ length: count }, (_, offset) => message({ offset })));
const frame = (from: number, count: number) => Array.from({ length: count }, (_, i) => message({ offset: from + i, value: `value-${from + i}` }));

/** The list in a viewport of the given height with rows 20 px high. */
function sizedList(tabId: string, list: MessageBuffer, following: boolean, viewportHeight: number) {
  return (
    <VirtuosoMockContext.Provider value={{ viewportHeight, itemHeight: 20 }}>
      <MessageList
        tabId={tabId}
        messages={list}
        columns={visibleColumns(defaultColumnLayout)}
        compacted={false}
        expanded={new Set()}
        onToggleRow={() => {}}
        following={following}
        onFollowingChange={() => {}}
        scrollerRef={{ current: null }}
        onConfigureColumns={() => {}}
      />
    </VirtuosoMockContext.Provider>
  );
}

function showList(following: boolean) {
  const scrollerRef = createRef<HTMLElement | null>() as { current: HTMLElement | null };
  const onFollowingChange = vi.fn();
  const props = (list: MessageBuffer) => ({
    tabId: "tab-list",
    messages: list,
    columns: visibleColumns(defaultColumnLayout),
    compacted: false,
    expanded: new Set<string>(),
    onToggleRow: () => {},
    following,
    onFollowingChange,
    scrollerRef,
    onConfigureColumns: () => {},
  });
  const view = render(<MessageList {...props(messages(3))} />);
  const scroller = scrollerRef.current!;
  scroller.scrollTo = vi.fn() as never;
  const grow = async (count: number) => {
    view.rerender(<MessageList {...props(messages(count))} />);
    await act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
  };
  return { scroller, grow, onFollowingChange };
}

describe("the message list", () => {
  // jsdom has no scrollBy or scrollTo; the list uses them to hold rows in place when rows
  // are added above, and to go back to the newest while following.
  const { scrollBy, scrollTo } = Element.prototype;
  beforeAll(() => {
    Element.prototype.scrollBy = () => {};
    Element.prototype.scrollTo = () => {};
  });
  afterAll(() => {
    Element.prototype.scrollBy = scrollBy;
    Element.prototype.scrollTo = scrollTo;
  });

  it("shows the rows newest first, also after frames in front and the oldest falling off", async () => {
    const sized = (list: MessageBuffer) => sizedList("tab-rows", list, false, 2000);
    const values = () => screen.getAllByTestId("message-row").map((row) => /value-(\d+)/.exec(row.textContent ?? "")?.[1]);
    let list = prependToBuffer(emptyBuffer(), frame(0, 4), 6);
    const view = render(sized(list));
    expect(values()).toEqual(["3", "2", "1", "0"]);
    list = prependToBuffer(list, frame(4, 3), 6);
    view.rerender(sized(list));
    await act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
    expect(values()).toEqual(["6", "5", "4", "3", "2", "1"]);
  });

  it("gives every column but the value one fixed width, the same in the header and in rows with different badges", () => {
    const list = bufferOf([
      message({ offset: 0, value: "plain" }),
      message({ offset: 1, value: '{"a":1}', valueFormat: "json", valueTruncated: true, headers: [{ key: "h", value: "v" }] }),
      message({ offset: 2, value: "", isTombstone: true }),
    ]);
    const view = render(sizedList("tab-columns", list, false, 2000));
    // A cell's width classes; a row's cell adds its own look to them.
    const sizing = (cell: Element) => [...cell.classList].filter((name) => /^(w-|min-w-|flex-1$|shrink-0$)/.test(name)).join(" ");
    const cells = (row: Element) => [...row.querySelectorAll("[data-column]")].map((cell) => [cell.getAttribute("data-column"), sizing(cell)]);
    const header = view.container.querySelector("[data-column]")!.parentElement!;
    expect(cells(header).map(([column]) => column)).toEqual(["timestamp", "offset", "key", "badges", "value"]);
    for (const [column, classes] of cells(header)) expect(classes, column!).toMatch(column === "value" ? /flex-1/ : /\bw-\S+ shrink-0/);
    expect(header.querySelector('[data-column="badges"]')!.textContent).toBe("Badges");
    const rows = screen.getAllByTestId("message-row");
    expect(rows).toHaveLength(3);
    for (const row of rows) expect(cells(row)).toEqual(cells(header));
  });

  it.each([
    // Following, the rows in view take the newest messages into the nodes they have.
    [true, ["9", "8", "7", "6", "5", "4"], [0, 1, 2, 3, 4, 5]],
    // Scrolled away, each message keeps its row; the new ones get rows of their own.
    [false, ["9", "8", "7", "6", "5", "4"], [null, null, null, 0, 1, 2]],
  ])("keeps the row nodes when messages arrive in front, following: %s", async (following, shown, reused) => {
    const sized = (list: MessageBuffer) => sizedList("tab-nodes", list, following, 120);
    const rows = () => screen.getAllByTestId("message-row");
    let list = prependToBuffer(emptyBuffer(), frame(0, 7), 50);
    const view = render(sized(list));
    const before = rows();
    list = prependToBuffer(list, frame(7, 3), 50);
    view.rerender(sized(list));
    await act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
    const after = rows();
    expect(after.map((row) => /value-(\d+)/.exec(row.textContent ?? "")?.[1]).slice(0, shown.length)).toEqual(shown);
    expect(after.slice(0, reused.length).map((row) => (before.includes(row) ? before.indexOf(row) : null))).toEqual(reused);
  });

  it("does not read the scroller's layout again when a frame of messages is drawn", () => {
    // The props other than the messages keep their identity, as the topic browser's do.
    const scrollerRef = { current: null as HTMLElement | null };
    const columns = visibleColumns(defaultColumnLayout);
    const expanded = new Set<string>();
    const ignore = () => {};
    const list = (count: number) => (
      <MessageList
        tabId="tab-reads"
        messages={messages(count)}
        columns={columns}
        compacted={false}
        expanded={expanded}
        onToggleRow={ignore}
        following
        onFollowingChange={ignore}
        scrollerRef={scrollerRef}
        onConfigureColumns={ignore}
      />
    );
    const view = render(list(3));
    let reads = 0;
    Object.defineProperty(scrollerRef.current!, "scrollTop", { get: () => (reads++, 0), set: () => {}, configurable: true });
    for (let count = 4; count < 8; count++) view.rerender(list(count));
    expect(reads).toBe(0);
  });

  it("scrolls to the newest message on the next frame while following", async () => {
    const { scroller, grow } = showList(true);
    await grow(5);
    expect(scroller.scrollTo).toHaveBeenCalledWith({ top: 0 });
  });

  it("leaves the reader where they are when not following", async () => {
    const { scroller, grow } = showList(false);
    await grow(5);
    expect(scroller.scrollTo).not.toHaveBeenCalled();
  });

  it.each([
    [5, false],
    [6, true],
  ])("a scroll to %d px while following ends follow mode: %s", (offset, ends) => {
    const { scroller, onFollowingChange } = showList(true);
    scroller.scrollTop = offset;
    fireEvent.scroll(scroller);
    expect(onFollowingChange.mock.calls.some(([value]) => value === false)).toBe(ends);
  });
});
