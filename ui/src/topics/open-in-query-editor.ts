import type { ActivityLog } from "@/activity-log";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { queryFilesSource } from "@/clusters/query-files-and-alerts";

/** A first query for the topic that the query language accepts. */
export function starterQuery(topicName: string): string {
  return `FROM topic('${topicName.replaceAll("\\", "\\\\").replaceAll("'", "\\'")}') OFFSET earliest\n`;
}

/** Creates a query file for the topic and opens it; nothing when the store refuses another file. */
export function openTopicInQueryEditor(clusterId: string, topicName: string, log: ActivityLog): void {
  const files = queryFilesSource();
  const file = files.createFile(clusterId);
  if (!file) return;
  files.setFileContent?.(clusterId, file.id, starterQuery(topicName));
  tabStore.getState().openQueryFile(clusterId, file.id, file.name);
  log.info(`Created query file for topic "${topicName}"`, { category: "query" });
}
