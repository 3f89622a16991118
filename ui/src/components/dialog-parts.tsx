import type { ComponentProps } from "react";
import { Dialog as BaseDialog } from "@base-ui/react/dialog";
import { cn, withClass } from "@/lib/cn";

// Pieces the plain dialog and the confirmation dialog share; both are the kit's dialog underneath.

export const overlayClasses =
  "fixed inset-0 z-50 bg-black/50 transition-opacity duration-200 data-starting-style:opacity-0 data-ending-style:opacity-0";

export const boxClasses =
  "fixed top-1/2 left-1/2 z-50 grid w-full max-w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-lg border bg-background p-6 shadow-lg outline-none transition-[opacity,scale] duration-200 data-starting-style:scale-95 data-starting-style:opacity-0 data-ending-style:scale-95 data-ending-style:opacity-0 sm:max-w-lg";

export function Overlay({ slot }: { slot: string }) {
  return <BaseDialog.Backdrop data-slot={slot} className={overlayClasses} />;
}

export function header(slot: string) {
  return function Header({ className, ...props }: ComponentProps<"div">) {
    return <div data-slot={slot} className={cn("flex flex-col gap-2 text-center sm:text-left", className)} {...props} />;
  };
}

export function footer(slot: string) {
  return function Footer({ className, ...props }: ComponentProps<"div">) {
    return (
      <div
        data-slot={slot}
        className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)}
        {...props}
      />
    );
  };
}

export function title(slot: string) {
  return function Title({ className, ...props }: ComponentProps<typeof BaseDialog.Title>) {
    return (
      <BaseDialog.Title
        data-slot={slot}
        className={withClass("text-lg font-semibold leading-none", className)}
        {...props}
      />
    );
  };
}

export function description(slot: string) {
  return function Description({ className, ...props }: ComponentProps<typeof BaseDialog.Description>) {
    return (
      <BaseDialog.Description
        data-slot={slot}
        className={withClass("text-sm text-muted-foreground", className)}
        {...props}
      />
    );
  };
}
