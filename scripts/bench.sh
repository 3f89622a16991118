#!/usr/bin/env bash
# Measures message streaming against a broker of its own: kcat writing JSON,
# kcat writing raw values and ovrel-headless's batch events read the same
# topic of a million mixed messages; then the per-message conversion alone;
# then the page in the real window (scripts/page-bench.sh, its variables too);
# then the window at scale, thousands of topics and groups on a broker of its
# own (bench/scale-bench.sh, its variables too).
#
#   scripts/bench.sh [build-dir]
#
# OVREL_BENCH_MESSAGES (1000000), OVREL_BENCH_RUNS (3), OVREL_BENCH_KAFKA
# (3.9.1) and OVREL_BENCH_PORT_BASE (17092) change what it does.
set -euo pipefail
# shellcheck source=scripts/bench-lib.sh
. "$(dirname "$0")/bench-lib.sh"
bench_start bench "${1:-}"
messages=${OVREL_BENCH_MESSAGES:-1000000}
runs=${OVREL_BENCH_RUNS:-3}

cmake --build "$build_dir" --target ovrel-headless ovrel-throughput ovrel_bench

broker_dir="$build_dir/kafka/bench-broker"
start_bench_broker "$broker_dir"

topic="bench-$(date +%s)"
echo
echo "==== Throughput: $messages messages, Kafka $version"
"$build_dir/bench/ovrel-throughput" produce "$OVREL_KAFKA_PLAINTEXT" "$topic" "$messages" 6
"$build_dir/bench/ovrel-throughput" measure "$OVREL_KAFKA_PLAINTEXT" "$topic" "$messages" "$build_dir/ovrel-headless" "$runs"

echo
echo "==== Conversion of one message"
"$build_dir/ovrel_bench" --benchmark_min_time=0.3

# The page in the real window, with a broker of its own on the same ports.
scripts/kafka-broker.sh stop "$broker_dir"
trap - EXIT
scripts/page-bench.sh "$build_dir"

bench/scale-bench.sh "$build_dir"
