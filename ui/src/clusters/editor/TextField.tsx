import type { ComponentProps } from "react";
import { Input } from "@/components/input";
import { Label } from "@/components/label";

export interface TextFieldProps extends Omit<ComponentProps<typeof Input>, "onChange" | "value"> {
  readonly id: string;
  readonly label: string;
  readonly value: string;
  readonly onValueChange: (value: string) => void;
  readonly help?: string;
}

/** Names and addresses are typed as they are: no capitals, corrections or spell checking. */
export const plainTyping = { autoCapitalize: "off", autoCorrect: "off", spellCheck: false } as const;

export function TextField({ id, label, value, onValueChange, help, ...input }: TextFieldProps) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} value={value} onChange={(event) => onValueChange(event.currentTarget.value)} {...plainTyping} {...input} />
      {help && <p className="text-xs text-muted-foreground">{help}</p>}
    </div>
  );
}
