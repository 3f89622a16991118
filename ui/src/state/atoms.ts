// The one module in front of jotai. The root provides this store, so atoms read by components and atoms
// touched outside React (the intake, store operations) are the same ones.
import { createElement, type ReactNode } from "react";
import { createStore, Provider } from "jotai";

export { atom, useAtom, useAtomValue, useSetAtom } from "jotai";

export const atomStore = createStore();

export function AtomProvider({ children }: { children: ReactNode }) {
  return createElement(Provider, { store: atomStore }, children);
}
