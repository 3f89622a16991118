import type { ComponentProps } from "react";
import { Dialog as BaseDialog } from "@base-ui/react/dialog";
import { XIcon } from "lucide-react";
import { withClass } from "@/lib/cn";
import { boxClasses, description, footer, header, Overlay, title } from "./dialog-parts";
import { DialogForm, type DialogFormProps } from "./dialog-form";
import { focusRing } from "./styles";

export const Dialog = BaseDialog.Root;

export function DialogTrigger(props: ComponentProps<typeof BaseDialog.Trigger>) {
  return <BaseDialog.Trigger data-slot="dialog-trigger" {...props} />;
}

export function DialogClose(props: ComponentProps<typeof BaseDialog.Close>) {
  return <BaseDialog.Close data-slot="dialog-close" {...props} />;
}

export interface DialogContentProps extends ComponentProps<typeof BaseDialog.Popup> {
  /** Makes the content one form: Enter in a field acts as its submit button, while `canSubmit`. */
  submit?: Pick<DialogFormProps, "canSubmit" | "onSubmit">;
}

/** The dialog box over a dimmed window; its close cross is always there. */
export function DialogContent({ className, children, submit, ...props }: DialogContentProps) {
  return (
    <BaseDialog.Portal data-slot="dialog">
      <Overlay slot="dialog-overlay" />
      <BaseDialog.Popup data-slot="dialog-content" className={withClass(boxClasses, className)} {...props}>
        {submit ? (
          // The form takes no box of its own: the dialog lays out its parts as before.
          <DialogForm className="contents" canSubmit={submit.canSubmit} onSubmit={submit.onSubmit}>
            {children}
          </DialogForm>
        ) : (
          children
        )}
        <BaseDialog.Close
          data-slot="dialog-close"
          className={`absolute top-4 right-4 rounded-xs opacity-70 transition-opacity hover:opacity-100 disabled:pointer-events-none [&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4 ${focusRing}`}
        >
          <XIcon />
          <span className="sr-only">Close</span>
        </BaseDialog.Close>
      </BaseDialog.Popup>
    </BaseDialog.Portal>
  );
}

export const DialogHeader = header("dialog-header");
export const DialogFooter = footer("dialog-footer");
export const DialogTitle = title("dialog-title");
export const DialogDescription = description("dialog-description");
