import { useEffect, useRef, useState } from "react";

export const SEARCH_DELAY_MS = 300;

/** The search box's own text: sent to the store 300 ms after the last keystroke, copied back when the store changes. */
export function useDebouncedSearch(storeQuery: string, setStoreQuery: (query: string) => void) {
  const [text, setText] = useState(storeQuery);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => setText(storeQuery), [storeQuery]);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);

  const onChange = (next: string) => {
    setText(next);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setStoreQuery(next);
    }, SEARCH_DELAY_MS);
  };

  return { text, onChange };
}
