#!/usr/bin/env bash
# One file, one writer run: a run holds each file it writes (its log among
# them, appends aside) until it ends, and a second run that would write one
# of them is refused at once with 888, which names the file and the first
# run's process.  A run ended by a signal names, in its last line, the files
# it finished before the signal.  Each case runs jobs (velk7v7 job, the log
# in job.log) in a fresh directory, with a shell command that waits for a
# file named go to hold a run at work.
#
# usage: outputs_one_run.sh <velk7v7> <libraries file> <tests directory> [case...]
set -u
velk=$(realpath "$1") libs=$(realpath "$2") tests=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_one_run_XXXXXX")
# A go file in every directory first, so that no waiting shell command a
# run left behind outlives the test.
trap 'for d in "$work"/*/; do touch "$d/go"; done; sleep 0.1; rm -rf "$work"' EXIT
fail=0 count=0 name= pid=

bad() { echo "FAIL $name: $1"; fail=1; }
show() { for f in *.log *.err; do [ -s "$f" ] && { echo "--- $f"; tail -8 "$f"; }; done; }
. "$(dirname "$0")/outputs_common.sh"

# A fresh directory for a case, with the alignment the jobs write out.
enter() {  # enter <directory>
  mkdir -p "$work/$1" && cd "$work/$1" || exit 1
  cp "$tests/scripts/align2d_fix_pos.ali" in.ali
}
# velk7v7 on <job>.top: its log <job>.log, its standard output and error
# in <job>.out and <job>.err.
run() {  # run <job>
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 "$velk" "$1" < /dev/null > "$1.out" 2> "$1.err"
  rc=$?
}
# Starts the job in the background (pid: the program's own) and waits (up
# to 10 s) until it is at work in its shell command.
start() {  # start <job>
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") "$velk" "$1" < /dev/null > "$1.out" 2> "$1.err" &
  pid=$!
  local i
  for ((i = 0; i < 1000; i++)); do
    [ -e first.waiting ] && return
    sleep 0.01
  done
  bad "$1 did not reach its shell command"
}
still_at_work() { kill -0 "$pid" 2>/dev/null || bad "the first run ended before the second was refused"; }
finish() {  # finish: lets the first run go on and takes its status
  touch go
  wait "$pid" 2>/dev/null; rc=$?
}

wait_go="SYSTEM COMMAND = 'touch first.waiting; while [ ! -e go ]; do sleep 0.02; done'"
# The first run: a text file, an alignment and an append, then the wait,
# then more lines of the text file.
first=("OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'REPLACE'"
  "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'first run'"
  "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'"
  "WRITE_ALIGNMENT FILE = 'out.ali'"
  "OPEN IO_UNIT = 22, TEXT_FILE = 'shared.txt', ACCESS = 'APPEND'"
  "WRITE IO_UNIT = 22, OUTPUT_VALUES = 'first run'"
  "$wait_go"
  "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'first run, after the wait'"
  "CLOSE IO_UNIT = 21"
  "CLOSE IO_UNIT = 22")

# --- A second run while the first is at work: the same job (its log is
# the first run's: its messages go to standard output, 889 on standard
# error, and its first output is refused), and jobs of other names
# that would write one of the first run's files, by an opening, by the
# first write of a unit opened to read, by a command, or by a removal.
# Each is refused with status 1 while the first run goes on (with
# STOP_ON_ERROR raised, the refused run goes on and writes none of them); the first run's files are its
# own, as those of a lone run; an append by a second run is no conflict.
case_second_run() {
  name=second_run
  enter lone
  job first "${first[@]}"
  touch go; run first; expect_rc 0
  local lone_out lone_ali
  lone_out=$(cat out.txt) lone_ali=$(cksum < out.ali)

  enter twice
  job first "${first[@]}"
  job text "OPEN IO_UNIT = 21, TEXT_FILE = './out.txt', STATUS = 'REPLACE'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run'" "CLOSE IO_UNIT = 21"
  job old "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'OLD'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run'" "CLOSE IO_UNIT = 21"
  job command "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" "WRITE_ALIGNMENT FILE = 'out.ali'"
  job delete "SET STOP_ON_ERROR = 2" "DELETE_FILE FILE = 'out.ali'" \
    "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'REPLACE'" "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run'" \
    "CLOSE IO_UNIT = 21"
  job append "OPEN IO_UNIT = 22, TEXT_FILE = 'shared.txt', ACCESS = 'APPEND'" \
    "WRITE IO_UNIT = 22, OUTPUT_VALUES = 'second run'" "CLOSE IO_UNIT = 22"
  echo 'earlier' > out.txt
  start first
  run first
  expect_rc 1
  expect_line first.err "^openf5__889W> Another run holds this log"
  expect_line first.err "\(log, process\): +first\.log +$pid\$"
  expect_line first.out "^openf5__888E> Another run holds this file"
  expect_line first.out "\(file, process\): +out\.txt +$pid\$"
  expect_line first.log 'first\.waiting'
  still_at_work
  local j tag
  for j in text old command; do
    run $j; expect_rc 1
    # A command's output on a file that exists is refused at its first write.
    case $j in old) tag=act12___ ;; command) tag=write___ ;; *) tag=openf5__ ;; esac
    expect_line $j.log "^${tag}888E> Another run holds this file"
    # Refused, it wrote nothing, and its log says nothing of an output kept.
    no_line $j.log '883W>'
    expect_line $j.log "\(file, process\): +(\./)?out\.(txt|ali) +$pid\$"
    still_at_work
  done
  # With STOP_ON_ERROR raised the refused run goes on, and still neither
  # removes nor writes a file of the first run's.
  run delete
  expect_line delete.log "^delete__888E> Another run holds this file"
  expect_line delete.log "\(file, process\): +out\.ali +$pid\$"
  expect_line delete.log "\(file, process\): +out\.txt +$pid\$"
  [ -e out.ali ] || bad "the refused run removed out.ali"
  still_at_work
  run append; expect_rc 0
  finish; expect_rc 0
  [ "$(cat out.txt)" = "$lone_out" ] || bad "out.txt holds '$(paste -sd'|' out.txt)', not the lone run's"
  [ "$(cksum < out.ali)" = "$lone_ali" ] || bad "out.ali is not the lone run's"
  [ "$(paste -sd'|' shared.txt)" = 'first run |second run ' ] || bad "shared.txt holds $(paste -sd'|' shared.txt)"
  expect_line first.log '^Closing time'
  no_line first.log '888E>'
  no_temporaries
}

# --- A run killed by SIGKILL while it writes out.txt (held at the opening
# of a pipe), and one killed in its shell command, left running: the next
# run, of another job or of the same one, writes the same files.  The first
# leaves the temporary file of out.txt (".out.txt.velk-<hash>-<slot>"),
# which the next output of out.txt removes: its maker has ended.  A user's
# files that only look alike are kept.
case_killed_run() {
  name=killed_run
  enter killed
  job first "${first[@]}"
  job text "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'REPLACE'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run'" "CLOSE IO_UNIT = 21"
  job held "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'REPLACE'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'killed run'" "OPEN IO_UNIT = 23, TEXT_FILE = 'wait.fifo', STATUS = 'OLD'" \
    "READ_LINE IO_UNIT = 23"
  mkfifo wait.fifo
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") "$velk" held < /dev/null > held.out 2> held.err &
  pid=$!
  local i left=
  for ((i = 0; i < 1000; i++)); do
    [ -n "$left" ] && break
    grep -q 'wait\.fifo' held.log 2> /dev/null && left=$(ls -A | grep -E '^\.out\.txt\.velk-[0-9a-f]{8}-[0-9]+$')
    sleep 0.01
  done
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  [ -n "$left" ] || bad "no temporary file of out.txt while the held run wrote it: $(ls -A | paste -sd' ')"
  rm -f wait.fifo
  start first
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  : > .out.txt.backup; : > .out.txt.before; : > .out.txt.Ab12Cd; : > .out.tx.velk-00000000-0
  # The killed run's shell command still waits for go.
  run text; expect_rc 0
  [ "$(cat out.txt)" = 'second run ' ] || bad "out.txt holds '$(cat out.txt)' after the next run"
  [ -z "$left" ] || [ ! -e "$left" ] || bad "the killed run's temporary $left is still there"
  [ -e .out.txt.backup ] && [ -e .out.txt.before ] && [ -e .out.txt.Ab12Cd ] && [ -e .out.tx.velk-00000000-0 ] ||
    bad "a user's file was removed: $(ls -A | paste -sd' ')"
  rm -f .out.txt.backup .out.txt.before .out.txt.Ab12Cd .out.tx.velk-00000000-0
  no_line text.log '888E>'
  rm -f first.waiting
  touch go; run first; expect_rc 0
  no_line first.log '888E>'
  expect_line out.txt '^first run, after the wait $'
  no_temporaries
}

# --- Runs in two network namespaces (two containers) do not see each
# other's holds: a second run writing the same file is not refused, and the
# first run's temporary file, still being written, is not taken for one a
# killed run left.  Both runs write their output whole (the last one to
# finish keeps the name).  Needs root for the namespace.
case_other_namespace() {
  name=other_namespace
  enter namespace
  if [ "$(id -u)" != 0 ] || ! unshare -n true 2> /dev/null; then
    echo "SKIP $name: needs root and unshare for a network namespace"; return
  fi
  # The first run writes out.txt in a long loop, stopped (SIGSTOP) while
  # its temporary file is there.
  job held "DEFINE_INTEGER VARIABLES = ROUND" "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'REPLACE'" \
    "DO ROUND = 1, 100000, 1" "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'held run'" "END_DO" "CLOSE IO_UNIT = 21"
  job text "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'REPLACE'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run'" "CLOSE IO_UNIT = 21"
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") unshare -n "$velk" held < /dev/null > held.out 2> held.err &
  pid=$!
  local i live=
  for ((i = 0; i < 2000; i++)); do
    live=$(ls -A | grep -E '^\.out\.txt\.velk-')
    [ -n "$live" ] && kill -STOP "$pid" && [ -e "$live" ] && break
    kill -CONT "$pid" 2> /dev/null
    live=
    sleep 0.005
  done
  [ -n "$live" ] || bad "no temporary file of out.txt while the first run wrote it"
  run text; expect_rc 0
  no_line text.log 'E>'
  [ "$(cat out.txt)" = 'second run ' ] || bad "out.txt holds '$(cat out.txt)' after the second run"
  [ -z "$live" ] || [ -e "$live" ] || bad "the first run's live temporary $live was removed"
  kill -CONT "$pid"
  wait "$pid" 2>/dev/null; rc=$?
  expect_rc 0
  no_line held.log 'E>'
  [ "$(grep -c '^held run $' out.txt)" = 100000 ] || bad "out.txt is not the first run's whole output"
  no_temporaries
}

# --- One run writes one file again and again (openings, commands, a unit
# opened to read that writes): no conflict with itself.
case_same_run_again() {
  name=same_run_again
  enter again
  echo 'earlier' > kept.txt
  job again "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt'" "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'one'" \
    "CLOSE IO_UNIT = 21" "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'REPLACE'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'two'" "CLOSE IO_UNIT = 21" \
    "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" "WRITE_ALIGNMENT FILE = 'out.ali'" \
    "WRITE_ALIGNMENT FILE = 'out.ali'" "OPEN IO_UNIT = 21, TEXT_FILE = 'kept.txt', STATUS = 'OLD'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'three'" "CLOSE IO_UNIT = 21" \
    "OPEN IO_UNIT = 21, TEXT_FILE = 'out.txt', STATUS = 'OLD'" "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'four'" \
    "CLOSE IO_UNIT = 21"
  run again; expect_rc 0
  no_line again.log '888E>'
  [ "$(cat out.txt)" = 'four ' ] && [ "$(cat kept.txt)" = 'three ' ] || bad "the files were not written again"
}

# --- A run that writes more files than its soft limit of open descriptors
# allows holds one descriptor for each file: the limit is raised to the
# hard one, and every file is written.
case_many_files() {
  name=many_files
  enter many
  local i lines=()
  for ((i = 1; i <= 80; i++)); do
    lines+=("OPEN IO_UNIT = 21, TEXT_FILE = 'f$i.txt'" "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'file $i'" "CLOSE IO_UNIT = 21")
  done
  job many "${lines[@]}"
  if [ "$(ulimit -Hn)" != unlimited ] && [ "$(ulimit -Hn)" -le 64 ]; then
    echo "many_files: skipped (hard limit of open files $(ulimit -Hn))"; return
  fi
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 bash -c 'ulimit -Sn 48; exec "$0" many' "$velk" \
    < /dev/null > many.out 2> many.err
  rc=$?
  expect_rc 0
  [ "$(cat f*.txt | wc -l)" = 80 ] || bad "$(ls f*.txt | wc -l) files written, expected 80"
}

# --- SIGTERM while the run waits: its last line names the files it
# finished (replaced, removed, made; an open output is put in place before
# a shell command) and calls no file it replaced kept; the file it had not
# come to yet is kept.
case_signal_line() {
  name=signal_line
  enter signal
  job first "OPEN IO_UNIT = 21, TEXT_FILE = 'a.txt', STATUS = 'REPLACE'" \
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'new a'" "CLOSE IO_UNIT = 21" \
    "OPEN IO_UNIT = 22, TEXT_FILE = 'b.txt'" "WRITE IO_UNIT = 22, OUTPUT_VALUES = 'new b'" "CLOSE IO_UNIT = 22" \
    "OPEN IO_UNIT = 23, TEXT_FILE = 'w.txt'" "WRITE IO_UNIT = 23, OUTPUT_VALUES = 'working'" "CLOSE IO_UNIT = 23" \
    "DELETE_FILE FILE = 'w.txt'" "DELETE_FILE FILE = 'd.txt'" \
    "OPEN IO_UNIT = 24, TEXT_FILE = 'c.txt', STATUS = 'REPLACE'" "WRITE IO_UNIT = 24, OUTPUT_VALUES = 'new c'" \
    "$wait_go" \
    "OPEN IO_UNIT = 25, TEXT_FILE = 'f.txt', STATUS = 'REPLACE'" "WRITE IO_UNIT = 25, OUTPUT_VALUES = 'new f'" \
    "CLOSE IO_UNIT = 25"
  local f
  for f in a c d f; do echo "earlier $f" > $f.txt; done
  keep f.txt
  start first
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null; rc=$?
  expect_rc 143
  expect_line first.log '^signal_____E> The run was ended by SIGTERM: the outputs it had not finished are removed; it replaced a\.txt, c\.txt; it removed d\.txt; it made b\.txt; every other file that existed is kept as it was$'
  [ "$(cat a.txt)" = 'new a ' ] || bad "a.txt holds '$(cat a.txt)'"
  kept_as_were
  no_temporaries
}

cases=("${@:4}")
[ ${#cases[@]} -gt 0 ] || cases=(second_run killed_run other_namespace same_run_again many_files signal_line)
for c in "${cases[@]}"; do
  count=$((count + 1))
  "case_$c"
done
echo "$count cases run"
exit $fail
