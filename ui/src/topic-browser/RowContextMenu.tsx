import type { KafkaMessage } from "@/backend";
import { useEscapeKey } from "@/lib/use-escape-key";
import { cut, wholeMessageText } from "./format";
import { keyFilter } from "./filter-catalogue";
import { writeClipboard } from "./hooks";
import { addFilter } from "./store";

export interface ContextMenuAt {
  readonly x: number;
  readonly y: number;
  readonly message: KafkaMessage;
}

const item = "block w-full rounded px-2 py-1.5 text-left text-sm hover:bg-accent";

export function RowContextMenu({ tabId, menu, onClose }: { tabId: string; menu: ContextMenuAt; onClose: () => void }) {
  const { message } = menu;
  useEscapeKey(onClose);
  return (
    <div
      className="fixed inset-0 z-50"
      onClick={onClose}
      onContextMenu={(event) => {
        event.preventDefault();
        onClose();
      }}
    >
      <div role="menu" className="fixed min-w-[220px] rounded-md border bg-popover p-1 text-popover-foreground shadow-md" style={{ left: menu.x, top: menu.y }}>
        {message.key !== undefined && (
          <button role="menuitem" className={item} onClick={() => addFilter(tabId, keyFilter(message.key!))}>
            Filter on key “{cut(message.key, 30, "…")}”
          </button>
        )}
        <button
          role="menuitem"
          className={item}
          onClick={() => writeClipboard(wholeMessageText(message)).catch((error: unknown) => console.error("Failed to copy message:", error))}
        >
          Copy whole message to clipboard
        </button>
      </div>
    </div>
  );
}
