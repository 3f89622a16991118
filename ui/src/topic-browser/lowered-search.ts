import type { TextComparison } from "./caseless-text";

/**
 * Finding where a text's lower-cased form holds a wanted text, by searching the text as it is: each character of the
 * wanted text (already lower-cased) becomes the class of every character that lower-cases to it. Lower-casing maps
 * one code point to one code point, in the same plane, except İ (to i and a combining dot) and Σ (to σ or, at the
 * end of a word, ς); these two stay out of the classes, and a text holding one that can take part in a match is not
 * searched this way (`lowersApart`). The classes come from the browser's own lower-casing, read once.
 */

/**
 * The characters of a text that would make the search of `lowered` wrong, as a search for them; null when there
 * are none. Σ can, when `lowered` holds σ or ς. İ can, when `lowered` holds its two characters, ends with the first
 * or begins with the second; otherwise no match of `lowered` can overlap what İ lower-cases to.
 */
export function lowersApart(lowered: string): RegExp | null {
  const sigma = /[\u03c3\u03c2]/.test(lowered) ? "\\u03a3" : "";
  const dottedI = /i\u0307|i$|^\u0307/.test(lowered) ? "\\u0130" : "";
  return sigma || dottedI ? new RegExp(`[${sigma}${dottedI}]`) : null;
}

// Every cased letter is in the first two planes.
const LAST_CASED = 0x1ffff;
const CHUNK = 4096;

const isSurrogate = (code: number) => code >= 0xd800 && code <= 0xdfff;

interface Lowering {
  /** The code points that lower-case to another single code point, by what they lower-case to. */
  readonly preimages: ReadonlyMap<number, readonly number[]>;
  /** The code points lower-casing changes. */
  readonly changed: ReadonlySet<number>;
}

let lowering: Lowering | null = null;

// What lower-casing does to every code point that can have a case, read from the browser. Whole chunks are
// lower-cased at once: without İ and Σ, a chunk lower-cases code point by code point. A chunk that does not, in an
// engine that lower-cases otherwise, is read a character at a time.
function readLowering(): Lowering {
  const found = new Map<number, number[]>();
  const changed = new Set<number>([0x130, 0x3a3]);
  const add = (from: number, to: number) => {
    if (to === from) return;
    changed.add(from);
    const list = found.get(to);
    if (list) list.push(from);
    else found.set(to, [from]);
  };
  for (let start = 0; start <= LAST_CASED; start += CHUNK) {
    const codes: number[] = [];
    for (let code = start; code < start + CHUNK; code++) if (!isSurrogate(code) && code !== 0x130 && code !== 0x3a3) codes.push(code);
    const text = String.fromCodePoint(...codes);
    const lowered = text.toLowerCase();
    if (lowered === text) continue;
    const pairs = changedPairs(text, lowered);
    if (pairs) for (const [from, to] of pairs) add(from, to);
    else {
      for (const code of codes) {
        const one = [...String.fromCodePoint(code).toLowerCase()];
        if (one.length === 1) add(code, one[0]!.codePointAt(0)!);
        else changed.add(code);
      }
    }
  }
  return { preimages: found, changed };
}

// The code points of a chunk that its lower-cased form changes, with what they become; null when the two do not
// align code point by code point.
function changedPairs(text: string, lowered: string): Array<readonly [number, number]> | null {
  if (lowered.length !== text.length) return null;
  const pairs: Array<readonly [number, number]> = [];
  for (let at = 0; at < text.length; ) {
    const from = text.codePointAt(at)!;
    const to = lowered.codePointAt(at)!;
    if (from > 0xffff !== to > 0xffff) return null;
    if (to !== from) pairs.push([from, to]);
    at += from > 0xffff ? 2 : 1;
  }
  return pairs;
}

/**
 * The search, in a text `lowersApart` does not find, for where its lower-cased form equals, starts with, ends with
 * or contains `lowered`; null when `lowered` holds a lone surrogate, which the lower-cased form of a surrogate pair
 * can hold half of.
 */
export function loweredFormSearch(lowered: string, comparison: TextComparison): RegExp | null {
  const { preimages, changed } = (lowering ??= readLowering());
  // Beyond the first plane the search reads code points ("u"); within it, code units, which is the same there.
  const astral = /[\ud800-\udfff]/.test(lowered);
  const written = (code: number) => (astral ? `\\u{${code.toString(16)}}` : `\\u${code.toString(16).padStart(4, "0")}`);
  let source = "";
  for (let at = 0; at < lowered.length; ) {
    const code = lowered.codePointAt(at)!;
    if (isSurrogate(code)) return null;
    at += code > 0xffff ? 2 : 1;
    // A text's character matches when it lower-cases to this one: the character itself only if it stays as it is.
    const matching = [...(changed.has(code) ? [] : [code]), ...(preimages.get(code) ?? [])];
    source += matching.length === 1 ? written(matching[0]!) : `[${matching.map(written).join("")}]`;
  }
  const anchored = { equals: `^(?:${source})$`, startsWith: `^(?:${source})`, endsWith: `(?:${source})$`, contains: source }[comparison];
  return new RegExp(anchored, astral ? "u" : "");
}
