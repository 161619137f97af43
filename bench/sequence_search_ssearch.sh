#!/usr/bin/env bash
# Times one SEQUENCE_SEARCH pass beside ssearch36 on the same database: a
# target of about 326 residues against N chains (20,000 by default) made
# from real protein sequences of Debian's packages (bench/real_seqdb.py),
# BLOSUM62, gaps -11 -1, local alignment, no shuffles.  Both run pinned to
# one core (ssearch36 with one thread).  Prints the processor time and the
# peak resident size of each whole process and the ratios; ssearch36's side
# is skipped when it is not installed.  With R repeats (3 by default) the
# two run in turn R times and the least and the median ratio are printed.
# usage: bench/sequence_search_ssearch.sh [build dir] [N] [core] [R]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$src/build}")
n=${2:-20000}
core=${3:-1}
repeats=${4:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_search_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 "$src/bench/real_seqdb.py" search "$n" 7 target.fasta db.fasta
{ echo ">P1;target"; echo "sequence:target:::::::0.00: 0.00"; sed -n 2p target.fasta; echo "*"; } > target.chn
cat > job.top <<'TOP'
READ_SEQUENCE_DB SEQ_DATABASE_FILE = 'db.fasta', SEQ_DATABASE_FORMAT = 'FASTA', CHAINS_LIST = 'all'
SEQUENCE_SEARCH FILE = 'target.chn', ALIGN_CODES = 'target', RR_FILE = '$(LIB)/blosum62.mat', GAP_PENALTIES_1D = -11 -1, MATRIX_OFFSET = 0, LOCAL_ALIGNMENT = ON, N_TOP_CHAINS = 20, N_RANDOMIZATIONS = 0, WRITE_SEQSEARCH = ON
TOP
measure() {  # prints "seconds kilobytes" of the whole process
  /usr/bin/time -o time.out -f "%U %S %M" taskset -c "$core" "$@" > /dev/null 2>&1 || true
  tail -1 time.out | awk '{printf "%.2f %d\n", $1 + $2, $3}'
}
# The least and the median of a list of numbers, one a line.
least_median() { sort -g | awk '{v[NR] = $1} END{m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "min %.2f median %.2f", v[1], m}'; }
residues=$(awk '!/^>/{s += length($0)} END{print s}' db.fasta)
tlen=$(sed -n 2p target.fasta | tr -d '\n' | wc -c)
: > ratios.time
: > ratios.memory
for r in $(seq "$repeats"); do
  read -r ours ours_kb < <(measure env LIBS_LIB7v7="$build/velk7v7.libs" "$build/velk7v7" job.top)
  line="sequence_search N=$n ($residues residues, target $tlen): ${ours} s, $((ours_kb / 1024)) MB"
  line="$line, $(awk -v s="$ours" -v a="$residues" -v b="$tlen" 'BEGIN{printf "%.2f GCUPS", a * b / (s > 0 ? s : 1e-3) / 1e9}')"
  if command -v ssearch36 > /dev/null; then
    read -r peer peer_kb < <(measure ssearch36 -q -T 1 -s BL62 -f -11 -g -1 -m 8 -b 20 -d 0 target.fasta db.fasta)
    tr=$(awk -v a="$ours" -v b="$peer" 'BEGIN{printf "%.2f", a / (b > 0 ? b : 1e-3)}')
    mr=$(awk -v a="$ours_kb" -v b="$peer_kb" 'BEGIN{printf "%.2f", a / (b > 0 ? b : 1)}')
    echo "$tr" >> ratios.time
    echo "$mr" >> ratios.memory
    line="$line; ssearch36: ${peer} s, $((peer_kb / 1024)) MB; time ratio $tr, memory ratio $mr"
  fi
  echo "$line"
done
if [ -s ratios.time ]; then
  echo "sequence_search / ssearch36 over $repeats runs: time ratio $(least_median < ratios.time), memory ratio $(least_median < ratios.memory)"
fi
