import type { ComponentProps } from "react";
import { Tooltip as BaseTooltip } from "@base-ui/react/tooltip";
import { cn, withClass } from "@/lib/cn";
import { popupMotion } from "./styles";

export function TooltipProvider({ delay = 0, ...props }: ComponentProps<typeof BaseTooltip.Provider>) {
  return <BaseTooltip.Provider data-slot="tooltip-provider" delay={delay} {...props} />;
}

/** A hint that opens without delay; it brings its own provider, so it works anywhere. */
export function Tooltip(props: ComponentProps<typeof BaseTooltip.Root>) {
  return (
    <TooltipProvider>
      <BaseTooltip.Root data-slot="tooltip" {...props} />
    </TooltipProvider>
  );
}

export function TooltipTrigger({ delay = 0, ...props }: ComponentProps<typeof BaseTooltip.Trigger>) {
  return <BaseTooltip.Trigger data-slot="tooltip-trigger" delay={delay} {...props} />;
}

export interface TooltipContentProps extends ComponentProps<typeof BaseTooltip.Popup> {
  /** The element the hint points at, for a hint opened without a trigger. */
  anchor?: Element | null;
  sideOffset?: number;
  side?: "top" | "bottom" | "left" | "right";
  align?: "start" | "center" | "end";
}

export function TooltipContent({ className, anchor, sideOffset = 8, side = "top", align, children, ...props }: TooltipContentProps) {
  return (
    <BaseTooltip.Portal>
      <BaseTooltip.Positioner
        data-slot="tooltip-positioner"
        className="z-50"
        anchor={anchor}
        sideOffset={sideOffset}
        side={side}
        align={align}
      >
        <BaseTooltip.Popup
          data-slot="tooltip-content"
          className={withClass(
            cn(
              "w-fit max-w-sm text-balance rounded-md bg-primary px-3 py-1.5 text-xs text-primary-foreground",
              popupMotion,
            ),
            className,
          )}
          {...props}
        >
          {children}
          <BaseTooltip.Arrow
            data-slot="tooltip-arrow"
            className="size-2.5 rotate-45 rounded-[2px] bg-primary data-[side=bottom]:-top-1 data-[side=left]:-right-1 data-[side=right]:-left-1 data-[side=top]:-bottom-1"
          />
        </BaseTooltip.Popup>
      </BaseTooltip.Positioner>
    </BaseTooltip.Portal>
  );
}
