/** Where a strip scrolled sideways by `scrollLeft` must scroll to show the whole item; the same place when it shows already. */
export function scrollLeftShowing(strip: { scrollLeft: number; width: number }, item: { left: number; width: number }): number {
  if (item.left < strip.scrollLeft) return item.left;
  if (item.left + item.width > strip.scrollLeft + strip.width) return Math.min(item.left, item.left + item.width - strip.width);
  return strip.scrollLeft;
}
