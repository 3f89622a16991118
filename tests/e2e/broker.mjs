// The test broker that scripts/test.sh keeps running for the end-to-end tests
// (its env.sh exported into this process). Tests that need Kafka call
// requireBroker(), which fails loudly when the broker is missing rather than
// letting those tests pass without ever touching Kafka.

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
