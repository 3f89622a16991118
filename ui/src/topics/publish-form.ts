// The publish form's domain: the request it sends and the texts it logs.
import type { MessageHeader, PublishMessageRequest } from "@/backend";

export interface HeaderRow {
  readonly key: string;
  readonly value: string;
}

export interface PublishForm {
  readonly key: string;
  readonly value: string;
  readonly headers: readonly HeaderRow[];
  /** The partition field as typed; empty for automatic assignment. */
  readonly partition: string;
}

export const emptyPublishForm: PublishForm = { key: "", value: "", headers: [], partition: "" };

/** The request the form sends; header values go as typed, so the broker stores their UTF-8 bytes. */
export function buildPublishRequest(topicName: string, form: PublishForm): PublishMessageRequest {
  const headers: MessageHeader[] = form.headers.filter((row) => row.key !== "").map((row) => ({ key: row.key, value: row.value }));
  const partition = form.partition.trim() === "" ? undefined : Number.parseInt(form.partition, 10);
  return {
    topicName,
    ...(form.key !== "" && { key: form.key }),
    value: form.value,
    headers,
    ...(partition !== undefined && !Number.isNaN(partition) && { partition }),
  };
}

/** The value pretty-printed with two spaces, or unchanged when it is not JSON. */
export function formatJson(value: string): string {
  try {
    return JSON.stringify(JSON.parse(value), null, 2);
  } catch {
    return value;
  }
}

export function publishStartDetails(form: PublishForm): string {
  const value = form.value.length > 50 ? `${form.value.slice(0, 50)}...` : form.value;
  return `Key: ${form.key || "(none)"}\nValue: ${value}`;
}
