import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { StatusLine } from "./StatusLine";

function showStatusLine(onExport = vi.fn()) {
  render(
    <StatusLine
      stats={{ filtered: 3, buffered: 3, total: 3, memoryBytes: 0 }}
      running={false}
      paused={false}
      following
      exporting={false}
      onColumns={() => {}}
      onExport={onExport}
      onFollow={() => {}}
      onClear={() => {}}
    />,
  );
  return onExport;
}

describe("the export menu", () => {
  it("offers the three formats and exports the chosen one", async () => {
    const onExport = showStatusLine();
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["JSON Lines (.jsonl)", "SQL Inserts (.sql)", "CSV (.csv)"]);
    await userEvent.click(screen.getByRole("menuitem", { name: "CSV (.csv)" }));
    expect(onExport).toHaveBeenCalledWith("csv");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("closes on Escape without exporting", async () => {
    const onExport = showStatusLine();
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(onExport).not.toHaveBeenCalled();
  });
});
