import { useState } from "react";
import { useBackendEvents } from "@/events/use-backend-events";
import { AtomProvider } from "@/state/atoms";
import { ErrorBoundary } from "./ErrorBoundary";
import { MainLayout } from "./MainLayout";
import { SettingsDialog } from "./SettingsDialog";
import { TitleBar } from "./TitleBar";
import { useApplyTheme } from "./use-apply-theme";

/**
 * The root view: the title bar stays outside the boundary, so a failing view never takes the window's
 * controls, and so does the live-event intake, so a failing view never stops live data or alerts.
 */
export function AppShell() {
  useApplyTheme();
  useBackendEvents();
  const [settingsOpen, setSettingsOpen] = useState(false);
  return (
    <AtomProvider>
      <div className="flex h-screen flex-col overflow-hidden border-4 border-border bg-background text-foreground">
        <TitleBar onOpenSettings={() => setSettingsOpen(true)} />
        <ErrorBoundary>
          <MainLayout />
        </ErrorBoundary>
        <SettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} />
      </div>
    </AtomProvider>
  );
}
