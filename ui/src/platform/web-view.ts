import { ListenerTable } from "./listeners";
import type { CommandArgs, EventHandler, Platform, Unlisten } from "./types";

/** The message handler the shell registers on the web view: one JSON text per call. */
export const MESSAGE_HANDLER = "ovrel";

export const NOT_IN_WEB_VIEW =
  "The Ovrel backend is not reachable: this page is not running inside the Ovrel window";

export interface CallMessage {
  readonly id: number;
  readonly name: string;
  readonly args: CommandArgs;
}

/** What the shell hands to window.__ovrelBridge.receive: an answer to one call, or a pushed event. */
export type ShellMessage =
  | { readonly id: number; readonly ok: true; readonly value?: unknown }
  | { readonly id: number; readonly ok: false; readonly error: unknown }
  | { readonly event: string; readonly payload?: unknown };

interface MessagePoster {
  postMessage(message: string): unknown;
}

export interface BridgeWindow {
  webkit?: { messageHandlers?: Record<string, MessagePoster | undefined> };
  __ovrelBridge?: { receive(message: unknown): void };
}

interface PendingCall {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/** The platform inside the web view; installs window.__ovrelBridge.receive for the shell's answers and events. */
export function createWebViewPlatform(win: BridgeWindow): Platform {
  const pending = new Map<number, PendingCall>();
  const listeners = new ListenerTable();
  let nextId = 1;

  function receive(raw: unknown): void {
    let message: unknown = raw;
    if (typeof raw === "string") {
      try {
        message = JSON.parse(raw);
      } catch {
        console.error("bridge: unreadable message from the shell");
        return;
      }
    }
    if (!isRecord(message)) return;
    if (typeof message.event === "string") {
      listeners.emit(message.event, message.payload);
      return;
    }
    if (typeof message.id !== "number") return;
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok === true) call.resolve(message.value ?? null);
    else call.reject(message.error);
  }

  win.__ovrelBridge = { receive };

  return {
    invoke<T>(name: string, args: CommandArgs = {}): Promise<T> {
      const poster = win.webkit?.messageHandlers?.[MESSAGE_HANDLER];
      if (!poster) return Promise.reject(NOT_IN_WEB_VIEW);
      const id = nextId++;
      const call: CallMessage = { id, name, args };
      return new Promise<T>((resolve, reject) => {
        pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
        try {
          poster.postMessage(JSON.stringify(call));
        } catch (error) {
          pending.delete(id);
          reject(error instanceof Error ? error.message : String(error));
        }
      });
    },
    listen<P>(event: string, handler: EventHandler<P>): Unlisten {
      return listeners.add(event, handler as EventHandler);
    },
  };
}
