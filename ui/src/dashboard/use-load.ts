import { useCallback, useEffect, useRef, useState } from "react";
import { rejectionText } from "@/backend";

/**
 * Loads when enabled and whenever `fetch` changes (a new input), keeping what it loaded until then.
 * An answer that arrives after a newer load started is dropped.
 */
export function useLoad<T>(enabled: boolean, fetch: () => Promise<T>) {
  const [value, setValue] = useState<T | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  const load = useCallback(async () => {
    const number = ++latest.current;
    setLoading(true);
    setError(null);
    try {
      const answer = await fetch();
      if (number === latest.current) setValue(answer);
    } catch (rejection) {
      if (number === latest.current) setError(rejectionText(rejection));
    } finally {
      if (number === latest.current) setLoading(false);
    }
  }, [fetch]);
  useEffect(() => {
    if (enabled) void load();
  }, [enabled, load]);
  return { value, loading, error, load };
}
