import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";

// The windowed lists watch their size; jsdom has no observer of its own (and lays nothing out).
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

afterEach(() => {
  cleanup();
});
