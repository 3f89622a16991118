import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components";
import { buttonVariants } from "@/components";
import type { Tab } from "./tabs/tab";

interface CloseTabConfirmProps {
  tab: Tab | null;
  onConfirm(tab: Tab): void;
  onCancel(): void;
}

/** Asks before closing a tab whose consumer runs; closing the dialog any other way cancels. */
export function CloseTabConfirm({ tab, onConfirm, onCancel }: CloseTabConfirmProps) {
  return (
    <AlertDialog open={tab !== null} onOpenChange={(open) => !open && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Close Tab with Active Consumer</AlertDialogTitle>
          <AlertDialogDescription>
            Tab "{tab?.title}" has an active consumer. Are you sure you want to close it?
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction
            className={buttonVariants({ variant: "destructive" }).className}
            onClick={() => tab && onConfirm(tab)}
          >
            Close
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
