import { readStoredJson, writeStored } from "@/state/local-storage";
import { createStore, type Store } from "@/state/store";
import { defaultFileName, INITIAL_CONTENT, isValidFileName, QUERY_FILES_PREFIX, refusalOfNewFile, restoreQueryFiles, MAX_QUERY_FILES, type QueryFile } from "./query-file";

export interface QueryFileStoreState {
  readonly files: ReadonlyMap<string, readonly QueryFile[]>;
}

const REFUSALS = {
  limit: "Cannot create file: limit of 10 files reached",
  invalid: "Invalid file name",
  duplicate: "File name already exists",
} as const;

export interface QueryFileStoreOptions {
  readonly now?: () => Date;
  readonly newId?: () => string;
}

const none: readonly QueryFile[] = [];

export function createQueryFileStore(options: QueryFileStoreOptions = {}) {
  const now = () => (options.now ?? (() => new Date()))().toISOString();
  const newId = options.newId ?? (() => crypto.randomUUID());
  const store: Store<QueryFileStoreState> = createStore<QueryFileStoreState>(() => ({ files: new Map() }));
  const filesOf = (clusterId: string) => store.getState().files.get(clusterId) ?? none;

  function setFiles(clusterId: string, list: readonly QueryFile[], persist = true): void {
    const files = new Map(store.getState().files);
    files.set(clusterId, list);
    store.setState({ files });
    if (persist) writeStored(`${QUERY_FILES_PREFIX}-${clusterId}`, JSON.stringify(list));
  }

  return {
    store,
    getState: () => store.getState(),
    subscribe: (listener: () => void) => store.subscribe(listener),
    loadFiles(clusterId: string): void {
      setFiles(clusterId, restoreQueryFiles(readStoredJson(`${QUERY_FILES_PREFIX}-${clusterId}`), clusterId), false);
    },
    createFile(clusterId: string, name?: string): QueryFile | undefined {
      const files = filesOf(clusterId);
      const chosen = name ? name : defaultFileName(files);
      const refusal = refusalOfNewFile(files, chosen);
      if (refusal) {
        console.warn(REFUSALS[refusal]);
        return undefined;
      }
      const time = now();
      const file: QueryFile = { id: `qf-${newId()}`, clusterId, name: chosen, content: INITIAL_CONTENT, createdAt: time, updatedAt: time };
      setFiles(clusterId, [...files, file]);
      return file;
    },
    updateFile(file: QueryFile): void {
      const files = filesOf(file.clusterId);
      if (!files.some((f) => f.id === file.id)) return;
      setFiles(file.clusterId, files.map((f) => (f.id === file.id ? { ...file, updatedAt: now() } : f)));
    },
    deleteFile(clusterId: string, fileId: string): void {
      const files = filesOf(clusterId);
      if (files.some((f) => f.id === fileId)) setFiles(clusterId, files.filter((f) => f.id !== fileId));
    },
    renameFile(clusterId: string, fileId: string, newName: string): boolean {
      const files = filesOf(clusterId);
      if (!isValidFileName(newName) || files.some((f) => f.id !== fileId && f.name === newName)) return false;
      if (!files.some((f) => f.id === fileId)) return false;
      setFiles(clusterId, files.map((f) => (f.id === fileId ? { ...f, name: newName, updatedAt: now() } : f)));
      return true;
    },
    getFilesForCluster: filesOf,
    getFile: (clusterId: string, fileId: string) => filesOf(clusterId).find((f) => f.id === fileId),
    getFileCount: (clusterId: string) => filesOf(clusterId).length,
    canCreateFile: (clusterId: string) => filesOf(clusterId).length < MAX_QUERY_FILES,
  };
}

export type QueryFileStore = ReturnType<typeof createQueryFileStore>;

export const queryFileStore: QueryFileStore = createQueryFileStore();
