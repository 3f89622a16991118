import { rejectionText, type BackendClient, type ConsumeStartPosition } from "@/backend";
import type { ActivityLog } from "@/activity-log";
import type { StartedConsumer } from "@/consumers/registries";
import type { DslOffset, DslStatement } from "@/query/language";
import type { RunningQuery } from "./running-queries";

export interface QueryActionDeps {
  readonly backend: Pick<BackendClient, "startConsuming" | "stopConsuming">;
  readonly log: Pick<ActivityLog, "info" | "warning" | "error">;
  readonly addStartedConsumer: (entry: StartedConsumer) => void;
  readonly removeActiveConsumer: (consumerId: string) => void;
  readonly now?: () => number;
}

export function startPosition(offset: DslOffset): ConsumeStartPosition {
  if (offset === "earliest") return { type: "beginning" };
  if (offset === "latest") return { type: "end" };
  return { type: "timestamp", timestamp: offset.timestamp };
}

function offsetLabel(offset: DslOffset): string {
  if (offset === "earliest") return "from beginning";
  if (offset === "latest") return "from latest";
  return `from ${offset.timestamp}`;
}

/** Starts a consumer for the statement; resolves to the failure text, or undefined after a start. */
export async function startStatement(deps: QueryActionDeps, clusterId: string, statement: DslStatement): Promise<string | undefined> {
  const clock = deps.now ?? (() => performance.now());
  const started = clock();
  const elapsed = () => Math.floor(clock() - started);
  const isAlert = statement.type === "alert";
  const topic = statement.topicName;
  const category = isAlert ? "alert" : "consumer";
  const what = isAlert ? `alert "${statement.alertName ?? ""}"` : "query";
  const alertLine = isAlert ? [`Alert: ${statement.alertName ?? ""}`] : [];
  deps.log.info(`Starting ${what} consumer on topic: ${topic}`, {
    category,
    details: [`Topic: ${topic}`, `Offset: ${offsetLabel(statement.offset)}`, `Query line: ${statement.line}`, ...alertLine].join("\n"),
  });
  let failure: string;
  try {
    const answer = await deps.backend.startConsuming({ clusterId, topicName: topic, startFrom: startPosition(statement.offset) });
    if (answer.success && answer.consumerId) {
      deps.addStartedConsumer({ id: answer.consumerId, clusterId, topic, source: isAlert ? "alert" : "manual" });
      deps.log.info(`${isAlert ? "Alert" : "Consumer"} started: ${topic}`, {
        category,
        durationMs: elapsed(),
        details: [`Topic: ${topic}`, `Consumer ID: ${answer.consumerId}`, `Offset: ${offsetLabel(statement.offset)}`, ...alertLine].join("\n"),
      });
      return undefined;
    }
    failure = answer.error || "Failed to start consumer";
    deps.log.error(`Failed to start ${what}: ${topic}`, { category, durationMs: elapsed(), details: `Topic: ${topic}\nError: ${failure}` });
  } catch (error) {
    failure = rejectionText(error, "Failed to start consumer");
    deps.log.error(`${isAlert ? "Alert" : "Consumer"} error: ${topic}`, { category, durationMs: elapsed(), details: `Topic: ${topic}\nError: ${failure}` });
  }
  return failure;
}

export async function stopRunningQuery(
  deps: QueryActionDeps,
  clusterId: string,
  consumerId: string,
  running: ReadonlyMap<string, RunningQuery>,
): Promise<void> {
  const query = running.get(consumerId);
  const topic = query?.topicName ?? "unknown";
  const count = query?.messageCount ?? 0;
  deps.log.info(`Stopping consumer on topic: ${topic}`, {
    category: "consumer",
    details: `Topic: ${topic}\nConsumer ID: ${consumerId}\nMessages received: ${count}`,
  });
  try {
    await deps.backend.stopConsuming({ clusterId, consumerId });
    deps.log.info(`Consumer stopped: ${topic}`, {
      category: "consumer",
      details: `Topic: ${topic}\nConsumer ID: ${consumerId}\nTotal messages: ${count}`,
    });
  } catch (error) {
    deps.log.warning(`Consumer stop may have failed: ${topic}`, {
      category: "consumer",
      details: `Topic: ${topic}\nConsumer ID: ${consumerId}\nError: ${rejectionText(error, "Unknown error")}`,
    });
  }
  deps.removeActiveConsumer(consumerId);
}
