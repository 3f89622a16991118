import { createActivityLogStore } from "./store";

export const APP_TOOL_ID = "ovrel";

/** The application's one activity log; the main layout shows its panel. */
export const appActivityLog = createActivityLogStore(APP_TOOL_ID);
