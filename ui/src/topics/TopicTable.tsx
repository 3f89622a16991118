import { type ComponentProps, type ReactNode } from "react";
import { Settings, Trash2 } from "lucide-react";
import { TableVirtuoso } from "react-virtuoso";
import type { Topic } from "@/backend";
import { Button } from "@/components/button";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/table";
import { useSharedHint } from "@/components/shared-hint";
import { cn } from "@/lib/cn";

export interface TopicTableProps {
  readonly topics: readonly Topic[];
  readonly readOnly: boolean;
  readonly onConfigure: (topicName: string) => void;
  readonly onDelete: (topicName: string) => void;
}

/** Rows drawn beyond each edge of the view, in pixels. */
const OVERSCAN_PX = 400;
/**
 * A row's height: its icon buttons, the cell padding and the border below. Every row has it, so the
 * windowed table places rows by it and measures none.
 */
const ROW_HEIGHT_PX = 49;

function Head() {
  return (
    <TableRow className="bg-background">
      <TableHead>Topic Name</TableHead>
      <TableHead>Partitions</TableHead>
      <TableHead>Replication</TableHead>
      <TableHead>Internal</TableHead>
      <TableHead>Actions</TableHead>
    </TableRow>
  );
}

// The table's parts as the windowed list draws them: the same elements and looks as the table components.
const windowedParts = {
  Table: ({ className, ...props }: ComponentProps<"table">) => (
    <table data-slot="table" className={cn("w-full caption-bottom text-sm", className)} {...props} />
  ),
  TableHead: (props: ComponentProps<"thead">) => <TableHeader {...props} />,
  TableBody: (props: ComponentProps<"tbody">) => <TableBody {...props} />,
  TableRow: (props: ComponentProps<"tr">) => <TableRow {...props} />,
};

/**
 * The topics in a windowed table: only the rows in view and a margin around them exist in the page, and
 * all action buttons share one hint, which the table opens, instead of each bringing its own.
 */
export function TopicTable({ topics, readOnly, onConfigure, onDelete }: TopicTableProps) {
  const { listeners, hint } = useSharedHint();
  if (topics.length === 0) {
    return (
      <Table>
        <TableHeader>
          <Head />
        </TableHeader>
        <TableBody>
          <TableRow>
            <TableCell colSpan={5} className="text-center text-muted-foreground">
              No topics found
            </TableCell>
          </TableRow>
        </TableBody>
      </Table>
    );
  }
  const action = (label: string, text: string, onClick: () => void, icon: ReactNode) => (
    <Button variant="ghost" size="icon-sm" aria-label={label} data-hint={text} onClick={onClick}>
      {icon}
    </Button>
  );
  return (
    <div className="h-full" {...listeners}>
      <TableVirtuoso
        className="h-full"
        data={topics}
        components={windowedParts}
        computeItemKey={(_, topic) => topic.name}
        fixedItemHeight={ROW_HEIGHT_PX}
        increaseViewportBy={OVERSCAN_PX}
        fixedHeaderContent={() => <Head />}
        itemContent={(_, topic) => (
          <>
            <TableCell className="font-mono">{topic.name}</TableCell>
            <TableCell>{topic.partitionCount}</TableCell>
            <TableCell>{topic.replicationFactor}</TableCell>
            <TableCell>{topic.isInternal ? "✓" : ""}</TableCell>
            <TableCell>
              <div className="flex items-center gap-1">
                {action(`Configure ${topic.name}`, "Configure", () => onConfigure(topic.name), <Settings />)}
                {!topic.isInternal &&
                  !readOnly &&
                  action(`Delete ${topic.name}`, "Delete", () => onDelete(topic.name), <Trash2 className="text-destructive" />)}
              </div>
            </TableCell>
          </>
        )}
      />
      {hint}
    </div>
  );
}
