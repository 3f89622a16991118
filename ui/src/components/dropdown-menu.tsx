import type { ComponentProps } from "react";
import { Menu } from "@base-ui/react/menu";
import { cn, withClass } from "@/lib/cn";
import { glyphs, popupMotion } from "./styles";

export const DropdownMenu = Menu.Root;

export function DropdownMenuTrigger(props: ComponentProps<typeof Menu.Trigger>) {
  return <Menu.Trigger data-slot="dropdown-menu-trigger" {...props} />;
}

export interface DropdownMenuContentProps extends ComponentProps<typeof Menu.Popup> {
  sideOffset?: number;
  align?: "start" | "center" | "end";
  side?: "top" | "bottom" | "left" | "right";
}

export function DropdownMenuContent({ className, sideOffset = 4, align, side, ...props }: DropdownMenuContentProps) {
  return (
    <Menu.Portal>
      <Menu.Positioner
        data-slot="dropdown-menu-positioner"
        className="z-50 outline-none"
        sideOffset={sideOffset}
        align={align}
        side={side}
      >
        <Menu.Popup
          data-slot="dropdown-menu-content"
          className={withClass(
            cn(
              "max-h-(--available-height) min-w-[8rem] overflow-y-auto overflow-x-hidden rounded-md border bg-popover p-1 text-popover-foreground shadow-md outline-none",
              popupMotion,
            ),
            className,
          )}
          {...props}
        />
      </Menu.Positioner>
    </Menu.Portal>
  );
}

export function DropdownMenuGroup(props: ComponentProps<typeof Menu.Group>) {
  return <Menu.Group data-slot="dropdown-menu-group" {...props} />;
}

export interface DropdownMenuItemProps extends ComponentProps<typeof Menu.Item> {
  variant?: "default" | "destructive";
  inset?: boolean;
}

export function DropdownMenuItem({ className, variant = "default", inset, ...props }: DropdownMenuItemProps) {
  return (
    <Menu.Item
      data-slot="dropdown-menu-item"
      data-variant={variant === "destructive" ? "destructive" : "default"}
      data-inset={inset ? "" : undefined}
      className={withClass(
        cn(
          "relative flex cursor-default select-none items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none",
          "data-highlighted:bg-accent data-highlighted:text-accent-foreground data-disabled:pointer-events-none data-disabled:opacity-50 data-inset:pl-8",
          "data-[variant=destructive]:text-destructive data-[variant=destructive]:data-highlighted:bg-destructive/10 data-[variant=destructive]:data-highlighted:text-destructive dark:data-[variant=destructive]:data-highlighted:bg-destructive/20 data-[variant=destructive]:*:[svg]:text-destructive!",
          glyphs,
          "[&_svg:not([class*='text-'])]:text-muted-foreground",
        ),
        className,
      )}
      {...props}
    />
  );
}

/** A heading inside the menu; a plain element so it may stand outside a group. */
export function DropdownMenuLabel({ className, inset, ...props }: ComponentProps<"div"> & { inset?: boolean }) {
  return (
    <div
      data-slot="dropdown-menu-label"
      data-inset={inset ? "" : undefined}
      className={cn("px-2 py-1.5 text-sm font-medium data-inset:pl-8", className)}
      {...props}
    />
  );
}

export function DropdownMenuSeparator({ className, ...props }: ComponentProps<typeof Menu.Separator>) {
  return (
    <Menu.Separator
      data-slot="dropdown-menu-separator"
      className={withClass("-mx-1 my-1 h-px bg-border", className)}
      {...props}
    />
  );
}
