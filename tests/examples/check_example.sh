#!/usr/bin/env bash
# Runs one example job of examples/ the way a user does (tools/run-example.sh)
# and checks that it ends normally: exit status 0, no error line in its log,
# and every file it is said to write present and not empty; a line pattern
# "file:pattern" must also occur in that file.  Every picture among the
# files is rendered to a PNG beside it, whose drawn area must not be empty.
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
# A picture (PostScript or EPS) renders with Ghostscript, when installed,
# to a PNG whose drawn area is not empty: at least 1 % of its pixels inked.
if command -v gs >/dev/null 2>&1; then
  py=/usr/bin/python3
  [ -x "$py" ] || py=python3
  for want in "$@"; do
    file=${want%%:*}
    case $file in *.ps|*.eps) ;; *) continue ;; esac
    [ -s "$runs/$job/$file" ] || continue
    png=$runs/$job/${file%.*}.png
    opts=(-dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=pnggray -r36 -dFirstPage=1 -dLastPage=1)
    [ "${file##*.}" = eps ] && opts+=(-dEPSCrop)
    if ! gs "${opts[@]}" -sOutputFile="$png" "$runs/$job/$file" > /dev/null 2>&1; then
      echo "FAIL $job: gs cannot render $file"; fail=1; continue
    fi
    read -r _ p _ < <("$py" "$src/tests/plot/png_ink.py" "$png")
    echo "$file: ${p:-?} % of the picture inked ($png)"
    awk -v p="${p:-0}" 'BEGIN { exit !(p >= 1) }' || { echo "FAIL $job: $file is nearly blank"; fail=1; }
  done
fi
[ $fail -eq 0 ] && echo "ok $job"
exit $fail
