#!/usr/bin/env bash
# Times one BUILD_PROFILE iteration beside one psiblast round (and one
# jackhmmer round when hmmer is installed) on the same database: the target
# of about 326 residues against N chains (20,000 by default) made from real
# protein sequences of Debian's packages (bench/real_seqdb.py), BLOSUM62.
# Every process runs pinned to one core with one thread.  psiblast searches
# a database that makeblastdb has formatted beforehand (not timed); ours
# reads the FASTA file itself.  Prints the processor time of each whole
# process and the ratios; a peer that is not installed is skipped.  With R
# repeats (3 by default) they run in turn R times and the least and the
# median ratio are printed.
# usage: bench/build_profile_psiblast.sh [build dir] [N] [core] [R]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$src/build}")
n=${2:-20000}
core=${3:-1}
repeats=${4:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_profile_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 "$src/bench/real_seqdb.py" search "$n" 7 target.fasta db.fasta
cat > job.top <<'TOP'
READ_ALIGNMENT FILE = 'target.fasta', ALIGNMENT_FORMAT = 'FASTA', ALIGN_CODES = 'target'
ALN_TO_PROF
READ_SEQUENCE_DB SEQ_DATABASE_FILE = 'db.fasta', SEQ_DATABASE_FORMAT = 'FASTA', CHAINS_LIST = 'all'
BUILD_PROFILE FILE = 'db.fasta', RR_FILE = 'blosum62', DIRECTORY = '$(LIB)', GAP_PENALTIES_1D = -11 -1, PSEUDO_COUNT_SCALE = 0.34657, N_PROF_ITERATIONS = 1, EVALUE_CUTOFF = 0.001
TOP
seconds() {
  /usr/bin/time -o time.out -f "%U %S" taskset -c "$core" "$@" > /dev/null 2>&1 || true
  tail -1 time.out | awk '{printf "%.2f\n", $1 + $2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / (b > 0 ? b : 1e-3)}'; }
least_median() { sort -g | awk '{v[NR] = $1} END{m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "min %.2f median %.2f", v[1], m}'; }
blast=false
if command -v psiblast > /dev/null && command -v makeblastdb > /dev/null; then
  makeblastdb -in db.fasta -dbtype prot -out db > /dev/null
  blast=true
fi
: > ratios.psiblast
: > ratios.jackhmmer
for r in $(seq "$repeats"); do
  ours=$(seconds env LIBS_LIB7v7="$build/velk7v7.libs" "$build/velk7v7" job.top)
  line="build_profile N=$n, one iteration: ${ours} s"
  if $blast; then
    peer=$(seconds psiblast -query target.fasta -db db -num_iterations 1 -num_threads 1 -evalue 0.001 -outfmt 6)
    ratio "$ours" "$peer" >> ratios.psiblast && echo >> ratios.psiblast
    line="$line; psiblast: ${peer} s, ratio $(ratio "$ours" "$peer")"
  fi
  if command -v jackhmmer > /dev/null; then
    peer=$(seconds jackhmmer --cpu 0 -N 1 -E 0.001 --noali -o /dev/null target.fasta db.fasta)
    ratio "$ours" "$peer" >> ratios.jackhmmer && echo >> ratios.jackhmmer
    line="$line; jackhmmer: ${peer} s, ratio $(ratio "$ours" "$peer")"
  fi
  echo "$line"
done
for peer in psiblast jackhmmer; do
  if [ -s "ratios.$peer" ]; then
    echo "build_profile / $peer over $repeats runs: time ratio $(least_median < "ratios.$peer")"
  fi
done
