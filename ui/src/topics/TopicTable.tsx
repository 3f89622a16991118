import { Settings, Trash2 } from "lucide-react";
import type { Topic } from "@/backend";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/table";
import { IconButton } from "@/components/icon-button";

export interface TopicTableProps {
  readonly topics: readonly Topic[];
  readonly readOnly: boolean;
  readonly onConfigure: (topicName: string) => void;
  readonly onDelete: (topicName: string) => void;
}

export function TopicTable({ topics, readOnly, onConfigure, onDelete }: TopicTableProps) {
  return (
    <Table>
      <TableHeader>
        <TableRow>
          <TableHead>Topic Name</TableHead>
          <TableHead>Partitions</TableHead>
          <TableHead>Replication</TableHead>
          <TableHead>Internal</TableHead>
          <TableHead>Actions</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {topics.length === 0 ? (
          <TableRow>
            <TableCell colSpan={5} className="text-center text-muted-foreground">
              No topics found
            </TableCell>
          </TableRow>
        ) : (
          topics.map((topic) => (
            <TableRow key={topic.name}>
              <TableCell className="font-mono">{topic.name}</TableCell>
              <TableCell>{topic.partitionCount}</TableCell>
              <TableCell>{topic.replicationFactor}</TableCell>
              <TableCell>{topic.isInternal ? "✓" : ""}</TableCell>
              <TableCell>
                <div className="flex items-center gap-1">
                  <IconButton label={`Configure ${topic.name}`} hint="Configure" onClick={() => onConfigure(topic.name)}>
                    <Settings />
                  </IconButton>
                  {!topic.isInternal && !readOnly && (
                    <IconButton label={`Delete ${topic.name}`} hint="Delete" onClick={() => onDelete(topic.name)}>
                      <Trash2 className="text-destructive" />
                    </IconButton>
                  )}
                </div>
              </TableCell>
            </TableRow>
          ))
        )}
      </TableBody>
    </Table>
  );
}
