import { useEffect, useRef } from "react";
import { Input } from "@/components";

/** The leading digits of a typed maximum when they make a number above 0. */
export function readMaxMessages(text: string): number | null {
  const digits = /^\d+/.exec(text.trim());
  const value = digits ? parseInt(digits[0], 10) : 0;
  return value > 0 && Number.isSafeInteger(value) ? value : null;
}

export interface MaxMessagesFieldProps {
  readonly value: number;
  readonly disabled: boolean;
  readonly onChange: (value: number) => void;
}

/**
 * The "Max" field. A key that would leave no positive number is refused before it lands, so the text and its
 * selection stay as they were and the next key replaces the selection instead of joining the old number. The field
 * is at least 80 px wide and grows with the number, which is never cut.
 */
export function MaxMessagesField({ value, disabled, onChange }: MaxMessagesFieldProps) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const input = ref.current;
    if (!input) return;
    const refuseIgnoredText = (event: InputEvent) => {
      if (!event.inputType.startsWith("insert") || event.data === null) return;
      const { value: text, selectionStart, selectionEnd } = input;
      const next = text.slice(0, selectionStart ?? text.length) + event.data + text.slice(selectionEnd ?? text.length);
      if (readMaxMessages(next) === null) event.preventDefault();
    };
    input.addEventListener("beforeinput", refuseIgnoredText);
    return () => input.removeEventListener("beforeinput", refuseIgnoredText);
  }, []);
  const text = String(value);
  return (
    <Input
      ref={ref}
      className="h-8 tabular-nums"
      // Room for every digit and the caret inside the field's padding and border.
      style={{ width: `max(80px, calc(${text.length + 1}ch + 1.5rem + 2px))` }}
      inputMode="numeric"
      aria-label="Max"
      disabled={disabled}
      value={text}
      onChange={(event) => {
        const max = readMaxMessages(event.currentTarget.value);
        if (max !== null) onChange(max);
      }}
    />
  );
}
