import { useCallback, useEffect, useRef, type RefObject } from "react";
import type { VirtuosoHandle } from "react-virtuoso";

// Scroll events this soon after the user's own wheel, touch, key or scrollbar press are the user's scrolling.
const GESTURE_MS = 250;
const END_SLACK_PX = 4;
// A smooth scroll that a burst of entries or a size correction cut short is finished this long after the last entry.
const SETTLE_MS = 500;

const navigationKeys = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", " "]);

export interface FollowEnd {
  readonly attachScroller: (element: HTMLElement | Window | null) => void;
  readonly followOutput: (atBottom: boolean) => "smooth" | false;
}

/**
 * Keeps a list at its newest entry while the user leaves it there: new entries scroll it smoothly to the end, also
 * when they come faster than a smooth scroll finishes and when, at the limit, new entries replace old ones without
 * changing the count; when the entries settle, a smooth scroll cut short is finished at once. Only the user's own
 * scrolling leaves the end, and scrolling back to it follows again.
 */
export function useFollowEnd(list: RefObject<VirtuosoHandle | null>, entries: unknown, count: number): FollowEnd {
  const following = useRef(true);
  const lastGesture = useRef(-Infinity);
  const scroller = useRef<HTMLElement | null>(null);
  const lastCount = useRef(count);

  const attachScroller = useCallback((element: HTMLElement | Window | null) => {
    const next = element instanceof HTMLElement ? element : null;
    if (scroller.current === next) return;
    scroller.current = next;
    if (!next) return;
    const gesture = () => void (lastGesture.current = performance.now());
    next.addEventListener("wheel", gesture, { passive: true });
    next.addEventListener("touchmove", gesture, { passive: true });
    next.addEventListener("keydown", (event) => navigationKeys.has(event.key) && gesture());
    next.addEventListener("pointerdown", (event) => event.target === next && gesture());
    next.addEventListener("scroll", () => {
      if (performance.now() - lastGesture.current > GESTURE_MS) return;
      following.current = next.scrollTop + next.clientHeight >= next.scrollHeight - END_SLACK_PX;
    });
  }, []);

  const followOutput = useCallback((atBottom: boolean) => (atBottom || following.current ? "smooth" : false), []);

  // A growing list is followed through followOutput; one whose count stays (at the limit) is followed here.
  useEffect(() => {
    const grew = count !== lastCount.current;
    lastCount.current = count;
    if (!grew && following.current) list.current?.scrollToIndex({ index: "LAST", align: "end", behavior: "smooth" });
    const settle = setTimeout(() => {
      const element = scroller.current;
      const atEnd = !element || element.scrollTop + element.clientHeight >= element.scrollHeight - END_SLACK_PX;
      if (following.current && !atEnd) list.current?.scrollToIndex({ index: "LAST", align: "end", behavior: "auto" });
    }, SETTLE_MS);
    return () => clearTimeout(settle);
  }, [entries, count, list]);

  return { attachScroller, followOutput };
}
