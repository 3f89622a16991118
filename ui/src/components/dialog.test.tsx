import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Dialog, DialogContent, DialogFooter, DialogTitle } from "./dialog";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogTitle,
} from "./alert-dialog";

describe("Dialog", () => {
  it("always has a close cross named Close that closes it", async () => {
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent>
          <DialogTitle>Cluster settings</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    const dialog = await screen.findByRole("dialog");
    expect(dialog.dataset.slot).toBe("dialog-content");
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onOpenChange).toHaveBeenCalledWith(false, expect.anything());
  });

  function formDialog(canSubmit: boolean) {
    const onSubmit = vi.fn();
    const onCancel = vi.fn();
    render(
      <Dialog open>
        <DialogContent submit={{ canSubmit, onSubmit }}>
          <DialogTitle>Rename</DialogTitle>
          <label htmlFor="name">Name</label>
          <input id="name" />
          <input id="count" aria-label="Count" type="number" min={1} />
          <DialogFooter>
            <button type="button" onClick={onCancel}>
              Cancel
            </button>
            <button type="submit" disabled={!canSubmit}>
              Rename
            </button>
          </DialogFooter>
        </DialogContent>
      </Dialog>,
    );
    return { onSubmit, onCancel };
  }

  it.each([
    ["the text field, submit enabled", "Name", true, 1],
    ["a number field below its minimum, submit enabled", "Count", true, 1],
    ["the text field, submit disabled", "Name", false, 0],
  ])("takes Enter in %s as its submit button", async (_, label, canSubmit, submits) => {
    const { onSubmit, onCancel } = formDialog(canSubmit);
    await userEvent.type(await screen.findByLabelText(label), "0{Enter}");
    expect(onSubmit).toHaveBeenCalledTimes(submits);
    expect(onCancel).not.toHaveBeenCalled();
  });

  it("submits from its submit button but not from its other buttons or the close cross", async () => {
    const { onSubmit, onCancel } = formDialog(true);
    await userEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onCancel).toHaveBeenCalledOnce();
    expect(onSubmit).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "Rename" }));
    expect(onSubmit).toHaveBeenCalledOnce();
  });
});

describe("AlertDialog", () => {
  function confirmDeletion(onDelete: () => void) {
    function Confirmation() {
      return (
        <AlertDialog defaultOpen>
          <AlertDialogContent>
            <AlertDialogTitle>Delete topic</AlertDialogTitle>
            <AlertDialogDescription>Delete "orders"? This cannot be undone.</AlertDialogDescription>
            <AlertDialogFooter>
              <AlertDialogCancel>Cancel</AlertDialogCancel>
              <AlertDialogAction onClick={onDelete}>Delete</AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
      );
    }
    render(<Confirmation />);
  }

  it("has no close cross, only its cancel and its action", async () => {
    confirmDeletion(() => {});
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.dataset.slot).toBe("alert-dialog-content");
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
    expect(screen.getAllByRole("button").map((button) => button.textContent)).toEqual(["Cancel", "Delete"]);
  });

  it("runs the confirmed action, then closes", async () => {
    const onDelete = vi.fn();
    confirmDeletion(onDelete);
    await userEvent.click(await screen.findByRole("button", { name: "Delete" }));
    expect(onDelete).toHaveBeenCalledOnce();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });

  it("closes on cancel without running the action", async () => {
    const onDelete = vi.fn();
    confirmDeletion(onDelete);
    await userEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(onDelete).not.toHaveBeenCalled();
  });
});
