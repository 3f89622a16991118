import type { KafkaMessage } from "@/backend";

/** What matching needs from one message beyond its fields, made at the first test that needs it. */
export interface MessageMemo {
  valueJson?: { readonly ok: true; readonly value: unknown } | { readonly ok: false };
  keyJson?: { readonly ok: true; readonly value: unknown } | { readonly ok: false };
}

/**
 * The memos of the messages one owner tests again and again (a tab's filters over its buffer), kept while both the
 * table and the message live: the owner drops the table, and with it every memo, when it no longer needs them. A
 * parsed value takes more room than its text, so nothing keeps one for a message tested once.
 */
export class MessageMemos {
  private readonly memos = new WeakMap<KafkaMessage, MessageMemo>();

  of(message: KafkaMessage): MessageMemo {
    let memo = this.memos.get(message);
    if (memo === undefined) this.memos.set(message, (memo = {}));
    return memo;
  }
}

// Without a table only the last message's memo is kept, so the tests of several conditions over one message (the
// alerts checking an arriving message) make it once.
let lastMessage: KafkaMessage | null = null;
let lastMemo: MessageMemo = {};

export function memoOf(message: KafkaMessage, memos?: MessageMemos): MessageMemo {
  if (memos !== undefined) return memos.of(message);
  if (message !== lastMessage) {
    lastMessage = message;
    lastMemo = {};
  }
  return lastMemo;
}
