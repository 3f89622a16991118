export type CommandArgs = Readonly<Record<string, unknown>>;

export type Unlisten = () => void;

export type EventHandler<P = unknown> = (payload: P) => void;

/** What the page needs of the desktop shell: named commands and pushed events. */
export interface Platform {
  /** Resolves with the command's result; rejects with the rejection value unchanged (an object or a text). */
  invoke<T = unknown>(name: string, args?: CommandArgs): Promise<T>;
  listen<P = unknown>(event: string, handler: EventHandler<P>): Unlisten;
}

export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

export interface SaveFileDialogOptions {
  readonly defaultPath?: string;
  readonly filters?: readonly FileFilter[];
}
