#!/usr/bin/env bash
# Builds everything and runs every suite: backend unit tests, the user
# interface's tests, the integration suite against real brokers of both Kafka
# versions (a single broker and a three-node cluster each, and a broker with
# ACLs), the unit and integration tests again under ASan and UBSan, the fuzz
# targets over their seed corpora, the shell tests and the end-to-end tests of
# the real application.
# The exit status is non-zero when any suite fails.
set -uo pipefail
# Each suite gets the environment of the brokers it is run against and no other.
unset "${!OVREL_CLUSTER_@}" "${!OVREL_ACL_@}"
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

# The broker's and the tools' jars and the user interface's packages are
# gathered while librdkafka compiles: they are network and disk bound.
step "Fetching Kafka ${kafka_versions[*]} and the user interface's packages in the background"
mkdir -p "$build_dir"
fetch_pids=()
for version in "${kafka_versions[@]}"; do
  scripts/kafka-cluster.sh fetch "$version" > "$build_dir/kafka-fetch-$version.log" 2>&1 &
  fetch_pids+=($!)
done
(cd ui && npm ci --no-audit --no-fund) > "$build_dir/npm-ci.log" 2>&1 &
npm_pid=$!

step "Building librdkafka"
scripts/build-librdkafka.sh || exit 1

step "Installing the user interface's packages"
wait "$npm_pid" || { tail -n 60 "$build_dir/npm-ci.log"; exit 1; }
tail -n 3 "$build_dir/npm-ci.log"

step "Building"
cmake -S . -B "$build_dir" -G Ninja -DOVREL_WERROR=ON || exit 1
cmake --build "$build_dir" || exit 1

# ---- Sanitized tree and fuzz targets: built in the background --------------------
# Lowered priority, so the suites below keep the machine; waited for after the
# integration tests.
step "Building the sanitized tree and the fuzz targets in the background"
sanitized_dir=$build_dir/asan
(
  # Only what the sanitized suites run: no benchmarks. At -O1 with line
  # tables only, enough for the sanitizers' reports, it compiles in well under
  # the time -O2 -g takes: on two cores this build decides the command's length.
  cmake -S . -B "$sanitized_dir" -G Ninja -DOVREL_WERROR=ON -DOVREL_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    && nice -n 10 cmake --build "$sanitized_dir" --target ovrel_unit_tests ovrel_shell_tests ovrel_integration_tests
) > "$build_dir/sanitized-build.log" 2>&1 &
sanitized_build_pid=$!
# The fuzz targets next, so the sanitized suites need not wait for them.
(
  while kill -0 "$sanitized_build_pid" 2>/dev/null; do sleep 2; done
  FUZZ_BUILD_DIR="$build_dir/fuzz" nice -n 10 scripts/fuzz.sh build
) > "$build_dir/fuzz-build.log" 2>&1 &
fuzz_build_pid=$!
# ---- end of the sanitized tree's build ---------------------------------------------

# The package's release tree, compiled after those at the same low priority:
# on a small machine each compile then overlaps suites that mostly wait on
# brokers. scripts/package.sh finds it built.
release_dir=$build_dir/release
(
  while kill -0 "$fuzz_build_pid" 2>/dev/null; do sleep 2; done
  cmake -S . -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    && nice -n 10 cmake --build "$release_dir" --target ovrel
) > "$build_dir/release-build.log" 2>&1 &
release_build_pid=$!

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
# Beside each version's single broker a three-node cluster, and for the first
# version a broker with ACLs; all start together.
broker_dirs=() cluster_dirs=()
acl_dir="$root/$build_dir/kafka/acl-broker-${kafka_versions[0]}"
stop_brokers() {
  local dir
  for dir in "${broker_dirs[@]}" "$acl_dir"; do scripts/kafka-broker.sh stop "$dir" >/dev/null 2>&1 || true; done
  for dir in "${cluster_dirs[@]}"; do scripts/kafka-cluster.sh stop "$dir" >/dev/null 2>&1 || true; done
}
trap stop_brokers EXIT
# OVREL_PORT_BASE moves every listener, so two test runs on one machine can coexist.
port_base=${OVREL_PORT_BASE:-19092}
# Fourteen JVMs start at once: on two cores each takes longer than alone.
export OVREL_KAFKA_START_TIMEOUT=${OVREL_KAFKA_START_TIMEOUT:-240}
start_pids=() cluster_pids=()
for version in "${kafka_versions[@]}"; do
  dir="$root/$build_dir/kafka/broker-$version"
  broker_dirs+=("$dir")
  scripts/kafka-broker.sh start "$version" "$port_base" "$dir" &
  start_pids+=($!)
  dir="$root/$build_dir/kafka/cluster-$version"
  cluster_dirs+=("$dir")
  scripts/kafka-cluster.sh start "$version" $((port_base + 100)) "$dir" > "$build_dir/cluster-start-$version.log" 2>&1 &
  cluster_pids+=($!)
  port_base=$((port_base + 10000))
done
scripts/kafka-broker.sh start-acl "${kafka_versions[0]}" $((${OVREL_PORT_BASE:-19092} + 200)) "$acl_dir" \
  > "$build_dir/acl-broker-start.log" 2>&1 &
acl_pid=$!
# Runs the integration suite with one env.sh and a test filter in the
# background, its output to a log of that name.
run_pids=() run_logs=() run_titles=()
integration_run() { # env-file filter log-name [runner...]
  local env_file=$1 filter=$2 log="$build_dir/$3.log"
  shift 3
  (
    set -a; . "$env_file"; set +a
    "$@" --gtest_color=no --gtest_filter="$filter" > "$log" 2>&1
  )
}
start_run() { # title env-file filter log-name
  integration_run "$2" "$3" "$4" "$build_dir/ovrel_integration_tests" &
  run_pids+=($!) run_logs+=("$4") run_titles+=("$1")
}
# Shows what failed in a run's log and records the run.
integration_result() { # log-name status title
  local log="$build_dir/$1.log"
  if [ "$2" -ne 0 ]; then
    grep -E '^\[  (FAILED|  OK  |RUN   )|Failure|Expected|Which is|Value of|error' "$log" | grep -v '^\[       OK \]' | tail -150
  fi
  tail -3 "$log"
  record "$3" "$2"
}

# The single brokers' runs and the ACL run go side by side first, then the
# clusters' runs: killing and starting cluster nodes and running Kafka's tools
# cost more CPU than the other runs, and on a machine of two cores a client
# beside them would wait seconds for its broker.
single_broker_tests='-Cluster*:Acl*'
brokers_ok=0
for i in "${!start_pids[@]}"; do
  wait "${start_pids[$i]}" || { echo "broker ${kafka_versions[$i]} failed to start"; brokers_ok=1; }
done
record "broker start" $brokers_ok
if [ $brokers_ok -eq 0 ]; then
  for i in "${!kafka_versions[@]}"; do
    start_run "integration tests against Kafka ${kafka_versions[$i]}" "${broker_dirs[$i]}/env.sh" \
      "$single_broker_tests" "integration-${kafka_versions[$i]}"
  done
fi
wait "$acl_pid"
acl_ok=$?
tail -n 30 "$build_dir/acl-broker-start.log"
record "broker with ACLs start" $acl_ok
[ $acl_ok -ne 0 ] || start_run "integration tests against Kafka ${kafka_versions[0]} with ACLs" \
  "$acl_dir/env.sh" 'Acl*' integration-acl
wait_runs() {
  local i
  for i in "${!run_pids[@]}"; do
    wait "${run_pids[$i]}"
    integration_result "${run_logs[$i]}" $? "${run_titles[$i]}"
  done
  run_pids=() run_logs=() run_titles=()
}
wait_runs
# Only the first version's single broker serves the suites after these.
for dir in "${broker_dirs[@]:1}"; do scripts/kafka-broker.sh stop "$dir" >/dev/null 2>&1 || true; done
clusters_ok=()
for i in "${!cluster_pids[@]}"; do
  wait "${cluster_pids[$i]}"
  clusters_ok+=($?)
  tail -n 30 "$build_dir/cluster-start-${kafka_versions[$i]}.log"
  record "cluster start, Kafka ${kafka_versions[$i]}" "${clusters_ok[$i]}"
  [ "${clusters_ok[$i]}" -ne 0 ] || start_run "integration tests against a Kafka ${kafka_versions[$i]} cluster" \
    "${cluster_dirs[$i]}/env.sh" 'Cluster*' "integration-cluster-${kafka_versions[$i]}"
done
wait_runs
# Only the first version's cluster serves the end-to-end tests.
for dir in "${cluster_dirs[@]:1}"; do scripts/kafka-cluster.sh stop "$dir" >/dev/null 2>&1 || true; done

# ---- Sanitized suites and fuzz seeds --------------------------------------------------
# Any sanitizer report fails the step (scripts/sanitized-run.sh). The integration
# suite runs under the sanitizers against the first version's broker only.
step "Sanitized unit and integration tests (ASan, UBSan)"
wait "$sanitized_build_pid"
sanitized_build=$?
[ $sanitized_build -eq 0 ] || tail -60 "$build_dir/sanitized-build.log"
record "sanitized build" $sanitized_build
if [ $sanitized_build -eq 0 ]; then
  (cd "$sanitized_dir" && "$root/scripts/sanitized-run.sh" ctest -L '^(unit|shell)$' --no-tests=error --output-on-failure --timeout 600)
  record "sanitized unit tests" $?
  if [ $brokers_ok -eq 0 ]; then
    integration_run "${broker_dirs[0]}/env.sh" "$single_broker_tests" integration-sanitized \
      scripts/sanitized-run.sh "$sanitized_dir/ovrel_integration_tests"
    status=$?
    if [ $status -ne 0 ]; then
      grep -E '^\[  FAILED|Failure|Expected|Which is' "$build_dir/integration-sanitized.log" | tail -60
      sed -n '/^sanitizer reports/,$p' "$build_dir/integration-sanitized.log" | cut -c1-300 | head -120
    fi
    tail -3 "$build_dir/integration-sanitized.log"
    record "sanitized integration tests against Kafka ${kafka_versions[0]}" $status
  fi
fi
wait "$fuzz_build_pid"
fuzz_build=$?
[ $fuzz_build -eq 0 ] || tail -60 "$build_dir/fuzz-build.log"
record "fuzzing build" $fuzz_build
if [ $fuzz_build -eq 0 ]; then
  step "Fuzz targets over their seed corpora"
  FUZZ_BUILD_DIR="$build_dir/fuzz" scripts/fuzz.sh seeds
  record "fuzz seed runs" $?
fi
# ---- end of the sanitized suites --------------------------------------------------------

if [ -x scripts/e2e.sh ]; then
  step "End-to-end tests of the application"
  # The first version's broker, cluster and broker with ACLs stay up for the tests that need them.
  (
    set -a
    [ $brokers_ok -ne 0 ] || . "${broker_dirs[0]}/env.sh"
    [ "${clusters_ok[0]}" -ne 0 ] || . "${cluster_dirs[0]}/env.sh"
    [ $acl_ok -ne 0 ] || . "$acl_dir/env.sh"
    set +a
    scripts/e2e.sh "$build_dir"
  )
  record "end-to-end tests" $?
fi
stop_brokers
trap - EXIT

step "Debian package"
# A failed compile shows again, with its errors, in the package build.
wait "$release_build_pid"
scripts/package-test.sh "$release_dir" "$build_dir"
record "Debian package" $?

# `make broker`'s sample broker, on ports of its own next to the test brokers'.
step "Sample broker"
OVREL_SAMPLE_CHECK_PORT_BASE=$(( ${OVREL_PORT_BASE:-19092} + 300 )) tests/scripts/sample-broker-check.sh "$build_dir"
record "sample broker" $?

step "Summary"
if [ ${#failures[@]} -ne 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "All suites passed in $(( $(date +%s) - started ))s."
