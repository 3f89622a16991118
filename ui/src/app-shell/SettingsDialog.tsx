import type { ReactNode } from "react";
import { Monitor, Moon, Sun } from "lucide-react";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "@/components";
import { cn } from "@/lib/cn";
import { useTheme, type ThemeSetting } from "./theme";

const choices: readonly { setting: ThemeSetting; label: string; icon: ReactNode }[] = [
  { setting: "light", label: "Light", icon: <Sun /> },
  { setting: "dark", label: "Dark", icon: <Moon /> },
  { setting: "system", label: "System", icon: <Monitor /> },
];

export const APP_VERSION = "0.1.0";

export function SettingsDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const setting = useTheme((state) => state.setting);
  const setTheme = useTheme((state) => state.setTheme);
  return (
    <Dialog open={open} onOpenChange={(next) => onOpenChange(next)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Settings</DialogTitle>
        </DialogHeader>
        <section className="grid gap-3">
          <h3 className="text-sm font-medium">Appearance</h3>
          <div className="grid grid-cols-3 gap-2">
            {choices.map((choice) => (
              <button
                key={choice.setting}
                type="button"
                aria-pressed={choice.setting === setting}
                onClick={() => setTheme(choice.setting)}
                className={cn(
                  "flex flex-col items-center gap-2 rounded-md border p-3 text-sm transition-colors hover:bg-accent [&_svg]:size-5",
                  choice.setting === setting && "border-primary ring-1 ring-primary",
                )}
              >
                {choice.icon}
                {choice.label}
              </button>
            ))}
          </div>
        </section>
        <section className="grid gap-1">
          <h3 className="text-sm font-medium">About</h3>
          <p className="text-sm">
            Ovrel<span className="text-muted-foreground"> v{APP_VERSION}</span>
          </p>
          <p className="text-sm text-muted-foreground">A modern Kafka cluster management tool</p>
        </section>
      </DialogContent>
    </Dialog>
  );
}
