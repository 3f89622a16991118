import type { ComponentProps, FormEvent } from "react";

export interface DialogFormProps extends Omit<ComponentProps<"form">, "onSubmit"> {
  /** Whether the primary action is enabled now; Enter does nothing while it is not. */
  readonly canSubmit: boolean;
  readonly onSubmit: () => void;
}

/**
 * The fields and buttons of a dialog as one form: Enter in a field acts as the primary button (the form's
 * submit button), and only while that button is enabled.
 */
export function DialogForm({ canSubmit, onSubmit, ...props }: DialogFormProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (canSubmit) onSubmit();
  };
  return <form data-slot="dialog-form" noValidate {...props} onSubmit={submit} />;
}
