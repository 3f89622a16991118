import { backend, type BackendClient } from "@/backend";
import { setClusters } from "@/clusters/cluster-store";

/** Loads the saved clusters into the cluster store; a failure leaves the list as it was. */
export async function loadClusters(client: BackendClient = backend): Promise<void> {
  try {
    const { clusters } = await client.listClusters();
    if (!Array.isArray(clusters)) throw new Error("the cluster list is not a list");
    setClusters(clusters);
  } catch (error) {
    console.error("Failed to load clusters:", error);
  }
}
