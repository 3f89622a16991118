#!/usr/bin/env bash
# Runs the project's own test broker in the foreground with a few sample topics,
# so the application has something to browse at once. Ctrl+C stops it.
#
# PLAINTEXT on 127.0.0.1:9092, SASL_PLAINTEXT on 127.0.0.1:9093 (PLAIN,
# SCRAM-SHA-256, SCRAM-SHA-512); the users and their fresh passwords are printed.
# It takes ports 9092-9097: the two above, SSL, SSL with client certificates,
# SASL_SSL and the KRaft controller.
# OVREL_SAMPLE_PORT_BASE moves every listener (base..base+5); the broker's files,
# new at each start, live in OVREL_SAMPLE_BROKER_DIR (build/kafka/sample-broker).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
version=3.9.1
base=${OVREL_SAMPLE_PORT_BASE:-9092}
dir=${OVREL_SAMPLE_BROKER_DIR:-$root/build/kafka/sample-broker}

die() { echo "sample-broker: $*" >&2; exit 1; }

command -v kcat >/dev/null || die "kcat is missing (scripts/install-deps.sh installs it)"
[[ $base =~ ^[0-9]+$ ]] && ((base >= 1024 && base + 5 <= 65535)) \
  || die "OVREL_SAMPLE_PORT_BASE must be a port from 1024 to 65530, not '$base'"
# Every listener's port is checked before anything starts, so a busy one is named at once.
for ((port = base; port <= base + 5; port++)); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    die "port $port on 127.0.0.1 is already in use; the sample broker takes ports $base-$((base + 5)). Stop what listens there, or set OVREL_SAMPLE_PORT_BASE to move every port (for example OVREL_SAMPLE_PORT_BASE=29092 make broker)."
  fi
done
"$here/kafka-broker.sh" fetch "$version"

# Whatever ends this script stops the broker, which runs in a session of its own.
trap '"$here/kafka-broker.sh" stop "$dir"' EXIT
trap 'echo; echo "sample-broker: stopping"; exit 0' INT TERM
"$here/kafka-broker.sh" start "$version" "$base" "$dir"
# shellcheck source=/dev/null
. "$dir/env.sh"

# One kcat run per header set: its -H headers go on every message it sends.
# Lines are key<TAB>value; the topic is created by its first message.
produce() {
  local topic=$1
  shift
  kcat -b "$OVREL_KAFKA_PLAINTEXT" -P -t "$topic" -K $'\t' -Z "$@" \
    || die "could not write the sample messages of $topic"
}

produce orders -H source=web-shop -H content-type=application/json <<'LINES'
order-1001	{"orderId":1001,"customer":"alice","items":[{"sku":"BOOK-42","quantity":1,"price":12.5}],"total":12.5,"status":"created"}
order-1002	{"orderId":1002,"customer":"bob","items":[{"sku":"MUG-7","quantity":2,"price":8}],"total":16,"status":"created"}
order-1001	{"orderId":1001,"customer":"alice","items":[{"sku":"BOOK-42","quantity":1,"price":12.5}],"total":12.5,"status":"paid"}
order-1003	{"orderId":1003,"customer":"carol","items":[{"sku":"LAMP-3","quantity":1,"price":39.9},{"sku":"BULB-1","quantity":4,"price":2.25}],"total":48.9,"status":"created"}
order-1002	{"orderId":1002,"customer":"bob","items":[{"sku":"MUG-7","quantity":2,"price":8}],"total":16,"status":"cancelled"}
LINES
produce orders -H source=mobile-app -H content-type=application/json -H trace-id=7f3c9a10 <<'LINES'
order-1004	{"orderId":1004,"customer":"dave","items":[{"sku":"PEN-12","quantity":10,"price":1.2}],"total":12,"status":"created"}
order-1003	{"orderId":1003,"customer":"carol","items":[{"sku":"LAMP-3","quantity":1,"price":39.9},{"sku":"BULB-1","quantity":4,"price":2.25}],"total":48.9,"status":"shipped"}
LINES
# An empty value is a tombstone: the customer's record is deleted.
produce customers -H source=crm <<'LINES'
alice	{"name":"Alice Martin","email":"alice@example.com","tier":"gold"}
bob	{"name":"Bob Chen","email":"bob@example.com","tier":"silver"}
carol	{"name":"Carol Diaz","email":"carol@example.com","tier":"bronze"}
bob	
LINES
produce app-logs -H host=web-1 -H level=info <<'LINES'
web-1	2024-05-01 10:00:00 INFO  server started on port 8080
web-1	2024-05-01 10:00:03 INFO  GET /orders 200 12ms
web-1	2024-05-01 10:00:07 INFO  POST /orders 201 48ms
LINES
produce app-logs -H host=web-2 -H level=warn <<'LINES'
web-2	2024-05-01 10:00:09 WARN  slow query: 1520ms SELECT * FROM orders
web-2	2024-05-01 10:00:12 ERROR payment gateway timed out after 30s
LINES

cat <<EOF

Sample broker ready: Kafka $OVREL_KAFKA_VERSION with the topics orders (JSON, keys, headers),
customers (JSON, keys, a tombstone) and app-logs (text, keys, headers).

In the application, click "Add your first cluster" (or the + beside Clusters) and type:
  Cluster Name       Sample
  Bootstrap Servers  $OVREL_KAFKA_PLAINTEXT
  Authentication     No Authentication

Or use the SASL listener: Bootstrap Servers $OVREL_KAFKA_SASL_PLAINTEXT with one of
$(printf '  %-20s Username %-16s Password %s\n' \
  "SASL PLAIN" "$OVREL_KAFKA_PLAIN_USER" "$OVREL_KAFKA_PLAIN_PASSWORD" \
  "SASL SCRAM-SHA-256" "$OVREL_KAFKA_SCRAM256_USER" "$OVREL_KAFKA_SCRAM256_PASSWORD" \
  "SASL SCRAM-SHA-512" "$OVREL_KAFKA_SCRAM512_USER" "$OVREL_KAFKA_SCRAM512_PASSWORD")
(the passwords are new at each start).

Press Ctrl+C to stop the broker.
EOF

pid=$(cat "$dir/broker.pid")
while kill -0 "$pid" 2>/dev/null; do sleep 1; done
die "the broker exited (log: $dir/broker.log)"
