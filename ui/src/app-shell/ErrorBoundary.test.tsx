import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ErrorBoundary } from "./ErrorBoundary";

let failing = true;
function FragileView() {
  if (failing) throw new Error("Cannot read the topic's partitions");
  return <p>Partitions: 3</p>;
}

describe("the error boundary", () => {
  it("shows a failing view's message and draws the views again on Try Again", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ErrorBoundary>
        <FragileView />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    expect(screen.getByText("Cannot read the topic's partitions")).toBeTruthy();
    expect(errors).toHaveBeenCalledWith("ErrorBoundary caught error:", expect.any(Error), expect.anything());

    failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Try Again" }));
    expect(screen.getByText("Partitions: 3")).toBeTruthy();
  });
});
