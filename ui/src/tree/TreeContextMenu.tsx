import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { cn } from "@/lib/cn";
import { useOutsidePress } from "@/lib/use-outside-press";
import type { ContextMenuItem } from "./types";

export interface TreeContextMenuProps {
  /** Pointer position in window pixels. */
  readonly x: number;
  readonly y: number;
  readonly items: readonly ContextMenuItem[];
  readonly onClose: () => void;
}

/** Where the menu goes: at the pointer, flipped left or up where it would pass the window's edge. */
export function menuPosition(
  pointer: { x: number; y: number },
  size: { width: number; height: number },
  window: { width: number; height: number },
): { left: number; top: number } {
  return {
    left: pointer.x + size.width > window.width ? pointer.x - size.width : pointer.x,
    top: pointer.y + size.height > window.height ? pointer.y - size.height : pointer.y,
  };
}

export function TreeContextMenu({ x, y, items, onClose }: TreeContextMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState({ left: x, top: y });

  useLayoutEffect(() => {
    const box = menu.current?.getBoundingClientRect();
    if (!box) return;
    setPosition(
      menuPosition({ x, y }, { width: box.width, height: box.height }, { width: window.innerWidth, height: window.innerHeight }),
    );
  }, [x, y]);

  useOutsidePress(menu, onClose);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  return createPortal(
    <div
      ref={menu}
      role="menu"
      data-slot="tree-context-menu"
      className="fixed z-50 min-w-40 animate-menu-in rounded-md border bg-popover p-1 text-popover-foreground shadow-md"
      style={position}
    >
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          role="menuitem"
          disabled={item.disabled}
          className={cn(
            "flex w-full items-center rounded-sm px-2 py-1.5 text-left text-sm outline-none hover:bg-accent hover:text-accent-foreground focus-visible:bg-accent",
            item.disabled && "pointer-events-none opacity-50",
            item.danger && !item.disabled && "text-destructive hover:text-destructive",
          )}
          onClick={() => {
            item.onClick();
            onClose();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>,
    document.body,
  );
}
