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
const KELVIN = /\u212a/;
/** The text as a literal of the browser's regular expressions. */
export const escapeLiteral = (text: string) => text.replace(/[\\^$.*+?()[\]{}|/-]/g, "\\$&");

// The browser's literal search for the longest run of ASCII in a lower-cased wanted text beyond ASCII, far faster
// than the classes, turns most texts away first. Beyond ASCII only İ and the Kelvin sign lower-case to ASCII: a text
// with İ that could match is lower-cased before, and one with the Kelvin sign is not turned away for a run with a k.
function asciiRunSearch(lowered: string): ((text: string) => boolean) | null {
  const longest = (lowered.match(/[\x00-\x7f]+/g) ?? []).reduce((a, b) => (b.length > a.length ? b : a), "");
  if (longest.length < 2) return null;
  const search = new RegExp(escapeLiteral(longest), "i");
  return longest.includes("k") ? (text) => search.test(text) || KELVIN.test(text) : (text) => search.test(text);
}

/**
 * A test of texts against a wanted text with both lower-cased (the Unicode default mapping), that copies no text:
 * for an ASCII wanted text, the browser's case-insensitive search of the escaped text finds exactly what the
 * lower-cased texts would, except in a text holding a character that lower-cases to an ASCII letter, which is then
 * lower-cased. A wanted text beyond ASCII is searched for as the class of what lower-cases to each of its
 * characters, after a search for its longest ASCII run, except in a text holding İ or Σ where either can take part
 * in a match, which is then lower-cased.
 * Neither search can backtrack beyond the text's length: one is of a literal, the other of one class per character.
 */
export function caselessTest(wanted: string, comparison: TextComparison): (text: string) => boolean {
  const lowered = wanted.toLowerCase();
  const byLowering = (text: string) => compareLowered(text.toLowerCase(), lowered, comparison);
  if (!ASCII.test(wanted)) {
    const search = loweredFormSearch(lowered, comparison);
    if (search === null) return byLowering;
    const apart = lowersApart(lowered);
    const run = asciiRunSearch(lowered);
    const searched = run ? (text: string) => run(text) && search.test(text) : (text: string) => search.test(text);
    return apart ? (text) => (apart.test(text) ? byLowering(text) : searched(text)) : searched;
  }
  const literal = escapeLiteral(wanted);
  const anchored = { equals: `^${literal}$`, startsWith: `^${literal}`, endsWith: `${literal}$`, contains: literal }[comparison];
  const search = new RegExp(anchored, "i");
  if (!/[ik]/i.test(wanted)) return (text) => search.test(text);
  return (text) => search.test(text) || (LOWERS_TO_ASCII.test(text) && byLowering(text));
}
