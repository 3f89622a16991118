import { useRef, useState } from "react";
import { cn } from "@/lib/cn";
import { useOutsidePress } from "@/lib/use-outside-press";
import { matchOperators } from "./filter-catalogue";
import type { MatchOperator } from "./filters";

export function OperatorPicker({ value, onChange }: { value: string | undefined; onChange: (operator: MatchOperator) => void }) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const current = matchOperators.find((operator) => operator.value === value) ?? matchOperators[0]!;
  useOutsidePress(root, () => setOpen(false), open);
  return (
    <div ref={root} className="relative">
      <button
        type="button"
        aria-label="Operator"
        className="flex h-8 min-w-[90px] items-center justify-between gap-1 rounded-md border px-2 text-xs"
        onClick={() => setOpen(!open)}
      >
        {current.label} <span aria-hidden>▾</span>
      </button>
      {open && (
        <div role="menu" className="absolute left-0 top-9 z-40 min-w-[120px] rounded-md border bg-popover p-1 shadow-md">
          {matchOperators.map((operator) => (
            <button
              key={operator.value}
              type="button"
              role="menuitem"
              className={cn("block w-full rounded px-2 py-1 text-left text-xs hover:bg-accent", operator.value === current.value && "bg-accent font-medium")}
              onClick={() => {
                onChange(operator.value);
                setOpen(false);
              }}
            >
              {operator.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
