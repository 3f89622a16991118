import { backend, credentials, credentialServiceKey, type AuthMethod } from "@/backend";
import { clusterStore, setClusters, updateCluster } from "./cluster-store";

const usesPassword = (method: AuthMethod) => method.startsWith("SASL_");

/**
 * The backend's records do not say which passwords are stored; the credential store is asked once per
 * SASL cluster whose mark is not known yet. A store that cannot answer leaves the mark unknown.
 */
export async function restoreCredentialMarks(): Promise<void> {
  const unknown = clusterStore.getState().clusters.filter((cluster) => usesPassword(cluster.authMethod) && cluster.hasStoredCredential === undefined);
  await Promise.all(
    unknown.map(async (cluster) => {
      try {
        const stored = await credentials.has({ serviceKey: credentialServiceKey(cluster.id) });
        updateCluster(cluster.id, { hasStoredCredential: stored });
      } catch {
        // Asked again at the next load.
      }
    }),
  );
}

/** Loads the saved clusters into the store, at start and after every save; a failure keeps the list. */
export async function loadClusters(): Promise<void> {
  try {
    const { clusters } = await backend.listClusters();
    setClusters(clusters);
  } catch (failure) {
    console.error("Failed to load clusters:", failure);
    return;
  }
  await restoreCredentialMarks();
}
