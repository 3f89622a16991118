import type { KafkaMessage } from "@/backend";

const SAMPLE_SIZE = 1000;

// The first message of each frame's arrivals, the newest thousand of them, held weakly: whether the engine has let
// go of a closed tab's messages, beside whether the page's state still reaches them.
const sample: WeakRef<KafkaMessage>[] = [];
let next = 0;

export function sampleArrival(messages: readonly KafkaMessage[]): void {
  const first = messages[0];
  if (first === undefined) return;
  sample[next] = new WeakRef(first);
  next = (next + 1) % SAMPLE_SIZE;
}

/** How many of the sampled messages the engine still holds, and how many were sampled. */
export function sampledArrivals(): { readonly alive: number; readonly sampled: number } {
  return { alive: sample.filter((ref) => ref.deref() !== undefined).length, sampled: sample.length };
}
