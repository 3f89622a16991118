import { useEffect, useRef, type RefObject } from "react";

/** Calls `onOutside` on every mouse press outside the element, while `active`; the latest callback is the one called. */
export function useOutsidePress(element: RefObject<Element | null>, onOutside: () => void, active = true): void {
  const latest = useRef(onOutside);
  latest.current = onOutside;
  useEffect(() => {
    if (!active) return;
    const onMouseDown = (event: MouseEvent) => {
      if (!element.current?.contains(event.target as Node)) latest.current();
    };
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, [element, active]);
}
