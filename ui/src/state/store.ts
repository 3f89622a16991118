// The one module in front of zustand: features create and read their stores through it.
import { createStore as createVanillaStore, type StateCreator, type StoreApi } from "zustand/vanilla";
import { useEffect, useState } from "react";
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

/**
 * Like `useStoreState`, but redraws at most once per display frame however often the part changes in between: for
 * parts that change in bursts, such as a log taking hundreds of entries a second. The selector must be stable.
 */
export function useStoreStateEachFrame<S, T>(store: Store<S>, select: (state: S) => T): T {
  const [value, setValue] = useState(() => select(store.getState()));
  useEffect(() => {
    let frame = 0;
    const update = () => {
      frame = 0;
      const next = select(store.getState());
      setValue(() => next);
    };
    const unsubscribe = store.subscribe(() => {
      if (frame === 0) frame = requestAnimationFrame(update);
    });
    // A change between the first drawing and the subscription is not lost.
    update();
    return () => {
      unsubscribe();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [store, select]);
  return value;
}
