import { useState } from "react";
import { appActivityLog, useActivityLog } from "@/activity-log";
import { backend, failureEntry, rejectionText } from "@/backend";
import { elapsedSince } from "./activity";
import { buildPublishRequest, emptyPublishForm, formatJson, publishStartDetails, type PublishForm } from "./publish-form";

/** What the backend puts in front of a failed send. */
const sendFailure = "Failed to send message: ";

/** The publish form's input, its answer texts and the publish itself. */
export function usePublish(clusterId: string, topicName: string) {
  const log = useActivityLog(appActivityLog);
  const [form, setForm] = useState<PublishForm>(emptyPublishForm);
  const [publishing, setPublishing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<string | null>(null);

  const change = (fields: Partial<PublishForm>) => setForm((current) => ({ ...current, ...fields }));

  const publish = async () => {
    if (form.value === "") {
      setError("Message value is required");
      return;
    }
    setError(null);
    setResult(null);
    const start = performance.now();
    log.info(`Publishing message to topic: ${topicName}`, { category: "producer", details: publishStartDetails(form) });
    setPublishing(true);
    try {
      const request = buildPublishRequest(topicName, form);
      const answer = await backend.publishMessage({ clusterId, request });
      const durationMs = elapsedSince(start);
      if (answer.success) {
        setResult(`Message published to partition ${answer.partition}, offset ${answer.offset}`);
        log.info(`Message published to ${topicName} (partition: ${answer.partition}, offset: ${answer.offset})`, {
          category: "producer",
          durationMs,
        });
        setForm(emptyPublishForm);
      } else {
        const text = answer.error || "Failed to publish message";
        setError(text);
        log.error(answer.error ? failureEntry("Failed to publish: ", text, sendFailure) : text, { category: "producer", durationMs });
      }
    } catch (rejection) {
      const text = rejectionText(rejection);
      setError(text);
      log.error(failureEntry("Publish error: ", text, sendFailure), { category: "producer", durationMs: elapsedSince(start) });
    } finally {
      setPublishing(false);
    }
  };

  return {
    form,
    publishing,
    error,
    result,
    change,
    formatValue: () => change({ value: formatJson(form.value) }),
    addHeader: () => change({ headers: [...form.headers, { key: "", value: "" }] }),
    setHeader: (index: number, fields: Partial<PublishForm["headers"][number]>) =>
      change({ headers: form.headers.map((row, at) => (at === index ? { ...row, ...fields } : row)) }),
    removeHeader: (index: number) => change({ headers: form.headers.filter((_, at) => at !== index) }),
    publish,
  };
}
