import { useEffect } from "react";
import { useTheme } from "./theme";

/** Keeps the root element's "dark" class in step with the theme in force. */
export function useApplyTheme(): void {
  const resolved = useTheme((state) => state.resolved);
  useEffect(() => {
    document.documentElement.classList.toggle("dark", resolved === "dark");
  }, [resolved]);
}
