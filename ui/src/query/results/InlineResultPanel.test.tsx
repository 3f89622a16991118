import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import { parseDsl } from "@/query/language";
import { kafkaMessage } from "@/alerts/test-alerts";
import { InlineResultPanel, type InlineResultPanelProps } from "./InlineResultPanel";

function panel(props: Partial<InlineResultPanelProps>) {
  const all: InlineResultPanelProps = {
    consumerId: "c-1", topic: "orders", messages: [], totalCount: 0, isRunning: true,
    onStop: vi.fn(), onClear: vi.fn(), onOpenInTab: vi.fn(), onHide: vi.fn(), onLayout: vi.fn(), ...props,
  };
  return { ...render(<InlineResultPanel {...all} />), props: all };
}

describe("an inline result panel", () => {
  it("counts only the messages its condition lets through, against the total delivered", () => {
    const condition = parseDsl("FROM topic('orders') WHERE value.status = 'error'").statements[0].whereCondition;
    const messages = Array.from({ length: 1000 }, (_, i) => kafkaMessage({ offset: i, value: JSON.stringify({ status: i % 100 === 0 ? "error" : "ok" }) }));
    panel({ messages, totalCount: 1500, condition, initialExpanded: false });
    expect(screen.getByTestId("inline-result").querySelector(".inline-result__count")!.textContent).toBe("10 / 1500");
  });

  it("starts collapsed while waiting and expands itself at the first message", () => {
    const { rerender, props } = panel({});
    expect(screen.getByText("LIVE")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Expand results" })).toBeTruthy();
    rerender(<InlineResultPanel {...props} messages={[kafkaMessage()]} totalCount={1} />);
    expect(screen.getByRole("button", { name: "Collapse results" })).toBeTruthy();
    expect(props.onLayout).toHaveBeenCalledWith(200, true);
  });
});
