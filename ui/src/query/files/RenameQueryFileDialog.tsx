import { useEffect, useState } from "react";
import type { RenameQueryFileDialogProps } from "@/clusters/query-files-and-alerts";
import { Button, Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, Label } from "@/components";

export function RenameQueryFileDialog({ isOpen, currentName, onRename, onClose }: RenameQueryFileDialogProps) {
  const [name, setName] = useState(currentName);
  const [refused, setRefused] = useState(false);
  useEffect(() => {
    if (isOpen) {
      setName(currentName);
      setRefused(false);
    }
  }, [isOpen, currentName]);
  const rename = () => {
    const wanted = name.trim();
    if (wanted === "" || wanted === currentName) return onClose();
    if (onRename(wanted)) onClose();
    else setRefused(true);
  };
  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent submit={{ canSubmit: true, onSubmit: rename }}>
        <DialogHeader><DialogTitle>Rename Query File</DialogTitle></DialogHeader>
        <div className="flex flex-col gap-2">
          <Label htmlFor="query-name">Name</Label>
          <Input
            id="query-name"
            autoFocus
            value={name}
            onChange={(e) => { setName(e.target.value); setRefused(false); }}
          />
          {refused && <p className="text-sm text-destructive">Name may be invalid or already exists.</p>}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>Cancel</Button>
          <Button type="submit">Rename</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
