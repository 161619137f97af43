#!/bin/bash
# Library rows the readers keep as their files give them, each beside the
# whole row it stands for: a dihedral line whose count of optima is not a
# number (count 0, reported), a radius field left blank (radius 0, no
# message; a radius that does not read still stops the run), an improper
# parameter row without its angle (reported and stored).  Each case is a
# script, a libraries file with one key changed and the directives of its
# .expect file (see ../scripts/run_script_test.sh).
#
# usage: library_rows.sh <velk7v7> <libraries file>
set -u
prog=$1 libs=$2
lib=$(dirname "$(realpath "$libs")")
runner=$(dirname "$(realpath "$0")")/../scripts/run_script_test.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fixtures.  Residue dihedrals of alanine alone: phi and psi, one
# optimum each, or with counts that are not numbers.
dih_head=$'# START:\nphi psi\n1\nALA 2'
printf '%s\n%s\n%s\n' "$dih_head" "-C N CA C 1 1 -60 20 -120 0" "N CA C +N 1 1 -40 20 -100 20" > "$work/resdih_whole.lib"
printf '%s\n%s\n%s\n' "$dih_head" "-C N CA C x 1 -60 20 -120 0" "N CA C +N one" > "$work/resdih_word.lib"
# The radii of the library with the hydrogen line cut before its last
# radius and the polar hydrogen's first radius blank; then one that does
# not read.
sed -e 's/^\(    H     0.22  1.20  1.20  1.20  1.20\)  1.20$/\1/' \
    -e 's/^\(    HC    \)0.22/\1    /' "$lib/radii.lib" > "$work/radii_blank.lib"
sed -e 's/^\(    H     0.22\)  1.20/\1  1.2x/' "$lib/radii.lib" > "$work/radii_word.lib"
cmp -s "$lib/radii.lib" "$work/radii_blank.lib" && { echo "radii_blank.lib: no line changed"; exit 1; }
# An improper row with and without its equilibrium angle.
printf 'IMPR\nCT1 X X CT1 0.5 0 0.0\n' > "$work/improper_whole.lib"
printf 'IMPR\nCT1 X X CT1 0.5 0\n' > "$work/improper_short.lib"

# name | libraries key and its file ("-": the libraries as they are) |
# script lines, ";" between them | expect lines, ";" between them
start="SYSTEM COMMAND = 'echo ran > ran.txt'"
params="READ_PARAMETERS FILE = "
cases=(
"resdih_whole|RESDIH_LIB resdih_whole.lib|$start|exit: 0;file: ran.txt;nolog: ^(rdrdih|wghnorm)_+[0-9]+[WE]> ;log: ^rdrdih_+263_> .*: +2 +1$"
"resdih_count_word|RESDIH_LIB resdih_word.lib|$start|exit: 0;file: ran.txt;log-count: 2 ^rdrdih_+250W> ;lines: ^rdrdih_+250W> ||| .*: -C N CA C x 1 -60 20 -120 0$;lines: ^rdrdih_+250W> ||| .*: N CA C \+N one$;log: ^rdrdih_+263_> .*: +2 +0$;nolog: input error"
"radii_blank|RADII_LIB radii_blank.lib|$start|exit: 0;file: ran.txt;nolog: ^(rdvdw|topini)_+[0-9]+[WE]> ;nolog: input error"
"radii_word|RADII_LIB radii_word.lib|$start|exit: 1;nofile: ran.txt;log: rdvdw: input error in file .*radii_word\.lib: radius 2 of type H:"
"improper_whole|-|$params'improper_whole.lib'|exit: 0;nolog: ^rdparf_+234W> ;log: ^rdparf__232_> .*: +0 +0 +0 +1 +0 +0$"
"improper_short|-|$params'improper_short.lib'|exit: 0;log-count: 1 ^rdparf__234W> ;lines: ^rdparf__234W> ||| .*: IMPROPERCT1 X X CT1 0\.5 0$;log: ^rdparf__232_> .*: +0 +0 +0 +1 +0 +0$"
)

fail=0
for c in "${cases[@]}"; do
  IFS='|' read -r name key script expect <<< "$c"
  tr ';' '\n' <<< "$script" > "$work/$name.top"
  tr ';' '\n' <<< "$expect" > "$work/$name.expect"
  if [ "$key" != - ]; then
    read -r k f <<< "$key"
    # Library paths of the libraries file are taken from the job's
    # directory, where the runner copies the fixture.
    sed "s|^$k .*|$k $f|" "$libs" > "$work/$name.libs"
    printf 'libs: %s.libs\ninclude: %s\n' "$name" "$f" >> "$work/$name.expect"
  else
    for f in $(grep -o "'[a-z_]*\.lib'" "$work/$name.top" | tr -d "'"); do
      echo "include: $f" >> "$work/$name.expect"
    done
  fi
  if ! out=$(timeout 60 bash "$runner" "$prog" "$libs" "$work/$name.top" "$work/$name.expect" 2>&1); then
    echo "case $name:"
    echo "$out" | head -60
    fail=1
  fi
done
exit $fail
