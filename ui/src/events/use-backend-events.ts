import { useEffect } from "react";
import { appActivityLog } from "@/activity-log/app-log";
import { clusterName } from "@/clusters/cluster-store";
import { addMessages, setActiveConsumerPaused } from "@/consumers/registries";
import { listen } from "@/platform";
import { startIntake, type IntakeEnvironment, type IntakeTargets } from "./intake";
import { currentAlertCheck, currentTopicBrowser } from "./intake-hooks";

function webViewEnvironment(): IntakeEnvironment {
  return {
    listen: (event, handler) => listen(event, handler),
    requestFrame: (callback) => window.requestAnimationFrame(callback),
    cancelFrame: (handle) => window.cancelAnimationFrame(handle),
    startTimer: (callback, intervalMs) => {
      const timer = window.setInterval(callback, intervalMs);
      return () => window.clearInterval(timer);
    },
    now: () => Date.now(),
    notifications: {
      // The user interface never asks for the permission; it only uses one already given.
      granted: () => typeof Notification !== "undefined" && Notification.permission === "granted",
      show: (title, options) => void new Notification(title, options),
    },
  };
}

const appTargets: IntakeTargets = {
  addMessages,
  setActiveConsumerPaused,
  topicBrowser: currentTopicBrowser,
  alertCheck: currentAlertCheck,
  clusterName,
  addLogEntry: (entry) => appActivityLog.getState().addEntry(entry),
};

/** The live-event intake, mounted once by the main layout for the life of the window. */
export function useBackendEvents(): void {
  useEffect(() => startIntake(webViewEnvironment(), appTargets), []);
}
