#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer (a build of its own in
# build-fuzz/, apart from the normal build), then runs each target for a
# bounded time, starting from the project's own files named in its .seeds
# file.  Findings (crash, leak-free sanitizer report, timeout) are written
# to build-fuzz/fuzz-findings/ and make the script fail.
#
# usage: tests/fuzz/run.sh [seconds per target, default 60] [target ...]
# Environment: VELK_FUZZ_BUILD (build directory), VELK_FUZZ_JOBS (build jobs, 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
secs=${1:-60}
[ $# -gt 0 ] && shift
build=${VELK_FUZZ_BUILD:-$root/build-fuzz}

command -v clang++ >/dev/null || { echo "clang++ is missing (apt-get install clang)" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=ON \
  -DVELK_FUZZ=ON -DVELK_BUILD_TESTS=OFF -DVELK_BUILD_BENCH=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
# Only the targets to run and the libraries they link (not the programs).
cmake --build "$build" -j"${VELK_FUZZ_JOBS:-4}" --target "${targets[@]}"

findings=$build/fuzz-findings
mkdir -p "$findings"
failed=()
for t in "${targets[@]}"; do
  # Seeds: the files that the target's .seeds file names (globs from the
  # top of the tree); the corpus grows in build-fuzz/fuzz-corpus/<target>.
  seeds=$build/fuzz-seeds/$t corpus=$build/fuzz-corpus/$t
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  if [ -f "$root/tests/fuzz/$t.seeds" ]; then
    while IFS= read -r pattern; do
      [ -z "$pattern" ] || [[ $pattern == \#* ]] && continue
      for f in "$root"/$pattern; do [ -f "$f" ] && cp "$f" "$seeds/$(echo "${f#"$root"/}" | tr / _)"; done
    done < "$root/tests/fuzz/$t.seeds"
  fi
  echo "== $t: $secs s from $(ls "$seeds" | wc -l) seed files"
  # Standard input is closed so that no input can make a reader wait on it.
  # A small quarantine and no fill of new blocks: the readers allocate much
  # per input, and both cost time without hiding a fault.
  if ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:quarantine_size_mb=16:max_malloc_fill_size=0 \
     UBSAN_OPTIONS=print_stacktrace=1 \
     "$build/tests/fuzz/$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
     -print_final_stats=1 -artifact_prefix="$findings/$t-" "$corpus" "$seeds" < /dev/null \
     > "$build/fuzz-$t.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz-$t.log" | tail -2 || true
  else
    echo "FINDING in $t: see $build/fuzz-$t.log and $findings/"
    tail -40 "$build/fuzz-$t.log"
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "targets with findings: ${failed[*]}"; exit 1; }
echo "no findings"
