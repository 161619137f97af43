#!/usr/bin/env bash
# The same modelling jobs timed with two builds of velk7v7 (for example the
# default build against one configured with -DVELK_NATIVE=ON), interleaved
# (A B A B ...) and pinned to one core, so that the load of a shared
# machine falls on both alike.  Prints each job's processor times (user +
# system, s) of both builds, their medians and the ratio B/A of the
# medians, and the ratio of the sums of the medians over all jobs; the
# models written by both builds are compared atom for atom.
#
#   [RUNS=n] [CORE=c] bench/two_builds.sh <build A> <build B> <job dir> [job dir ...]
#
# A job dir holds job.top and its inputs (bench/model_promod3.py leaves one
# per pair with KEEP_WORK=1); the examples' modelling job runs from
# examples/ as model_cytc.top when "example" is given as a job dir.
# Defaults: RUNS=5, CORE=1.
set -eu
a=$(realpath "$1") b=$(realpath "$2")
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5} core=${CORE:-1}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One run of build $1 on job dir $2 (copied to $tmp/run): prints its time.
one() {
  local build=$1 dir=$2 script=job.top
  rm -rf "$tmp/run"
  if [ "$dir" = example ]; then
    mkdir "$tmp/run"
    cp "$src/examples/model_cytc.top" "$src/examples/cytc.ali" "$src/examples/d1crj.pdb" "$tmp/run/"
    script=model_cytc.top
  else
    cp -r "$dir" "$tmp/run"
  fi
  (cd "$tmp/run" && env -u VELK_LIB LIBS_LIB7v7="$build/velk7v7.libs" \
    /usr/bin/time -f "%U %S" -o "$tmp/time" taskset -c "$core" "$build/velk7v7" "$script" > /dev/null 2>&1)
  awk '{ printf "%.2f\n", $1 + $2 }' "$tmp/time"
}
# The model's atom records of the last run.
atoms() { cat "$tmp"/run/*.pdb 2> /dev/null | grep -E '^(ATOM  |HETATM)' | md5sum | cut -c1-12; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-24s %8s %8s %7s  %s\n" job "A (s)" "B (s)" "B/A" "models"
sum_a=0 sum_b=0
for dir in "$@"; do
  : > "$tmp/a"
  : > "$tmp/b"
  same=same
  for ((k = 0; k < runs; ++k)); do
    one "$a" "$dir" >> "$tmp/a"
    ma=$(atoms)
    one "$b" "$dir" >> "$tmp/b"
    [ "$(atoms)" = "$ma" ] || same=DIFFER
  done
  ta=$(median < "$tmp/a") tb=$(median < "$tmp/b")
  printf "%-24s %8.2f %8.2f %7.3f  %s   (A: %s; B: %s)\n" "$(basename "$dir")" "$ta" "$tb" \
    "$(awk -v x="$tb" -v y="$ta" 'BEGIN { print x / y }')" "$same" "$(tr '\n' ' ' < "$tmp/a")" "$(tr '\n' ' ' < "$tmp/b")"
  sum_a=$(awk -v s="$sum_a" -v t="$ta" 'BEGIN { print s + t }')
  sum_b=$(awk -v s="$sum_b" -v t="$tb" 'BEGIN { print s + t }')
done
printf "%-24s %8.2f %8.2f %7.3f\n" "sum of medians" "$sum_a" "$sum_b" "$(awk -v x="$sum_b" -v y="$sum_a" 'BEGIN { print x / y }')"
