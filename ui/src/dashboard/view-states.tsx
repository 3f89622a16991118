import type { ComponentType } from "react";
import { Loader2 } from "lucide-react";
import { Button } from "@/components/button";

export function NotConnected({ icon: Icon, text }: { readonly icon: ComponentType<{ className?: string }>; readonly text: string }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 text-muted-foreground">
      <Icon className="size-10 opacity-40" />
      <p className="text-sm">{text}</p>
    </div>
  );
}

export function Loading({ text }: { readonly text: string }) {
  return (
    <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">
      <Loader2 className="size-5 animate-spin" />
      {text}
    </div>
  );
}

export function LoadFailure({ error, onRetry }: { readonly error: string; readonly onRetry: () => void }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3">
      <p className="text-sm text-destructive">{error}</p>
      <Button variant="outline" size="sm" onClick={onRetry}>
        Retry
      </Button>
    </div>
  );
}
