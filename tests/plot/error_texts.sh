#!/bin/bash
# Runs every case of a table of error texts through grevo and checks that
# the run writes the text, word for word, at the start of a line (after the
# blank of a list-directed line) of its log, standard output or standard
# error.  The texts are grevo's own fixed texts; a case is the text and the
# script that brings it.
#
# usage: error_texts.sh <grevo> <library dir> <table>
#
# Table: a case starts with "== TEXT"; the lines after it up to the next
# case are the script, except these directives:
#   < FILE            copy FILE (next to the table) into the directory
#   > FILE: TEXT      append the line TEXT to FILE
#   $ COMMAND         run COMMAND (bash) in the directory before grevo
# "#" lines before the first case are comments.  Each case runs in a
# directory of its own.
set -u
prog=$(realpath "$1") lib=$(realpath "$2") table=$(realpath "$3")
here=$(dirname "$table")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

n=0 fail=0 text= dir=
run_case() {
  [ -n "$text" ] || return
  (cd "$dir" && LIB_GREVO=$lib timeout 60 "$prog" case.top > stdout.txt 2> stderr.txt)
  if ! awk -v t="$text" 'index($0, t) == 1 || index($0, " " t) == 1 { found = 1 } END { exit !found }' \
      "$dir/case.log" "$dir/stdout.txt" "$dir/stderr.txt" 2>/dev/null; then
    echo "FAIL case $n: no line begins with: $text"
    echo "  its lines with E>:"; grep -h 'E>' "$dir/case.log" "$dir/stdout.txt" "$dir/stderr.txt" 2>/dev/null | head -5 | sed 's/^/    /'
    fail=1
  fi
}
while IFS= read -r line; do
  case $line in
    "== "*)
      run_case
      n=$((n + 1)) text=${line#== } dir=$work/$n
      mkdir -p "$dir"; : > "$dir/case.top" ;;
    "< "*) [ -n "$dir" ] && cp "$here/${line#< }" "$dir/" ;;
    "> "*) [ -n "$dir" ] && { spec=${line#> }; printf '%s\n' "${spec#*: }" >> "$dir/${spec%%:*}"; } ;;
    "\$ "*) [ -n "$dir" ] && (cd "$dir" && bash -c "${line#\$ }") ;;
    *) [ -n "$dir" ] && printf '%s\n' "$line" >> "$dir/case.top" ;;
  esac
done < "$table"
run_case
echo "$n error texts checked"
exit $fail
