#!/usr/bin/env bash
# Times seqfilter beside cd-hit on the same generated database: N chains
# (2,000 and 10,000 by default) in families of ten (a real protein sequence
# of Debian's packages with 40 % of its residues changed as the parent, and
# members with 2 % changed; bench/real_seqdb.py), grouped at 95 % identity
# by both.  Each side runs RUNS times (5 by default, one after the other on
# the same file); prints the minimum and the median of the processor time
# of each whole process, the groups each finds, the ratios of the minima and
# of the medians, and the growth from the first size.  cd-hit's side is
# skipped when it is not installed.
# usage: [RUNS=n] bench/seqfilter_cdhit.sh [build dir] [N ...]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$src/build}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2000 10000)
runs=${RUNS:-5}
# "min median" of the processor times [s] (user + system) of runs of a
# command, one per run.
min_median() {
  local t=()
  for ((k = 0; k < runs; k++)); do
    t+=("$( { /usr/bin/time -f "%U %S" "$@" > /dev/null; } 2>&1 | tail -1 | awk '{print $1 + $2}')")
  done
  printf '%s\n' "${t[@]}" | sort -g | awk '{v[NR] = $1} END {print v[1], v[int((NR + 1) / 2)]}'
}
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_seqfilter_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
for n in "${sizes[@]}"; do
  /usr/bin/python3 "$src/bench/real_seqdb.py" families "$n" 7 db.fasta
  cat > job.top <<'TOP'
READ_SEQUENCE_DB SEQ_DATABASE_FILE = 'db.fasta', SEQ_DATABASE_FORMAT = 'FASTA', CHAINS_LIST = 'all'
SEQFILTER RR_FILE = '$(LIB)/blosum62.mat', GAP_PENALTIES_1D = -11 -1, MATRIX_OFFSET = 0, SEQ_IDENTITY_CUT = 95, SEQ_LENGTH_CUT = 10, SEQ_COVERAGE_CUT = 10, GROUP_FILE = 'db.grp', REPRESENTATIVES_FILE = 'db.rep'
TOP
  read -r ours ours_med < <(min_median env LIBS_LIB7v7="$build/velk7v7.libs" "$build/velk7v7" job.top)
  groups=$(grep -c ':' db.grp || true)
  line="seqfilter N=$n: min ${ours} s, median ${ours_med} s, $groups groups"
  if command -v cd-hit > /dev/null; then
    read -r peer peer_med < <(min_median cd-hit -i db.fasta -o cdhit.out -c 0.95 -n 5 -T 1 -M 0)
    pgroups=$(grep -c '^>Cluster' cdhit.out.clstr)
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / (b > 0 ? b : 1e-3)}'; }
    line="$line; cd-hit: min ${peer} s, median ${peer_med} s, $pgroups groups"
    line="$line; ratio of minima $(ratio "$ours" "$peer"), of medians $(ratio "$ours_med" "$peer_med")"
  fi
  if [ -n "${first:-}" ]; then
    line="$line; growth from N=$first_n: x$(awk -v a="$ours" -v b="$first" 'BEGIN{printf "%.1f", a / (b > 0 ? b : 1e-3)}')"
  else
    first=$ours
    first_n=$n
  fi
  echo "$line"
done
