import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { VirtuosoMockContext } from "react-virtuoso";
import { WindowedRows } from "./WindowedRows";

const rowsOf = (count: number) => Array.from({ length: count }, (_, index) => `row-${index}`);

function Rows({ rows, keepInView }: { rows: string[]; keepInView: string | null }) {
  const [parent, setParent] = useState<HTMLDivElement | null>(null);
  return (
    <div ref={setParent} data-testid="body" style={{ height: 340, overflowY: "auto" }}>
      <WindowedRows rows={rows} rowKey={(row) => row} renderRow={(row) => <div role="treeitem">{row}</div>} scrollParent={parent} keepInView={keepInView} />
    </div>
  );
}

function show(rows: string[], keepInView: string | null) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <VirtuosoMockContext.Provider value={{ viewportHeight: 340, itemHeight: 34 }}>{children}</VirtuosoMockContext.Provider>
  );
  render(<Rows rows={rows} keepInView={keepInView} />, { wrapper });
}

describe("windowed rows", () => {
  it("draw the rows in view and the margin around them, in order, not the whole list", () => {
    show(rowsOf(5_000), null);
    const drawn = screen.getAllByRole("treeitem").map((row) => row.textContent);
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(40);
    expect(drawn).toEqual(rowsOf(drawn.length));
  });
});
