import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Button } from "./button";
import { Badge } from "./badge";

describe("Button", () => {
  it.each([
    ["no variant or size", "default", "default", {}],
    ["an unknown variant and size", "default", "default", { variant: "shiny", size: "huge" }],
    ["a known variant and size", "destructive", "icon-sm", { variant: "destructive", size: "icon-sm" }],
  ])("with %s is marked as variant %s and size %s", (_case, variant, size, look) => {
    render(<Button {...look}>Save</Button>);
    const button = screen.getByRole("button", { name: "Save" });
    expect(button).toHaveProperty("dataset.slot", "button");
    expect(button.dataset.variant).toBe(variant);
    expect(button.dataset.size).toBe(size);
  });

  it("looks like the default variant when given an unknown one", () => {
    render(
      <>
        <Button>Plain</Button>
        <Button variant="shiny">Odd</Button>
      </>,
    );
    expect(screen.getByRole("button", { name: "Odd" }).className).toBe(screen.getByRole("button", { name: "Plain" }).className);
    expect(screen.getByRole("button", { name: "Plain" }).className).toContain("bg-primary");
  });

  it("lets a caller's class override its own, keeping one class per property", () => {
    render(<Button className="h-7 px-1">Short</Button>);
    const classes = screen.getByRole("button").className.split(" ");
    expect(classes).toContain("h-7");
    expect(classes).not.toContain("h-9");
    expect(classes).not.toContain("px-4");
  });

  it("when disabled inside a form is not clicked, does not submit, and shows at half opacity", async () => {
    const onClick = vi.fn();
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button type="submit" disabled onClick={onClick}>
          Create
        </Button>
      </form>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(onClick).not.toHaveBeenCalled();
    expect(onSubmit).not.toHaveBeenCalled();
    expect(screen.getByRole("button").className).toContain("disabled:opacity-50");
  });

  it("does not submit its form unless asked to", async () => {
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button>Test connection</Button>
      </form>,
    );
    await userEvent.click(screen.getByRole("button"));
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

describe("Badge", () => {
  it("is a span marked as a badge, and can be drawn as another element", () => {
    render(
      <>
        <Badge variant="secondary">3 partitions</Badge>
        <Badge render={<a href="#orders" />}>orders</Badge>
      </>,
    );
    const count = screen.getByText("3 partitions");
    expect(count.tagName).toBe("SPAN");
    expect(count.dataset.slot).toBe("badge");
    expect(count.className).toContain("bg-secondary");
    const link = screen.getByRole("link", { name: "orders" });
    expect(link.dataset.slot).toBe("badge");
    expect(link.className).toContain("bg-primary");
  });
});
