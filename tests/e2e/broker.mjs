// The test broker that scripts/test.sh keeps running for the end-to-end tests
// (its env.sh exported into this process). Tests that need Kafka call
// requireBroker(), which fails loudly when the broker is missing rather than
// letting those tests pass without ever touching Kafka.

import { execFileSync } from "node:child_process";

export function brokerEnv() {
  const plaintext = process.env.OVREL_KAFKA_PLAINTEXT;
  if (!plaintext) return null;
  return {
    version: process.env.OVREL_KAFKA_VERSION,
    plaintext,
    saslPlaintext: process.env.OVREL_KAFKA_SASL_PLAINTEXT,
    plainUser: process.env.OVREL_KAFKA_PLAIN_USER,
    plainPassword: process.env.OVREL_KAFKA_PLAIN_PASSWORD,
  };
}

export function requireBroker() {
  const env = brokerEnv();
  if (!env) {
    throw new Error(
      "no test broker: start one with scripts/kafka-broker.sh start 3.9.1 <port-base> <dir> and export <dir>/env.sh before scripts/e2e.sh",
    );
  }
  return env;
}

// The three-node test cluster (its env.sh exported the same way), with its
// script's commands: `run("kill", dir, "3")`.
export function requireCluster() {
  const script = process.env.OVREL_CLUSTER_SCRIPT;
  const dir = process.env.OVREL_CLUSTER_DIR;
  const nodes = [1, 2, 3].map((n) => process.env[`OVREL_CLUSTER_NODE${n}`]);
  if (!script || !dir || nodes.some((node) => !node)) {
    throw new Error("no test cluster: start one with scripts/kafka-cluster.sh start <version> <port-base> <dir> and export <dir>/env.sh before scripts/e2e.sh");
  }
  return { script, dir, nodes, run: (...args) => execFileSync(script, [...args], { encoding: "utf8", timeout: 240_000 }) };
}
