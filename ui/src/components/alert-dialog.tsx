import type { ComponentProps } from "react";
import { AlertDialog as BaseAlertDialog } from "@base-ui/react/alert-dialog";
import { cn, withClass } from "@/lib/cn";
import { buttonVariants } from "./button";
import { boxClasses, description, footer, header, Overlay, title } from "./dialog-parts";

export const AlertDialog = BaseAlertDialog.Root;

export function AlertDialogTrigger(props: ComponentProps<typeof BaseAlertDialog.Trigger>) {
  return <BaseAlertDialog.Trigger data-slot="alert-dialog-trigger" {...props} />;
}

/** A confirmation box: like the dialog's, without a close cross. */
export function AlertDialogContent({ className, ...props }: ComponentProps<typeof BaseAlertDialog.Popup>) {
  return (
    <BaseAlertDialog.Portal data-slot="alert-dialog">
      <Overlay slot="alert-dialog-overlay" />
      <BaseAlertDialog.Popup data-slot="alert-dialog-content" className={withClass(boxClasses, className)} {...props} />
    </BaseAlertDialog.Portal>
  );
}

export const AlertDialogHeader = header("alert-dialog-header");
export const AlertDialogFooter = footer("alert-dialog-footer");
export const AlertDialogTitle = title("alert-dialog-title");
export const AlertDialogDescription = description("alert-dialog-description");

/** Confirms: runs its click handler, then closes the dialog. */
export function AlertDialogAction({ className, ...props }: ComponentProps<typeof BaseAlertDialog.Close>) {
  return (
    <BaseAlertDialog.Close
      data-slot="alert-dialog-action"
      className={withClass(cn(buttonVariants().className), className)}
      {...props}
    />
  );
}

export function AlertDialogCancel({ className, ...props }: ComponentProps<typeof BaseAlertDialog.Close>) {
  return (
    <BaseAlertDialog.Close
      data-slot="alert-dialog-cancel"
      className={withClass(buttonVariants({ variant: "outline" }).className, className)}
      {...props}
    />
  );
}
