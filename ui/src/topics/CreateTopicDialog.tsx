import { useEffect, useState } from "react";
import { Loader2 } from "lucide-react";
import { Button } from "@/components/button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/dialog";
import { Input } from "@/components/input";
import { Label } from "@/components/label";
import type { CreateOutcome, NewTopic } from "./use-topic-management";

export interface CreateTopicDialogProps {
  readonly open: boolean;
  readonly busy: boolean;
  readonly onOpenChange: (open: boolean) => void;
  /** The name field empties only when the topic was created; a failure is shown here, in the dialog. */
  readonly onCreate: (topic: NewTopic) => Promise<CreateOutcome>;
}

export function CreateTopicDialog({ open, busy, onOpenChange, onCreate }: CreateTopicDialogProps) {
  const [topic, setTopic] = useState<NewTopic>({ name: "", partitions: "3", replication: "1" });
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (open) setError(null);
  }, [open]);
  const change = (fields: Partial<NewTopic>) => {
    setTopic((current) => ({ ...current, ...fields }));
    setError(null);
  };
  const create = async () => {
    setError(null);
    const outcome = await onCreate(topic);
    if (outcome.created) setTopic((current) => ({ ...current, name: "" }));
    else setError(outcome.error);
  };
  const canCreate = !busy && topic.name.trim() !== "";
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-md" submit={{ canSubmit: canCreate, onSubmit: () => void create() }}>
        <DialogHeader>
          <DialogTitle>Create Topic</DialogTitle>
        </DialogHeader>
        <div className="grid gap-3">
          <div className="grid gap-1.5">
            <Label htmlFor="topic-name">Topic Name</Label>
            <Input id="topic-name" placeholder="my-topic" autoFocus value={topic.name} onChange={(e) => change({ name: e.currentTarget.value })} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="partitions">Partitions</Label>
            <Input id="partitions" type="number" min={1} max={100} value={topic.partitions} onChange={(e) => change({ partitions: e.currentTarget.value })} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="replication">Replication Factor</Label>
            <Input id="replication" type="number" min={1} max={10} value={topic.replication} onChange={(e) => change({ replication: e.currentTarget.value })} />
          </div>
          {error !== null && (
            <p role="alert" className="text-sm break-words text-destructive">
              {error}
            </p>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="submit" disabled={!canCreate}>
            {busy && <Loader2 className="animate-spin" />}
            Create
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
