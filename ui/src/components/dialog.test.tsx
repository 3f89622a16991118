import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Dialog, DialogContent, DialogTitle } from "./dialog";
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
