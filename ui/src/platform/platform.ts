import { ShellCommand } from "./shell-commands";
import type { CommandArgs, EventHandler, Platform, SaveFileDialogOptions, Unlisten } from "./types";
import { createWebViewPlatform, type BridgeWindow } from "./web-view";

let current: Platform | null = null;

function platform(): Platform {
  current ??= createWebViewPlatform(window as unknown as BridgeWindow);
  return current;
}

/** Replaces the platform (tests install a fake); returns a function that puts the previous one back. */
export function setPlatform(next: Platform): () => void {
  const previous = current;
  current = next;
  return () => {
    current = previous;
  };
}

/** Creates the bridge at start, so window.__ovrelBridge.receive exists before the shell sends anything. */
export function installPlatform(): void {
  platform();
}

export function invoke<T = unknown>(name: string, args?: CommandArgs): Promise<T> {
  return platform().invoke<T>(name, args);
}

export function listen<P = unknown>(event: string, handler: EventHandler<P>): Unlisten {
  return platform().listen(event, handler);
}

export const appWindow = {
  minimize: (): Promise<void> => invoke(ShellCommand.minimize),
  toggleMaximize: (): Promise<void> => invoke(ShellCommand.toggleMaximize),
  close: (): Promise<void> => invoke(ShellCommand.close),
  startDragging: (): Promise<void> => invoke(ShellCommand.startDragging),
};

/** The shell's save dialog; resolves with the chosen path, or null when the user cancels. */
export async function saveFileDialog(options: SaveFileDialogOptions): Promise<string | null> {
  const args: Record<string, unknown> = {};
  if (options.defaultPath !== undefined) args.defaultPath = options.defaultPath;
  if (options.filters !== undefined) args.filters = options.filters;
  const path = await invoke<string | null>(ShellCommand.saveFileDialog, args);
  return typeof path === "string" ? path : null;
}
