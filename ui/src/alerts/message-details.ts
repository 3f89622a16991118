/** The text pretty-printed with two-space indentation when it parses as JSON, else as it is. */
export function prettyJson(text: string): string {
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}

export function utf8Size(text: string): number {
  return new TextEncoder().encode(text).length;
}
