/**
 * The storage several lists share: entries are only ever appended, and positions count from the lineage's first
 * entry, so they stay valid when the storage is compacted into a fresh log. `weights[k]` is the summed weight of
 * the entries before `items[k]`, relative to the log's start.
 */
interface Log<T> {
  readonly items: T[];
  readonly weights: number[] | null;
  /** The position of `items[0]`. */
  readonly base: number;
}

/** Identifies one list and everything derived from it, across compactions. */
type Lineage = object;

/**
 * An immutable list with a sliding window over an append-only log: adding entries at the new end and dropping them
 * at the old end cost in proportion to the entries added or dropped, not to the entries kept. Every change returns
 * a new list; the lists it came from read as before. An optional weight per entry is summed in constant time.
 */
export class SlidingList<T> {
  private constructor(
    private readonly log: Log<T>,
    private readonly from: number,
    private readonly to: number,
    private readonly lineage: Lineage,
    private readonly weigh: ((item: T) => number) | null,
  ) {}

  static empty<T>(weigh?: (item: T) => number): SlidingList<T> {
    return new SlidingList<T>({ items: [], weights: weigh ? [0] : null, base: 0 }, 0, 0, {}, weigh ?? null);
  }

  get length(): number {
    return this.to - this.from;
  }

  /** Counted from the oldest entry; a negative index counts back from the newest, as an array's `at` does. */
  at(index: number): T | undefined {
    const offset = index < 0 ? index + this.length : index;
    return offset >= 0 && offset < this.length ? this.log.items[this.from + offset - this.log.base] : undefined;
  }

  /** Counted from the newest entry. */
  fromNewest(index: number): T | undefined {
    return index >= 0 && index < this.length ? this.at(this.length - 1 - index) : undefined;
  }

  /** The summed weight of the entries; 0 without a weight function. */
  get weight(): number {
    const { weights, base } = this.log;
    return weights ? (weights[this.to - base] as number) - (weights[this.from - base] as number) : 0;
  }

  /**
   * A read-only array over the entries, oldest or newest first, made without copying them: for code that takes an
   * array and reads it by index, such as a virtual list that reads only the rows it shows.
   */
  asArray(order: "oldestFirst" | "newestFirst"): readonly T[] {
    const read = order === "oldestFirst" ? (index: number) => this.at(index) : (index: number) => this.fromNewest(index);
    return new Proxy<T[]>([], {
      get: (target, property, receiver) => {
        if (property === "length") return this.length;
        if (typeof property === "string" && /^(0|[1-9][0-9]*)$/.test(property)) return read(Number(property));
        return Reflect.get(target, property, receiver);
      },
      has: (target, property) =>
        typeof property === "string" && /^(0|[1-9][0-9]*)$/.test(property) ? Number(property) < this.length : Reflect.has(target, property),
      set: () => false,
    });
  }

  /**
   * Every entry this list's storage keeps alive: its own, and those dropped from its old end or added past its new
   * end by other lists of the lineage, until a compaction lets them go. For counting what memory a list holds.
   */
  retained(): readonly T[] {
    return this.log.items;
  }

  /** The entries in order, oldest first. */
  toArray(): T[] {
    return this.log.items.slice(this.from - this.log.base, this.to - this.log.base);
  }

  /** The entries newest first. */
  toNewestFirst(): T[] {
    return this.toArray().reverse();
  }

  *[Symbol.iterator](): IterableIterator<T> {
    const { items, base } = this.log;
    for (let k = this.from - base; k < this.to - base; k++) yield items[k] as T;
  }

  /** The newest entry that passes the test. */
  findNewest(test: (item: T) => boolean): T | undefined {
    const { items, base } = this.log;
    for (let k = this.to - base - 1; k >= this.from - base; k--) if (test(items[k] as T)) return items[k];
    return undefined;
  }

  /**
   * `filtered` holds the entries of `earlier` that pass `test`, in order; this returns the same for this list by
   * testing only the entries added since, or null when this list did not come from `earlier` by adding and dropping.
   */
  filteredSince(earlier: SlidingList<T>, filtered: SlidingList<T>, test: (item: T) => boolean): SlidingList<T> | null {
    if (earlier === this) return filtered;
    const change = this.changesSince(earlier);
    if (!change) return null;
    // The filtered list keeps the order, so the dropped entries that passed are its oldest.
    let gone = 0;
    for (const item of change.dropped) if (filtered.at(gone) === item) gone++;
    return filtered.withoutOldest(gone).withAdded(change.added.filter(test));
  }

  /** The entries that pass the test, in order, as a new list of their own (without weights). */
  filter(test: (item: T) => boolean): SlidingList<T> {
    const kept: T[] = [];
    const { items, base } = this.log;
    for (let k = this.from - base; k < this.to - base; k++) {
      const item = items[k] as T;
      if (test(item)) kept.push(item);
    }
    return SlidingList.empty<T>().withAdded(kept);
  }

  /** Appends the entries (oldest first) and keeps at most `limit` of the newest. */
  withAdded(items: readonly T[], limit: number = Infinity): SlidingList<T> {
    if (items.length === 0 && this.length <= limit) return this;
    let log = this.log;
    // Appending in place is safe only at the end of the log; a list taken from further back gets a log of its own.
    // So does an empty list: one kept for long (a default state) would otherwise hold every entry added to it.
    if (log.base + log.items.length !== this.to || this.length === 0) log = this.copied(this.from);
    const { items: entries, weights } = log;
    const weigh = this.weigh;
    if (weights && weigh) {
      let sum = weights[weights.length - 1] as number;
      for (const item of items) {
        entries.push(item);
        weights.push((sum += weigh(item)));
      }
    } else {
      for (const item of items) entries.push(item);
    }
    const to = this.to + items.length;
    return this.next(log, Math.max(this.from, to - limit), to);
  }

  /** Drops the `count` oldest entries. */
  withoutOldest(count: number): SlidingList<T> {
    if (count <= 0) return this;
    return this.next(this.log, Math.min(this.to, this.from + count), this.to);
  }

  /**
   * What changed since `earlier`, when this list came from it by adding and dropping: the entries added (oldest
   * first) and those of `earlier` dropped (oldest first). Null when it did not, or when every entry of `earlier`
   * is gone, so the change cannot be told apart from a replacement.
   */
  changesSince(earlier: SlidingList<T>): { readonly added: readonly T[]; readonly dropped: readonly T[] } | null {
    if (earlier.lineage !== this.lineage || this.to < earlier.to || this.from < earlier.from) return null;
    if (earlier.length === 0 || this.from >= earlier.to) return null;
    // The newest entry of `earlier` must be the same record at the same place: lists taken from further back branch.
    if (this.at(earlier.to - 1 - this.from) !== earlier.fromNewest(0)) return null;
    const added = this.log.items.slice(earlier.to - this.log.base, this.to - this.log.base);
    const dropped = this.from > earlier.from ? earlier.log.items.slice(earlier.from - earlier.log.base, this.from - earlier.log.base) : [];
    return { added, dropped };
  }

  private copied(from: number): Log<T> {
    const start = from - this.log.base;
    const end = this.to - this.log.base;
    const weights = this.log.weights;
    const offset = weights ? (weights[start] as number) : 0;
    return {
      items: this.log.items.slice(start, end),
      weights: weights ? weights.slice(start, end + 1).map((sum) => sum - offset) : null,
      base: from,
    };
  }

  private next(log: Log<T>, from: number, to: number): SlidingList<T> {
    const dead = from - log.base;
    // Compacting once the dropped entries reach a quarter of the kept ones keeps the cost per entry constant and
    // lets dropped records go to the collector instead of staying referenced by the log.
    if (dead > 256 && dead * 4 >= to - from) {
      const list = new SlidingList(log, from, to, this.lineage, this.weigh);
      return new SlidingList(list.copied(from), from, to, this.lineage, this.weigh);
    }
    return new SlidingList(log, from, to, this.lineage, this.weigh);
  }
}
