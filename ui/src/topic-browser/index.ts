import "./retained";
export { TopicBrowser, type TopicBrowserProps } from "./TopicBrowser";
export { matchesFilters, newFilterId, type MessageFilter, type FilterType, type MatchOperator } from "./filters";
export { FilterCatalogue, filterSummary } from "./filter-catalogue";
export { OperatorPicker } from "./OperatorPicker";
export { FilterEditor } from "./FilterEditors";
export { virtualCellValue, type ColumnLayout, type ColumnEntry, type VirtualColumn } from "./columns";
export { exportMessages, type ExportFormat } from "./export";
export type { ConsumerSettings } from "./store";
