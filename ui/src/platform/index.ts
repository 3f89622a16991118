export { appWindow, installPlatform, invoke, listen, saveFileDialog, setPlatform } from "./platform";
export { releaseDroppedMessages } from "./release-memory";
export { ShellCommand } from "./shell-commands";
export type { CommandArgs, EventHandler, FileFilter, Platform, SaveFileDialogOptions, Unlisten } from "./types";
export { NOT_IN_WEB_VIEW } from "./web-view";
