import { invoke as platformInvoke } from "@/platform";
import type { Invoke } from "./client";

/** A rejection of the credential store: an object holding both a `code` and a `message`. */
export interface CredentialError {
  readonly code: unknown;
  readonly message: unknown;
}

export function isCredentialError(value: unknown): value is CredentialError {
  return typeof value === "object" && value !== null && "code" in value && "message" in value;
}

export function isCredentialNotFound(value: unknown): boolean {
  return isCredentialError(value) && value.code === "NOT_FOUND";
}

export interface CredentialClient {
  /** Resolves once the secret is kept under the service key; a rejection means it was not kept. */
  store(args: { readonly serviceKey: string; readonly account: string; readonly secret: string }): Promise<void>;
  /** Rejects with a `CredentialError` whose code is "NOT_FOUND" when nothing is stored under the key. */
  get(args: { readonly serviceKey: string }): Promise<{ readonly secret: string }>;
  /** Resolves once nothing is stored under the key any more. */
  delete(args: { readonly serviceKey: string }): Promise<void>;
  /** Whether a secret is stored under the key; other failures of the store reject. */
  has(args: { readonly serviceKey: string }): Promise<boolean>;
}

export function createCredentialClient(invoke: Invoke = platformInvoke): CredentialClient {
  const get = (args: { readonly serviceKey: string }) => invoke<{ readonly secret: string }>("get_credential", args);
  return {
    store: async (args) => {
      await invoke("store_credential", args);
    },
    get,
    delete: async (args) => {
      await invoke("delete_credential", args);
    },
    has: (args) =>
      get(args).then(
        () => true,
        (rejection: unknown) => {
          if (isCredentialNotFound(rejection)) return false;
          throw rejection;
        },
      ),
  };
}

export const credentials: CredentialClient = createCredentialClient();

/** The service key under which a cluster's SASL password is kept. */
export function credentialServiceKey(clusterId: string): string {
  return `kafka:sasl:${clusterId}`;
}

/** The account of a stored password: the SASL user name at the first bootstrap server. */
export function credentialAccount(username: string, bootstrapServers: readonly string[]): string {
  return `${username}@${bootstrapServers[0] ?? "unknown"}`;
}
