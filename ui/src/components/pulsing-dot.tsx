import { useSyncExternalStore } from "react";
import { cn } from "@/lib/cn";

/** One pulse, 2 s from full to half and back, in steps of this length. */
export const PULSE_STEP_MS = 250;
const PULSE_OPACITY = [1, 0.875, 0.75, 0.625, 0.5, 0.625, 0.75, 0.875] as const;

// Every dot on the page follows one timer, which runs only while a dot is shown. A CSS animation would have the
// web view repaint the dot on every frame; on a page drawn without compositing that repaint is joined to whatever
// else the frame draws, and a dot in the tab strip then made every frame of a streaming list repaint the toolbars
// between the two as well. Stepping the pulse four times a second costs four small repaints a second.
let step = 0;
let timer: ReturnType<typeof setInterval> | null = null;
const listeners = new Set<() => void>();

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  timer ??= setInterval(() => {
    step = (step + 1) % PULSE_OPACITY.length;
    for (const notify of listeners) notify();
  }, PULSE_STEP_MS);
  return () => {
    listeners.delete(listener);
    if (listeners.size > 0 || timer === null) return;
    clearInterval(timer);
    timer = null;
  };
}

const currentStep = () => step;

/** A small green dot that pulses: something is live. */
export function PulsingDot({ title, className }: { title?: string; className?: string }) {
  const shown = useSyncExternalStore(subscribe, currentStep);
  return <span title={title} className={cn("size-2 rounded-full bg-green-500", className)} style={{ opacity: PULSE_OPACITY[shown] }} />;
}
