import type { Topic } from "@/backend";
import { sortedByName } from "@/lib/name-order";

/** The topics in the user's name order. */
export function sortedTopics(topics: readonly Topic[]): Topic[] {
  return sortedByName(topics, (topic) => topic.name);
}

/** Topics whose name contains the search text (case ignored), internal ones only when asked; their order kept. */
export function visibleTopics(topics: readonly Topic[], search: string, showInternal: boolean): Topic[] {
  const needle = search.toLowerCase();
  return topics.filter((topic) => (showInternal || !topic.isInternal) && topic.name.toLowerCase().includes(needle));
}

/** A count typed in a field: read as a base-10 integer, the fallback when that gives no number or 0. */
export function countFromField(text: string, fallback: number): number {
  const number = Number.parseInt(text, 10);
  return Number.isNaN(number) || number === 0 ? fallback : number;
}

export function topicCountText(count: number): string {
  return `${count} topic${count === 1 ? "" : "s"}`;
}
