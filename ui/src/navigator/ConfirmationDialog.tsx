import { useRef } from "react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/alert-dialog";
import { buttonVariants } from "@/components/button";
import type { PendingConfirm } from "@/clusters/connection-actions";

export interface ConfirmationDialogProps {
  readonly confirm: Omit<PendingConfirm, "onConfirm"> | null;
  readonly onConfirm: () => void;
  readonly onCancel: () => void;
}

/** Asks before a destructive action; closing it any other way counts as "Cancel". */
export function ConfirmationDialog({ confirm: asked, onConfirm, onCancel }: ConfirmationDialogProps) {
  // The texts stay while the dialog fades out after an answer.
  const last = useRef(asked);
  if (asked) last.current = asked;
  const confirm = asked ?? last.current;
  return (
    <AlertDialog open={asked !== null} onOpenChange={(open) => !open && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{confirm?.title}</AlertDialogTitle>
          <AlertDialogDescription>{confirm?.message}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction
            className={confirm?.danger ? buttonVariants({ variant: "destructive" }).className : undefined}
            onClick={onConfirm}
          >
            {confirm?.confirmLabel || "Confirm"}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
