import type { KafkaMessage } from "@/backend";
import { memoOf } from "@/lib/message-memo";

// A text without upper-case letters is its own lower-cased form, so most keys and values cost no copy.

export function loweredValue(message: KafkaMessage): string {
  const memo = memoOf(message);
  return (memo.loweredValue ??= message.value.toLowerCase());
}

/** The empty text for a message without a key. */
export function loweredKey(message: KafkaMessage): string {
  const memo = memoOf(message);
  return (memo.loweredKey ??= message.key?.toLowerCase() ?? "");
}

/** The lower-cased value of each header, in the message's order. */
export function loweredHeaderValues(message: KafkaMessage): readonly string[] {
  const memo = memoOf(message);
  return (memo.loweredHeaderValues ??= message.headers.map((header) => header.value.toLowerCase()));
}
