import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";

export interface PanelSize {
  readonly defaultHeight: number;
  readonly minHeight: number;
  readonly maxHeight: number;
}

export function clampHeight(height: number, size: PanelSize): number {
  return Math.min(size.maxHeight, Math.max(size.minHeight, height));
}

/** Dragging the top edge: moving up grows the panel, moving down shrinks it, within the bounds. */
export function usePanelResize(size: PanelSize) {
  const [height, setHeight] = useState(() => clampHeight(size.defaultHeight, size));
  const [isResizing, setResizing] = useState(false);
  const start = useRef({ pointerY: 0, height: 0 });
  const sizeRef = useRef(size);
  sizeRef.current = size;

  const onPointerDown = useCallback(
    (event: ReactPointerEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      start.current = { pointerY: event.clientY, height };
      setResizing(true);
    },
    [height],
  );

  useEffect(() => {
    if (!isResizing) return;
    const onMove = (event: PointerEvent) => {
      const moved = start.current.pointerY - event.clientY;
      setHeight(clampHeight(start.current.height + moved, sizeRef.current));
    };
    const onUp = () => setResizing(false);
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  }, [isResizing]);

  return { height, isResizing, onPointerDown };
}
