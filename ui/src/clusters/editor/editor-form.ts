import {
  authChoiceOf,
  authMethodOf,
  DEFAULT_CLUSTER_COLOR,
  isSaslChoice,
  type AuthChoice,
  type AuthConfig,
  type AuthMethod,
  type SaveClusterArgs,
  type TestConnectionArgs,
} from "@/backend";
import type { ClusterRecord } from "../cluster-store";

export interface EditorForm {
  readonly name: string;
  readonly servers: string;
  readonly authChoice: AuthChoice;
  readonly username: string;
  readonly password: string;
  readonly passwordTouched: boolean;
  readonly savePassword: boolean;
  /** A password is in the credential store and the user has not chosen to change it. */
  readonly hasStoredPassword: boolean;
  /** The user pressed "Change" on a stored password. */
  readonly changedStoredPassword: boolean;
  /** SASL over TLS; the SSL method always uses TLS. */
  readonly useTls: boolean;
  readonly caPath: string;
  readonly certPath: string;
  readonly keyPath: string;
  /** Null when "No color" is chosen. */
  readonly color: string | null;
  readonly readOnly: boolean;
}

export const emptyForm: EditorForm = {
  name: "",
  servers: "",
  authChoice: "none",
  username: "",
  password: "",
  passwordTouched: false,
  savePassword: false,
  hasStoredPassword: false,
  changedStoredPassword: false,
  // A new SASL cluster sends its password encrypted unless the user turns TLS off.
  useTls: true,
  caPath: "",
  certPath: "",
  keyPath: "",
  color: DEFAULT_CLUSTER_COLOR,
  readOnly: false,
};

/** The form as it opens: from the cluster being edited, or empty for a new one. */
export function formOf(cluster: ClusterRecord | undefined): EditorForm {
  if (!cluster) return emptyForm;
  const config = cluster.authConfig;
  return {
    ...emptyForm,
    name: cluster.name,
    servers: cluster.bootstrapServers.join(", "),
    authChoice: authChoiceOf(cluster.authMethod),
    username: config.type === "Sasl" ? config.username : "",
    useTls: cluster.useTls,
    caPath: config.type === "Ssl" ? (config.caPath ?? "") : "",
    certPath: config.type === "Ssl" ? (config.certPath ?? "") : "",
    keyPath: config.type === "Ssl" ? (config.keyPath ?? "") : "",
    color: cluster.color ? cluster.color : DEFAULT_CLUSTER_COLOR,
    readOnly: cluster.readOnly,
    hasStoredPassword: cluster.hasStoredCredential === true,
  };
}

/** The servers field split at every comma, each piece trimmed, empty pieces dropped, order kept. */
export function serverList(servers: string): string[] {
  return servers
    .split(",")
    .map((server) => server.trim())
    .filter((server) => server !== "");
}

export function authConfigOf(form: EditorForm): AuthConfig {
  if (isSaslChoice(form.authChoice)) return { type: "Sasl", username: form.username };
  if (form.authChoice === "ssl") {
    return {
      type: "Ssl",
      ...(form.caPath !== "" && { caPath: form.caPath }),
      ...(form.certPath !== "" && { certPath: form.certPath }),
      ...(form.keyPath !== "" && { keyPath: form.keyPath }),
    };
  }
  return { type: "None" };
}

export function authMethodOfForm(form: EditorForm): AuthMethod {
  return authMethodOf(form.authChoice);
}

/** The TLS flag matters only for the SASL methods; the others leave it out, which the backend reads as off. */
function tlsFieldOf(form: EditorForm): { useTls?: boolean } {
  return isSaslChoice(form.authChoice) ? { useTls: form.useTls } : {};
}

export function isBlank(text: string): boolean {
  return text.trim() === "";
}

export function canSave(form: EditorForm): boolean {
  return !isBlank(form.name) && !isBlank(form.servers);
}

export function saveArgsOf(form: EditorForm, editedId: string | undefined): SaveClusterArgs {
  return {
    ...(editedId !== undefined && { id: editedId }),
    name: form.name.trim(),
    bootstrapServers: serverList(form.servers),
    authMethod: authMethodOfForm(form),
    authConfig: authConfigOf(form),
    ...tlsFieldOf(form),
    color: form.color ?? "",
    readOnly: form.readOnly,
  };
}

export function testArgsOf(form: EditorForm, password: string | undefined): TestConnectionArgs {
  return {
    bootstrapServers: serverList(form.servers),
    authMethod: authMethodOfForm(form),
    authConfig: authConfigOf(form),
    ...tlsFieldOf(form),
    ...(password !== undefined && password !== "" && { password }),
  };
}

// Password field rules -----------------------------------------------------------------------

/** Typing marks the password touched; emptying it while a stored password is known turns saving off. */
export function withPasswordTyped(form: EditorForm, password: string): EditorForm {
  return {
    ...form,
    password,
    passwordTouched: true,
    savePassword: password === "" && form.hasStoredPassword ? false : form.savePassword,
  };
}

export function withStoredPasswordChanged(form: EditorForm): EditorForm {
  return { ...form, passwordTouched: true, hasStoredPassword: false, changedStoredPassword: true };
}

/** The strip "Password stored securely" replaces the password field. */
export function showsStoredPassword(form: EditorForm): boolean {
  return form.hasStoredPassword && !form.passwordTouched;
}
