// The one module in front of zustand: features create and read their stores through it.
import { createStore as createVanillaStore, type StateCreator, type StoreApi } from "zustand/vanilla";
import { useStore } from "zustand";

export type Store<S> = StoreApi<S>;
export type { StateCreator };

/** A store usable outside React (the intake, tests) and from components through `useStoreState`. */
export function createStore<S>(initializer: StateCreator<S>): Store<S> {
  return createVanillaStore<S>()(initializer);
}

/** Reads part of a store and redraws when that part changes; the selector must return stable values. */
export function useStoreState<S, T>(store: Store<S>, select: (state: S) => T): T {
  return useStore(store, select);
}
