#!/usr/bin/env bash
# Times MALIGN and ZALIGN beside clustalo and mafft on the same generated
# families:
# N sequences (50 and 200 by default) of 320 to 380 residues, members of one
# random parent with 30 % of their residues changed and a few short
# insertions and deletions each.  Prints the processor time of each whole
# process, the alignment length each writes and the ratios.  A peer that is
# not installed is skipped.  MALIGN runs at its defaults (lib/as1.sim.mat and
# GAP_PENALTIES_1D of top.ini), as the peers run at theirs: with gap
# penalties far below the matrix's scores (BLOSUM62 at -11 -1) every new
# entry is spread over the sparse insertion columns of the growing block
# instead of paying a gap for them, and the alignment grows ever faster
# (7500 positions for 130 entries).
# usage: bench/malign_peers.sh [build dir] [N ...]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$src/build}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 200)
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_malign_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# Processor time (user + system, children included) of a command whose
# standard output goes to the file named first.
cpu() { local out=$1; shift; /usr/bin/time -o time.txt -f "%U %S %M" "$@" > "$out" 2> /dev/null || true; awk '{print $1 + $2}' time.txt; }
# Peak resident memory (MB) of the last command timed.
rss() { awk '{printf "%.0f", $3 / 1024}' time.txt; }
columns() { /usr/bin/python3 -c '
import sys
n = 0; first = True
for l in open(sys.argv[1]):
    if l.startswith(">"):
        if not first: break
        first = False
    else: n += len(l.strip())
print(n)' "$1"; }
for n in "${sizes[@]}"; do
  rm -f ours.fasta peer.fasta
  /usr/bin/python3 - "$n" > fam.fasta <<'PY'
import random, sys
n = int(sys.argv[1]); rng = random.Random(11); aa = "ACDEFGHIKLMNPQRSTVWY"
parent = [rng.choice(aa) for _ in range(350)]
for m in range(n):
    s = [c if rng.random() > 0.30 else rng.choice(aa) for c in parent]
    for _ in range(3):
        p = rng.randrange(len(s))
        if rng.random() < 0.5: del s[p:p + rng.randint(1, 10)]
        else: s[p:p] = [rng.choice(aa) for _ in range(rng.randint(1, 10))]
    s = s[:380]
    while len(s) < 320: s.append(rng.choice(aa))
    print(f">s{m:03d}\n{''.join(s)}")
PY
  peers=""
  for peer in clustalo mafft; do
    command -v $peer > /dev/null || continue
    case $peer in
      clustalo) t=$(cpu /dev/null clustalo -i fam.fasta -o peer.fasta --threads=1 --force) ;;
      mafft) t=$(cpu peer.fasta mafft --thread 1 --quiet fam.fasta) ;;
    esac
    peers="$peers $peer:$t:$(columns peer.fasta)"
  done
  # MALIGN and ZALIGN (residue feature alone, its default) at their defaults.
  for cmd in MALIGN ZALIGN; do
    rm -f ours.fasta
    printf "%s\n" "READ_ALIGNMENT FILE = 'fam.fasta', ALIGNMENT_FORMAT = 'FASTA', ALIGN_CODES = 'all'" "$cmd" \
      "WRITE_ALIGNMENT FILE = 'ours.fasta', ALIGNMENT_FORMAT = 'FASTA'" > job.top
    ours=$(cpu /dev/null env LIBS_LIB7v7="$build/velk7v7.libs" "$build/velk7v7" job.top)
    if [ ! -s ours.fasta ]; then echo "$cmd N=$n: no alignment written (see job.log)"; continue; fi
    line="$cmd N=$n: ${ours} s, $(rss) MB, $(columns ours.fasta) columns"
    for p in $peers; do
      IFS=: read -r peer t cols <<< "$p"
      line="$line; $peer: ${t} s, $cols columns, ratio $(awk -v a="$ours" -v b="$t" 'BEGIN{printf "%.2f", a / (b > 0 ? b : 1e-3)}')"
    done
    echo "$line"
  done
done
