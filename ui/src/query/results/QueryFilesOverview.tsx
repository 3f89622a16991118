import { Bell, FileCode, FilePlus, List } from "lucide-react";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { Button, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components";
import { useStoreState } from "@/state/store";
import { alertStatements, parseDsl, queryStatements } from "@/query/language";
import { queryFileStore } from "@/query/files/query-file-store";
import type { QueryFile } from "@/query/files/query-file";
import { formatFileDate, formatRelativeTime } from "@/query/time-format";

const none: readonly QueryFile[] = [];

function Contents({ file }: { file: QueryFile }) {
  const { statements } = parseDsl(file.content);
  const queries = queryStatements(statements).length;
  const alerts = alertStatements(statements).length;
  if (queries === 0 && alerts === 0) return <em className="text-muted-foreground">Empty</em>;
  return (
    <span className="flex items-center gap-3">
      {queries > 0 && <span className="flex items-center gap-1"><List className="size-3" />{queries}</span>}
      {alerts > 0 && <span className="flex items-center gap-1"><Bell className="size-3" />{alerts}</span>}
    </span>
  );
}

export function QueryFilesOverview({ clusterId }: { clusterId: string }) {
  const files = useStoreState(queryFileStore.store, (s) => s.files.get(clusterId) ?? none);
  const sorted = [...files].sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
  const canCreate = files.length < 10;
  const open = (file: QueryFile) => tabStore.getState().openQueryFile(clusterId, file.id, file.name);
  const create = () => {
    const file = queryFileStore.createFile(clusterId);
    if (file) open(file);
  };
  return (
    <div className="flex h-full flex-col">
      <header className="flex items-center border-b px-4 py-2">
        <h2 className="font-semibold">Query Files</h2>
        <Button className="ml-auto" size="sm" disabled={!canCreate} onClick={create}><FilePlus />New Query</Button>
      </header>
      {files.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 text-muted-foreground">
          <FileCode className="size-10" />
          <p className="font-medium">No Query Files</p>
          <p className="text-sm">Create a new query file to start writing Kafka DSL queries.</p>
          <Button size="sm" disabled={!canCreate} onClick={create}>Create Query File</Button>
        </div>
      ) : (
        <Table className="table-fixed">
          <TableHeader>
            <TableRow>
              <TableHead className="w-2/5">Name</TableHead><TableHead className="w-1/5">Contents</TableHead>
              <TableHead className="w-1/5">Created</TableHead><TableHead className="w-1/5">Last Updated</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {sorted.map((file) => (
              <TableRow key={file.id} className="cursor-pointer" onClick={() => open(file)}>
                <TableCell><span className="flex items-center gap-2"><FileCode className="size-4" />{file.name}</span></TableCell>
                <TableCell><Contents file={file} /></TableCell>
                <TableCell title={formatFileDate(file.createdAt)}>{formatRelativeTime(file.createdAt)}</TableCell>
                <TableCell title={formatFileDate(file.updatedAt)}>{formatRelativeTime(file.updatedAt)}</TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      )}
    </div>
  );
}
