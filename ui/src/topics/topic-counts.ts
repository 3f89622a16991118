import type { TopicDetails } from "@/backend";

/** The topic's message count from its partitions' watermarks: the sum of the known ones, null when none is known. */
export function topicMessageCount(details: Pick<TopicDetails, "partitions">): { total: number | null; complete: boolean } {
  let total = 0;
  let known = 0;
  for (const partition of details.partitions) {
    if (partition.earliestOffset === null || partition.latestOffset === null) continue;
    total += Math.max(0, partition.latestOffset - partition.earliestOffset);
    known += 1;
  }
  const complete = known === details.partitions.length;
  return { total: known === 0 && !complete ? null : total, complete };
}
