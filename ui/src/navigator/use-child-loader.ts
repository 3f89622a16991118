import { useEffect, useMemo } from "react";
import { createChildLoader, type ChildLoader } from "./child-loader";
import { watchConsumers, watchQueryFilesAndAlerts, watchTopicBrowserTabs } from "./list-watchers";

/** The navigator's child loader; while mounted it keeps counts and loaded lists current. */
export function useChildLoader(): ChildLoader {
  const loader = useMemo(() => createChildLoader(), []);
  useEffect(() => {
    const stops = [watchConsumers(loader), watchTopicBrowserTabs(), watchQueryFilesAndAlerts(loader)];
    return () => stops.forEach((stop) => stop());
  }, [loader]);
  return loader;
}
