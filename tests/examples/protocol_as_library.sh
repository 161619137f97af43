#!/usr/bin/env bash
# The modelling protocol included by jobs of a user's own, as a library:
#   outdir  OUTPUT_DIRECTORY = 'out/' with an earlier model and a stale
#           working file of the same name in the job's directory: the model
#           goes to out/, and the job's directory stays byte for byte;
#   twice   a job that writes a FASTA alignment and an energy profile of its
#           own, then models two targets in one job: each model is the one
#           a job of its own writes (the second call starts the random
#           numbers afresh, as a job of its own that sets RAND_SEED), and no
#           output is written over another;
#   kill    SIGTERM once the first working model is written, over a complete
#           earlier model of the same name: the earlier files stay byte for
#           byte; run again to its end, the job leaves no working file;
#   names   a job with a routine, a label and variables of ordinary names
#           (ROUND, REPAIR, START_2, STEP ...): the same model, and the job's
#           own routine and variable as the job made them;
#   blank   MODEL_NAME with a leading blank: the files without it, and no
#           working file left.
# The plain jobs of each target (ref_a, ref_b; ref_b also with RAND_SEED
# set before its call) are the clean guards: every case's model is
# compared with theirs.
# usage: protocol_as_library.sh <velk7v7> <libraries file> <examples dir> <work dir>
set -u
velk=$(realpath "$1") libs=$(realpath "$2") examples=$(realpath "$3") work=$4
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
fails=0
. "$(dirname "$0")/protocol_targets.sh"
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
run() { env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" "$@" > stdout.txt 2>&1; }
atoms() { grep -E '^(ATOM|HETATM)' "$1" | cut -c1-66; }
same_model() { cmp -s <(atoms "$1") <(atoms "$2"); }
# The files of a directory with their checksums (the log, the job and its
# standard output aside).
listing() { (cd "$1" && find . -type f ! -name '*.log' ! -name 'job*.top' ! -name stdout.txt -print0 | sort -z | xargs -0 -r md5sum); }

# The job's text: libraries, names, the include and the call.
head_text="READ_TOPOLOGY FILE = '\${LIB}top.lib'
MAKE_TOPOLOGY_MODEL
READ_PARAMETERS FILE = '\${LIB}par.lib'
SET ATOM_FILES_DIRECTORY = '.'"
target_a="SET ALIGNMENT_FILE = 'cytc.ali', TEMPLATE_CODES = 'd1crj', TARGET_CODE = 'cytc_target'"
target_b="SET ALIGNMENT_FILE = 'yeast.ali', TEMPLATE_CODES = 'd1lfma', TARGET_CODE = 'yeast_target'"
include="INCLUDE INCLUDE_FILE = '\${LIB}model_protocol.top'"
call="CALL ROUTINE = 'MODEL_TARGET'"
# A job's directory with the data of both targets: the second target is
# the yeast chain of d1crj, modelled on d1lfma through the alignment of the
# two-template example.
job_dir() {
  mkdir -p "$1"
  cp "$examples/cytc.ali" "$examples/d1crj.pdb" "$examples/d1lfma.pdb" "$1/"
  yeast_alignment "$examples" "$1/yeast.ali"
}
# Which working files a model's name leaves: none of them once a job ends.
working='\.(kept|trial|rebuilt|first)\.pdb$|\.(kept|repair|first|first_last)\.rsr$'

# The plain jobs.
job_dir "$work/ref_a" && cd "$work/ref_a" || exit 1
printf '%s\n' "$head_text" "$target_a" "SET MODEL_NAME = 'cytc_target'" "$include" "$call" > job.top
run job.top || fail "ref_a: exit status $?"
job_dir "$work/ref_b" && cd "$work/ref_b" || exit 1
printf '%s\n' "$head_text" "$target_b" "SET MODEL_NAME = 'yeast_target'" "$include" "$call" > job.top
run job.top || fail "ref_b: exit status $?"
job_dir "$work/ref_b_seeded" && cd "$work/ref_b_seeded" || exit 1
printf '%s\n' "$head_text" "SET RAND_SEED = -8123" "$target_b" "SET MODEL_NAME = 'yeast_target'" "$include" "$call" > job.top
run job.top || fail "ref_b_seeded: exit status $?"
for f in "$work"/ref_a/cytc_target.{pdb,cif,rsr,profile} "$work"/ref_b/yeast_target.{pdb,cif,rsr,profile}; do
  [ -s "$f" ] || fail "plain job: no $f"
done
same_model "$work/ref_a/cytc_target.pdb" "$work/ref_b/yeast_target.pdb" && fail "the two targets' models are the same"
ls "$work/ref_a" | grep -Eq "$working" && fail "ref_a: working files left: $(ls "$work/ref_a" | grep -E "$working")"

# outdir
job_dir "$work/outdir" && cd "$work/outdir" || exit 1
mkdir out
cp "$work/ref_b/yeast_target.pdb" cytc_target.pdb
cp "$work/ref_b/yeast_target.pdb" cytc_target.rebuilt.pdb
printf '%s\n' "$head_text" "SET OUTPUT_DIRECTORY = 'out/'" "$target_a" "SET MODEL_NAME = 'cytc_target'" \
  "$include" "$call" > job.top
before=$(listing . | grep -v ' ./out/')
run job.top || fail "outdir: exit status $?"
[ "$(listing . | grep -v ' ./out/')" = "$before" ] || fail "outdir: the job's directory changed"
[ "$(ls out | sort | tr '\n' ' ')" = "cytc_target.cif cytc_target.ini.pdb cytc_target.pdb cytc_target.profile cytc_target.rsr " ] \
  || fail "outdir: out/ holds $(ls out | tr '\n' ' ')"
same_model out/cytc_target.pdb "$work/ref_a/cytc_target.pdb" || fail "outdir: out/cytc_target.pdb is not the job's model"
cmp -s out/cytc_target.rsr "$work/ref_a/cytc_target.rsr" || fail "outdir: out/cytc_target.rsr differs"

# twice
job_dir "$work/twice" && cd "$work/twice" || exit 1
printf '%s\n' "$head_text" \
  "READ_ALIGNMENT FILE = 'cytc.ali', ALIGN_CODES = 'd1crj' 'cytc_target'" \
  "WRITE_ALIGNMENT FILE = 'job.fasta', ALIGNMENT_FORMAT = 'FASTA'" \
  "$target_a" "SET MODEL_NAME = 'cytc_target'" "$include" "$call" \
  "ENERGY OUTPUT = 'ENERGY_PROFILE', FILE = 'job.profile'" \
  "WRITE_ALIGNMENT FILE = 'job2.fasta', ALIGNMENT_FORMAT = 'FASTA'" \
  "$target_b" "SET MODEL_NAME = 'yeast_target'" "$call" > job.top
run job.top || fail "twice: exit status $?"
# The files but their date lines as the jobs of their own wrote them.
undated() { grep -Ev '^EXPDTA|_exptl\.method' "$1"; }
for ext in pdb cif rsr profile; do
  cmp -s <(undated cytc_target.$ext) <(undated "$work/ref_a/cytc_target.$ext") \
    || fail "twice: the first target's .$ext differs from its own job's"
  cmp -s <(undated yeast_target.$ext) <(undated "$work/ref_b_seeded/yeast_target.$ext") \
    || fail "twice: the second target's .$ext differs from its own job's"
done
for f in job.fasta job2.fasta; do
  [ "$(head -c 1 $f)" = ">" ] && ! grep -q '^>P1;' $f || fail "twice: $f is not the FASTA alignment written"
done
[ -s job.profile ] || fail "twice: no job.profile"
ls | grep -Eq "$working" && fail "twice: working files left: $(ls | grep -E "$working")"

# kill: the earlier model is another run's (the second target's files
# under the first's name), so that a file written over it shows.
job_dir "$work/kill" && cd "$work/kill" || exit 1
for ext in pdb cif rsr profile; do cp "$work/ref_b/yeast_target.$ext" cytc_target.$ext; done
printf '%s\n' "$head_text" "$target_a" "SET MODEL_NAME = 'cytc_target'" "$include" "$call" > job.top
before=$(md5sum cytc_target.pdb cytc_target.cif cytc_target.rsr cytc_target.profile)
env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" job.top > stdout.txt 2>&1 &
pid=$!
for _ in $(seq 1 3000); do
  [ -e cytc_target.kept.pdb ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.01
done
if [ -e cytc_target.kept.pdb ] && kill -TERM $pid 2>/dev/null; then
  wait $pid
  rc=$?
  [ $rc -ne 0 ] || fail "kill: the job ended with status 0"
  [ "$(md5sum cytc_target.pdb cytc_target.cif cytc_target.rsr cytc_target.profile)" = "$before" ] \
    || fail "kill: the earlier model's files changed"
  ls -a | grep -q '^\.cytc_target' && fail "kill: temporary files left: $(ls -a | grep '^\.cytc_target')"
else
  wait $pid
  fail "kill: no working model before the job ended"
fi
# Run again to its end: the model written, and no working file left.
run job.top || fail "kill: the job run again: exit status $?"
same_model cytc_target.pdb "$work/ref_a/cytc_target.pdb" || fail "kill: the job run again wrote another model"
ls | grep -Eq "$working" && fail "kill: working files left: $(ls | grep -E "$working")"

# names
job_dir "$work/names" && cd "$work/names" || exit 1
printf '%s\n' "$head_text" \
  "DEFINE_REAL VARIABLES = STEP BETTER" "DEFINE_INTEGER VARIABLES = KEPT_HEAVY START_NUMBER" \
  "DEFINE_STRING VARIABLES = MODEL_PDB" \
  "SET STEP = 2.5, KEPT_HEAVY = 7, MODEL_PDB = 'mine.pdb'" \
  "SUBROUTINE ROUTINE = 'ROUND'" "  WRITE IO_UNIT = 6, OUTPUT_VALUES = 'own round of the job' STEP KEPT_HEAVY MODEL_PDB" "END_SUBROUTINE" \
  "SUBROUTINE ROUTINE = 'REPAIR'" "  SET STEP = 99.0" "END_SUBROUTINE" \
  "SUBROUTINE ROUTINE = 'SCHEDULE'" "  EXIT" "END_SUBROUTINE" \
  "LABEL START_2" "LABEL START_2_DONE" \
  "$target_a" "SET MODEL_NAME = 'cytc_target'" "$include" "$call" "CALL ROUTINE = 'ROUND'" > job.top
run job.top || fail "names: exit status $?"
same_model cytc_target.pdb "$work/ref_a/cytc_target.pdb" || fail "names: another model than the plain job's"
grep -Eq "^own round of the job +2\.50* +7 +mine\.pdb" job.log \
  || fail "names: the job's own routine and variables changed: $(grep "own round" job.log)"
[ "$(grep -c "^own round" job.log)" = 1 ] || fail "names: the job's routine ran $(grep -c "^own round" job.log) times"
grep -Eq 'E> |531W>' job.log && fail "names: errors or routines redefined: $(grep -E 'E> |531W>' job.log | head -3)"

# blank
job_dir "$work/blank" && cd "$work/blank" || exit 1
printf '%s\n' "$head_text" "$target_a" "SET MODEL_NAME = ' lead'" "$include" "$call" > job.top
run job.top || fail "blank: exit status $?"
same_model lead.pdb "$work/ref_a/cytc_target.pdb" || fail "blank: lead.pdb is not the model"
[ -z "$(ls -a | grep '^ ')" ] || fail "blank: files with a leading blank: $(ls -a | grep '^ ')"
ls | grep -Eq "$working" && fail "blank: working files left: $(ls | grep -E "$working")"

[ $fails -eq 0 ] || exit 1
echo "ok: the protocol as a library (outdir, twice, kill, names, blank)"
