import type { ComponentProps } from "react";
import { Input as BaseInput } from "@base-ui/react/input";
import { cn, withClass } from "@/lib/cn";
import { focusRing, invalidMark } from "./styles";

export const fieldClasses = cn(
  "w-full min-w-0 rounded-md border border-input bg-transparent px-3 text-base shadow-xs transition-[color,box-shadow] placeholder:text-muted-foreground md:text-sm dark:bg-input/30",
  "disabled:pointer-events-none disabled:cursor-not-allowed disabled:opacity-50",
  focusRing,
  invalidMark,
);

export function Input({ className, ...props }: ComponentProps<typeof BaseInput>) {
  return (
    <BaseInput
      data-slot="input"
      className={withClass(
        cn(
          fieldClasses,
          "h-9 py-1 file:inline-flex file:h-7 file:border-0 file:bg-transparent file:text-sm file:font-medium file:text-foreground",
        ),
        className,
      )}
      {...props}
    />
  );
}
