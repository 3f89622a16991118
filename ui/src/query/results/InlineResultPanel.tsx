import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { ChevronDown, ChevronRight, EyeOff, Maximize2, Square, Trash2 } from "lucide-react";
import { Virtuoso } from "react-virtuoso";
import type { KafkaMessage } from "@/backend";
import { cn } from "@/lib/cn";
import { MessageMemos } from "@/lib/message-memo";
import { evaluateCondition, type DslCondition } from "@/query/language";
import { clampContentHeight, DEFAULT_CONTENT_HEIGHT } from "./panel-plan";
import { clockTime, entryId } from "./entry-format";
import { MessageEntry } from "./MessageEntry";
import { keepWheelInside } from "./wheel";
import "./inline-results.css";

export interface InlineResultPanelProps {
  readonly consumerId: string;
  readonly topic: string;
  readonly messages: readonly KafkaMessage[];
  readonly totalCount: number;
  readonly isRunning: boolean;
  readonly condition?: DslCondition;
  readonly onStop: () => void;
  readonly onClear: () => void;
  readonly onOpenInTab: () => void;
  readonly onHide: () => void;
  readonly initialExpanded?: boolean;
  readonly initialHeight?: number;
  readonly onLayout: (height: number, expanded: boolean) => void;
}

function Action({ label, onClick, disabled, stop, children }: { label: string; onClick: () => void; disabled?: boolean; stop?: boolean; children: React.ReactNode }) {
  return (
    <button type="button" title={label} aria-label={label} disabled={disabled}
      className={cn("inline-result__action-btn", stop && "inline-result__action-btn--stop")}
      onClick={(e) => { e.stopPropagation(); onClick(); }}>
      {children}
    </button>
  );
}

export function InlineResultPanel(props: InlineResultPanelProps) {
  const { consumerId, topic, messages, totalCount, isRunning, condition, onLayout } = props;
  const [expanded, setExpanded] = useState(props.initialExpanded ?? false);
  const [height, setHeight] = useState(props.initialHeight ?? DEFAULT_CONTENT_HEIGHT);
  const [resizing, setResizing] = useState(false);
  // The results are tested again at every change, so what the condition parsed is kept while the panel shows them.
  const [memos] = useState(() => new MessageMemos());
  const shown = useMemo(() => (condition ? messages.filter((m) => evaluateCondition(m, condition, memos)) : messages), [messages, condition, memos]);
  const previousCount = useRef(shown.length);
  useEffect(() => {
    if (!expanded && previousCount.current === 0 && shown.length > 0) {
      setExpanded(true);
      onLayout(height, true);
    }
    previousCount.current = shown.length;
  }, [shown.length, expanded, height, onLayout]);

  const toggle = () => {
    setExpanded(!expanded);
    onLayout(height, !expanded);
  };
  const startResize = (e: ReactPointerEvent) => {
    e.preventDefault();
    const startY = e.clientY;
    const startHeight = height;
    let latest = startHeight;
    setResizing(true);
    const move = (ev: PointerEvent) => {
      latest = clampContentHeight(startHeight + ev.clientY - startY);
      setHeight(latest);
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      setResizing(false);
      onLayout(latest, true);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const filtered = condition !== undefined && shown.length < messages.length;
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => keepWheelInside(root.current!), []);

  return (
    <div ref={root} className={cn("inline-result", expanded && "inline-result--expanded", resizing && "inline-result--resizing")} data-testid="inline-result">
      <div className="inline-result__header" onClick={toggle}>
        <button type="button" className="inline-result__toggle" aria-label={expanded ? "Collapse results" : "Expand results"}
          onClick={(e) => { e.stopPropagation(); toggle(); }}>
          {expanded ? <ChevronDown className="size-3" /> : <ChevronRight className="size-3" />}
        </button>
        <span className="inline-result__topic" title={topic}>{topic}</span>
        <span className="inline-result__count">
          {shown.length}{filtered && <span className="inline-result__count-filtered"> / {totalCount}</span>}
        </span>
        {isRunning && <span className="inline-result__live">LIVE</span>}
        <div className="inline-result__actions">
          <Action label="Open in full tab" onClick={props.onOpenInTab}><Maximize2 className="size-3" /></Action>
          <Action label="Clear messages" onClick={props.onClear} disabled={messages.length === 0}><Trash2 className="size-3" /></Action>
          {isRunning && <Action label="Stop consumer" onClick={props.onStop} stop><Square className="size-3" /></Action>}
          <Action label="Hide results" onClick={props.onHide}><EyeOff className="size-3" /></Action>
        </div>
      </div>
      {/* The handle stands inside the content height, so the panel fits its zone and leaves the gap below free. */}
      {expanded && (
        <div className={cn("inline-result__content", resizing && "inline-result__content--resizing")} style={{ height }}>
          <div className="inline-result__list">
            {shown.length === 0 ? (
              <div className="inline-result__empty">{isRunning ? "Waiting for messages..." : "No messages"}</div>
            ) : (
              <Virtuoso
                style={{ height: "100%" }}
                data={shown}
                followOutput="smooth"
                computeItemKey={(_, m) => entryId(consumerId, m.partition, m.offset)}
                itemContent={(_, m) => <MessageEntry message={m} time={clockTime} keyLength={20} valueLength={60} />}
              />
            )}
          </div>
          <div role="separator" aria-label="Resize results area" className="inline-result__resize-handle" onPointerDown={startResize}>⋯</div>
        </div>
      )}
    </div>
  );
}
