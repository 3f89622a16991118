import { useRender } from "@base-ui/react/use-render";
import { mergeProps } from "@base-ui/react/merge-props";
import { cva } from "class-variance-authority";
import { cn, oneOf } from "@/lib/cn";
import { focusRing, invalidMark } from "./styles";

const badgeVariantNames = ["default", "secondary", "destructive", "outline"] as const;
export type BadgeVariant = (typeof badgeVariantNames)[number];

const badgeClasses = cva(
  [
    "inline-flex w-fit shrink-0 items-center justify-center gap-1 overflow-hidden whitespace-nowrap rounded-md border px-2 py-0.5 text-xs font-medium transition-[color,box-shadow] [&>svg]:pointer-events-none [&>svg]:size-3",
    focusRing,
    invalidMark,
  ],
  {
    variants: {
      variant: {
        default: "border-transparent bg-primary text-primary-foreground",
        secondary: "border-transparent bg-secondary text-secondary-foreground",
        destructive: "border-transparent bg-destructive text-white dark:bg-destructive/60",
        outline: "text-foreground",
      },
    },
  },
);

export interface BadgeProps extends useRender.ComponentProps<"span"> {
  variant?: BadgeVariant | (string & {});
}

export function Badge({ className, variant, render, ...props }: BadgeProps) {
  const chosen = oneOf(variant, badgeVariantNames, "default");
  return useRender({
    defaultTagName: "span",
    render,
    props: mergeProps<"span">(
      { className: cn(badgeClasses({ variant: chosen }), className) },
      props,
      { "data-slot": "badge" } as object,
    ),
  });
}
