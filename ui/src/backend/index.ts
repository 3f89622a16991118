export * from "./types";
export {
  backend,
  createBackendClient,
  withoutAbsent,
  type BackendClient,
  type ConnectArgs,
  type CreateTopicArgs,
  type Invoke,
  type PublishMessageArgs,
  type SaveClusterArgs,
  type StartConsumingArgs,
  type TestConnectionArgs,
  type UpdateTopicConfigArgs,
  type WriteFileArgs,
} from "./client";
export { failureEntry, rejectionText } from "./rejection";
export {
  createCredentialClient,
  credentialAccount,
  credentials,
  credentialServiceKey,
  isCredentialError,
  isCredentialNotFound,
  type CredentialClient,
  type CredentialError,
} from "./credentials";
export {
  AuthMethodOptions,
  authChoiceOf,
  authMethodOf,
  ClusterColorPalette,
  DEFAULT_CLUSTER_COLOR,
  isSaslChoice,
  type AuthChoice,
} from "./cluster-options";
