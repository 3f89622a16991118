import type { KafkaMessage } from "@/backend";
import { memoOf, type MessageMemo, type MessageMemos } from "@/lib/message-memo";

export type ParsedJson = NonNullable<MessageMemo["valueJson"]>;

const notJson: ParsedJson = { ok: false };

function parse(text: string): ParsedJson {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return notJson;
  }
}

// Parsed at the first condition that looks inside and kept in the caller's memos, so conditions over a buffer parse
// each message once; the parsed values are only read, never changed.

export function parsedValue(message: KafkaMessage, memos?: MessageMemos): ParsedJson {
  const memo = memoOf(message, memos);
  return (memo.valueJson ??= parse(message.value));
}

/** Only for a message with a key. */
export function parsedKey(message: KafkaMessage & { readonly key: string }, memos?: MessageMemos): ParsedJson {
  const memo = memoOf(message, memos);
  return (memo.keyJson ??= parse(message.key));
}
