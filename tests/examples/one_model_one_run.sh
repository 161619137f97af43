#!/usr/bin/env bash
# Two runs of one model name at once, as a user starts them by mistake: the
# modelling example started in its folder, and while it works the same job
# again (its log the first run's: 889 on standard error, its messages on
# standard output, then refused at its first file of the model: 888 there)
# and a copy of it under another job name (refused at its first file of
# the model: 888 in its log), each with status 1 while the first goes on; the first run's model
# is atom for atom the model of the job run alone.  Then a run killed by
# SIGKILL while it works blocks nothing: the copy runs to its end and
# writes that model too.
# usage: one_model_one_run.sh <velk7v7> <libraries file> <examples dir> <work dir>
set -u
velk=$(realpath "$1") libs=$(realpath "$2") examples=$(realpath "$3") work=$4
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
run() {  # run <job>: standard output and error in <job>.out, <job>.err
  env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" "$1.top" < /dev/null > "$1.out" 2> "$1.err"
}
atoms() { grep -E '^(ATOM|HETATM)' "$1" | cut -c1-66; }
same_model() { cmp -s <(atoms "$1") <(atoms "$2"); }
folder() {
  mkdir -p "$1" && cd "$1" || exit 1
  cp "$examples/model_cytc.top" "$examples/cytc.ali" "$examples/d1crj.pdb" .
  cp model_cytc.top copy.top
}
# Starts the example in the background (pid) and waits until its first
# restraints file is written, well into its work.
start() {
  env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" model_cytc.top < /dev/null > first.out 2> first.err &
  pid=$!
  local i
  for ((i = 0; i < 6000; i++)); do
    [ -s cytc_target.kept.rsr ] && return
    kill -0 $pid 2>/dev/null || break
    sleep 0.01
  done
  fail "the example did not come to its restraints file"
}

folder "$work/lone"
run model_cytc || fail "lone: exit status $?"

folder "$work/twice"
start
run model_cytc
rc=$?
[ $rc = 1 ] || fail "the same job again: exit status $rc, expected 1"
grep -Eq "^openf5__889W> Another run holds this log" model_cytc.err &&
  grep -Eq "\(log, process\): +model_cytc\.log +$pid\$" model_cytc.err ||
  fail "the same job again: no 889 naming model_cytc.log and $pid on standard error: $(head -3 model_cytc.err)"
grep -Eq "\(file, process\): +cytc_target\.[a-z.]+ +$pid\$" model_cytc.out ||
  fail "the same job again: no 888 naming a file of cytc_target and $pid on standard output: $(grep -A2 'E>' model_cytc.out | head -5)"
run copy
rc=$?
[ $rc = 1 ] || fail "the copy: exit status $rc, expected 1"
grep -Eq "\(file, process\): +cytc_target\.[a-z.]+ +$pid\$" copy.log ||
  fail "the copy: no 888 naming a file of cytc_target and $pid: $(grep -A2 'E>' copy.log | head -5)"
kill -0 $pid 2>/dev/null || fail "the first run ended before the second ones were refused"
wait $pid
rc=$?
[ $rc = 0 ] || fail "the first run: exit status $rc"
grep -q '888E>' model_cytc.log && fail "the first run's log holds a refusal"
same_model cytc_target.pdb "$work/lone/cytc_target.pdb" || fail "the first run's model is not the lone run's"
cmp -s cytc_target.rsr "$work/lone/cytc_target.rsr" || fail "the first run's restraints are not the lone run's"

folder "$work/killed"
start
kill -KILL $pid
wait $pid 2>/dev/null
run copy || fail "the copy after a killed run: exit status $?"
same_model cytc_target.pdb "$work/lone/cytc_target.pdb" || fail "the copy after a killed run wrote another model"

[ $fails = 0 ] && echo "ok: one model name, one run (refused twice, the first run's model, a killed run)"
exit $((fails > 0))
