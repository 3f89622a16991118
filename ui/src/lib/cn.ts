import { cx } from "class-variance-authority";
import { twMerge } from "tailwind-merge";

type ClassValue = Parameters<typeof cx>[number];

/** Joins class names, dropping empty ones; of two utilities that set the same property, the later wins. */
export function cn(...inputs: ClassValue[]): string {
  return twMerge(cx(inputs));
}

/** A variant name as given, or the default when it is missing or unknown. */
export function oneOf<T extends string>(value: string | null | undefined, names: readonly T[], fallback: T): T {
  return names.includes(value as T) ? (value as T) : fallback;
}

type StateClassName<S> = string | ((state: S) => string | undefined) | undefined;

/** Joins a primitive's classes with a caller's, which the kit's parts allow to be a function of their state. */
export function withClass<S>(base: string, className: StateClassName<S>): string | ((state: S) => string) {
  if (typeof className === "function") return (state: S) => cn(base, className(state));
  return cn(base, className);
}
