import { useRef, useState } from "react";
import { backend, rejectionText, type ConfigEntry } from "@/backend";

/** The broker configuration panel: reset each time it opens; an answer for a panel opened before is dropped. */
export function useBrokerConfig(clusterId: string) {
  const [brokerId, setBrokerId] = useState<number | null>(null);
  const [entries, setEntries] = useState<readonly ConfigEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [customOnly, setCustomOnly] = useState(false);
  const openNumber = useRef(0);

  const open = async (id: number) => {
    const number = ++openNumber.current;
    setBrokerId(id);
    setEntries([]);
    setError(null);
    setSearch("");
    setCollapsed(new Set());
    setCustomOnly(false);
    setLoading(true);
    try {
      const answer = await backend.getBrokerConfig({ clusterId, brokerId: id });
      if (number === openNumber.current) setEntries(answer.configs);
    } catch (rejection) {
      if (number === openNumber.current) setError(rejectionText(rejection));
    } finally {
      if (number === openNumber.current) setLoading(false);
    }
  };

  const close = () => {
    openNumber.current += 1;
    setBrokerId(null);
    setLoading(false);
  };

  const toggleSection = (id: string) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  return { brokerId, entries, loading, error, search, setSearch, collapsed, toggleSection, customOnly, setCustomOnly, open, close };
}

export type BrokerConfigModel = ReturnType<typeof useBrokerConfig>;
