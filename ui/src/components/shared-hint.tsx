import { useMemo, useState, type FocusEvent, type PointerEvent, type ReactNode } from "react";
import { Tooltip, TooltipContent } from "./tooltip";

/** The attribute a button names its hint in. */
export const HINT_ATTRIBUTE = "data-hint";

/** What the element around the buttons listens to. */
export interface HintListeners {
  readonly onPointerOver: (event: PointerEvent) => void;
  readonly onPointerLeave: () => void;
  readonly onPointerDown: () => void;
  readonly onFocus: (event: FocusEvent) => void;
  readonly onBlur: () => void;
  readonly onScrollCapture: () => void;
}

const hinted = (target: EventTarget | null) => (target instanceof Element ? target.closest<HTMLElement>(`[${HINT_ATTRIBUTE}]`) : null);

/**
 * One hint for the buttons of a long list, which name it in `data-hint`: the element around them listens
 * once, so a row carries no hint machinery of its own. The hint opens for the button under the pointer
 * or reached by the keyboard, and closes on a press, when the pointer leaves or the list scrolls.
 */
export function useSharedHint(): { readonly listeners: HintListeners; readonly hint: ReactNode } {
  // The last button stays the anchor while the hint fades out.
  const [shown, setShown] = useState<{ readonly button: HTMLElement | null; readonly open: boolean }>({ button: null, open: false });
  const listeners = useMemo<HintListeners>(() => {
    const show = (button: HTMLElement | null) =>
      setShown((current) => {
        if (button === null) return current.open ? { button: current.button, open: false } : current;
        return current.open && current.button === button ? current : { button, open: true };
      });
    const hide = () => show(null);
    return {
      onPointerOver: (event) => show(hinted(event.target)),
      onPointerLeave: hide,
      onPointerDown: hide,
      onFocus: (event) => {
        const button = hinted(event.target);
        if (button?.matches(":focus-visible")) show(button);
      },
      onBlur: hide,
      onScrollCapture: hide,
    };
  }, []);
  const hint = (
    <Tooltip open={shown.open} onOpenChange={(open) => !open && setShown((current) => ({ button: current.button, open: false }))}>
      <TooltipContent anchor={shown.button}>{shown.button?.getAttribute(HINT_ATTRIBUTE) ?? ""}</TooltipContent>
    </Tooltip>
  );
  return { listeners, hint };
}
