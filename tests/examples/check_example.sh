#!/usr/bin/env bash
# Runs one example job of examples/ the way a user does (tools/run-example.sh)
# and checks that it ends normally: exit status 0, no error line in its log,
# and every file it is said to write present and not empty; a line pattern
# "file:pattern" must also occur in that file.
# usage: check_example.sh <build dir> <run dir> <job> [file[:pattern] ...]
set -u
build=$1 runs=$2 job=$3
shift 3
src=$(cd "$(dirname "$0")/../.." && pwd)
out=$runs/$job.out
VELK_BUILD=$build VELK_RUN=$runs timeout 540 "$src/tools/run-example.sh" "$src/examples/$job.top" > "$out" 2>&1
rc=$?
if [ $rc -ne 0 ]; then
  tail -30 "$out"; echo "FAIL $job: exit status $rc"; exit 1
fi
log=$runs/$job/$job.log
if grep -Eq '^[a-z_0-9]+E>|_[0-9]+E>' "$log"; then
  grep -E '^[a-z_0-9]+E>|_[0-9]+E>' "$log" | head; echo "FAIL $job: error in the log"; exit 1
fi
fail=0
for want in "$@"; do
  file=${want%%:*}
  pattern=
  [ "$want" != "$file" ] && pattern=${want#*:}
  if [ ! -s "$runs/$job/$file" ]; then
    echo "FAIL $job: $file missing or empty"; fail=1
  elif [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$runs/$job/$file"; then
    echo "FAIL $job: $file lacks /$pattern/"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "ok $job"
exit $fail
