import { useEffect, useRef } from "react";

/** Calls `onEscape` when Escape is pressed anywhere in the window, while `active`; the latest callback is the one called. */
export function useEscapeKey(onEscape: () => void, active = true): void {
  const latest = useRef(onEscape);
  latest.current = onEscape;
  useEffect(() => {
    if (!active) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // The menu takes this Escape; views that also listen to it (a query file's Stop All) do not see it.
      event.preventDefault();
      event.stopImmediatePropagation();
      latest.current();
    };
    // Captured on the window, so it runs before listeners on the window or the document that the page added earlier.
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [active]);
}
