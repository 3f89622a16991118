// Names of the shell's own commands, answered by the shell rather than the backend.
export const ShellCommand = {
  minimize: "window_minimize",
  toggleMaximize: "window_toggle_maximize",
  close: "window_close",
  startDragging: "window_start_dragging",
  saveFileDialog: "dialog_save",
} as const;
