/** The text pretty-printed with two-space indentation when it parses as JSON, else as it is. */
export function prettyJson(text: string): string {
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}

/** A Base64 header value with every decoded byte as one character; undecodable values are shown as stored. */
export function decodeHeaderValue(value: string): string {
  try {
    return atob(value);
  } catch {
    return value;
  }
}

export function utf8Size(text: string): number {
  return new TextEncoder().encode(text).length;
}
