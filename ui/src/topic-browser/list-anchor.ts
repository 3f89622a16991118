export const FIRST_ITEM_INDEX = 200000;

export interface ListAnchor {
  readonly firstItemIndex: number;
  readonly previousCount: number;
}

export const freshAnchor: ListAnchor = { firstItemIndex: FIRST_ITEM_INDEX, previousCount: 0 };

/**
 * Rows added above fall the index by their number, so the list keeps the rows in view in place. While following
 * there is nothing to hold in place: the newest rows simply appear at the top, and the list never scrolls by
 * itself (its compensating scroll would read as the user leaving follow mode).
 */
export function nextAnchor(anchor: ListAnchor, count: number, following = false): ListAnchor {
  if (count === anchor.previousCount) return anchor;
  if (count > anchor.previousCount) {
    const holds = anchor.previousCount > 0 && !following;
    const firstItemIndex = holds ? anchor.firstItemIndex - (count - anchor.previousCount) : anchor.firstItemIndex;
    return { firstItemIndex, previousCount: count };
  }
  return { firstItemIndex: FIRST_ITEM_INDEX, previousCount: count };
}

/** A scroll away from the top stops following; 5 px still counts as the top. */
export const leavesFollowMode = (scrollTop: number) => scrollTop > 5;
