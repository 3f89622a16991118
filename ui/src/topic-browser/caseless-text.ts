import { loweredFormSearch, lowersApart } from "./lowered-search";

export type TextComparison = "equals" | "startsWith" | "endsWith" | "contains";

function compareLowered(subject: string, wanted: string, comparison: TextComparison): boolean {
  if (comparison === "equals") return subject === wanted;
  if (comparison === "startsWith") return subject.startsWith(wanted);
  if (comparison === "endsWith") return subject.endsWith(wanted);
  return subject.includes(wanted);
}

const ASCII = /^[\x00-\x7f]*$/;
// The only characters outside ASCII whose lower-case form holds an ASCII letter: İ (to i and a dot) and the Kelvin sign.
const LOWERS_TO_ASCII = /[\u0130\u212a]/;
/** The text as a literal of the browser's regular expressions. */
export const escapeLiteral = (text: string) => text.replace(/[\\^$.*+?()[\]{}|/-]/g, "\\$&");

/**
 * A test of texts against a wanted text with both lower-cased (the Unicode default mapping), that copies no text:
 * for an ASCII wanted text, the browser's case-insensitive search of the escaped text finds exactly what the
 * lower-cased texts would, except in a text holding a character that lower-cases to an ASCII letter, which is then
 * lower-cased. A wanted text beyond ASCII is searched for as the class of what lower-cases to each of its
 * characters, except in a text holding İ or Σ where either can take part in a match, which is then lower-cased.
 * Neither search can backtrack beyond the text's length: one is of a literal, the other of one class per character.
 */
export function caselessTest(wanted: string, comparison: TextComparison): (text: string) => boolean {
  const lowered = wanted.toLowerCase();
  const byLowering = (text: string) => compareLowered(text.toLowerCase(), lowered, comparison);
  if (!ASCII.test(wanted)) {
    const search = loweredFormSearch(lowered, comparison);
    if (search === null) return byLowering;
    const apart = lowersApart(lowered);
    if (apart === null) return (text) => search.test(text);
    return (text) => (apart.test(text) ? byLowering(text) : search.test(text));
  }
  const literal = escapeLiteral(wanted);
  const anchored = { equals: `^${literal}$`, startsWith: `^${literal}`, endsWith: `${literal}$`, contains: literal }[comparison];
  const search = new RegExp(anchored, "i");
  if (!/[ik]/i.test(wanted)) return (text) => search.test(text);
  return (text) => search.test(text) || (LOWERS_TO_ASCII.test(text) && byLowering(text));
}
