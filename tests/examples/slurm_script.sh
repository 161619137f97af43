#!/usr/bin/env bash
# The Slurm job script that README.md shows for the many-targets example,
# taken from README.md itself and run by bash as a task of a job array
# runs it: from a copy of examples/many_targets laid out as a clone (the
# data one folder up), with the build where the script looks for it
# ($HOME/velk7v7/build, a link to the build under test).  Each case is a
# task id and the lines added to targets.txt:
#   1             the first target's model written, status 0, nothing on
#                 standard error;
#   past the end  a task id past targets.txt;
#   unset         no task id at all;
#   no job        a line naming a target without its <target>.top;
# each of the last three stops at once with a message on standard error
# that names targets.txt, the line and the job missing, a status not 0,
# and no job run (no log).
# usage: slurm_script.sh <build dir> <README.md> <examples dir> <work dir>
set -u
build=$(realpath "$1") readme=$(realpath "$2") examples=$(realpath "$3") work=$4
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# The script: the indented block that opens with "#!/bin/bash" after the
# line that names model.sbatch.
awk '/model\.sbatch/ {named = 1; next}
     named && /^    #!\/bin\/bash/ {inside = 1}
     inside && !/^    / {exit}
     inside {print substr($0, 5)}' "$readme" > "$work/model.sbatch"
grep -q 'SLURM_ARRAY_TASK_ID' "$work/model.sbatch" || { echo "FAIL: no Slurm script in $readme"; exit 1; }

mkdir -p "$work/home/velk7v7"
ln -s "$build" "$work/home/velk7v7/build"

# case: name, task id ("-" for none), a line added to targets.txt.
cases=(
  "first|1|"
  "past the end|past|"
  "unset|-|"
  "no job|next|cytc_none"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name task extra <<< "$c"
  dir=$work/${name// /_}
  mkdir -p "$dir/examples/many_targets"
  cp "$examples"/*.ali "$examples"/*.pdb "$dir/examples/"
  cp "$examples"/many_targets/{targets.txt,*.top} "$work/model.sbatch" "$dir/examples/many_targets/"
  cd "$dir/examples/many_targets" || exit 1
  [ -n "$extra" ] && echo "$extra" >> targets.txt
  lines=$(wc -l < targets.txt)
  case $task in
    past) task=$((lines + 1)) ;;
    next) task=$lines ;;
  esac
  task_env=(env -u SLURM_ARRAY_TASK_ID -u LIBS_LIB7v7 -u VELK_LIB -u VELK_BUILD HOME="$work/home")
  [ "$task" = - ] || task_env+=(SLURM_ARRAY_TASK_ID="$task")
  "${task_env[@]}" bash model.sbatch < /dev/null > out.txt 2> err.txt
  rc=$?
  if [ "$name" = first ]; then
    target=$(head -1 targets.txt)
    [ $rc = 0 ] || fail "$name: exit status $rc: $(head -3 err.txt)"
    [ -s err.txt ] && fail "$name: standard error: $(head -3 err.txt)"
    for ext in pdb cif rsr profile; do [ -s "$target.$ext" ] || fail "$name: no $target.$ext"; done
    grep -q "^model written.*file $target\.pdb" "$target.log" 2>/dev/null || fail "$name: no model line in $target.log"
    continue
  fi
  [ $rc != 0 ] || fail "$name: exit status 0"
  grep -q "targets\.txt" err.txt || fail "$name: no message on targets.txt on standard error: $(head -3 err.txt)"
  [ "$task" = - ] || grep -qw "$task" err.txt || fail "$name: the message does not name line $task: $(head -3 err.txt)"
  [ -z "$extra" ] || grep -q "$extra\.top" err.txt || fail "$name: the message does not name $extra.top: $(head -3 err.txt)"
  left=$(ls -A | grep -E '\.log$')
  [ -z "$left" ] || fail "$name: a job ran: $left"
done

[ $fails = 0 ] && echo "ok: the README's Slurm script, ${#cases[@]} tasks"
exit $((fails > 0))
