import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./select";

const methods = [
  { value: "none", label: "No Authentication" },
  { value: "ssl", label: "SSL/TLS Certificates" },
];

function MethodSelect() {
  return (
    <Select items={methods}>
      <SelectTrigger aria-label="Authentication">
        <SelectValue placeholder="Choose a method" />
      </SelectTrigger>
      <SelectContent>
        {methods.map((method) => (
          <SelectItem key={method.value} value={method.value}>
            {method.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

describe("Select", () => {
  it("shows its placeholder in muted text until a value is chosen", async () => {
    render(<MethodSelect />);
    const value = screen.getByText("Choose a method");
    expect(value.dataset.slot).toBe("select-value");
    expect(value.hasAttribute("data-placeholder")).toBe(true);
    expect(value.className).toContain("data-placeholder:text-muted-foreground");

    await userEvent.click(screen.getByRole("combobox", { name: "Authentication" }));
    await userEvent.click(await screen.findByRole("option", { name: "SSL/TLS Certificates" }));

    const chosen = screen.getByText("SSL/TLS Certificates", { selector: "[data-slot=select-value]" });
    expect(chosen.hasAttribute("data-placeholder")).toBe(false);
  });
});
