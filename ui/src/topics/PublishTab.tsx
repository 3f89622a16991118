import { Loader2, Plus, Send, X } from "lucide-react";
import { Button } from "@/components/button";
import { Input } from "@/components/input";
import { Label } from "@/components/label";
import { Textarea } from "@/components/textarea";
import { usePublish } from "./use-publish";

export function PublishTab({ clusterId, topicName }: { readonly clusterId: string; readonly topicName: string }) {
  const publisher = usePublish(clusterId, topicName);
  const { form } = publisher;
  return (
    <div className="flex max-w-xl flex-col gap-4">
      <h3 className="text-base font-semibold">{`Publish Message to ${topicName}`}</h3>
      <div className="grid gap-1.5">
        <Label htmlFor="publish-key">Key (optional)</Label>
        <Input
          id="publish-key"
          className="font-mono"
          placeholder="Message key"
          value={form.key}
          onChange={(event) => publisher.change({ key: event.currentTarget.value })}
        />
      </div>
      <div className="grid gap-1.5">
        <div className="flex items-center justify-between">
          <Label htmlFor="publish-value">Value</Label>
          <Button variant="outline" size="sm" onClick={publisher.formatValue}>
            Format JSON
          </Button>
        </div>
        <Textarea
          id="publish-value"
          className="min-h-[150px] font-mono"
          placeholder={'{"message": "Hello, Kafka!"}'}
          value={form.value}
          onChange={(event) => publisher.change({ value: event.currentTarget.value })}
        />
      </div>
      <div className="grid gap-1.5">
        <div className="flex items-center justify-between">
          <Label>Headers</Label>
          <Button variant="outline" size="sm" onClick={publisher.addHeader}>
            <Plus />
            Add
          </Button>
        </div>
        {form.headers.map((row, index) => (
          <div key={index} className="flex items-center gap-2">
            <Input
              aria-label={`Header ${index + 1} key`}
              placeholder="Key"
              value={row.key}
              onChange={(event) => publisher.setHeader(index, { key: event.currentTarget.value })}
            />
            <Input
              aria-label={`Header ${index + 1} value`}
              placeholder="Value"
              value={row.value}
              onChange={(event) => publisher.setHeader(index, { value: event.currentTarget.value })}
            />
            <Button
              variant="ghost"
              size="icon-sm"
              className="text-destructive"
              aria-label={`Remove header ${index + 1}`}
              onClick={() => publisher.removeHeader(index)}
            >
              <X />
            </Button>
          </div>
        ))}
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="publish-partition">Partition (optional)</Label>
        <Input
          id="publish-partition"
          type="number"
          min={0}
          className="max-w-[150px]"
          placeholder="Auto-assign"
          value={form.partition}
          onChange={(event) => publisher.change({ partition: event.currentTarget.value })}
        />
      </div>
      {publisher.error && (
        <div role="alert" className="rounded-md border border-red-500/50 bg-red-500/10 p-3 text-sm text-red-600 dark:text-red-400">
          {publisher.error}
        </div>
      )}
      {publisher.result && (
        <div role="status" className="rounded-md border border-green-500/50 bg-green-500/10 p-3 text-sm text-green-600 dark:text-green-400">
          {publisher.result}
        </div>
      )}
      <Button className="w-fit" disabled={publisher.publishing || form.value === ""} onClick={() => void publisher.publish()}>
        {publisher.publishing ? <Loader2 className="animate-spin" /> : <Send />}
        {publisher.publishing ? "Publishing..." : "Publish Message"}
      </Button>
    </div>
  );
}
