#!/usr/bin/env bash
# The page benchmark: the real window under WebKitWebDriver and Xvfb, as the
# end-to-end tests run it, against a broker of its own.
#
#   scripts/page-bench.sh [build-dir]
#
# The messages are a mix: 70 % nested JSON objects with a free-text field,
# 25 % text with a few characters beyond ASCII, 5 % bytes that are not UTF-8,
# nine in ten keyed, a header on each (two on a fifth of those ingested).
#
# OVREL_PAGE_BENCH_MESSAGES (1000000) ingested, OVREL_PAGE_BENCH_LIVE (50000)
# streamed live, OVREL_PAGE_BENCH_FILTER_SIZES (1000,10000,50000),
# OVREL_PAGE_BENCH_SOAK_MINUTES (10; 0 leaves out the two-tab soak of the first
# run) at OVREL_PAGE_BENCH_SOAK_RATE (2000) messages a second into each tab,
# OVREL_PAGE_BENCH_ONLY (startup, idle: the idle page's memory beside the floor's, process by
# process, live, filters: the memory, filter and regex figures, soak, or
# ingest: run only that part), OVREL_PAGE_BENCH_STAGES (1: where the page's frames go),
# OVREL_BENCH_RUNS (3), OVREL_BENCH_KAFKA (3.9.1), OVREL_BENCH_PORT_BASE
# (17092; the broker takes six ports from it) and OVREL_E2E_APP (another
# binary of the application) change what it does.
set -euo pipefail
# shellcheck source=scripts/bench-lib.sh
. "$(dirname "$0")/bench-lib.sh"
bench_start page-bench "${1:-}"

cmake --build "$build_dir" --target ovrel ovrel-bare-webview ovrel-intake-floor

broker_dir="$build_dir/kafka/page-bench-broker-$port_base"
start_bench_broker "$broker_dir"

export OVREL_BARE_WEBVIEW="$build_dir/bench/ovrel-bare-webview"
export OVREL_INTAKE_FLOOR="$build_dir/bench/ovrel-intake-floor"
OVREL_E2E_TIMEOUT=${OVREL_E2E_TIMEOUT:-7200} OVREL_SESSION_SCRIPT="$root/bench/page-bench.mjs" scripts/e2e.sh "$build_dir"
