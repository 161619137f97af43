#!/bin/bash
# Runs a TOP script through the built velk7v7 with the data libraries of this
# source tree: sets LIBS_LIB7v7 (and VELK_LIB, which the libraries file uses)
# and runs the job in run/<job>/, leaving its log there.
#
# usage: tools/run-example.sh [script.top]     (default: examples/first_job.top)
# The program is taken from $VELK_BUILD (default: build/) and built there
# first when it is missing.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
script=$(realpath "${1:-$src/examples/first_job.top}")
build=${VELK_BUILD:-$src/build}
if [ ! -x "$build/velk7v7" ]; then
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j"$(nproc)" --target velk7v7 > /dev/null
fi
job=$(basename "$script" .top)
work=$src/run/$job
mkdir -p "$work"
cp "$script" "$work/"
export LIBS_LIB7v7=$src/lib/libs.lib VELK_LIB=$src/lib
cd "$work"
status=0
"$build/velk7v7" "$(basename "$script")" || status=$?
cat "$job.log"
echo "velk7v7 exit status $status; log: run/$job/$job.log"
exit $status
