// The shell's web process extension gives the window one function that has the engine collect garbage at once. An idle
// page allocates nothing, so the engine starts no collection of its own: without a nudge the messages of a closed tab
// stay in memory, unreachable, until the page next allocates. Where the function is missing nothing is asked.

/** Dropped messages, summed since the last collection, worth a collection of their own. */
export const MESSAGES_WORTH_COLLECTING = 1000;
/** Drops this close together (closing every tab, a cluster's tabs) are given back by one collection. */
export const SETTLE_DELAY_MS = 1000;
/** A collection walks the whole heap, so at most one this often. */
export const MIN_COLLECTION_INTERVAL_MS = 10_000;
/** The longest an idle callback is waited for. */
const IDLE_TIMEOUT_MS = 5000;

interface CollectingWindow {
  __ovrelCollectGarbage?: () => void;
  requestIdleCallback?: (run: () => void, options: { timeout: number }) => unknown;
}

/** Returns what the page calls with the number of messages it has just let go of. */
export function createMemoryRelease(win: CollectingWindow, now: () => number = () => performance.now()): (droppedMessages: number) => void {
  let dropped = 0;
  let scheduled = false;
  let lastCollection = -Infinity;

  const collect = () => {
    scheduled = false;
    dropped = 0;
    lastCollection = now();
    win.__ovrelCollectGarbage?.();
  };
  const whenIdle = () => (win.requestIdleCallback ? win.requestIdleCallback(collect, { timeout: IDLE_TIMEOUT_MS }) : collect());

  return (droppedMessages) => {
    if (typeof win.__ovrelCollectGarbage !== "function") return;
    dropped += droppedMessages;
    if (scheduled || dropped < MESSAGES_WORTH_COLLECTING) return;
    scheduled = true;
    const delay = Math.max(SETTLE_DELAY_MS, lastCollection + MIN_COLLECTION_INTERVAL_MS - now());
    setTimeout(whenIdle, delay);
  };
}

/** Call with the number of messages just dropped; the engine collects them soon after, once the page is idle. */
export const releaseDroppedMessages = createMemoryRelease(globalThis as CollectingWindow);
