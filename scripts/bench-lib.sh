# The start the benchmark scripts share; sourced, never run.
#
#   . "$(dirname "$0")/bench-lib.sh"; bench_start <name> [build-dir]
#
# Moves to the project's root and sets root, build_dir (made absolute),
# version (OVREL_BENCH_KAFKA, 3.9.1) and port_base (OVREL_BENCH_PORT_BASE,
# 17092); stops with a message naming the script when kcat is missing.
bench_start() {
  local name=$1
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cd "$root"
  build_dir=$(mkdir -p "${2:-build}" && cd "${2:-build}" && pwd)
  version=${OVREL_BENCH_KAFKA:-3.9.1}
  port_base=${OVREL_BENCH_PORT_BASE:-17092}
  command -v kcat >/dev/null || { echo "$name: kcat is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
}

# Starts the broker in the directory, stops it when the script ends, and
# exports its addresses (OVREL_KAFKA_*).
start_bench_broker() {
  bench_broker_dir=$1
  scripts/kafka-broker.sh start "$version" "$port_base" "$bench_broker_dir"
  trap 'scripts/kafka-broker.sh stop "$bench_broker_dir"' EXIT
  set -a
  # shellcheck disable=SC1091
  . "$bench_broker_dir/env.sh"
  set +a
}
