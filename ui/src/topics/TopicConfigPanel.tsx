import { X } from "lucide-react";
import { Button } from "@/components/button";
import { TopicConfigEditor } from "./TopicConfigEditor";
import type { TopicConfigEditorModel } from "./use-topic-config";

export interface TopicConfigPanelProps {
  readonly model: TopicConfigEditorModel;
  readonly readOnly: boolean;
  readonly onClose: () => void;
}

/** Covers the management view while one topic's configuration is edited. */
export function TopicConfigPanel({ model, readOnly, onClose }: TopicConfigPanelProps) {
  return (
    <div role="region" aria-label={`Topic Config: ${model.topicName}`} className="absolute inset-0 z-10 flex flex-col bg-background">
      <header className="flex items-center justify-between border-b px-4 py-3">
        <h3 className="truncate text-base font-semibold">{`Topic Config: ${model.topicName}`}</h3>
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="Close configuration"
          onClick={() => {
            model.hideReview();
            onClose();
          }}
        >
          <X />
        </Button>
      </header>
      <div className="flex-1 overflow-auto p-4">
        <TopicConfigEditor model={model} readOnly={readOnly} />
      </div>
      <footer className="flex justify-end border-t px-4 py-3">
        <Button variant="outline" onClick={onClose}>
          Close
        </Button>
      </footer>
    </div>
  );
}
