import type { KafkaMessage } from "@/backend";

/** What matching needs from one message beyond its fields, made at the first test that needs it. */
export interface MessageMemo {
  valueJson?: { readonly ok: true; readonly value: unknown } | { readonly ok: false };
  keyJson?: { readonly ok: true; readonly value: unknown } | { readonly ok: false };
}

const MEMO = Symbol("message memo");
const sealedMemos = new WeakMap<KafkaMessage, MessageMemo>();

/**
 * The message's memo, kept as long as the message lives, so a filter change over a full buffer parses nothing
 * again. It rides on the record itself, hidden from enumeration, copies and JSON: a lookup in
 * a side table cost as much as the comparison it saves.
 */
export function memoOf(message: KafkaMessage): MessageMemo {
  const held = (message as { [MEMO]?: MessageMemo })[MEMO];
  if (held !== undefined) return held;
  const memo: MessageMemo = {};
  if (Object.isExtensible(message)) Object.defineProperty(message, MEMO, { value: memo });
  else {
    const kept = sealedMemos.get(message);
    if (kept !== undefined) return kept;
    sealedMemos.set(message, memo);
  }
  return memo;
}
