import { act, fireEvent, render } from "@testing-library/react";
import { createRef } from "react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { MessageBuffer } from "./buffer";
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
