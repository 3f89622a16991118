#!/usr/bin/env bash
# The scale benchmark, on a broker of its own: makes many topics (and one of
# 1,000 and one of 5,000 partitions) and many groups with committed offsets
# with Kafka's AdminClient, times Kafka's own listings of them, then the page
# in the real window and the backend's own answers (bench/scale-bench.mjs).
#
#   bench/scale-bench.sh [build-dir]
#
# OVREL_SCALE_BENCH_TOPICS (10000), OVREL_SCALE_BENCH_GROUPS (15000),
# OVREL_BENCH_KAFKA (3.9.1), OVREL_SCALE_BENCH_PORT_BASE (47192) and
# OVREL_E2E_APP (another binary of the application, such as an earlier build)
# change what it does.
set -euo pipefail
# shellcheck source=scripts/bench-lib.sh
. "$(dirname "$0")/../scripts/bench-lib.sh"
OVREL_BENCH_PORT_BASE=${OVREL_SCALE_BENCH_PORT_BASE:-47192} bench_start scale-bench "${1:-}"
topics=${OVREL_SCALE_BENCH_TOPICS:-10000}
groups=${OVREL_SCALE_BENCH_GROUPS:-15000}

# Another binary (OVREL_E2E_APP) is taken as it is.
[ -n "${OVREL_E2E_APP:-}" ] || cmake --build "$build_dir" --target ovrel
jars="$build_dir/kafka/jars-$version"
[ -f "$jars/.complete" ] || scripts/kafka-broker.sh fetch "$version"
admin() { java -cp "$jars/*" "$root/bench/scale-bench-admin.java" "$1" "$OVREL_KAFKA_PLAINTEXT" "${@:2}" 2> >(grep -v 'SLF4J\|log4j' >&2); }

# The test brokers' 512 MB heap is too small for this many partitions and
# groups: the broker spent its time in full collections, which every figure
# below then measured.
heap_min=1g heap_max=3g start_bench_broker "$build_dir/kafka/scale-bench-broker-$port_base"

echo
echo "==== Scale: $topics topics, $groups groups, Kafka $version"
prefix="scale-"
admin topics "$prefix" "$topics" 1
admin topics wide-1000- 1 1000
admin topics wide-5000- 1 5000
admin groups "${prefix}00000" group- "$groups"

echo
echo "==== Kafka's AdminClient beside it (ms)"
for run in 1 2 3; do
  admin list-topics
  admin list-groups
  admin describe wide-1000-00000
  admin describe wide-5000-00000
done

export OVREL_SCALE_BENCH_TOPIC_PREFIX="$prefix" OVREL_SCALE_BENCH_TOPICS="$topics" OVREL_SCALE_BENCH_GROUPS="$groups"
OVREL_E2E_TIMEOUT=${OVREL_E2E_TIMEOUT:-3600} OVREL_SESSION_SCRIPT="$root/bench/scale-bench.mjs" scripts/e2e.sh "$build_dir"
