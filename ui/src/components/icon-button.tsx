import type { ReactNode } from "react";
import { Button } from "./button";
import { Tooltip, TooltipContent, TooltipTrigger } from "./tooltip";

export interface IconButtonProps {
  /** The button's accessible name, and its hint unless `hint` is given. */
  readonly label: string;
  readonly hint?: string;
  readonly className?: string;
  readonly disabled?: boolean;
  readonly onClick: () => void;
  /** The icon. */
  readonly children: ReactNode;
}

/** A small ghost button that shows only an icon and names itself in a hint. */
export function IconButton({ label, hint = label, className, disabled, onClick, children }: IconButtonProps) {
  return (
    <Tooltip>
      <TooltipTrigger
        render={<Button variant="ghost" size="icon-sm" className={className} aria-label={label} disabled={disabled} onClick={onClick} />}
      >
        {children}
      </TooltipTrigger>
      <TooltipContent>{hint}</TooltipContent>
    </Tooltip>
  );
}
