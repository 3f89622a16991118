import { provideQueryFiles, type QueryFilesSource } from "@/clusters/query-files-and-alerts";
import type { AlertStore } from "@/alerts/alert-store";
import { parseDsl } from "@/query/language";
import type { QueryFileStore } from "./query-file-store";
import type { QueryFile } from "./query-file";
import { RenameQueryFileDialog } from "./RenameQueryFileDialog";

const summaries = new WeakMap<QueryFile, { id: string; name: string; hasAlerts: boolean }>();

function summaryOf(file: QueryFile) {
  let summary = summaries.get(file);
  if (!summary) {
    summary = { id: file.id, name: file.name, hasAlerts: parseDsl(file.content).statements.some((s) => s.type === "alert") };
    summaries.set(file, summary);
  }
  return summary;
}

/** What the navigator and the connect flow see of the query files. */
export function queryFilesSourceOf(files: QueryFileStore, alerts: AlertStore): QueryFilesSource {
  return {
    loadFiles: (clusterId) => files.loadFiles(clusterId),
    filesFor: (clusterId) => files.getFilesForCluster(clusterId).map(summaryOf),
    canCreateFile: (clusterId) => files.canCreateFile(clusterId),
    createFile: (clusterId) => {
      const file = files.createFile(clusterId);
      return file && summaryOf(file);
    },
    setFileContent: (clusterId, fileId, content) => {
      const file = files.getFile(clusterId, fileId);
      if (file) files.updateFile({ ...file, content });
    },
    renameFile: (clusterId, fileId, newName) => files.renameFile(clusterId, fileId, newName),
    deleteFile: (clusterId, fileId) => {
      for (const d of alerts.getAlertDefinitionsForFile(clusterId, fileId)) alerts.removeAlertDefinition(clusterId, d.id);
      files.deleteFile(clusterId, fileId);
    },
    subscribe: (listener) => files.subscribe(listener),
    RenameDialog: RenameQueryFileDialog,
  };
}

export function installQueryFiles(files: QueryFileStore, alerts: AlertStore): () => void {
  return provideQueryFiles(queryFilesSourceOf(files, alerts));
}
