#!/usr/bin/env bash
# Outputs on a full disk: every writer of a table of cases runs twice in a
# fresh directory, once as it stands (status 0, the output a regular file,
# no error) and once with its output name linked to /dev/full, where every
# write fails with "No space left on device".  The failing run must end with
# status 1, name the file in the write-failure message, leave the link as
# it was and change none of its inputs.  A case whose output is the log
# expects the message on standard error; a case marked "fsize" runs with
# its log on standard output under a file-size limit, so that a regular
# file fails half-written and must not stay behind.
#
# usage: write_failures.sh velk7v7|grevo <program> <libraries file or
#        directory> <table>
# Table rows: name | mode | files to copy (next to the table) | output |
# script lines separated by " ;; "   (mode: full, log or fsize)
set -u
kind=$1 prog=$(realpath "$2") lib=$(realpath "$3") table=$(realpath "$4")
here=$(dirname "$table")
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_wfail_XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0 count=0

run() {  # run <script> [<size limit in KB>|unlimited]: the program on the script, in the
         # current directory (with a second argument, the script on standard input)
  if [ "$kind" = grevo ]; then
    LIB_GREVO=$lib timeout 60 "$prog" "$1" > stdout.txt 2> stderr.txt < /dev/null
  elif [ -n "${2:-}" ]; then
    # The log on standard output; with a limit, regular files take at most
    # 64 KB, and the limit's signal is ignored, so that a write beyond it
    # fails instead.
    LIBS_LIB7v7=$lib VELK_LIB=$(dirname "$lib") timeout 60 \
      bash -c 'trap "" XFSZ; ulimit -f "$1"; exec "$0" -' "$prog" "$2" < "$1" > stdout.txt 2> stderr.txt
  else
    LIBS_LIB7v7=$lib VELK_LIB=$(dirname "$lib") timeout 60 "$prog" "$1" > stdout.txt 2> stderr.txt < /dev/null
  fi
}

# A case's directory: its input files and the script.
prepare() {  # prepare <dir> <files> <script lines>
  mkdir -p "$1" && cd "$1" || exit 1
  for f in $2; do cp "$here/$f" .; done
  printf '%s\n' "$3" | sed 's/ ;; /\n/g' > job.top
}

trim() { printf '%s' "$1" | sed 's/^ *//; s/ *$//'; }
bad() { echo "FAIL $name ($1): $2"; fail=1; }
show() { for f in job.log stdout.txt stderr.txt; do [ -s "$f" ] && { echo "--- $f"; tail -15 "$f"; }; done; }

while IFS='|' read -r name mode files output script; do
  name=$(trim "$name")
  case $name in ''|'#'*) continue ;; esac
  mode=$(trim "$mode") files=$(trim "$files") output=$(trim "$output") script=$(trim "$script")
  count=$((count + 1))
  log=job.log
  [ "$kind" = grevo ] || [ "$mode" != fsize ] || log=stdout.txt

  # The clean variant: the same job writes its output.
  prepare "$work/$name.clean" "$files" "$script"
  if [ "$mode" = fsize ]; then run job.top unlimited; else run job.top; fi
  rc=$?
  [ $rc = 0 ] || { bad clean "exit status $rc, expected 0"; show; }
  [ -f "$output" ] && [ ! -L "$output" ] && [ -s "$output" ] || bad clean "no output $output"
  ! grep -Eq '^[a-z_0-9]+E>' "$log" 2>/dev/null || { bad clean "an error in $log"; show; }

  # The failing variant.
  prepare "$work/$name.full" "$files" "$script"
  sums=$(for f in $files; do cksum "$f"; done)
  if [ "$mode" = fsize ]; then
    run job.top 64
  else
    ln -s /dev/full "$output"
    run job.top
  fi
  rc=$?
  [ $rc = 1 ] || bad full "exit status $rc, expected 1"
  [ "$(for f in $files; do cksum "$f"; done)" = "$sums" ] || bad full "an input changed"
  case $mode in
    full)
      grep -Eq "E> The file could not be written whole.*$output" "$log" || { bad full "no message naming $output"; show; }
      [ "$kind" = grevo ] || grep -Eq "^close___876E> .*$output" "$log" || bad full "no numbered message 876"
      [ -L "$output" ] && [ "$(readlink "$output")" = /dev/full ] || bad full "the link $output was changed" ;;
    log)
      grep -Eq "E> The log cannot be written.*$output.*No space left on device" stderr.txt ||
        { bad full "no message on standard error"; show; }
      [ "$kind" = grevo ] || grep -Eq "^log_____877E> " stderr.txt || bad full "no numbered message 877" ;;
    fsize)
      grep -Eq "^close___876E> .*$output.*File too large" "$log" || { bad full "no message naming $output"; show; }
      [ ! -e "$output" ] || bad full "the half-written $output stayed" ;;
    *) bad table "unknown mode $mode" ;;
  esac
done < "$table"
echo "$count cases run"
[ "$count" -gt 0 ] || { echo "FAIL: no case read from $table"; exit 1; }
exit $fail
