import { fireEvent, render } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { useOutsidePress } from "./use-outside-press";

function Popup({ onOutside, active }: { onOutside: () => void; active: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  useOutsidePress(ref, onOutside, active);
  return (
    <div>
      <div ref={ref}>
        <button type="button">inside</button>
      </div>
      <button type="button">outside</button>
    </div>
  );
}

describe("a press outside an element", () => {
  it.each([
    ["outside, while active", "outside", true, 1],
    ["inside, while active", "inside", true, 0],
    ["outside, while inactive", "outside", false, 0],
  ])("calls back for a press %s as often as expected", (_, target, active, calls) => {
    const onOutside = vi.fn();
    const view = render(<Popup onOutside={onOutside} active={active} />);
    fireEvent.mouseDown(view.getByText(target));
    expect(onOutside).toHaveBeenCalledTimes(calls);
  });

  it("stops listening once the element's owner is gone", () => {
    const onOutside = vi.fn();
    const view = render(<Popup onOutside={onOutside} active />);
    view.unmount();
    fireEvent.mouseDown(document.body);
    expect(onOutside).not.toHaveBeenCalled();
  });
});
