#!/bin/bash
# Runs an example script with the data libraries of this source tree, in
# run/<job>/, leaving its log and outputs there.  The data files beside the
# script (alignments *.ali, atom files *.pdb) are copied into the job's
# directory with it.
#
# A script whose header holds the line "# Program: grevo" is a plotting
# script and runs through grevo (LIB_GREVO = lib/grevo); any other runs
# through velk7v7 (LIBS_LIB7v7 = the libraries file the build writes,
# build/velk7v7.libs, absolute paths).  A header line "# Input from:
# run/<job>/<file>" names an output of an earlier example that the script
# reads; it is copied in (run that example first).
#
# usage: tools/run-example.sh [script.top]     (default: examples/first_job.top)
# The programs are taken from $VELK_BUILD (default: build/) and built there
# first when missing.  $VELK_RUN (default: run/) is where the jobs run.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
script=$(realpath "${1:-$src/examples/first_job.top}")
build=${VELK_BUILD:-$src/build}
runs=${VELK_RUN:-$src/run}
if [ ! -x "$build/velk7v7" ] || [ ! -x "$build/grevo" ] || [ ! -f "$build/velk7v7.libs" ]; then
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j"$(nproc)" --target velk7v7 grevo > /dev/null
fi
job=$(basename "$script" .top)
work=$runs/$job
mkdir -p "$work"
cp "$script" "$work/"
for data in "$(dirname "$script")"/*.ali "$(dirname "$script")"/*.pdb; do
  if [ -f "$data" ]; then cp "$data" "$work/"; fi
done
while read -r input; do
  from=$runs/${input#run/}
  if [ ! -f "$from" ]; then
    echo "run-example: $job reads $input; run $(basename "$(dirname "$from")").top first" >&2
    exit 2
  fi
  cp "$from" "$work/"
done < <(sed -n 's/^# Input from: *//p' "$script")
cd "$work"
status=0
if grep -q '^# Program: grevo' "$script"; then
  program=grevo
  LIB_GREVO=$src/lib/grevo "$build/grevo" "$(basename "$script")" || status=$?
else
  program=velk7v7
  unset VELK_LIB
  LIBS_LIB7v7=$build/velk7v7.libs "$build/velk7v7" "$(basename "$script")" || status=$?
fi
cat "$job.log"
echo "$program exit status $status; log: ${work#$src/}/$job.log"
exit $status
