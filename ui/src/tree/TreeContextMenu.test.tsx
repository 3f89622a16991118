import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { menuPosition, TreeContextMenu } from "./TreeContextMenu";

const size = { width: 160, height: 120 };
const windowSize = { width: 1400, height: 900 };

describe("where the context menu opens", () => {
  it.each([
    ["in open space, at the pointer", { x: 300, y: 200 }, { left: 300, top: 200 }],
    ["20 px from the right edge, to the left of the pointer", { x: 1380, y: 200 }, { left: 1220, top: 200 }],
    ["near the bottom, above the pointer", { x: 300, y: 850 }, { left: 300, top: 730 }],
    ["near the bottom-right corner, up and to the left", { x: 1380, y: 850 }, { left: 1220, top: 730 }],
  ])("%s", (_case, pointer, expected) => {
    expect(menuPosition(pointer, size, windowSize)).toEqual(expected);
  });
});

describe("the context menu", () => {
  afterEach(() => vi.restoreAllMocks());

  function openMenu(x = 100, y = 100) {
    const deleteTopic = vi.fn();
    const refresh = vi.fn();
    const onClose = vi.fn();
    render(
      <TreeContextMenu
        x={x}
        y={y}
        onClose={onClose}
        items={[
          { id: "refresh", label: "Refresh", onClick: refresh },
          { id: "produce", label: "Produce message", onClick: vi.fn(), disabled: true },
          { id: "delete", label: "Delete topic", onClick: deleteTopic, danger: true },
        ]}
      />,
    );
    return { deleteTopic, refresh, onClose };
  }

  it("opens to the left of a pointer 20 px from the window's right edge once laid out", () => {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(
      DOMRect.fromRect({ x: window.innerWidth - 20, y: 100, width: 160, height: 90 }),
    );
    openMenu(window.innerWidth - 20, 100);
    expect(screen.getByRole("menu").style.left).toBe(`${window.innerWidth - 180}px`);
    expect(screen.getByRole("menu").style.top).toBe("100px");
  });

  it("runs an item's action, then closes", async () => {
    const menu = openMenu();
    await userEvent.click(screen.getByRole("menuitem", { name: "Delete topic" }));
    expect(menu.deleteTopic).toHaveBeenCalledOnce();
    expect(menu.onClose).toHaveBeenCalledOnce();
    expect(menu.deleteTopic.mock.invocationCallOrder[0]).toBeLessThan(menu.onClose.mock.invocationCallOrder[0]!);
  });

  it("draws a dangerous item in the destructive colour and a disabled one faded and unclickable", () => {
    openMenu();
    expect(screen.getByRole("menuitem", { name: "Delete topic" }).className).toContain("text-destructive");
    const disabled = screen.getByRole("menuitem", { name: "Produce message" }) as HTMLButtonElement;
    expect(disabled.disabled).toBe(true);
    expect(disabled.className).toContain("opacity-50");
    expect(disabled.className).not.toContain("text-destructive");
  });

  it("closes on Escape and on a mouse-down outside, but not on one inside", () => {
    const menu = openMenu();
    fireEvent.mouseDown(screen.getByRole("menuitem", { name: "Refresh" }));
    expect(menu.onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.body);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(menu.onClose).toHaveBeenCalledTimes(2);
  });

  it("stops listening to the document once closed", () => {
    const onClose = vi.fn();
    const { unmount } = render(<TreeContextMenu x={0} y={0} items={[]} onClose={onClose} />);
    unmount();
    fireEvent.keyDown(document, { key: "Escape" });
    fireEvent.mouseDown(document.body);
    expect(onClose).not.toHaveBeenCalled();
  });
});
