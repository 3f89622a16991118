import { removeActiveConsumer } from "@/consumers/registries";
import { listen, type Unlisten } from "@/platform";
import { createStore, useStoreState } from "@/state/store";
import { consumerTabIndex } from "./store";

/** The backend's word that a consumer ended because of an error: `{ consumerId, error: { code, message } }`. */
export const CONSUMER_ERROR = "kafka-consumer-error";

export interface ConsumerEnd {
  readonly consumerId: string;
  readonly code: string;
  readonly message: string;
}

export function readConsumerEnd(payload: unknown): ConsumerEnd | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { consumerId, error } = payload as { consumerId?: unknown; error?: { code?: unknown; message?: unknown } };
  if (typeof consumerId !== "string" || typeof error !== "object" || error === null) return null;
  return { consumerId, code: String(error.code ?? ""), message: String(error.message ?? "") };
}

// Ends whose consumer no tab runs yet: the backend polls before it answers a start, so a refusal can come first.
const EARLY_ENDS_KEPT = 50;
const earlyEnds = new Map<string, ConsumerEnd>();

/** Why each tab's consumer ended, until the tab starts one again. */
const endTexts = createStore<{ readonly byTab: ReadonlyMap<string, string> }>(() => ({ byTab: new Map() }));

function settle(end: ConsumerEnd): void {
  const tabId = consumerTabIndex().get(end.consumerId);
  if (tabId !== undefined) {
    endTexts.setState((state) => ({ byTab: new Map(state.byTab).set(tabId, end.message) }));
  } else {
    earlyEnds.set(end.consumerId, end);
    for (const oldest of earlyEnds.keys()) {
      if (earlyEnds.size <= EARLY_ENDS_KEPT) break;
      earlyEnds.delete(oldest);
    }
  }
  // The tab that runs it shows it stopped, as after any other end (see closing.ts).
  removeActiveConsumer(end.consumerId);
}

let unlisten: Unlisten | null = null;

/**
 * Listens for consumer ends from now on; called before each start, so the first listens before any consumer runs.
 * An end is settled one display frame later: the live-event intake files the consumer's last batches first.
 */
export function listenForConsumerEnds(): void {
  unlisten ??= listen(CONSUMER_ERROR, (payload) => {
    const end = readConsumerEnd(payload);
    if (end) requestAnimationFrame(() => settle(end));
  });
}

/** For tests, which install a platform of their own for each test. */
export function stopListeningForConsumerEnds(): void {
  unlisten?.();
  unlisten = null;
  earlyEnds.clear();
  endTexts.setState({ byTab: new Map() });
}

/** The end of a consumer that came before its start was answered; taken once. */
export function takeEarlyEnd(consumerId: string): ConsumerEnd | undefined {
  const end = earlyEnds.get(consumerId);
  earlyEnds.delete(consumerId);
  return end;
}

export function forgetConsumerEnd(tabId: string): void {
  if (!endTexts.getState().byTab.has(tabId)) return;
  endTexts.setState((state) => {
    const byTab = new Map(state.byTab);
    byTab.delete(tabId);
    return { byTab };
  });
}

export function useConsumerEndText(tabId: string): string | null {
  return useStoreState(endTexts, (state) => state.byTab.get(tabId) ?? null);
}
