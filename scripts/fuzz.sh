#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in their own tree and
# runs them, each in turn:
#   scripts/fuzz.sh build            only builds them
#   scripts/fuzz.sh seeds            over the checked-in seed corpus, then a
#                                    fixed short run of mutations (FUZZ_SEED_RUNS)
#   scripts/fuzz.sh timed            for FUZZ_SECONDS each (60 unless set), growing
#                                    a corpus kept in the build tree
# FUZZ_BUILD_DIR moves the tree (build/fuzz). The exit status is non-zero when
# a target does not build or finds a fault; the input that broke it is kept
# under the tree's artifacts/<target>/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:?usage: scripts/fuzz.sh build|seeds|timed}
build_dir=${FUZZ_BUILD_DIR:-build/fuzz}
targets=(store_reader command_dispatch message_conversion)

# Warnings are the plain build's business (GCC); clang's own do not fail this tree.
cmake -S . -B "$build_dir" -G Ninja -DOVREL_WERROR=OFF -DOVREL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 > "$build_dir.configure.log" 2>&1 \
  || { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" || exit 1
[ "$mode" = build ] && exit 0

status=0
for target in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$target
  artifacts=$build_dir/artifacts/$target
  log=$build_dir/$target-$mode.log
  mkdir -p "$artifacts"
  options=(-max_len=8192 -timeout=30 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="tests/fuzz/$target.dict")
  case $mode in
    seeds)
      # New inputs go to a scratch directory, never into the checked-in corpus.
      work=$(mktemp -d)
      options+=(-seed=1 -runs="${FUZZ_SEED_RUNS:-3000}")
      ;;
    timed)
      work=$build_dir/corpus/$target
      mkdir -p "$work"
      options+=(-max_total_time="${FUZZ_SECONDS:-60}")
      ;;
    *) echo "unknown mode $mode"; exit 2 ;;
  esac
  "$build_dir/${target}_fuzz" "${options[@]}" "$work" "$seeds" > "$log" 2>&1
  result=$?
  [ "$mode" = seeds ] && rm -rf "$work"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $result -eq 0 ]; then
    echo "$target: ${execs:-?} executions, 0 crashes"
  else
    status=1
    echo "$target: FAILED after ${execs:-?} executions (exit $result); the input is in $artifacts/"
    grep -E 'ERROR:|runtime error|property broken|SUMMARY' "$log" | head -20
    tail -40 "$log"
  fi
done
exit $status
