#!/usr/bin/env bash
# The cytochrome c modelling example (examples/model_cytc.top) run several
# ways, every run's model compared with the first one's atom for atom (the
# ATOM and HETATM records of the PDB file and the atom lines of the mmCIF
# file), and its objective function (the PDB file's remark, seven
# decimals) and its log's lines on the starts and the model written with
# the first one's.
#
#   same_model.sh paths <velk7v7> <libraries file> <examples dir> <work dir>
#     the kernels' instruction sets this processor has, each forced by
#     VELK_ISA (baseline first, then avx2, avx512); a set the processor lacks
#     must be refused with the note on standard error and is not run.
#   same_model.sh emulated <velk7v7> <libraries file> <examples dir> <work dir>
#     the program as built, natively and under user-mode emulation of a
#     baseline x86-64 processor (qemu-x86_64 -cpu qemu64) and of a Haswell
#     (AVX2, no AVX-512): it must run on both, with the instruction set
#     the emulated processor has, and write the native run's model.
#     Exit status 77 (skipped) when qemu-x86_64 is not installed.
set -u
mode=$1 prog=$(realpath "$2") libs=$(realpath "$3") examples=$(realpath "$4") work=$5
SKIP=77
job=model_cytc

# run <name> <command...>: the job in <work>/<name>, in the background.
pids=() names=()
run() {
  local name=$1 dir=$work/$1 t0=$SECONDS
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$examples/$job.top" "$examples/cytc.ali" "$examples/d1crj.pdb" "$dir/"
  (
    cd "$dir" && env -u VELK_LIB LIBS_LIB7v7="$libs" "$@" "$job.top" > stdout.txt 2> stderr.txt
    echo $? > status
    echo $((SECONDS - t0)) > seconds
  ) &
  pids+=($!)
  names+=("$name")
}

# The lines to compare: atoms of both model files, the log's start lines.
atoms_pdb() { grep -E '^(ATOM  |HETATM)' "$1/cytc_target.pdb"; }
atoms_cif() { grep -E '^(ATOM|HETATM) ' "$1/cytc_target.cif"; }
log_lines() { grep -E '^ *(start [0-9]+:|model written)' "$1/$job.log"; }

compare() {
  local ref=$work/$1 dir=$work/$2 fail=0 status
  status=$(cat "$dir/status")
  if [ "$status" != 0 ]; then
    tail -5 "$dir/stderr.txt" "$dir/$job.log" 2> /dev/null
    echo "FAIL $2: exit status $status"
    return 1
  fi
  if grep -Eq '^[a-z_0-9]+E>|_[0-9]+E>' "$dir/$job.log"; then
    echo "FAIL $2: error in the log"
    return 1
  fi
  if [ "$1" = "$2" ]; then
    echo "ok $2: ran (the reference)"
    return 0
  fi
  local n
  n=$(atoms_pdb "$ref" | wc -l)
  if [ "$n" -lt 500 ]; then
    echo "FAIL $1: only $n atoms in its model"
    return 1
  fi
  if ! diff <(atoms_pdb "$ref") <(atoms_pdb "$dir") > "$dir/pdb.diff"; then
    echo "FAIL $2: PDB model differs from $1's in $(grep -c '^>' "$dir/pdb.diff") of $n atoms"
    head -6 "$dir/pdb.diff"
    fail=1
  fi
  if ! diff <(grep '^REMARK .*OBJECTIVE FUNCTION' "$ref/cytc_target.pdb") \
            <(grep '^REMARK .*OBJECTIVE FUNCTION' "$dir/cytc_target.pdb"); then
    echo "FAIL $2: the model's objective function differs from $1's"
    fail=1
  fi
  if ! diff <(atoms_cif "$ref") <(atoms_cif "$dir") > /dev/null; then
    echo "FAIL $2: mmCIF model differs from $1's"
    fail=1
  fi
  if ! diff <(log_lines "$ref") <(log_lines "$dir"); then
    echo "FAIL $2: the log's start lines differ from $1's"
    fail=1
  fi
  [ $fail -eq 0 ] && echo "ok $2: the same $n atoms as $1"
  return $fail
}

mkdir -p "$work"
case $mode in
  paths)
    for isa in baseline avx2 avx512; do
      # A set the processor lacks is refused at the start with a note.
      note=$(echo "" | LIBS_LIB7v7="$libs" VELK_ISA=$isa "$prog" - 2>&1 > /dev/null | grep -F "VELK_ISA=$isa")
      if [ -n "$note" ]; then
        echo "$isa: not run ($note)"
        continue
      fi
      run "$isa" env VELK_ISA="$isa" "$prog"
    done
    ;;
  emulated)
    if ! command -v qemu-x86_64 > /dev/null; then
      echo "SKIPPED: qemu-x86_64 not installed (Debian: apt-get install qemu-user)"
      exit $SKIP
    fi
    # The emulated processors lack the wider sets: asking for one gives
    # the note and the widest set they have.
    for want in "Haswell avx512 avx2" "qemu64 avx2 baseline"; do
      read -r cpu isa got <<< "$want"
      note=$(echo "" | LIBS_LIB7v7="$libs" VELK_ISA=$isa qemu-x86_64 -cpu "$cpu" "$prog" - 2>&1 > /dev/null)
      if ! grep -qF "VELK_ISA=$isa: this processor cannot run it; the $got path is taken" <<< "$note"; then
        echo "FAIL: under an emulated $cpu, VELK_ISA=$isa gave: ${note:-no note}"
        exit 1
      fi
    done
    run native "$prog"
    run qemu64 qemu-x86_64 -cpu qemu64 "$prog"
    run haswell qemu-x86_64 -cpu Haswell "$prog"
    ;;
  *)
    echo "usage: same_model.sh paths|emulated <velk7v7> <libraries file> <examples dir> <work dir>" >&2
    exit 2
    ;;
esac

fail=0
for k in "${!pids[@]}"; do
  wait "${pids[$k]}"
  echo "${names[$k]}: $(cat "$work/${names[$k]}/seconds") s"
done
for name in "${names[@]}"; do
  compare "${names[0]}" "$name" || fail=1
done
exit $fail
