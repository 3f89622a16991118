import { CircleAlert, CircleCheck } from "lucide-react";
import { Button } from "@/components/button";
import { Checkbox } from "@/components/checkbox";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/dialog";
import { Label } from "@/components/label";
import { cn } from "@/lib/cn";
import { AuthenticationSelect, CredentialFields } from "./AuthenticationFields";
import { ColorField } from "./ColorField";
import { canSave, isBlank } from "./editor-form";
import { TextField } from "./TextField";
import { useClusterEditor, type ClusterEditorInputs, type TestResult } from "./use-cluster-editor";

export type ClusterEditorDialogProps = ClusterEditorInputs;

function Strip({ success, children }: { success: boolean; children: string }) {
  const Icon = success ? CircleCheck : CircleAlert;
  return (
    <div
      role="status"
      className={cn(
        "flex items-start gap-2 rounded-md border px-3 py-2 text-sm break-words",
        success
          ? "border-green-500/30 bg-green-500/10 text-green-700 dark:text-green-400"
          : "border-red-500/30 bg-red-500/10 text-red-700 dark:text-red-400",
      )}
    >
      <Icon className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
      <span className="min-w-0">{children}</span>
    </div>
  );
}

function TestResultStrip({ result }: { result: TestResult | null }) {
  return result && <Strip success={result.success}>{result.message}</Strip>;
}

/** Adds or edits a saved cluster; the connection can be tested before it is saved. */
export function ClusterEditorDialog(props: ClusterEditorDialogProps) {
  const { form, setForm, testResult, saveError, testing, saving, isEditing, testConnection, save } = useClusterEditor(props);
  const canSubmit = !saving && canSave(form);

  return (
    <Dialog open={props.isOpen} onOpenChange={(open) => !open && props.onClose()}>
      <DialogContent className="max-h-[calc(100vh-4rem)] overflow-y-auto sm:max-w-lg" submit={{ canSubmit, onSubmit: () => void save() }}>
        <DialogHeader>
          <DialogTitle>{isEditing ? "Edit Cluster" : "Add Kafka Cluster"}</DialogTitle>
        </DialogHeader>
        <div className="grid gap-4">
          <TextField
            id="cluster-name"
            label="Cluster Name"
            placeholder="My Kafka Cluster"
            value={form.name}
            onValueChange={(name) => setForm((current) => ({ ...current, name }))}
          />
          <TextField
            id="cluster-servers"
            label="Bootstrap Servers"
            placeholder="localhost:9092, localhost:9093"
            help="Comma-separated list of broker addresses"
            value={form.servers}
            onValueChange={(servers) => setForm((current) => ({ ...current, servers }))}
          />
          <AuthenticationSelect form={form} onChange={setForm} />
          <CredentialFields form={form} onChange={setForm} />
          <ColorField color={form.color} onColorChange={(color) => setForm((current) => ({ ...current, color }))} />
          <Label className="font-normal">
            <Checkbox
              checked={form.readOnly}
              onCheckedChange={(checked) => setForm((current) => ({ ...current, readOnly: checked === true }))}
            />
            <span className="shrink-0 whitespace-nowrap">Read-only mode</span>
            <span className="min-w-0 text-xs text-muted-foreground">(blocks topic create/delete, publish, config changes)</span>
          </Label>
          <TestResultStrip result={testResult} />
          {saveError !== null && <Strip success={false}>{saveError}</Strip>}
        </div>
        <DialogFooter className="sm:justify-between">
          <Button variant="outline" disabled={testing || isBlank(form.servers)} onClick={() => void testConnection()}>
            {testing ? "Testing..." : "Test Connection"}
          </Button>
          <div className="flex gap-2">
            <Button variant="outline" onClick={props.onClose}>
              Cancel
            </Button>
            <Button type="submit" disabled={!canSubmit}>
              {saving ? "Saving..." : "Save"}
            </Button>
          </div>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
