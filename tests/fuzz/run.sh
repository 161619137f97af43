#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs each target
# for a bounded time, starting from the project's own files named in its
# .seeds file.  Findings (crash, leak-free sanitizer report, timeout) are
# written to <build>/fuzz-findings/ and make the script fail.
#
# The build (build-fuzz/ by default) is configured as CI's sanitizer build:
# the test suite can be built and run in the same tree (ctest --test-dir
# build-fuzz), and a tree that CI has built needs no compiling here.  Only
# the targets to run and the libraries they link are built.
#
# usage: tests/fuzz/run.sh [seconds per target, default 60] [target ...]
# Environment: VELK_FUZZ_BUILD (build directory), VELK_FUZZ_JOBS (build
# jobs, 4), VELK_FUZZ_PARALLEL (targets run at the same time, 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
secs=${1:-60}
[ $# -gt 0 ] && shift
build=${VELK_FUZZ_BUILD:-$root/build-fuzz}
parallel=${VELK_FUZZ_PARALLEL:-1}

command -v clang++ >/dev/null || { echo "clang++ is missing (apt-get install clang)" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVELK_SANITIZE=ON \
  -DVELK_FUZZ=ON -DVELK_BUILD_BENCH=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$build" -j"${VELK_FUZZ_JOBS:-4}" --target "${targets[@]}"

findings=$build/fuzz-findings
mkdir -p "$findings"

# Runs target $1; its output goes to <build>/fuzz-<target>.log and a line
# of the inputs run to <build>/fuzz-<target>.summary.  Fails on a finding.
run_target() {
  local t=$1
  # Seeds: the files that the target's .seeds file names (globs from the
  # top of the tree); the corpus grows in <build>/fuzz-corpus/<target>.
  local seeds=$build/fuzz-seeds/$t corpus=$build/fuzz-corpus/$t log=$build/fuzz-$t.log
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  if [ -f "$root/tests/fuzz/$t.seeds" ]; then
    while IFS= read -r pattern; do
      [ -z "$pattern" ] || [[ $pattern == \#* ]] && continue
      for f in "$root"/$pattern; do [ -f "$f" ] && cp "$f" "$seeds/$(echo "${f#"$root"/}" | tr / _)"; done
    done < "$root/tests/fuzz/$t.seeds"
  fi
  # Standard input is closed so that no input can make a reader wait on it.
  # A small quarantine and no fill of new blocks: the readers allocate much
  # per input, and both cost time without hiding a fault.  Leaks are not
  # findings here (the program keeps its tables to the end of a run), so
  # libFuzzer does not run inputs again to look for them either.
  # A target's .options file holds libFuzzer flags of its own, after the
  # common ones so that they take precedence (-max_len for a reader whose
  # seeds are large libraries: a mutated 50 KB library tests the same code
  # as an 8 KB one at six times the cost).
  local opts=()
  [ -f "$root/tests/fuzz/$t.options" ] && read -r -a opts < "$root/tests/fuzz/$t.options"
  local status=0
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:quarantine_size_mb=16:max_malloc_fill_size=0 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
    -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$findings/$t-" "${opts[@]}" "$corpus" "$seeds" \
    < /dev/null > "$log" 2>&1 || status=$?
  local runs rate
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  echo "$t: ${runs:-?} inputs in $secs s (${rate:-?} a second) from $(ls "$seeds" | wc -l) seed files" \
    > "$build/fuzz-$t.summary"
  return "$status"
}

failed=()
if [ "$parallel" -le 1 ]; then
  for t in "${targets[@]}"; do
    echo "== $t: $secs s"
    if run_target "$t"; then
      cat "$build/fuzz-$t.summary"
    else
      echo "FINDING in $t: see $build/fuzz-$t.log and $findings/"
      tail -40 "$build/fuzz-$t.log"
      failed+=("$t")
    fi
  done
else
  # Several targets at a time: at most $parallel running, each with its own
  # log; the results are listed once all have ended.
  declare -A pid_of
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    echo "== $t: $secs s"
    run_target "$t" &
    pid_of[$t]=$!
  done
  for t in "${targets[@]}"; do
    if wait "${pid_of[$t]}"; then
      cat "$build/fuzz-$t.summary"
    else
      echo "FINDING in $t: see $build/fuzz-$t.log and $findings/"
      failed+=("$t")
    fi
  done
fi
[ ${#failed[@]} -eq 0 ] || { echo "targets with findings: ${failed[*]}"; exit 1; }
echo "no findings"
