import { alertStore } from "@/alerts";
import { installQueryFiles } from "./files/register";
import { queryFileStore } from "./files/query-file-store";

export { QueryEditor } from "./editor/QueryEditor";
export { QueryFilesOverview } from "./results/QueryFilesOverview";
export { ConsumerResultsView } from "./results/ConsumerResultsView";
export { queryFileStore, createQueryFileStore, type QueryFileStore } from "./files/query-file-store";
export type { QueryFile } from "./files/query-file";

// The application has one query-file store; the navigator and the connect flow see it once the views load.
installQueryFiles(queryFileStore, alertStore);
