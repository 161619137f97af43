#!/usr/bin/env bash
# Calls of the modelling protocol in jobs that do more than one thing, each
# case checked against the plain jobs of its targets (the clean guards,
# made by the case 'refs' in <work dir>/refs, which the other cases need):
#   refs    one plain job per target: cytc_target on d1crj (a), the yeast
#           chain on d1lfma (b), cytc_target with eight residues inserted
#           that no template covers, on d1crj (c: its run is built with
#           random numbers, so its model shows where they start);
#   loop    three targets in one job, and the same three in another order
#           in a job that sets RAND_SEED to its default: every model is its
#           plain job's, the log's line on each model names its file, and
#           each model's four final files are opened to be written in the
#           order .cif, .profile, .rsr, .pdb (the .pdb last, so that a new
#           .pdb means the other three are finished);
#   error   STOP_ON_ERROR raised, the first target's template file missing,
#           over an earlier run's files of that target: those files stay
#           byte for byte, the call leaves ERROR_STATUS above 0 and says the
#           model is not written; the second target's model is its plain
#           job's, and that call leaves ERROR_STATUS 0;
#   scale   SCHEDULE_SCALE set before the call: the plain job's model;
#   state   every keyword of top.ini written to the log before a call and
#           after it: the same values but for the call's documented
#           results; a new file opened after the call as before it; the
#           parameters after the call those the job read (stereochemical
#           restraints of the plain job's model and their ENERGY as in a
#           fresh job); and ALIGN2D after a call gives the alignment and
#           score of a fresh job (the template's accessibilities the call
#           made are not taken for those ALIGN2D asks for);
#   align2d the align2d example with OUTPUT_DIRECTORY set and a stale
#           alignment of the same name beside the job: the model of the
#           alignment the job wrote, as the example alone in a folder of its
#           own writes it.
# usage: protocol_calls.sh <velk7v7> <libraries file> <examples dir> <work dir> <case>
set -u
velk=$(realpath "$1") libs=$(realpath "$2") examples=$(realpath "$3") work=$4 case=$5
mkdir -p "$work"
work=$(realpath "$work")
refs=$work/refs
fails=0
. "$(dirname "$0")/protocol_targets.sh"
fail() { echo "FAIL $case: $*"; fails=$((fails + 1)); }
run() { env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" "$@" > stdout.txt 2>&1; }
atoms() { grep -E '^(ATOM|HETATM)' "$1" | cut -c1-66; }
same_model() { [ -s "$1" ] && [ -s "$2" ] && cmp -s <(atoms "$1") <(atoms "$2"); }
working='\.(kept|trial|rebuilt|first)\.pdb$|\.(kept|repair|first|first_last)\.rsr$'
no_working() { ls | grep -Eq "$working" && fail "working files left: $(ls | grep -E "$working" | tr '\n' ' ')"; }

head_text="READ_TOPOLOGY FILE = '\${LIB}top.lib'
MAKE_TOPOLOGY_MODEL
READ_PARAMETERS FILE = '\${LIB}par.lib'
SET ATOM_FILES_DIRECTORY = '.'"
include="INCLUDE INCLUDE_FILE = '\${LIB}model_protocol.top'"
call="CALL ROUTINE = 'MODEL_TARGET'"
target_a="SET ALIGNMENT_FILE = 'cytc.ali', TEMPLATE_CODES = 'd1crj', TARGET_CODE = 'cytc_target', MODEL_NAME = 'cytc_target'"
target_b="SET ALIGNMENT_FILE = 'yeast.ali', TEMPLATE_CODES = 'd1lfma', TARGET_CODE = 'yeast_target', MODEL_NAME = 'yeast_target'"
target_c="SET ALIGNMENT_FILE = 'ins.ali', TEMPLATE_CODES = 'd1crj', TARGET_CODE = 'ins_target', MODEL_NAME = 'ins_target'"
# A job's directory with the data of the three targets: the yeast target is
# the chain of d1crj, modelled on d1lfma through the two-template alignment;
# the insertion target is cytc_target with SGDGSGNG after its PNLHG
# (ins.ali, and unaligned beside d1crj's entry in ins_seqs.ali).
job_dir() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$examples/cytc.ali" "$examples/cytc_2tpl.ali" "$examples/d1crj.pdb" "$examples/d1lfma.pdb" "$1/"
  yeast_alignment "$examples" "$1/yeast.ali"
  sed -e 's/GGPHKVGPNLHGIFGRHSG/GGPHKVGPNLHG--------IFGRHSG/' -e 's/GGKHKTGPNLHGLFGRKTG/GGKHKTGPNLHGSGDGSGNGLFGRKTG/' \
      -e 's/^>P1;cytc_target$/>P1;ins_target/' -e 's/^sequence:cytc_target:/sequence:ins_target:/' \
    "$examples/cytc.ali" > "$1/ins.ali"
  { awk '/^>P1;d1crj$/ {keep = 1} /^>P1;d1lfma$/ {keep = 0} keep' "$examples/cytc_seqs.ali"
    awk '/^>P1;ins_target$/ {keep = 1} keep' "$1/ins.ali" | sed '/^[A-Z*-]*$/ s/-//g'; } > "$1/ins_seqs.ali"
  cd "$1" || exit 1
}

case $case in
refs)
  for t in a b c; do
    job_dir "$refs/$t"
    eval "target=\$target_$t"
    printf '%s\n' "$head_text" "$target" "$include" "$call" > job.top
    run job.top || fail "plain job $t: exit status $?"
  done
  for m in a/cytc_target b/yeast_target c/ins_target; do
    [ -s "$refs/$m.pdb" ] || fail "no $m.pdb"
  done
  ;;

loop)
  job_dir "$work/loop"
  printf '%s\n' "$head_text" "$include" "$target_a" "$call" "$target_c" "$call" "$target_b" "$call" > job.top
  run job.top || fail "exit status $?"
  job_dir "$work/loop_seeded"
  printf '%s\n' "$head_text" "SET RAND_SEED = -8123" "$include" "$target_b" "$call" "$target_a" "$call" \
    "$target_c" "$call" > job.top
  run job.top || fail "seeded: exit status $?"
  for dir in loop loop_seeded; do
    cd "$work/$dir" || exit 1
    for m in a/cytc_target b/yeast_target c/ins_target; do
      same_model "${m#*/}.pdb" "$refs/$m.pdb" || fail "$dir: ${m#*/}.pdb is not its plain job's model"
      grep -Eq "^model written \(start [0-9]+\): [0-9]+ heavy violations and chain faults, objective function [0-9.]+, file ${m#*/}\.pdb *$" job.log \
        || fail "$dir: no line on the model written that names ${m#*/}.pdb"
      order=$(grep -E "^openf5__224_> Opening unit +[0-9]+, status UNKNOWN, access SEQUENTIAL, file ${m#*/}\.(cif|profile|rsr|pdb) *$" job.log |
              sed -E 's/ *$//; s/.*\.//' | tr '\n' ' ')
      [ "$order" = "cif profile rsr pdb " ] || fail "$dir: ${m#*/}'s final files written in the order $order"
    done
    no_working
  done
  ;;

error)
  job_dir "$work/error"
  rm d1lfma.pdb
  # An earlier run's files of the first target (another target's model, so
  # that a file written over them shows).
  for ext in pdb cif rsr profile; do cp "$refs/a/cytc_target.$ext" yeast_target.$ext; done
  before=$(md5sum yeast_target.*)
  printf '%s\n' "$head_text" "SET STOP_ON_ERROR = 2" "$include" \
    "$target_b" "$call" "WRITE IO_UNIT = 6, OUTPUT_VALUES = 'after the first call' ERROR_STATUS" \
    "$target_a" "$call" "WRITE IO_UNIT = 6, OUTPUT_VALUES = 'after the second call' ERROR_STATUS" > job.top
  run job.top || fail "exit status $?"
  [ "$(md5sum yeast_target.*)" = "$before" ] || fail "the first target's earlier files changed: $(ls yeast_target.*)"
  grep -q '217E>' job.log || fail "no message 217 on the missing template file"
  grep -Eq '^model not written: .*yeast_target\.pdb' job.log || fail "no line saying the first model is not written"
  grep -Eq '^after the first call [1-9]' job.log || fail "ERROR_STATUS after the failed call: $(grep '^after the first' job.log)"
  grep -Eq '^after the second call 0 *$' job.log || fail "ERROR_STATUS after the good call: $(grep '^after the second' job.log)"
  same_model cytc_target.pdb "$refs/a/cytc_target.pdb" || fail "the second target's model is not its plain job's"
  for ext in cif rsr profile; do [ -s cytc_target.$ext ] || fail "no cytc_target.$ext"; done
  no_working
  ;;

scale)
  job_dir "$work/scale"
  printf '%s\n' "$head_text" \
    "SET SCHEDULE_SCALE = 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5" \
    "$target_a" "$include" "$call" > job.top
  run job.top || fail "exit status $?"
  same_model cytc_target.pdb "$refs/a/cytc_target.pdb" || fail "another model than the plain job's"
  ;;

state)
  # Every keyword of top.ini, one per line of the log (a number keyword
  # shows its first value; left out: the results of the call, the
  # schedule's length and step, which the call leaves at the standard
  # schedule's last, ROUTINE, which the job's CALL sets, and the WRITE's
  # own values).
  top_ini=$(dirname "$examples")/lib/top.ini
  keywords=$(awk 'NR > 1 && $1 ~ /^[0-9]+(INTEGER|REAL|STRING|LOGICAL)$/ {print $2}' "$top_ini" |
             grep -Ev '^(HEAVY_VIOLATIONS|CHAIN_FAULTS|OBJECTIVE_FUNCTION|ERROR_STATUS|N_SCHEDULE|SCHEDULE_STEP|ROUTINE|OUTPUT_VALUES)$')
  dump() { local k; for k in $keywords; do echo "WRITE IO_UNIT = 6, OUTPUT_VALUES = '$1:$k' $k"; done; }
  job_dir "$work/state"
  # The job's own settings, none of them the protocol's, and the commands
  # it runs after the call: stereochemical restraints of the plain job's
  # model from the parameters in memory and their energy (the schedule in
  # memory weighs them), and an alignment by ALIGN2D.
  settings="SET OUTPUT_CONTROL = 1 1 1 1 1, NUMBER_FORMAT = 9 2, SELECTION_SEGMENT = '5:' '20:', RADII_FACTOR = 0.75
SET SCHEDULE_SCALE = 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
SET FILE = 'job_file', MAX_ITERATIONS = 17, RAND_SEED = -77, DYNAMIC_SPHERE = OFF"
  afterwards="OPEN IO_UNIT = 21, TEXT_FILE = 'new_file.txt'
WRITE IO_UNIT = 21, OUTPUT_VALUES = 'a line'
CLOSE IO_UNIT = 21
READ_MODEL FILE = '$refs/a/cytc_target.pdb', MODEL_FORMAT = 'PDB'
PICK_ATOMS ATOM_TYPES = 'ALL'
MAKE_RESTRAINTS RESTRAINT_TYPE = 'STEREO'
ENERGY
WRITE IO_UNIT = 6, OUTPUT_VALUES = 'energy after the call' OBJECTIVE_FUNCTION
READ_ALIGNMENT FILE = 'ins_seqs.ali', ALIGN_CODES = 'd1crj' 'ins_target'
ALIGN2D ALIGN_CODES = 'd1crj' 'ins_target', MAX_GAP_LENGTH = 999, GAP_PENALTIES_1D = -1000 -150
WRITE_ALIGNMENT FILE = 'aligned.ali'"
  printf '%s\n' "$head_text" "$settings" "$target_a" "$include" "$(dump before)" "$call" "$(dump after)" \
    "$afterwards" > job.top
  run job.top || fail "exit status $?"
  diff <(grep '^before:' job.log | sed 's/^before://') <(grep '^after:' job.log | sed 's/^after://') > keywords.diff \
    || fail "keywords after the call differ from before it: $(head -c 600 keywords.diff)"
  [ "$(grep -c '^before:' job.log)" -gt 250 ] || fail "only $(grep -c '^before:' job.log) keywords written"
  [ -s new_file.txt ] || fail "the job's OPEN of a new file after the call failed"
  # The same in a fresh job, on the model's topology as the call made it.
  mkdir fresh && cd fresh || exit 1
  cp ../ins_seqs.ali "$examples/cytc.ali" "$examples/d1crj.pdb" .
  printf '%s\n' "$head_text" "$settings" \
    "READ_ALIGNMENT FILE = 'cytc.ali', ALIGN_CODES = 'd1crj' 'cytc_target'" \
    "GENERATE_TOPOLOGY SEQUENCE = 'cytc_target'" "PATCH_SS_TEMPLATES" "$afterwards" > job.top
  run job.top || fail "fresh job: exit status $?"
  cd .. || exit 1
  [ -n "$(grep '^energy after the call' job.log)" ] || fail "no energy after the call"
  [ "$(grep '^energy after the call' job.log)" = "$(grep '^energy after the call' fresh/job.log)" ] \
    || fail "ENERGY after the call: $(grep '^energy after the call' job.log), in a fresh job: $(grep '^energy after the call' fresh/job.log)"
  [ -s aligned.ali ] && cmp -s aligned.ali fresh/aligned.ali \
    || fail "ALIGN2D after the call differs from a fresh job's: $(diff aligned.ali fresh/aligned.ali | head -5)"
  score() { grep -E '^ +Score +:' "$1" | tail -n 1; }
  [ -n "$(score job.log)" ] && [ "$(score job.log)" = "$(score fresh/job.log)" ] \
    || fail "ALIGN2D's score after the call:$(score job.log), in a fresh job:$(score fresh/job.log)"
  grep -q 'E> ' job.log && fail "errors: $(grep 'E> ' job.log | head -3)"
  no_working
  ;;

align2d)
  # The example alone, for the model of its own alignment.
  rm -rf "$work/align2d_alone" && mkdir -p "$work/align2d_alone" && cd "$work/align2d_alone" || exit 1
  cp "$examples/model_cytc_align2d.top" "$examples/cytc_seqs.ali" "$examples/d1crj.pdb" "$examples/d1lfma.pdb" .
  run model_cytc_align2d.top || fail "the example alone: exit status $?"
  # Under OUTPUT_DIRECTORY, with a stale alignment of the same name beside
  # the job (the target aligned with a shift of five residues).
  rm -rf "$work/align2d" && mkdir -p "$work/align2d/out" && cd "$work/align2d" || exit 1
  cp "$examples/cytc_seqs.ali" "$examples/d1crj.pdb" "$examples/d1lfma.pdb" .
  sed "s/^SET ATOM_FILES_DIRECTORY = '.'$/&\nSET OUTPUT_DIRECTORY = 'out\/'/" "$examples/model_cytc_align2d.top" > job.top
  grep -q "^SET OUTPUT_DIRECTORY = 'out/'" job.top || fail "no OUTPUT_DIRECTORY put into the job"
  awk '/^>P1;cytc_target/ {t = 1} t && /^sequence:/ {print; getline; print "-----" $0; t = 0; next} {print}' \
    "$examples/cytc_2tpl.ali" | grep -v '^>P1;d1lfma' > cytc_align2d.ali
  stale=$(md5sum < cytc_align2d.ali)
  run job.top || fail "exit status $?"
  [ "$(md5sum < cytc_align2d.ali)" = "$stale" ] || fail "the stale alignment beside the job changed"
  cmp -s out/cytc_align2d.ali "$work/align2d_alone/cytc_align2d.ali" || fail "out/cytc_align2d.ali is not the example's alignment"
  same_model out/cytc_a2d.pdb "$work/align2d_alone/cytc_a2d.pdb" || fail "out/cytc_a2d.pdb is not the model of the job's own alignment"
  grep -q 'E> ' job.log && fail "errors: $(grep 'E> ' job.log | head -3)"
  ;;

*)
  echo "usage: protocol_calls.sh <velk7v7> <libraries file> <examples dir> <work dir> refs|loop|error|scale|state|align2d"
  exit 2
  ;;
esac

[ $fails -eq 0 ] || exit 1
echo "ok: $case"
