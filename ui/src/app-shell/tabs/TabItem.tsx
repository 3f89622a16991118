import { useEffect, useRef, useState, type DragEvent, type MouseEvent } from "react";
import { GripVertical, X } from "lucide-react";
import { PulsingDot } from "@/components";
import { cn } from "@/lib/cn";
import type { Tab } from "./tab";
import { TabIcon } from "./tab-icon";

export interface TabItemProps {
  tab: Tab;
  active: boolean;
  color?: string;
  renaming: boolean;
  dragging: boolean;
  dragOver: boolean;
  onActivate(): void;
  onStartRename(): void;
  onFinishRename(title: string | null): void;
  onRequestClose(): void;
  onContextMenu(event: MouseEvent): void;
  onDragStart(event: DragEvent): void;
  onDragOver(event: DragEvent): void;
  onDragLeave(): void;
  onDrop(event: DragEvent): void;
  onDragEnd(): void;
}

function RenameInput({ title, onFinish }: { title: string; onFinish(title: string | null): void }) {
  const [text, setText] = useState(title);
  const input = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const finish = (result: string | null) => {
    if (finished.current) return;
    finished.current = true;
    onFinish(result);
  };
  return (
    <input
      ref={input}
      aria-label="Tab title"
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={() => finish(text)}
      onKeyDown={(event) => {
        if (event.key === "Enter") finish(text);
        else if (event.key === "Escape") finish(null);
      }}
      onClick={(event) => event.stopPropagation()}
      className="h-6 min-w-0 flex-1 rounded-sm border border-input bg-background px-1 text-sm outline-none focus-visible:border-ring"
    />
  );
}

export function TabItem(props: TabItemProps) {
  const { tab, active, color, renaming } = props;
  return (
    <div
      role="tab"
      data-tab-id={tab.id}
      aria-selected={active}
      tabIndex={active ? 0 : -1}
      draggable={!renaming}
      onClick={props.onActivate}
      onContextMenu={props.onContextMenu}
      onDragStart={props.onDragStart}
      onDragOver={props.onDragOver}
      onDragLeave={props.onDragLeave}
      onDrop={props.onDrop}
      onDragEnd={props.onDragEnd}
      style={color ? { borderTopColor: color } : undefined}
      className={cn(
        "group flex h-9 min-w-[100px] max-w-[200px] shrink-0 cursor-pointer select-none items-center gap-1.5 border-r border-border px-2 text-sm",
        color ? "border-t-2" : "border-t-2 border-t-transparent",
        active ? "bg-background text-foreground" : "bg-muted/40 text-muted-foreground hover:bg-accent/60",
        props.dragging && "opacity-50",
        props.dragOver && "border-l-2 border-l-primary",
      )}
    >
      <GripVertical className="size-3 shrink-0 opacity-0 group-hover:opacity-60" aria-hidden="true" />
      <TabIcon icon={tab.icon} />
      {renaming ? (
        <RenameInput title={tab.title} onFinish={props.onFinishRename} />
      ) : (
        <span className="min-w-0 flex-1 truncate" title={tab.title} onDoubleClick={props.onStartRename}>
          {tab.title}
        </span>
      )}
      {tab.hasActiveConsumer && (
        <PulsingDot title="Active consumer" className="shrink-0" />
      )}
      {tab.isDirty && <span className="shrink-0 text-yellow-500">●</span>}
      {tab.closable && (
        <button
          type="button"
          title="Close tab"
          aria-label={`Close ${tab.title}`}
          onClick={(event) => {
            event.stopPropagation();
            props.onRequestClose();
          }}
          className="inline-flex size-5 shrink-0 items-center justify-center rounded-sm opacity-0 hover:bg-accent focus-visible:opacity-100 group-hover:opacity-100"
        >
          <X className="size-3" aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
