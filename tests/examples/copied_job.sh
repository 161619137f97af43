#!/usr/bin/env bash
# The modelling example copied alone with its data to a folder of its own,
# as a user starts a job on their own protein: the data renamed (alignment
# file, template and target codes, the template's atom file) and the job
# adapted by changing only the names it sets, nothing else.  It must run
# with the libraries file alone (the protocol it includes is found in the
# library directory, not beside the job), end with exit status 0 and no
# error line, write its files under the new names and leave no other, and
# write the model the example itself writes, atom for atom.
# usage: copied_job.sh <velk7v7> <libraries file> <examples dir> <work dir>
set -u
velk=$(realpath "$1") libs=$(realpath "$2") examples=$(realpath "$3") work=$4
rm -rf "$work"
mkdir -p "$work/example" "$work/mine"
fail() { echo "FAIL: $*"; exit 1; }

# The example as it stands, for the model to compare with.
cp "$examples/model_cytc.top" "$examples/cytc.ali" "$examples/d1crj.pdb" "$work/example/"
(cd "$work/example" && env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" model_cytc.top > stdout.txt 2>&1) \
  || fail "the example job: exit status $?"

# The copy: data and names of the user's own.
cd "$work/mine" || exit 1
cp "$examples/d1crj.pdb" tmpl.pdb
sed -e 's/^>P1;d1crj$/>P1;tmpl/' -e 's/^structureX:d1crj:/structureX:tmpl:/' \
    -e 's/^>P1;cytc_target$/>P1;my_target/' -e 's/^sequence:cytc_target:/sequence:my_target:/' \
    "$examples/cytc.ali" > my_pair.ali
sed -e "s/ALIGNMENT_FILE = 'cytc.ali'/ALIGNMENT_FILE = 'my_pair.ali'/" \
    -e "s/TEMPLATE_CODES = 'd1crj'/TEMPLATE_CODES = 'tmpl'/" \
    -e "s/TARGET_CODE = 'cytc_target'/TARGET_CODE = 'my_target'/" \
    -e "s/MODEL_NAME = 'cytc_target'/MODEL_NAME = 'my_model'/" \
    "$examples/model_cytc.top" > my_job.top
changed=$(diff "$examples/model_cytc.top" my_job.top | grep -c '^>')
[ "$changed" -eq 2 ] || fail "adapting the job changed $changed lines, not the two that set its names"
env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" my_job.top > stdout.txt 2>&1
rc=$?
[ $rc -eq 0 ] || { tail -20 my_job.log; fail "the copied job: exit status $rc"; }
if grep -Eq '^[a-z_0-9]+E>' my_job.log; then
  grep -E '^[a-z_0-9]+E>' my_job.log | head; fail "error lines in the copied job's log"
fi
for f in my_model.pdb my_model.cif my_model.rsr my_model.profile my_model.ini.pdb; do
  [ -s "$f" ] || fail "no $f"
done
left=$(ls | grep -vxE 'my_job.top|my_job.log|my_pair.ali|tmpl.pdb|stdout.txt|my_model\.(pdb|cif|rsr|profile|ini\.pdb)')
[ -z "$left" ] || fail "files left beside the outputs: $left"
cmp -s <(grep -E '^(ATOM|HETATM)' my_model.pdb | cut -c1-66) \
       <(grep -E '^(ATOM|HETATM)' "$work/example/cytc_target.pdb" | cut -c1-66) \
  || fail "the copied job's model differs from the example's"
echo "ok: the copied job ran from $work/mine and wrote the example's model ($(grep -c '^ATOM' my_model.pdb) atoms)"
