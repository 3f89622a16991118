import { ShieldCheck } from "lucide-react";
import { AuthMethodOptions, isSaslChoice, type AuthChoice } from "@/backend";
import { Button } from "@/components/button";
import { Checkbox } from "@/components/checkbox";
import { Label } from "@/components/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/select";
import { showsStoredPassword, withPasswordTyped, withStoredPasswordChanged, type EditorForm } from "./editor-form";
import { TextField } from "./TextField";

interface FieldsProps {
  readonly form: EditorForm;
  readonly onChange: (change: (form: EditorForm) => EditorForm) => void;
}

export function AuthenticationSelect({ form, onChange }: FieldsProps) {
  return (
    <div className="grid gap-1.5">
      <Label id="cluster-auth-label">Authentication</Label>
      <Select
        items={AuthMethodOptions}
        value={form.authChoice}
        onValueChange={(choice) => {
          if (choice) onChange((current) => ({ ...current, authChoice: choice as AuthChoice }));
        }}
      >
        <SelectTrigger aria-labelledby="cluster-auth-label" className="w-full">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {AuthMethodOptions.map((option) => (
            <SelectItem key={option.value} value={option.value}>
              {option.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}

function PasswordFields({ form, onChange }: FieldsProps) {
  if (showsStoredPassword(form)) {
    return (
      <div className="flex items-center gap-2 rounded-md border border-green-500/30 bg-green-500/10 px-3 py-2 text-sm">
        <ShieldCheck className="size-4 text-green-600 dark:text-green-400" aria-hidden="true" />
        <span className="flex-1">Password stored securely</span>
        <Button variant="outline" size="sm" onClick={() => onChange(withStoredPasswordChanged)}>
          Change
        </Button>
      </div>
    );
  }
  return (
    <>
      <TextField
        id="cluster-password"
        label="Password"
        type="password"
        placeholder="Enter password"
        autoComplete="new-password"
        value={form.password}
        onValueChange={(password) => onChange((current) => withPasswordTyped(current, password))}
      />
      <Label className="font-normal">
        <Checkbox
          checked={form.savePassword}
          onCheckedChange={(checked) => onChange((current) => ({ ...current, savePassword: checked === true }))}
        />
        Save password securely
      </Label>
    </>
  );
}

/** The fields of the chosen method: user name and password for SASL, certificate paths for SSL. */
export function CredentialFields({ form, onChange }: FieldsProps) {
  const set = (key: "username" | "caPath" | "certPath" | "keyPath") => (value: string) =>
    onChange((current) => ({ ...current, [key]: value }));

  if (isSaslChoice(form.authChoice)) {
    return (
      <>
        <TextField id="cluster-username" label="Username" placeholder="kafka-user" value={form.username} onValueChange={set("username")} />
        <PasswordFields form={form} onChange={onChange} />
        <Label className="font-normal">
          <Checkbox
            id="cluster-use-tls"
            checked={form.useTls}
            onCheckedChange={(checked) => onChange((current) => ({ ...current, useTls: checked === true }))}
          />
          <span className="shrink-0 whitespace-nowrap">Use TLS</span>
          <span className="min-w-0 text-xs text-muted-foreground">(encrypts the connection; trusts the system&apos;s certificate authorities)</span>
        </Label>
      </>
    );
  }
  if (form.authChoice === "ssl") {
    return (
      <>
        <TextField id="cluster-ca-path" label="CA Certificate Path" placeholder="/path/to/ca.pem" help="Optional" value={form.caPath} onValueChange={set("caPath")} />
        <TextField id="cluster-cert-path" label="Client Certificate Path" placeholder="/path/to/client.pem" help="Optional" value={form.certPath} onValueChange={set("certPath")} />
        <TextField id="cluster-key-path" label="Client Key Path" placeholder="/path/to/client.key" help="Optional" value={form.keyPath} onValueChange={set("keyPath")} />
      </>
    );
  }
  return null;
}
