import type { MouseEvent, ReactNode } from "react";
import { Minus, Moon, Settings, Square, Sun, X } from "lucide-react";
import { appWindow } from "@/platform";
import { cn } from "@/lib/cn";
import { useTheme } from "./theme";

function windowOperation(operation: () => Promise<void>) {
  operation().catch((error: unknown) => console.error("Window operation failed:", error));
}

interface BarButtonProps {
  hint: string;
  onClick(): void;
  className?: string;
  children: ReactNode;
}

function BarButton({ hint, onClick, className, children }: BarButtonProps) {
  return (
    <button
      type="button"
      title={hint}
      aria-label={hint}
      onClick={onClick}
      className={cn(
        "inline-flex size-7 items-center justify-center rounded-md text-muted-foreground transition-colors hover:bg-accent hover:text-accent-foreground [&_svg]:size-4",
        className,
      )}
    >
      {children}
    </button>
  );
}

/** The window's own title bar: everything but its buttons drags the window. */
export function TitleBar({ onOpenSettings }: { onOpenSettings(): void }) {
  const resolved = useTheme((state) => state.resolved);
  const toggleTheme = useTheme((state) => state.toggleTheme);

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || (event.target as Element).closest("button")) return;
    windowOperation(appWindow.startDragging);
  };

  return (
    <header
      data-drag-region
      className="flex h-9 shrink-0 select-none items-center border-b border-border bg-card"
      onMouseDown={onMouseDown}
    >
      <div data-drag-region className="flex h-full items-center px-3">
        <span data-drag-region className="text-sm font-semibold">
          Ovrel
        </span>
      </div>
      <div className="ml-auto flex items-center gap-1 pr-1">
        <BarButton hint={resolved === "dark" ? "Switch to light mode" : "Switch to dark mode"} onClick={toggleTheme}>
          {resolved === "dark" ? <Sun /> : <Moon />}
        </BarButton>
        <BarButton hint="Settings" onClick={onOpenSettings}>
          <Settings />
        </BarButton>
        <div className="ml-2 flex items-center gap-1">
          <BarButton hint="Minimize" onClick={() => windowOperation(appWindow.minimize)}>
            <Minus />
          </BarButton>
          <BarButton hint="Maximize" onClick={() => windowOperation(appWindow.toggleMaximize)}>
            <Square className="size-3.5!" />
          </BarButton>
          <BarButton hint="Close" onClick={() => windowOperation(appWindow.close)} className="hover:bg-destructive hover:text-white">
            <X />
          </BarButton>
        </div>
      </div>
    </header>
  );
}
