/**
 * The lists as one, in order: the one list itself when there is only one, else joined at once by the engine rather
 * than pushed item by item (the live intake joins each frame's batches of thousands of messages).
 */
export function joined<T>(lists: readonly (readonly T[])[]): readonly T[] {
  return lists.length === 1 ? lists[0]! : ([] as T[]).concat(...lists);
}
