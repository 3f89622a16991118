import { useCallback, useEffect, useState } from "react";
import { backend, rejectionText, type TopicDetails } from "@/backend";

/** The topic's details, loaded on connecting and again when cluster or topic change. */
export function useTopicDetails(clusterId: string, topicName: string, isConnected: boolean) {
  const [value, setValue] = useState<TopicDetails | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      setValue(await backend.getTopicDetails({ clusterId, topicName }));
    } catch (rejection) {
      setError(rejectionText(rejection));
    } finally {
      setLoading(false);
    }
  }, [clusterId, topicName]);
  useEffect(() => {
    if (isConnected) void load();
  }, [isConnected, load]);
  return { value, loading, error, load };
}
