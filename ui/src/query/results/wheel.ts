/** Whether a wheel turn at the target scrolls an element between it and the boundary (included) in its direction. */
export function wheelScrollsWithin(target: Element | null, boundary: Element, deltaY: number): boolean {
  if (deltaY === 0) return false;
  for (let element = target; element; element = element.parentElement) {
    const overflow = getComputedStyle(element).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight) {
      const room = deltaY < 0 ? element.scrollTop : element.scrollHeight - element.clientHeight - element.scrollTop;
      if (room >= 1) return true;
    }
    if (element === boundary) break;
  }
  return false;
}

/**
 * Keeps a wheel turn that scrolls something inside the element from reaching the code editor, which would
 * scroll its text as well; a turn with nothing left to scroll inside goes on to scroll the text.
 */
export function keepWheelInside(element: HTMLElement): () => void {
  const onWheel = (event: WheelEvent) => {
    if (wheelScrollsWithin(event.target instanceof Element ? event.target : null, element, event.deltaY)) event.stopPropagation();
  };
  element.addEventListener("wheel", onWheel, { passive: true });
  return () => element.removeEventListener("wheel", onWheel);
}
