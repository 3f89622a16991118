#!/usr/bin/env bash
# Builds everything and runs every suite: backend unit tests, the user
# interface's tests, the integration suite against real brokers of both Kafka
# versions, the unit and integration tests again under ASan and UBSan, the fuzz
# targets over their seed corpora, the shell tests and the end-to-end tests of
# the real application.
# The exit status is non-zero when any suite fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build_dir=${BUILD_DIR:-build}
kafka_versions=(${KAFKA_VERSIONS:-3.9.1 4.4.0})
started=$(date +%s)

failures=()
step() { echo; echo "==== $* ($(( $(date +%s) - started ))s)"; }
record() { local name=$1 status=$2; [ "$status" -eq 0 ] || failures+=("$name"); echo "---- $name: $([ "$status" -eq 0 ] && echo passed || echo FAILED)"; }

step "Installing dependencies"
scripts/install-deps.sh || exit 1
scripts/build-librdkafka.sh || exit 1

# Gather the broker jars while the build runs; both are network and disk bound.
step "Fetching Kafka ${kafka_versions[*]} in the background"
mkdir -p "$build_dir"
fetch_pids=()
for version in "${kafka_versions[@]}"; do
  scripts/kafka-broker.sh fetch "$version" > "$build_dir/kafka-fetch-$version.log" 2>&1 &
  fetch_pids+=($!)
done

step "Installing the user interface's packages"
(cd ui && npm ci --no-audit --no-fund) || exit 1

step "Building"
cmake -S . -B "$build_dir" -G Ninja -DOVREL_WERROR=ON || exit 1
cmake --build "$build_dir" || exit 1

# ---- Sanitized tree and fuzz targets: built in the background --------------------
# Lowered priority, so the suites below keep the machine; waited for after the
# integration tests.
step "Building the sanitized tree and the fuzz targets in the background"
sanitized_dir=$build_dir/asan
(
  cmake -S . -B "$sanitized_dir" -G Ninja -DOVREL_WERROR=ON -DOVREL_SANITIZE=ON \
    && nice -n 10 cmake --build "$sanitized_dir" \
    && FUZZ_BUILD_DIR="$build_dir/fuzz" nice -n 10 scripts/fuzz.sh build
) > "$build_dir/sanitized-build.log" 2>&1 &
sanitized_build_pid=$!
# ---- end of the sanitized tree's build ---------------------------------------------

step "Backend unit tests"
(cd "$build_dir" && ctest -L unit --output-on-failure --timeout 300)
record "backend unit tests" $?

step "User interface tests"
(cd ui && npm test)
record "user interface tests" $?

# The SQL export, imported into a throw-away PostgreSQL.
step "SQL exports imported into PostgreSQL"
scripts/pg-import-test.sh
record "PostgreSQL import of SQL exports" $?

if [ -f src/shell/CMakeLists.txt ]; then
  step "Shell tests"
  (cd "$build_dir" && ctest -L shell --output-on-failure --timeout 300)
  record "shell tests" $?
fi

step "Starting brokers"
for pid in "${fetch_pids[@]}"; do wait "$pid" || true; done
broker_dirs=()
stop_brokers() { for dir in "${broker_dirs[@]}"; do scripts/kafka-broker.sh stop "$dir" >/dev/null 2>&1 || true; done; }
trap stop_brokers EXIT
# OVREL_PORT_BASE moves every listener, so two test runs on one machine can coexist.
port_base=${OVREL_PORT_BASE:-19092}
start_pids=()
for version in "${kafka_versions[@]}"; do
  dir="$root/$build_dir/kafka/broker-$version"
  broker_dirs+=("$dir")
  scripts/kafka-broker.sh start "$version" "$port_base" "$dir" &
  start_pids+=($!)
  port_base=$((port_base + 10000))
done
brokers_ok=0
for i in "${!start_pids[@]}"; do
  wait "${start_pids[$i]}" || { echo "broker ${kafka_versions[$i]} failed to start"; brokers_ok=1; }
done
record "broker start" $brokers_ok

if [ $brokers_ok -eq 0 ]; then
  # The two versions run side by side on their own ports.
  run_pids=()
  for i in "${!kafka_versions[@]}"; do
    version=${kafka_versions[$i]}
    (
      set -a; . "${broker_dirs[$i]}/env.sh"; set +a
      "$build_dir/ovrel_integration_tests" --gtest_color=no > "$build_dir/integration-$version.log" 2>&1
    ) &
    run_pids+=($!)
  done
  for i in "${!kafka_versions[@]}"; do
    wait "${run_pids[$i]}"
    status=$?
    version=${kafka_versions[$i]}
    if [ $status -ne 0 ]; then
      grep -E '^\[  (FAILED|  OK  |RUN   )|Failure|Expected|Which is|Value of|error' "$build_dir/integration-$version.log" | grep -v '^\[       OK \]' | tail -150
    fi
    tail -3 "$build_dir/integration-$version.log"
    record "integration tests against Kafka $version" $status
  done
fi
# ---- Sanitized suites and fuzz seeds --------------------------------------------------
# Any sanitizer report fails the step (scripts/sanitized-run.sh). The integration
# suite runs under the sanitizers against the first version's broker only.
step "Sanitized unit and integration tests (ASan, UBSan)"
wait "$sanitized_build_pid"
sanitized_build=$?
[ $sanitized_build -eq 0 ] || tail -60 "$build_dir/sanitized-build.log"
record "sanitized and fuzzing build" $sanitized_build
if [ $sanitized_build -eq 0 ]; then
  (cd "$sanitized_dir" && "$root/scripts/sanitized-run.sh" ctest -L unit --no-tests=error --output-on-failure --timeout 600)
  record "sanitized unit tests" $?
  if [ $brokers_ok -eq 0 ]; then
    (
      set -a; . "${broker_dirs[0]}/env.sh"; set +a
      scripts/sanitized-run.sh "$sanitized_dir/ovrel_integration_tests" --gtest_color=no > "$build_dir/integration-sanitized.log" 2>&1
    )
    status=$?
    if [ $status -ne 0 ]; then
      grep -E '^\[  FAILED|Failure|Expected|Which is' "$build_dir/integration-sanitized.log" | tail -60
      sed -n '/^sanitizer reports/,$p' "$build_dir/integration-sanitized.log" | cut -c1-300 | head -120
    fi
    tail -3 "$build_dir/integration-sanitized.log"
    record "sanitized integration tests against Kafka ${kafka_versions[0]}" $status
  fi

  step "Fuzz targets over their seed corpora"
  FUZZ_BUILD_DIR="$build_dir/fuzz" scripts/fuzz.sh seeds
  record "fuzz seed runs" $?
fi
# ---- end of the sanitized suites --------------------------------------------------------

if [ -x scripts/e2e.sh ]; then
  step "End-to-end tests of the application"
  # The first version's broker stays up for the tests that need one.
  if [ $brokers_ok -eq 0 ]; then
    (set -a; . "${broker_dirs[0]}/env.sh"; set +a; scripts/e2e.sh "$build_dir")
  else
    scripts/e2e.sh "$build_dir"
  fi
  record "end-to-end tests" $?
fi
stop_brokers
trap - EXIT

step "Debian package"
scripts/package-test.sh "$build_dir/release" "$build_dir"
record "Debian package" $?

# `make broker`'s sample broker, on ports of its own next to the test brokers'.
step "Sample broker"
OVREL_SAMPLE_CHECK_PORT_BASE=$(( ${OVREL_PORT_BASE:-19092} + 20000 )) tests/scripts/sample-broker-check.sh "$build_dir"
record "sample broker" $?

step "Summary"
if [ ${#failures[@]} -ne 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "All suites passed in $(( $(date +%s) - started ))s."
