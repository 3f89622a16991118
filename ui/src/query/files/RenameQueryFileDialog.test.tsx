import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { RenameQueryFileDialog } from "./RenameQueryFileDialog";

describe("the rename dialog", () => {
  it("keeps itself open with a message when the name is refused, and clears it on typing", async () => {
    const user = userEvent.setup();
    const onRename = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true);
    const onClose = vi.fn();
    render(<RenameQueryFileDialog isOpen currentName="orders" onRename={onRename} onClose={onClose} />);
    const field = await screen.findByLabelText("Name");
    await user.clear(field);
    await user.type(field, "taken{Enter}");
    expect(onRename).toHaveBeenCalledWith("taken");
    expect(screen.getByText("Name may be invalid or already exists.")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    await user.type(field, "2");
    expect(screen.queryByText("Name may be invalid or already exists.")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Rename" }));
    expect(onRename).toHaveBeenLastCalledWith("taken2");
    expect(onClose).toHaveBeenCalled();
  });

  it("just closes for the unchanged name", async () => {
    const user = userEvent.setup();
    const onRename = vi.fn();
    const onClose = vi.fn();
    render(<RenameQueryFileDialog isOpen currentName="orders" onRename={onRename} onClose={onClose} />);
    await user.click(await screen.findByRole("button", { name: "Rename" }));
    expect(onRename).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalled();
  });
});
