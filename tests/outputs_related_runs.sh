#!/usr/bin/env bash
# Runs that share files without a conflict.  A job that runs a second job
# through its shell command (and waits for it) lets that job write or
# remove the files it wrote or removed itself.  One script run twice at
# once, its outputs named by an environment variable or by the folder it is
# run from, gives both runs one log: the second keeps its messages on
# standard output, says so on standard error (889, naming the log and the
# first run's process) and writes its own outputs; a file both would write
# is still refused (888).  The run's own log, opened at the default status,
# reads until its first write, which is refused (878).  Each case runs jobs
# (velk7v7 job, the log in job.log) in a fresh directory.
#
# usage: outputs_related_runs.sh <velk7v7> <libraries file> <tests directory> [case...]
set -u
velk=$(realpath "$1") libs=$(realpath "$2") tests=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_related_runs_XXXXXX")
# A go file in every directory first, so that no waiting shell command a
# run left behind outlives the test.
trap 'for d in "$work"/*/ "$work"/*/*/; do [ -d "$d" ] && touch "$d/go"; done; sleep 0.1; rm -rf "$work"' EXIT
fail=0 count=0 name=
export VELK=$velk LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs")

bad() { echo "FAIL $name: $1"; fail=1; }
show() { for f in *.log *.out *.err; do [ -s "$f" ] && { echo "--- $f"; tail -8 "$f"; }; done; }
. "$(dirname "$0")/outputs_common.sh"

# A fresh directory for a case, with the alignment the jobs write out.
enter() {  # enter <directory>
  mkdir -p "$work/$1" && cd "$work/$1" || exit 1
  cp "$tests/scripts/align2d_fix_pos.ali" in.ali
}
# velk7v7 on <job>: standard output and error in <job>.out and <job>.err.
run() {  # run <job>
  timeout 120 "$velk" "$1" < /dev/null > "$1.out" 2> "$1.err"
  rc=$?
}
is_fasta() { grep -q '^>' "$1" && ! grep -q '^>P1;' "$1"; }

# --- A parent job runs a child job through its shell command, after it
# removed or wrote out.ali itself; the child writes out.ali as FASTA, and
# the parent reads that file back.  Each row: the case, the parent's line
# before its shell command.
case_child_job() {
  local rows=("delete|DELETE_FILE FILE = 'out.ali'"
    "rewrite|WRITE_ALIGNMENT FILE = 'out.ali', ALIGNMENT_FORMAT = 'PIR'")
  local row
  for row in "${rows[@]}"; do
    name="child_job ${row%%|*}"
    enter "child_${row%%|*}"
    echo 'earlier' > out.ali
    job parent "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" "${row#*|}" \
      "SYSTEM COMMAND = '\"\$VELK\" child > child.out 2> child.err; echo \$? > child.rc'" \
      "READ_ALIGNMENT FILE = 'out.ali', ALIGNMENT_FORMAT = 'FASTA', ALIGN_CODES = 'all'"
    job child "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" \
      "WRITE_ALIGNMENT FILE = 'out.ali', ALIGNMENT_FORMAT = 'FASTA'"
    run parent; expect_rc 0
    [ "$(cat child.rc 2>/dev/null)" = 0 ] || { bad "the child's exit status $(cat child.rc 2>/dev/null)"; show; }
    [ -e out.ali ] && is_fasta out.ali || bad "out.ali is not the child's FASTA file: $(head -2 out.ali 2>&1)"
    no_line parent.log '888E>'
    no_line child.log '888E>'
    expect_line parent.log '^Closing time'
    no_temporaries
  done
}

# --- A removal holds nothing: a run that removed out.ali and waits lets
# another run write it.
case_removal_holds_nothing() {
  name=removal_holds_nothing
  enter removal
  echo 'earlier' > out.ali
  job remove "DELETE_FILE FILE = 'out.ali'" \
    "SYSTEM COMMAND = 'touch waiting_\$PPID; while [ ! -e go ]; do sleep 0.02; done'"
  job write "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" "WRITE_ALIGNMENT FILE = 'out.ali'"
  "$velk" remove < /dev/null > remove.out 2> remove.err &
  local pid=$!
  at_work "$pid"
  [ -e out.ali ] && bad "the first run did not remove out.ali"
  run write; expect_rc 0
  no_line write.log '888E>'
  touch go
  wait "$pid"; rc=$?
  expect_rc 0
  [ -s out.ali ] && ! grep -q earlier out.ali || bad "out.ali is not the second run's"
}

# --- One script run twice at once, the second started while the first
# waits in its shell command.  Each row: the case, the directories the two
# runs are started from (the script is in common/), the job's name as given
# there, the environment of each run, the outputs each writes (relative to
# its directory; "-": the second run is refused).
case_twice_at_once() {
  local rows=(
    "by a variable|common common|job|OUT=a OUT=b|out_a.txt out_a.ali|out_b.txt out_b.ali"
    "from two folders|t1 t2|../common/job|OUT=x OUT=x|out_x.txt out_x.ali|out_x.txt out_x.ali"
    "one output name|common common|job|OUT=a OUT=a|out_a.txt out_a.ali|-"
    "one output name, errors not stopping|common common|job|OUT=a OUT=a|out_a.txt out_a.ali|-|99")
  local row what dirs jobname envs outs1 outs2 raised d1 d2 log f rc1 rc2
  for row in "${rows[@]}"; do
    IFS='|' read -r what dirs jobname envs outs1 outs2 raised <<< "$row"
    read -r d1 d2 <<< "$dirs"
    name="twice_at_once $what"
    rm -rf "$work/twice"
    enter twice/common
    job job "SET STOP_ON_ERROR = ${raised:-1}" "OPEN IO_UNIT = 21, TEXT_FILE = 'out_\${OUT}.txt', STATUS = 'REPLACE'" \
      "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'before the wait'" \
      "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" "WRITE_ALIGNMENT FILE = 'out_\${OUT}.ali'" \
      "SYSTEM COMMAND = 'touch waiting_\$PPID; while [ ! -e go ]; do sleep 0.02; done'" \
      "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'after the wait'" "CLOSE IO_UNIT = 21"
    log=$work/twice/common/job.log
    enter "twice/$d1"
    env "${envs%% *}" "$velk" "$jobname" < /dev/null > first.out 2> first.err &
    pid_first=$!
    at_work "$pid_first"
    enter "twice/$d2"
    env "${envs##* }" "$velk" "$jobname" < /dev/null > second.out 2> second.err &
    pid_second=$!
    at_work "$pid_second"
    touch "$work/twice/$d1/go" "$work/twice/$d2/go"
    wait "$pid_second"; rc2=$?
    wait "$pid_first"; rc1=$?
    cd "$work/twice/$d1"
    rc=$rc1; expect_rc 0
    for f in $outs1; do [ -s "$f" ] || bad "the first run did not write $d1/$f"; done
    expect_line "${outs1%% *}" '^after the wait'
    # The log is the first run's alone; the second's messages are on its
    # standard output, and one line on its standard error says why.
    expect_line "$log" "waiting_\\\$PPID"
    [ "$(grep -c '^Closing time' "$log")" = 1 ] || bad "the log does not hold one run's closing line"
    no_line "$log" '88[89][EW]>'
    cd "$work/twice/$d2"
    [ "$(wc -l < second.err)" = 1 ] || bad "second.err holds $(wc -l < second.err) lines, expected one"
    expect_line second.err "^openf5__889W> Another run holds this log"
    expect_line second.err "\(log, process\): +${jobname//./\\.}\.log +$pid_first\$"
    rc=$rc2
    if [ "$outs2" = - ]; then
      # A file both runs would write is still the first run's.
      expect_rc 1
      expect_line second.out "^openf5__888E> Another run holds this file"
      expect_line second.out "\(file, process\): +out_a\.txt +$pid_first\$"
      # It ends there, STOP_ON_ERROR raised or not: it takes no name the
      # first run has not come to yet.
      [ ! -e "waiting_$pid_second" ] || bad "the second run went on to its shell command"
    else
      expect_rc 0
      for f in $outs2; do [ -s "$f" ] || bad "the second run did not write $d2/$f"; done
      expect_line "${outs2%% *}" '^after the wait'
      expect_line second.out '^Closing time'
      no_line second.out '888E>'
    fi
    no_temporaries
  done
}
# Waits (up to 10 s) until the run of process pid is at work in its shell
# command, or has ended.
at_work() {  # at_work <pid>
  local i
  for ((i = 0; i < 1000; i++)); do
    [ -e "waiting_$1" ] && return
    kill -0 "$1" 2>/dev/null || return
    sleep 0.01
  done
  bad "the run $1 did not reach its shell command"
}

# --- The run's own log opened on another unit at the default status: it
# reads as any existing file, and its first write is refused (878) with the
# log kept whole.  An opening that would write it is refused at once.
# Each row: the case, the opening, the last line, the exit status and a
# line of the log.
case_own_log() {
  local rows=(
    "read|OPEN IO_UNIT = 21, TEXT_FILE = 'lr.log'|CLOSE IO_UNIT = 21|0|^Closing time"
    "written|OPEN IO_UNIT = 21, TEXT_FILE = 'lr.log'|WRITE IO_UNIT = 21, OUTPUT_VALUES = 'over the log'|1|^act12___878E> .* +21 +lr\.log$"
    "replaced|OPEN IO_UNIT = 21, TEXT_FILE = 'lr.log', STATUS = 'REPLACE'|CLOSE IO_UNIT = 21|1|^openf5__878E> .* +21 +lr\.log$")
  local row what open last status line
  for row in "${rows[@]}"; do
    IFS='|' read -r what open last status line <<< "$row"
    name="own_log $what"
    enter "own_log_$what"
    job lr "$open" "READ_LINE IO_UNIT = 21" \
      "OPEN IO_UNIT = 22, TEXT_FILE = 'line.txt', STATUS = 'REPLACE'" \
      "WRITE IO_UNIT = 22, OUTPUT_VALUES = LINE" "CLOSE IO_UNIT = 22" "$last"
    run lr; expect_rc "$status"
    expect_line lr.log "$line"
    no_line lr.log '^over the log'
    # The line read is the log's first.
    [ "$what" = replaced ] || [ "$(sed 's/ *$//' line.txt)" = "$(head -1 lr.log | sed 's/ *$//')" ] ||
      bad "READ_LINE gave '$(cat line.txt)', not the log's first line '$(head -1 lr.log)'"
    no_temporaries
  done
}

cases=("${@:4}")
[ ${#cases[@]} -gt 0 ] || cases=(child_job removal_holds_nothing twice_at_once own_log)
for c in "${cases[@]}"; do
  count=$((count + 1))
  "case_$c"
done
echo "$count cases run"
exit $fail
