import { useRef } from "react";
import { AlertTriangle } from "lucide-react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/alert-dialog";
import { buttonVariants } from "@/components/button";

export interface DeleteTopicDialogProps {
  /** The topic asked about; null while closed. */
  readonly topicName: string | null;
  readonly onDelete: () => void;
  readonly onCancel: () => void;
}

export function DeleteTopicDialog({ topicName, onDelete, onCancel }: DeleteTopicDialogProps) {
  // The name stays while the dialog fades out after an answer.
  const last = useRef(topicName);
  if (topicName !== null) last.current = topicName;
  return (
    <AlertDialog open={topicName !== null} onOpenChange={(open) => !open && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle className="flex items-center gap-2">
            <AlertTriangle className="size-5 text-yellow-500" />
            Delete Topic
          </AlertDialogTitle>
          <AlertDialogDescription>
            Are you sure you want to delete topic <strong>{last.current}</strong>?
            <br />
            <span className="text-destructive">This action cannot be undone!</span>
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction className={buttonVariants({ variant: "destructive" }).className} onClick={onDelete}>
            Delete
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
