import { createStore as createVanillaStore, type StateCreator } from "zustand/vanilla";
import { persist, type PersistStorage, type StorageValue } from "zustand/middleware";
import { isRecord, readStoredJson, removeStored, writeStored } from "./local-storage";
import type { Store } from "./store";

/** Local storage in the {"state":…,"version":0} shape; every write guarded, an unreadable value read as absent. */
function guardedStorage<P>(): PersistStorage<P> {
  return {
    getItem: (key) => {
      const stored = readStoredJson(key);
      if (!isRecord(stored)) return null;
      return { state: stored.state as P, version: typeof stored.version === "number" ? stored.version : 0 };
    },
    setItem: (key, value: StorageValue<P>) => {
      writeStored(key, JSON.stringify({ state: value.state, version: value.version ?? 0 }));
    },
    removeItem: (key) => removeStored(key),
  };
}

export interface PersistedStoreOptions<S, P> {
  /** What is written: only these keys are kept. */
  readonly pick: (state: S) => P;
  /** What a stored state contributes: known keys with readable values; anything else is dropped. */
  readonly restore: (stored: unknown) => Partial<S>;
}

/** A store written whole to local storage under `key` on every change and restored from it at creation. */
export function createPersistedStore<S, P>(key: string, initializer: StateCreator<S>, options: PersistedStoreOptions<S, P>): Store<S> {
  return createVanillaStore<S>()(
    persist(initializer as StateCreator<S, [["zustand/persist", unknown]]>, {
      name: key,
      version: 0,
      storage: guardedStorage<P>(),
      partialize: options.pick,
      // Any stored version is read the same tolerant way; what does not read keeps its default.
      migrate: (stored) => stored as P,
      merge: (stored, current) => ({ ...current, ...options.restore(stored) }),
    }),
  ) as Store<S>;
}
