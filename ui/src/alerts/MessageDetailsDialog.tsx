import { useEffect, useState } from "react";
import type { KafkaMessage } from "@/backend";
import {
  Badge, Button, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle,
  Table, TableBody, TableCell, TableHead, TableHeader, TableRow, Tabs, TabsContent, TabsList, TabsTrigger,
} from "@/components";
import { prettyJson, utf8Size } from "./message-details";

export interface MessageDetailsDialogProps {
  readonly message: KafkaMessage | null;
  readonly onClose: () => void;
}

function copy(text: string): void {
  navigator.clipboard?.writeText(text).catch((error: unknown) => console.error("Copy failed:", error));
}

const pre = "max-h-96 overflow-auto whitespace-pre-wrap break-all rounded bg-muted p-3 font-mono text-xs";

export function MessageDetailsDialog({ message, onClose }: MessageDetailsDialogProps) {
  const [tab, setTab] = useState("value");
  useEffect(() => setTab("value"), [message]);
  return (
    <Dialog open={message !== null} onOpenChange={(open) => !open && onClose()}>
      {message && (
        <DialogContent className="max-w-3xl">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              Message Details <Badge variant="outline">Partition {message.partition}</Badge>
              <Badge variant="outline">Offset {message.offset}</Badge>
            </DialogTitle>
          </DialogHeader>
          <Tabs value={tab} onValueChange={(v) => setTab(String(v))}>
            <TabsList>
              <TabsTrigger value="value">Value</TabsTrigger>
              <TabsTrigger value="key">Key</TabsTrigger>
              <TabsTrigger value="headers">Headers ({message.headers.length})</TabsTrigger>
              <TabsTrigger value="metadata">Metadata</TabsTrigger>
            </TabsList>
            <TabsContent value="value" className="flex flex-col gap-2">
              <Badge variant="secondary">{message.valueFormat}</Badge>
              <pre className={pre}>{prettyJson(message.value)}</pre>
            </TabsContent>
            <TabsContent value="key" className="flex flex-col gap-2">
              <Badge variant="secondary">{message.keyFormat}</Badge>
              {message.key === undefined || message.key === null ? <p className="text-sm text-muted-foreground">No key</p> : <pre className={pre}>{prettyJson(message.key)}</pre>}
            </TabsContent>
            <TabsContent value="headers">
              {message.headers.length === 0 ? <p className="text-sm text-muted-foreground">No headers</p> : (
                <Table>
                  <TableHeader><TableRow><TableHead>Key</TableHead><TableHead>Value</TableHead></TableRow></TableHeader>
                  <TableBody>
                    {message.headers.map((h, i) => (
                      <TableRow key={`${h.key}-${i}`}><TableCell>{h.key}</TableCell><TableCell className="font-mono">{h.value}</TableCell></TableRow>
                    ))}
                  </TableBody>
                </Table>
              )}
            </TabsContent>
            <TabsContent value="metadata">
              <Table>
                <TableBody>
                  {([
                    ["Partition", String(message.partition)],
                    ["Offset", String(message.offset)],
                    ["Timestamp", new Date(message.timestamp).toLocaleString()],
                    ["Timestamp Type", message.timestampType],
                    ["Key Format", message.keyFormat],
                    ["Value Format", message.valueFormat],
                    ["Value Size", `${utf8Size(message.value)} bytes`],
                  ] as const).map(([label, value]) => (
                    <TableRow key={label}><TableCell className="font-medium">{label}</TableCell><TableCell>{value}</TableCell></TableRow>
                  ))}
                </TableBody>
              </Table>
            </TabsContent>
          </Tabs>
          <DialogFooter>
            <Button variant="outline" onClick={() => copy(message.value)}>Copy Value</Button>
            <Button onClick={() => copy(JSON.stringify(message, null, 2))}>Copy All</Button>
          </DialogFooter>
        </DialogContent>
      )}
    </Dialog>
  );
}
