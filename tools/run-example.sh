#!/bin/bash
# Runs a TOP script through the built velk7v7 with the data libraries of this
# source tree: sets LIBS_LIB7v7 to the libraries file the build writes
# (build/velk7v7.libs, absolute paths) and runs the job in run/<job>/,
# leaving its log there.  The data files beside the script (alignments
# *.ali, atom files *.pdb) are copied into the job's directory with it.
#
# usage: tools/run-example.sh [script.top]     (default: examples/first_job.top)
# The program is taken from $VELK_BUILD (default: build/) and built there
# first when it is missing.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
script=$(realpath "${1:-$src/examples/first_job.top}")
build=${VELK_BUILD:-$src/build}
if [ ! -x "$build/velk7v7" ] || [ ! -f "$build/velk7v7.libs" ]; then
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j"$(nproc)" --target velk7v7 > /dev/null
fi
job=$(basename "$script" .top)
work=$src/run/$job
mkdir -p "$work"
cp "$script" "$work/"
for data in "$(dirname "$script")"/*.ali "$(dirname "$script")"/*.pdb; do
  if [ -f "$data" ]; then cp "$data" "$work/"; fi
done
export LIBS_LIB7v7=$build/velk7v7.libs
unset VELK_LIB
cd "$work"
status=0
"$build/velk7v7" "$(basename "$script")" || status=$?
cat "$job.log"
echo "velk7v7 exit status $status; log: run/$job/$job.log"
exit $status
