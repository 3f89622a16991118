import { Bell, Braces, Database, Filter, Sigma, Type, type LucideIcon } from "lucide-react";

export interface HelpSection {
  readonly title: string;
  readonly icon: LucideIcon;
  readonly examples: readonly { readonly code: string; readonly description: string }[];
}

export const helpSections: readonly HelpSection[] = [
  { title: "Queries", icon: Database, examples: [
    { code: "FROM topic('my-topic')", description: "Consume from a topic (latest offset)" },
    { code: "FROM topic('my-topic') OFFSET earliest", description: "Start from the beginning" },
    { code: "FROM topic('my-topic') OFFSET latest", description: "Only new messages" },
  ] },
  { title: "WHERE Filters", icon: Filter, examples: [
    { code: "WHERE key = 'user-123'", description: "Filter by message key" },
    { code: "WHERE value CONTAINS 'error'", description: "Search in message value" },
    { code: "WHERE partition = 0", description: "Filter by partition" },
    { code: "WHERE offset > 1000", description: "Filter by offset" },
  ] },
  { title: "JSON Fields", icon: Braces, examples: [
    { code: "WHERE value.status = 'error'", description: "Access JSON property" },
    { code: "WHERE value.user.id = 123", description: "Nested property access" },
    { code: "WHERE value.count > 100", description: "Numeric comparison" },
    { code: "WHERE value.tags CONTAINS 'urgent'", description: "Search in JSON field" },
  ] },
  { title: "String Functions", icon: Type, examples: [
    { code: "CONTAINS 'text'", description: "Contains substring" },
    { code: "STARTS_WITH 'prefix'", description: "Starts with string" },
    { code: "ENDS_WITH 'suffix'", description: "Ends with string" },
  ] },
  { title: "Operators", icon: Sigma, examples: [
    { code: "=  !=  >  <  >=  <=", description: "Comparison operators" },
    { code: "AND  OR  NOT", description: "Logical operators" },
    { code: "( condition1 ) AND ( condition2 )", description: "Grouping with parentheses" },
  ] },
  { title: "Alerts", icon: Bell, examples: [
    { code: "ALERT 'error-monitor'\nFROM topic('logs')\nWHERE value.level = 'ERROR'", description: "Notify when messages match" },
    { code: "ALERT 'high-latency'\nFROM topic('metrics')\nWHERE value.latency > 5000", description: "Alert on threshold" },
  ] },
];

export const completeExample = [
  "-- Query with filter",
  "FROM topic('orders')",
  "WHERE value.status = 'pending'",
  "  AND value.amount > 100",
  "",
  "-- Alert for errors",
  "ALERT 'payment-errors'",
  "FROM topic('payments')",
  "WHERE value.status = 'error'",
].join("\n");
