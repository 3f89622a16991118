import { useEffect, useState } from "react";
import {
  backend,
  credentialAccount,
  credentials,
  credentialServiceKey,
  isCredentialNotFound,
  isSaslChoice,
  rejectionText,
} from "@/backend";
import { categoryLog, elapsedMs, stackOf } from "../activity";
import { updateCluster, useClusters, type ClusterRecord } from "../cluster-store";
import { canSave, emptyForm, formOf, saveArgsOf, serverList, testArgsOf, type EditorForm } from "./editor-form";

export interface TestResult {
  readonly success: boolean;
  readonly message: string;
}

export interface ClusterEditorInputs {
  readonly isOpen: boolean;
  readonly onClose: () => void;
  readonly onSaved: () => void;
  readonly editCluster?: ClusterRecord;
}

const log = categoryLog("connection");
const clock = () => performance.now();

async function forgetStoredPassword(clusterId: string): Promise<void> {
  await credentials.delete({ serviceKey: credentialServiceKey(clusterId) }).catch(() => {});
  updateCluster(clusterId, { hasStoredCredential: false });
}

/** Hands a SASL password to the credential store, or takes an abandoned one out; never fails the save. */
async function keepPassword(clusterId: string, form: EditorForm, hadStoredPassword: boolean): Promise<void> {
  if (!isSaslChoice(form.authChoice)) {
    // A cluster that no longer uses SASL has no use for the password it had.
    if (hadStoredPassword) await forgetStoredPassword(clusterId);
    return;
  }
  if (form.savePassword && form.password !== "") {
    try {
      await credentials.store({
        serviceKey: credentialServiceKey(clusterId),
        account: credentialAccount(form.username, serverList(form.servers)),
        secret: form.password,
      });
      updateCluster(clusterId, { hasStoredCredential: true });
      log.info("Password stored securely");
    } catch {
      log.warning("Failed to store password in secure storage");
    }
  } else if (hadStoredPassword && form.changedStoredPassword && !form.savePassword) {
    await forgetStoredPassword(clusterId);
  }
}

export function useClusterEditor({ isOpen, onClose, onSaved, editCluster }: ClusterEditorInputs) {
  const [form, setForm] = useState<EditorForm>(emptyForm);
  const [testResult, setTestResult] = useState<TestResult | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [testing, setTesting] = useState(false);
  const [saving, setSaving] = useState(false);
  // The latest record: its credential mark may arrive while the dialog is open.
  const listed = useClusters().find((cluster) => cluster.id === editCluster?.id);
  const edited = editCluster && (listed ?? editCluster);
  const hasStoredCredential = edited?.hasStoredCredential === true;

  useEffect(() => {
    if (isOpen) {
      setForm(formOf(edited));
      setTestResult(null);
      setSaveError(null);
    } else {
      // The typed password does not outlive the dialog.
      setForm((current) => (current.password === "" ? current : { ...current, password: "" }));
    }
    // Only an opening resets the form; later changes of the record must not overwrite what the user typed.
  }, [isOpen, edited?.id]);

  useEffect(() => {
    if (isOpen && hasStoredCredential) setForm((current) => ({ ...current, hasStoredPassword: true }));
  }, [isOpen, hasStoredCredential]);

  async function testConnection(): Promise<void> {
    setTesting(true);
    setTestResult(null);
    setSaveError(null);
    const start = clock();
    log.info(`Testing connection to ${serverList(form.servers).join(", ")}`);
    try {
      let password = form.password !== "" ? form.password : undefined;
      if (password === undefined && edited && form.hasStoredPassword && isSaslChoice(form.authChoice)) {
        try {
          ({ secret: password } = await credentials.get({ serviceKey: credentialServiceKey(edited.id) }));
        } catch (failure) {
          if (!isCredentialNotFound(failure)) throw failure;
          setTestResult({ success: false, message: "Stored password not found. Please enter a new password." });
          log.warning("Connection test failed: stored password not found");
          return;
        }
      }
      const answer = await backend.testConnection(testArgsOf(form, password));
      const durationMs = elapsedMs(start, clock());
      if (answer.success) {
        setTestResult({ success: true, message: `Connected! ${answer.brokerCount} broker(s), ${answer.latencyMs}ms latency` });
        log.info(`Connection test successful: ${answer.brokerCount} broker(s)`, { durationMs });
      } else {
        const text = answer.error ?? "Connection failed";
        setTestResult({ success: false, message: text });
        log.warning(`Connection test failed: ${text}`, { durationMs });
      }
    } catch (failure) {
      const text = rejectionText(failure, "Unknown error");
      setTestResult({ success: false, message: text });
      log.error(`Connection test error: ${text}`, { details: stackOf(failure), durationMs: elapsedMs(start, clock()) });
    } finally {
      setTesting(false);
    }
  }

  async function save(): Promise<void> {
    if (!canSave(form)) {
      setSaveError("Name and bootstrap servers are required");
      return;
    }
    setSaving(true);
    setSaveError(null);
    const name = form.name.trim();
    log.info(edited ? `Updating cluster "${name}"` : `Saving cluster "${name}"`);
    try {
      let clusterId: string | undefined;
      try {
        ({ clusterId } = await backend.saveCluster(saveArgsOf(form, edited?.id)));
      } catch (failure) {
        const text = rejectionText(failure, "Failed to save cluster");
        setSaveError(text);
        log.error(`Failed to save cluster: ${text}`, { details: stackOf(failure) });
        return;
      }
      clusterId ||= edited?.id;
      if (clusterId) await keepPassword(clusterId, form, hasStoredCredential);
      log.info(edited ? `Cluster "${name}" updated successfully` : `Cluster "${name}" saved successfully`);
      onSaved();
      onClose();
    } finally {
      setSaving(false);
    }
  }

  return { form, setForm, testResult, saveError, testing, saving, isEditing: edited !== undefined, testConnection, save };
}

export type ClusterEditor = ReturnType<typeof useClusterEditor>;
