/**
 * The text a view shows or logs for a failed call: the rejection itself when it is a text, its `message`
 * when it carries one, else the view's fallback, else the value's text form. An empty text or message
 * says nothing to the user, so it counts as missing.
 */
export function rejectionText(rejection: unknown, fallback?: string): string {
  if (typeof rejection === "string" && rejection !== "") return rejection;
  if (typeof rejection === "object" && rejection !== null && "message" in rejection) {
    const message = (rejection as { message: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  if (fallback !== undefined) return fallback;
  return textForm(rejection);
}

/**
 * A log entry for a failure: the entry's own prefix once, then the failure's text without the prefix
 * the backend already put in front of it for the same operation.
 */
export function failureEntry(prefix: string, text: string, backendPrefix: string): string {
  return prefix + (text.startsWith(backendPrefix) ? text.slice(backendPrefix.length) : text);
}

function textForm(value: unknown): string {
  if (typeof value === "object" && value !== null) {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}
