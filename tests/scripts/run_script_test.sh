#!/bin/bash
# Runs one script test: the script in a fresh temporary directory through the
# built program, with the libraries of the source tree, then checks the exit
# status, the log lines and the files written as the .expect file says.
#
# usage: run_script_test.sh <velk7v7> <libraries file> <case.top> <case.expect>
#
# Directives of the .expect file (one per line; "#" lines are comments):
#   args: WORDS        command-line arguments (default: the script's name)
#   copy-as: NAME      copy the script into the directory under this name
#   include: FILE      copy FILE (next to the script) into the directory too
#   libs: FILE         use FILE (next to the script) as the libraries file
#   stdin              feed the script on standard input
#   env: NAME=VALUE    set an environment variable for the run
#   link: NAME TARGET  make NAME a symbolic link to TARGET before the run
#   same: FILE         FILE (copied by include:) is unchanged after the run
#   exit: N            expected exit status
#   logfile: NAME      file whose lines are checked (default: <job>.log;
#                      "-" checks standard output)
#   log: ERE           some line matches
#   log-count: N ERE   exactly N lines match
#   nolog: ERE         no line matches
#   lines: ERE1 ||| ERE2 ||| ...   consecutive lines match, in order
#   file: NAME         the file exists;  nofile: NAME  it does not
#   in: FILE ERE       some line of FILE matches
#   count-in: N FILE ERE   exactly N lines of FILE match
set -u
prog=$(realpath "$1") libs=$(realpath "$2") script=$(realpath "$3") expect=$(realpath "$4")
[ -f "$expect" ] || { echo "FAIL: no file $expect"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

base=$(basename "$script")
name=$base stdin=0 args=() have_args=0 logfile= own_libs= envs=()
while IFS= read -r line; do
  case $line in
    copy-as:*) name=$(echo "${line#copy-as:}" | xargs) ;;
    include:*) f=$(echo "${line#include:}" | xargs); cp "$(dirname "$script")/$f" "$work/$f" ;;
    libs:*) own_libs=$(dirname "$script")/$(echo "${line#libs:}" | xargs) ;;
    args:*) have_args=1; read -r -a args <<< "${line#args:}" ;;
    stdin) stdin=1 ;;
    logfile:*) logfile=$(echo "${line#logfile:}" | xargs) ;;
    env:*) envs+=("$(echo "${line#env:}" | xargs)") ;;
    link:*) read -r lname ltarget <<< "${line#link:}"; ln -s "$ltarget" "$work/$lname" ;;
  esac
done < "$expect"
cp "$script" "$work/$name"
[ $have_args = 1 ] || args=("$name")

cd "$work"
# The libraries file names its files relative to ${VELK_LIB}.
export LIBS_LIB7v7=${own_libs:-$libs} VELK_LIB=$(dirname "$libs")
for e in ${envs[@]+"${envs[@]}"}; do export "$e"; done
if [ $stdin = 1 ]; then
  "$prog" "${args[@]}" < "$name" > stdout.txt 2> stderr.txt
else
  "$prog" "${args[@]}" > stdout.txt 2> stderr.txt
fi
status=$?

if [ -z "$logfile" ]; then
  job=${args[0]:-}
  job=${job%.top}
  logfile=$job.log
fi
[ "$logfile" = - ] && logfile=stdout.txt

fail=0
bad() { echo "FAIL: $*"; fail=1; }
while IFS= read -r line; do
  case $line in
    exit:*) want=$(echo "${line#exit:}" | xargs)
            [ "$status" = "$want" ] || bad "exit status $status, expected $want" ;;
    log:*) re=${line#log: }
           grep -Eq -- "$re" "$logfile" 2>/dev/null || bad "no line of $logfile matches: $re" ;;
    log-count:*) rest=${line#log-count: }; n=${rest%% *}; re=${rest#* }
           got=$(grep -Ec -- "$re" "$logfile" 2>/dev/null)
           [ "$got" = "$n" ] || bad "$got lines of $logfile match (expected $n): $re" ;;
    nolog:*) re=${line#nolog: }
           ! grep -Eq -- "$re" "$logfile" 2>/dev/null || bad "a line of $logfile matches: $re" ;;
    lines:*) spec=${line#lines: }
           mapfile -t res < <(echo "$spec" | sed 's/ ||| /\n/g')
           ok=0; mapfile -t log < "$logfile"
           for ((i = 0; i + ${#res[@]} <= ${#log[@]}; i++)); do
             ok=1
             for ((j = 0; j < ${#res[@]}; j++)); do
               [[ ${log[i+j]} =~ ${res[j]} ]] || { ok=0; break; }
             done
             [ $ok = 1 ] && break
           done
           [ $ok = 1 ] || bad "no consecutive lines of $logfile match: $spec" ;;
    file:*) f=$(echo "${line#file:}" | xargs); [ -e "$f" ] || bad "file $f missing" ;;
    in:*) rest=${line#in: }; f=${rest%% *}; re=${rest#* }
           grep -Eq -- "$re" "$f" 2>/dev/null || bad "no line of $f matches: $re" ;;
    count-in:*) rest=${line#count-in: }; n=${rest%% *}; rest=${rest#* }; f=${rest%% *}; re=${rest#* }
           got=$(grep -Ec -- "$re" "$f" 2>/dev/null)
           [ "$got" = "$n" ] || bad "$got lines of $f match (expected $n): $re" ;;
    nofile:*) f=$(echo "${line#nofile:}" | xargs); [ ! -e "$f" ] || bad "file $f exists" ;;
    same:*) f=$(echo "${line#same:}" | xargs)
           cmp -s "$f" "$(dirname "$script")/$f" || bad "file $f changed" ;;
  esac
done < "$expect"

if [ $fail = 1 ]; then
  echo "--- exit status $status; files: $(ls -A | tr '\n' ' ')"
  for f in "$logfile" stdout.txt stderr.txt; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
fi
exit 0
