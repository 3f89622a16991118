import type { ComponentProps } from "react";
import { Select as BaseSelect } from "@base-ui/react/select";
import { CheckIcon, ChevronDownIcon, ChevronUpIcon } from "lucide-react";
import { cn, withClass } from "@/lib/cn";
import { fieldClasses } from "./input";
import { glyphs, popupMotion } from "./styles";

export const Select = BaseSelect.Root;

export interface SelectTriggerProps extends ComponentProps<typeof BaseSelect.Trigger> {
  size?: "default" | "sm";
}

export function SelectTrigger({ className, size = "default", children, ...props }: SelectTriggerProps) {
  return (
    <BaseSelect.Trigger
      data-slot="select-trigger"
      data-size={size === "sm" ? "sm" : "default"}
      className={withClass(
        cn(
          fieldClasses,
          "flex w-fit items-center justify-between gap-2 whitespace-nowrap py-2 text-sm data-[size=default]:h-9 data-[size=sm]:h-8",
          "data-disabled:cursor-not-allowed data-disabled:opacity-50 *:data-[slot=select-value]:line-clamp-1 *:data-[slot=select-value]:flex *:data-[slot=select-value]:items-center *:data-[slot=select-value]:gap-2",
          glyphs,
          "[&_svg:not([class*='text-'])]:text-muted-foreground",
        ),
        className,
      )}
      {...props}
    >
      {children}
      <BaseSelect.Icon className="flex">
        <ChevronDownIcon className="size-4 opacity-50" />
      </BaseSelect.Icon>
    </BaseSelect.Trigger>
  );
}

/** With a placeholder, shows it in muted text while nothing is chosen. */
export function SelectValue({ className, ...props }: ComponentProps<typeof BaseSelect.Value>) {
  return (
    <BaseSelect.Value
      data-slot="select-value"
      className={withClass("data-placeholder:text-muted-foreground", className)}
      {...props}
    />
  );
}

export interface SelectContentProps extends ComponentProps<typeof BaseSelect.Popup> {
  sideOffset?: number;
}

export function SelectContent({ className, children, sideOffset = 5, ...props }: SelectContentProps) {
  return (
    <BaseSelect.Portal>
      <BaseSelect.Positioner
        data-slot="select-positioner"
        className="z-50 outline-none"
        sideOffset={sideOffset}
        alignItemWithTrigger={false}
      >
        <BaseSelect.Popup
          data-slot="select-content"
          className={withClass(
            cn(
              "relative min-w-(--anchor-width) max-h-(--available-height) overflow-hidden rounded-md border bg-popover text-popover-foreground shadow-md outline-none",
              popupMotion,
            ),
            className,
          )}
          {...props}
        >
          <BaseSelect.ScrollUpArrow className="flex h-5 w-full cursor-default items-center justify-center bg-popover">
            <ChevronUpIcon className="size-4" />
          </BaseSelect.ScrollUpArrow>
          <BaseSelect.List className="max-h-(--available-height) overflow-y-auto p-1">{children}</BaseSelect.List>
          <BaseSelect.ScrollDownArrow className="flex h-5 w-full cursor-default items-center justify-center bg-popover">
            <ChevronDownIcon className="size-4" />
          </BaseSelect.ScrollDownArrow>
        </BaseSelect.Popup>
      </BaseSelect.Positioner>
    </BaseSelect.Portal>
  );
}

export function SelectItem({ className, children, ...props }: ComponentProps<typeof BaseSelect.Item>) {
  return (
    <BaseSelect.Item
      data-slot="select-item"
      className={withClass(
        cn(
          "relative flex w-full cursor-default select-none items-center gap-2 rounded-sm py-1.5 pr-8 pl-2 text-sm outline-none",
          "data-highlighted:bg-accent data-highlighted:text-accent-foreground data-disabled:pointer-events-none data-disabled:opacity-50",
          glyphs,
          "[&_svg:not([class*='text-'])]:text-muted-foreground",
        ),
        className,
      )}
      {...props}
    >
      <BaseSelect.ItemText>{children}</BaseSelect.ItemText>
      <BaseSelect.ItemIndicator className="absolute right-2 flex size-3.5 items-center justify-center">
        <CheckIcon className="size-4" />
      </BaseSelect.ItemIndicator>
    </BaseSelect.Item>
  );
}
