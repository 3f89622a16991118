import { escapeLiteral } from "./caseless-text";
import type { LinearPattern } from "./linear-regex";

/**
 * A case-insensitive search for the literal text a regular expression's every match must contain, run before the
 * linear engine: most texts of a buffer lack it, and the browser's search of a literal is many times faster than
 * the engine. The facts are read from the pattern in the engine's own syntax. Only ASCII literals are used: under
 * the engine's case folding an ASCII character matches its other case and, for k and s, the Kelvin sign and the
 * long s; the browser's search without the "u" flag matches only the other case, so a text holding either of
 * those two characters goes to the engine. The answers are always the engine's.
 */

// The anchors ^ and $ inside literal texts; no ASCII literal can hold them.
const BEGIN = "\ue000";
const END = "\ue001";
// The largest number of alternative texts kept for one part of a pattern.
const MAX_TEXTS = 16;
// How many of the required literals a text is searched for before the engine runs.
const MAX_SEARCHES = 3;
const FOLDS_TO_ASCII = /[\u017f\u212a]/;

type Texts = ReadonlySet<string>;

/** What is known of the texts a part of the pattern matches. */
interface Facts {
  /** Every text the part matches (lower-cased), when there are few; null when unknown. */
  readonly exact: Texts | null;
  /** Sets of which each match holds at least one member. */
  readonly required: readonly Texts[];
  /** A set of which every match begins with a member; null when unknown. */
  readonly leading: Texts | null;
}

const EMPTY: Texts = new Set([""]);
const UNKNOWN: Facts = { exact: null, required: [], leading: null };

function exactly(texts: Texts): Facts {
  const mayBeEmpty = texts.has("");
  return { exact: texts, required: mayBeEmpty ? [] : [texts], leading: mayBeEmpty ? null : texts };
}

function product(left: Texts, right: Texts): Texts | null {
  if (left.size * right.size > MAX_TEXTS) return null;
  const texts = new Set<string>();
  for (const a of left) for (const b of right) texts.add(a + b);
  return texts;
}

function union(left: Texts, right: Texts): Texts | null {
  const texts = new Set([...left, ...right]);
  return texts.size > MAX_TEXTS ? null : texts;
}

/** The number of characters the shortest member must find: more is a more selective search. */
function selectivity(texts: Texts): number {
  let least = Infinity;
  for (const text of texts) least = Math.min(least, text.replaceAll(BEGIN, "").replaceAll(END, "").length);
  return least;
}

function mostSelective(sets: readonly Texts[]): Texts | null {
  let best: Texts | null = null;
  for (const set of sets) if (best === null || selectivity(set) > selectivity(best) || (selectivity(set) === selectivity(best) && set.size < best.size)) best = set;
  return best;
}

function sequence(parts: readonly Facts[]): Facts {
  const required: Texts[] = [];
  let leading: Texts | null | undefined;
  let run = EMPTY;
  let exact = true;
  for (const part of parts) {
    const joined = part.exact && product(run, part.exact);
    if (joined) {
      run = joined;
      continue;
    }
    if (!run.has("")) required.push(run);
    if (leading === undefined) leading = run === EMPTY ? part.leading : run.has("") ? null : run;
    exact = false;
    if (part.exact) run = part.exact;
    else {
      required.push(...part.required);
      run = EMPTY;
    }
  }
  if (exact) return exactly(run);
  if (!run.has("")) required.push(run);
  return { exact: null, required, leading: leading ?? null };
}

function either(left: Facts, right: Facts): Facts {
  const exact = left.exact && right.exact && union(left.exact, right.exact);
  if (exact) return exactly(exact);
  const [a, b] = [mostSelective(left.required), mostSelective(right.required)];
  const required = a && b && union(a, b);
  const leading = left.leading && right.leading && union(left.leading, right.leading);
  return { exact: null, required: required ? [required] : [], leading: leading || null };
}

function repeated(part: Facts, min: number, max: number): Facts {
  if (max === 0) return exactly(EMPTY);
  if (min === 1 && max === 1) return part;
  if (min === 0) return max === 1 && part.exact ? exactly(new Set([...part.exact, ""])) : UNKNOWN;
  return { exact: null, required: part.required, leading: part.leading };
}

class CannotRead extends Error {}

const literal = (code: number): Facts => (code <= 0x7f ? exactly(new Set([String.fromCharCode(code).toLowerCase()])) : UNKNOWN);

/** Reads the pattern in the engine's syntax, as the translation writes it; anything else gives up. */
class FactReader {
  private at = 0;

  constructor(private readonly source: string) {}

  read(): Facts {
    const facts = this.alternation();
    if (this.at !== this.source.length) throw new CannotRead();
    return facts;
  }

  private alternation(): Facts {
    let facts = this.concatenation();
    while (this.source[this.at] === "|") {
      this.at++;
      facts = either(facts, this.concatenation());
    }
    return facts;
  }

  private concatenation(): Facts {
    const parts: Facts[] = [];
    while (this.at < this.source.length && this.source[this.at] !== "|" && this.source[this.at] !== ")") parts.push(this.repetition(this.atom()));
    return sequence(parts);
  }

  private atom(): Facts {
    const char = this.source[this.at++]!;
    switch (char) {
      case "(":
        return this.group();
      case "[":
        this.skipClass();
        return UNKNOWN;
      case "\\":
        return this.escape();
      case "^":
        return exactly(new Set([BEGIN]));
      case "$":
        return exactly(new Set([END]));
      case ".":
        return UNKNOWN;
      default:
        return literal(char.charCodeAt(0));
    }
  }

  private group(): Facts {
    const rest = this.source.slice(this.at);
    const opening = /^(?:\?:|\?P<\w+>)?/.exec(rest)![0];
    if (rest.startsWith("?") && opening === "") throw new CannotRead();
    this.at += opening.length;
    const inner = this.alternation();
    if (this.source[this.at++] !== ")") throw new CannotRead();
    return inner;
  }

  private skipClass(): void {
    if (this.source[this.at] === "^") this.at++;
    if (this.source[this.at] === "]") this.at++;
    while (this.at < this.source.length && this.source[this.at] !== "]") this.at += this.source[this.at] === "\\" ? 2 : 1;
    if (this.at++ >= this.source.length) throw new CannotRead();
  }

  private escape(): Facts {
    const char = this.source[this.at++];
    if (char === undefined) throw new CannotRead();
    if (char === "x") {
      const hex = /^\{([0-9A-Fa-f]+)\}|^[0-9A-Fa-f]{2}/.exec(this.source.slice(this.at));
      if (!hex) throw new CannotRead();
      this.at += hex[0].length;
      return literal(Number.parseInt(hex[1] ?? hex[0], 16));
    }
    // The classes and word-boundary assertions the translation writes; no other escape by a letter or digit.
    if (/[dDwWbB]/.test(char)) return UNKNOWN;
    if (/[0-9A-Za-z]/.test(char)) throw new CannotRead();
    return literal(char.charCodeAt(0));
  }

  private repetition(part: Facts): Facts {
    for (;;) {
      const bounds = /^(?:[*+?]|\{(\d+)(,(\d*))?\})/.exec(this.source.slice(this.at));
      if (!bounds) return part;
      this.at += bounds[0].length;
      if (this.source[this.at] === "?") this.at++;
      const [operator, least, comma, most] = bounds;
      if (operator === "*") part = repeated(part, 0, Infinity);
      else if (operator === "+") part = repeated(part, 1, Infinity);
      else if (operator === "?") part = repeated(part, 0, 1);
      else {
        const min = Number(least);
        part = repeated(part, min, comma === undefined ? min : most === "" ? Infinity : Number(most));
      }
    }
  }
}

/** The browser's case-insensitive search for any of the texts, anchors included. */
function searchFor(texts: Texts): RegExp {
  const written = (char: string) => {
    if (char === BEGIN) return "^";
    if (char === END) return "$";
    return char < " " || char === "\x7f" ? `\\x${char.charCodeAt(0).toString(16).padStart(2, "0")}` : escapeLiteral(char);
  };
  return new RegExp([...texts].map((text) => [...text].map(written).join("")).join("|"), "i");
}

const mayFold = (texts: Iterable<Texts>) => [...texts].some((set) => [...set].some((text) => /[ks]/.test(text)));
const hasAnchor = (texts: Texts) => [...texts].some((text) => text.includes(BEGIN) || text.includes(END));

function readFacts(translated: string): Facts | null {
  try {
    return new FactReader(translated).read();
  } catch (error) {
    if (error instanceof CannotRead) return null;
    throw error;
  }
}

/**
 * The engine behind a search for the literal texts of its pattern (`translated`, in the engine's syntax): a pattern
 * that is only literals is answered by the search; otherwise a text without a required literal is refused unread,
 * and the engine starts at the first place where every match must begin. A pattern without literals is the engine.
 */
export function withLiteralSearch(engine: LinearPattern, translated: string): LinearPattern {
  const facts = readFacts(translated);
  if (facts === null) return engine;
  if (facts.exact) {
    const search = searchFor(facts.exact);
    if (!mayFold([facts.exact])) return search;
    return { test: (text) => search.test(text) || (FOLDS_TO_ASCII.test(text) && engine.test(text)) };
  }
  const leading = facts.leading && !hasAnchor(facts.leading) && selectivity(facts.leading) > 0 ? facts.leading : null;
  const others = facts.required.filter((set) => set !== leading && selectivity(set) > 0).sort((a, b) => selectivity(b) - selectivity(a));
  const sets = (leading ? [leading, ...others] : others).slice(0, MAX_SEARCHES);
  if (sets.length === 0) return engine;
  const searches = sets.map(searchFor);
  const folds = mayFold(sets) ? (text: string) => FOLDS_TO_ASCII.test(text) : () => false;
  return {
    test(text) {
      let from = 0;
      for (let index = 0; index < searches.length; index++) {
        const at = text.search(searches[index]!);
        if (at < 0) return folds(text) && engine.test(text);
        if (index === 0 && leading) from = at;
      }
      return engine.test(from > 0 && !folds(text) ? text.slice(from) : text);
    },
  };
}
