#!/usr/bin/env bash
# The many-targets example (examples/many_targets) run by Snakemake as a
# user runs it: the folder copied with the data of examples/ beside it and
# a build two folders up (a link to the build under test), and
# `snakemake --cores 2` started there with no variable of this system set.
# Checked: every target of targets.txt has its four final files, its log
# beside its job with the model's line and no error, its line in the
# shared summary, and no working file left; the models are not one; the
# first target's model is atom for atom that of the plain example job
# (model_cytc.top) run alone; a second run of Snakemake finds nothing to
# do and changes nothing; without a build (VELK_BUILD naming a folder
# with none) it stops with a message that names VELK_BUILD.  Skipped when
# snakemake is not installed.
# usage: many_targets.sh <build dir> <examples dir> <work dir>
set -u
command -v snakemake > /dev/null 2>&1 || { echo "SKIPPED: snakemake not installed"; exit 77; }
build=$(realpath "$1") examples=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work/examples/many_targets" "$work/lone"
work=$(realpath "$work")
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
atoms() { grep -E '^(ATOM|HETATM)' "$1" | cut -c1-66; }
# The working files a model's name may leave.
working='\.(kept|trial|rebuilt|first)\.pdb$|\.(kept|repair|first|first_last)\.rsr$|^\.'

# The example as a clone holds it: its jobs, list and Snakefile (none of
# the outputs a run in the source tree may have left), the data one
# folder up, the build two folders up.
cp "$examples"/*.ali "$examples"/*.pdb "$work/examples/"
cp "$examples"/many_targets/{Snakefile,targets.txt,*.top} "$work/examples/many_targets/"
ln -s "$build" "$work/build"
cd "$work/examples/many_targets" || exit 1
clean_env=(env -u VELK_BUILD -u LIBS_LIB7v7 -u VELK_LIB)
"${clean_env[@]}" snakemake --cores 2 > snakemake.out 2>&1
rc=$?
[ $rc -eq 0 ] || { tail -30 snakemake.out; fail "snakemake: exit status $rc"; }

read -r -a targets < <(tr '\n' ' ' < targets.txt)
[ ${#targets[@]} -ge 2 ] || fail "targets.txt names ${#targets[@]} targets"
for t in "${targets[@]}"; do
  for ext in pdb cif rsr profile; do
    [ -s "$t.$ext" ] || fail "$t: no $t.$ext"
  done
  if [ ! -s "$t.log" ]; then
    fail "$t: no log beside its job"
  else
    grep -q '^model written' "$t.log" || fail "$t: no model line in $t.log"
    grep -Eq '^[a-z_0-9]+E>|_[0-9]+E>' "$t.log" && fail "$t: errors in its log: $(grep -E 'E>' "$t.log" | head -3)"
  fi
done
# The summary: one whole line per target, its figures those of its log.
[ "$(wc -l < summary.txt)" = ${#targets[@]} ] || fail "summary.txt has $(wc -l < summary.txt) lines for ${#targets[@]} targets"
for t in "${targets[@]}"; do
  line=$(grep -E "^$t " summary.txt)
  [[ $line =~ ^$t\ +([0-9]+)\ +([0-9]+)\ +(-?[0-9.]+)\ *$ ]] || { fail "$t: summary line '$line'"; continue; }
  faults=$((BASH_REMATCH[1] + BASH_REMATCH[2]))
  grep -Eq "^model written.*: $faults heavy violations and chain faults, objective function ${BASH_REMATCH[3]}, file $t\.pdb *$" "$t.log" \
    || fail "$t: summary line '$line' is not the model of its log: $(grep '^model written' "$t.log")"
done
left=$(ls -A | grep -E "$working" | grep -v '^\.snakemake$')
[ -z "$left" ] || fail "working or temporary files left: $left"
for i in "${!targets[@]}"; do
  for j in "${!targets[@]}"; do
    [ "$i" -lt "$j" ] || continue
    a=${targets[$i]} b=${targets[$j]}
    [ -s "$a.pdb" ] && [ -s "$b.pdb" ] && cmp -s <(atoms "$a.pdb") <(atoms "$b.pdb") && fail "$a and $b have one model"
  done
done

# The plain example job run alone: the first target's model.
cd "$work/lone" || exit 1
cp "$examples"/{model_cytc.top,cytc.ali,d1crj.pdb} .
env -u VELK_LIB LIBS_LIB7v7="$build/velk7v7.libs" "$build/velk7v7" model_cytc.top > stdout.txt 2>&1 \
  || fail "model_cytc.top alone: exit status $?"
first=$work/examples/many_targets/${targets[0]}
cmp -s <(atoms cytc_target.pdb) <(atoms "$first.pdb") || fail "${targets[0]} under Snakemake is not the model of model_cytc.top alone"
cmp -s cytc_target.rsr "$first.rsr" || fail "${targets[0]}.rsr under Snakemake differs from model_cytc.top's"

# No build where the Snakefile looks (VELK_BUILD naming a folder without
# one): Snakemake stops with the Snakefile's message, which names the
# variable, and runs no job.
mkdir -p "$work/no_build/examples/many_targets" && cd "$work/no_build/examples/many_targets" || exit 1
cp "$examples"/many_targets/{Snakefile,targets.txt,*.top} .
env -u LIBS_LIB7v7 -u VELK_LIB VELK_BUILD="$work/no_build/build" snakemake --cores 1 > snakemake.out 2>&1 &&
  fail "no build: snakemake ended with status 0"
grep -q "no $work/no_build/build/velk7v7 .*VELK_BUILD" snakemake.out || fail "no build: no message naming VELK_BUILD: $(tail -3 snakemake.out)"
ls | grep -Eq '\.(log|pdb)$' && fail "no build: a job ran: $(ls | grep -E '\.(log|pdb)$')"

# A second run: every output there and up to date.
[ $rc -eq 0 ] || exit 1
cd "$work/examples/many_targets" || exit 1
sums=$(md5sum ./*.pdb ./*.cif ./*.rsr ./*.profile summary.txt)
"${clean_env[@]}" snakemake --cores 2 > snakemake2.out 2>&1 || fail "second snakemake run: exit status $?"
grep -q 'Nothing to be done' snakemake2.out || fail "the second run did not find every output done: $(grep -E '^rule|^localrule' snakemake2.out | head -3)"
[ "$(md5sum ./*.pdb ./*.cif ./*.rsr ./*.profile summary.txt)" = "$sums" ] || fail "the second run changed the outputs"

[ $fails -eq 0 ] || exit 1
echo "ok: ${#targets[@]} targets under snakemake, ${targets[0]} as its job alone"
