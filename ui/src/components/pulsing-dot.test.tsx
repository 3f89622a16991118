import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PULSE_STEP_MS, PulsingDot } from "./pulsing-dot";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const opacities = (container: HTMLElement) => [...container.querySelectorAll("span")].map((dot) => Number(dot.style.opacity));

describe("the pulsing dot", () => {
  it("steps every dot together from full to half and back in 2 s", () => {
    const { container } = render(
      <>
        <PulsingDot title="Active consumer" />
        <PulsingDot />
      </>,
    );
    const seen = [opacities(container)];
    for (let i = 0; i < 8; ++i) {
      act(() => vi.advanceTimersByTime(PULSE_STEP_MS));
      seen.push(opacities(container));
    }
    expect(seen.map(([first]) => first)).toEqual([1, 0.875, 0.75, 0.625, 0.5, 0.625, 0.75, 0.875, 1]);
    expect(seen.every(([first, second]) => first === second)).toBe(true);
    expect(container.querySelector("span")?.title).toBe("Active consumer");
  });

  it("runs its timer only while a dot is shown", () => {
    const first = render(<PulsingDot />);
    const second = render(<PulsingDot />);
    expect(vi.getTimerCount()).toBe(1);
    first.unmount();
    expect(vi.getTimerCount()).toBe(1);
    second.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
