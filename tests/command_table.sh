#!/usr/bin/env bash
# Every command word of a program's command table runs its own front-end:
# a script holding the word alone must end with the command's own messages
# (or none), never with "Command not available in this version", a crash or
# a hang.
# usage: command_table.sh velk7v7|grevo <program> <library file or directory> <top.ini> <first> <last>
set -u
kind=$1 prog=$(realpath "$2") lib=$(realpath "$3") ini=$(realpath "$4") first=$5 last=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_cmdtab_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0 count=0
while read -r num word; do
  [ "$num" -ge "$first" ] && [ "$num" -le "$last" ] || continue
  mkdir -p "c$num" && cd "c$num" || exit 1
  printf '%s\n' "$word" > job.top
  if [ "$kind" = grevo ]; then
    LIB_GREVO=$lib timeout 60 "$prog" job.top > out.txt 2>&1 < /dev/null
  else
    LIBS_LIB7v7=$lib VELK_LIB=$(dirname "$lib") timeout 60 "$prog" job.top > out.txt 2>&1 < /dev/null
  fi
  rc=$?
  count=$((count + 1))
  if [ "$rc" -gt 1 ]; then
    echo "FAIL $word ($num): exit status $rc"; fail=1
  elif grep -qs "not available in this version" ./*.log out.txt; then
    echo "FAIL $word ($num): not available"; fail=1
  fi
  cd "$work" || exit 1
done < <(awk '/^KEYWORDS/{exit} /^ *[0-9]+[A-Z_]/{match($0, /[0-9]+/); n=substr($0, RSTART, RLENGTH); w=substr($0, RSTART + RLENGTH); gsub(/[ \t].*/, "", w); print n, w}' "$ini")
echo "$count commands run"
[ "$count" -gt 0 ] || { echo "FAIL: no command words read from $ini"; exit 1; }
exit $fail
