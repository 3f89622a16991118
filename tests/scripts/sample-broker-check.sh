#!/usr/bin/env bash
# Checks the sample broker of `make broker`: a busy port is named and nothing
# starts, its topics hold their messages with keys, headers and a tombstone, the
# SASL user it prints signs in, and an interrupt (Ctrl+C) stops the broker.
#
#   tests/scripts/sample-broker-check.sh [build-dir]
#
# OVREL_SAMPLE_CHECK_PORT_BASE (19392) places its listeners.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build_dir=$(mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
base=${OVREL_SAMPLE_CHECK_PORT_BASE:-19392}
dir="$build_dir/kafka/sample-broker-check"
log="$build_dir/sample-broker-check.log"

fail() {
  echo "sample-broker check: $*" >&2
  tail -n 30 "$log" >&2
  exit 1
}

expect() { [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"; }
port_open() { (exec 3<> "/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# One of its ports held by another program: the script names it and starts nothing.
busy_port=$((base + 3))
: > "$log.busy"
node -e 'require("net").createServer().listen(+process.argv[1], "127.0.0.1", () => console.log("listening"))' \
  "$busy_port" > "$log.busy" 2>&1 &
holder=$!
trap 'kill "$holder" 2>/dev/null || true' EXIT
for ((i = 0; i < 100; i++)); do
  grep -q listening "$log.busy" && break
  sleep 0.1
done
grep -q listening "$log.busy" || fail "could not hold port $busy_port: $(cat "$log.busy")"
status=0
OVREL_SAMPLE_PORT_BASE=$base OVREL_SAMPLE_BROKER_DIR=$dir timeout 60 scripts/sample-broker.sh > "$log" 2>&1 || status=$?
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
trap - EXIT
expect "the exit status with port $busy_port busy" "$status" 1
grep -q "port $busy_port on 127.0.0.1 is already in use; the sample broker takes ports $base-$((base + 5))" "$log" \
  || fail "the busy port $busy_port was not named"
! port_open "$base" || fail "a broker started although port $busy_port was busy"

# Job control gives the script a process group of its own, where an interrupt
# is delivered as from a terminal instead of being ignored as in a background job.
# A shell cannot trap an interrupt ignored when it starts, as it is under a
# runner started in the background, so the script starts with it reset.
set -m
OVREL_SAMPLE_PORT_BASE=$base OVREL_SAMPLE_BROKER_DIR=$dir env --default-signal=INT scripts/sample-broker.sh > "$log" 2>&1 &
pid=$!
set +m
trap 'kill -TERM -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

for ((i = 0; i < 300; i++)); do
  grep -q "Press Ctrl+C" "$log" && break
  kill -0 "$pid" 2>/dev/null || fail "the script ended before its broker was ready"
  sleep 0.5
done
grep -q "Press Ctrl+C" "$log" || fail "the broker was not ready within 150 s"

plain="127.0.0.1:$base"
read_topic() { kcat -b "$plain" -C -e -q -t "$@"; }

expect "orders' messages" "$(read_topic orders -f '%k\n' | wc -l)" 7
expect "the first order's headers" "$(read_topic orders -c 1 -f '%h')" "source=web-shop,content-type=application/json"
expect "the first order's value" "$(read_topic orders -c 1 -f '%s' | head -c 15)" '{"orderId":1001'
expect "customers' last message (a tombstone)" "$(read_topic customers -f '%k %S\n' | tail -n 1)" "bob -1"

read -r user password < <(awk '$1 == "SASL" && $2 == "PLAIN" { print $4, $6 }' "$log")
[ -n "${password:-}" ] || fail "no SASL PLAIN user and password printed"
logs=$(kcat -b "127.0.0.1:$((base + 1))" -X security.protocol=SASL_PLAINTEXT -X sasl.mechanism=PLAIN \
  -X sasl.username="$user" -X sasl.password="$password" -C -e -q -t app-logs -f '%k\n' | sort | uniq -c | awk '{print $2 "=" $1}' | tr '\n' ' ')
expect "app-logs read through SASL PLAIN" "$logs" "web-1=3 web-2=2 "

kill -INT -- "-$pid"
for ((i = 0; i < 120; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$pid" 2>/dev/null && fail "the script still runs 60 s after an interrupt"
status=0
wait "$pid" || status=$?
trap - EXIT
expect "the exit status after an interrupt" "$status" 0
grep -q "sample-broker: stopping" "$log" || fail "the interrupt was not taken"
! port_open "$base" || fail "the broker still listens after the interrupt"
echo "sample-broker check: passed"
