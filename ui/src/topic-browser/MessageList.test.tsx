import { act, fireEvent, render, screen } from "@testing-library/react";
import { VirtuosoMockContext } from "react-virtuoso";
import { createRef } from "react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { emptyBuffer, prependToBuffer, type MessageBuffer } from "./buffer";
import { defaultColumnLayout, visibleColumns } from "./columns";
import { MessageList } from "./MessageList";
import { bufferOf, message } from "./test-messages";

const messages = (count: number) => bufferOf(Array.from({ length: count }, (_, offset) => message({ offset })));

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
  // jsdom has no scrollBy; the list uses it to hold rows in place when rows are added above.
  const original = Element.prototype.scrollBy;
  beforeAll(() => {
    Element.prototype.scrollBy = () => {};
  });
  afterAll(() => {
    Element.prototype.scrollBy = original;
  });

  it("shows the rows newest first, also after frames in front and the oldest falling off", async () => {
    const sized = (list: MessageBuffer) => (
      <VirtuosoMockContext.Provider value={{ viewportHeight: 2000, itemHeight: 20 }}>
        <MessageList
          tabId="tab-rows"
          messages={list}
          columns={visibleColumns(defaultColumnLayout)}
          compacted={false}
          expanded={new Set()}
          onToggleRow={() => {}}
          following={false}
          onFollowingChange={() => {}}
          scrollerRef={{ current: null }}
          onConfigureColumns={() => {}}
        />
      </VirtuosoMockContext.Provider>
    );
    const values = () => screen.getAllByTestId("message-row").map((row) => /value-(\d+)/.exec(row.textContent ?? "")?.[1]);
    const frame = (from: number, count: number) => Array.from({ length: count }, (_, i) => message({ offset: from + i, value: `value-${from + i}` }));
    let list = prependToBuffer(emptyBuffer(), frame(0, 4), 6);
    const view = render(sized(list));
    expect(values()).toEqual(["3", "2", "1", "0"]);
    list = prependToBuffer(list, frame(4, 3), 6);
    view.rerender(sized(list));
    await act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
    expect(values()).toEqual(["6", "5", "4", "3", "2", "1"]);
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
