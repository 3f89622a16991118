import type { ComponentProps } from "react";
import { cva } from "class-variance-authority";
import { cn, oneOf } from "@/lib/cn";
import { disabledLook, focusRing, glyphs, invalidMark } from "./styles";

export const buttonVariantNames = ["default", "destructive", "outline", "secondary", "ghost", "link"] as const;
export const buttonSizeNames = ["default", "sm", "lg", "icon", "icon-sm", "icon-lg"] as const;
export type ButtonVariant = (typeof buttonVariantNames)[number];
export type ButtonSize = (typeof buttonSizeNames)[number];

const buttonClasses = cva(
  [
    "inline-flex shrink-0 items-center justify-center gap-2 whitespace-nowrap rounded-md text-sm font-medium transition-all",
    focusRing,
    invalidMark,
    disabledLook,
    glyphs,
  ],
  {
    variants: {
      variant: {
        default: "bg-primary text-primary-foreground hover:bg-primary/90",
        destructive:
          "bg-destructive text-white hover:bg-destructive/90 focus-visible:ring-destructive/20 dark:bg-destructive/60 dark:focus-visible:ring-destructive/40",
        outline:
          "border bg-background shadow-xs hover:bg-accent hover:text-accent-foreground dark:border-input dark:bg-input/30 dark:hover:bg-input/50",
        secondary: "bg-secondary text-secondary-foreground hover:bg-secondary/80",
        ghost: "hover:bg-accent hover:text-accent-foreground dark:hover:bg-accent/50",
        link: "text-primary underline-offset-4 hover:underline",
      },
      size: {
        default: "h-9 px-4 py-2 has-[>svg]:px-3",
        sm: "h-8 gap-1.5 rounded-md px-3 has-[>svg]:px-2.5",
        lg: "h-10 rounded-md px-6 has-[>svg]:px-4",
        icon: "size-9",
        "icon-sm": "size-8",
        "icon-lg": "size-10",
      },
    },
  },
);

export interface ButtonLook {
  variant?: ButtonVariant | (string & {});
  size?: ButtonSize | (string & {});
}

/** The button's classes for a variant and size; a missing or unknown name takes "default". */
export function buttonVariants({ variant, size }: ButtonLook = {}) {
  const look = { variant: oneOf(variant, buttonVariantNames, "default"), size: oneOf(size, buttonSizeNames, "default") };
  return { ...look, className: buttonClasses(look) };
}

export type ButtonProps = ComponentProps<"button"> & ButtonLook;

export function Button({ className, variant, size, type = "button", ...props }: ButtonProps) {
  const look = buttonVariants({ variant, size });
  return (
    <button
      data-slot="button"
      data-variant={look.variant}
      data-size={look.size}
      type={type}
      className={cn(look.className, className)}
      {...props}
    />
  );
}
