#!/usr/bin/python3
"""align3d's choice among its starts, on every pair of small divergent
domains.  With ALIGN3D_REPEAT and OUTPUT = 'LONG' every run writes its
summary: run 1 from the given (here ungapped) alignment, runs 2 to 4 from
the N termini, the C termini and the centres together, then the final run
from the kept alignment.  The kept run is the first with the most aligned
residues (a later run replaces it only with strictly more), so the final
run starts from its alignment: its first cycle repeats the kept run's last
cycle (pairs within the cut-off, aligned pairs, both RMS) and it aligns as
many residues.  Messages 322 to 324 report the counts of runs 2 to 4.
Prints how many pairs had a tie between runs that ended differently (the
earlier kept).  When TMalign is installed it also prints the TM-score of
align3d's final alignments (TMalign -I, mean of both normalisations) beside
TM-align's own, and fails if align3d's mean falls below a floor set from
the measured value (0.371 measured; TM-align 0.477).

usage: align3d_runs.py <velk7v7> <libs.lib> <lib dir> <work dir> <pdb> <pdb> [<pdb> ...]
Exit status 77 (skipped) with fewer than two structures."""
import itertools
import os
import re
import shutil
import subprocess
import sys

velk, libs, libdir, work = sys.argv[1:5]
FLOOR = 0.35  # mean TM-score of align3d's alignments: 0.371 measured
pdbs = [p for p in sys.argv[5:] if os.path.exists(p)]
if len(pdbs) < 2:
    print("fewer than two structures: skipped")
    sys.exit(77)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
for p in pdbs:
    shutil.copy(p, work)
names = [os.path.splitext(os.path.basename(p))[0] for p in pdbs]
pairs = list(itertools.combinations(names, 2))
with open(os.path.join(work, "job.top"), "w") as t:
    for n, (a, b) in enumerate(pairs):
        t.write(f"ALIGN3D ALIGN_CODES = '{a}' '{b}', ATOM_FILES = '{a}' '{b}', ATOM_FILES_DIRECTORY = './', "
                "ALIGN3D_REPEAT = ON, OUTPUT = 'LONG'\n"
                f"WRITE_ALIGNMENT FILE = 'out{n}.fa', ALIGNMENT_FORMAT = 'FASTA'\n"
                "DELETE_ALIGNMENT\n")
env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=libdir)
r = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
if r.returncode != 0:
    print("align3d job failed:", r.returncode)
    sys.exit(1)

# The log as a list of runs: each run's cycle lines (pairs within cut-off,
# aligned pairs, RMS within cut-off, RMS of all pairs) and its count of
# aligned residues; the start messages in order.
cycle = re.compile(r"^inialig_318_> .*:\s+\d+\s+(\d+)\s+(\d+)\s+([-0-9.]+)\s+([-0-9.]+)\s+[-0-9.]+$")
count = re.compile(r"^     Numb of aligned residues\s+:\s+(\d+)$")
start = re.compile(r"^align3d_32[234]_> .*:\s+(\d+)$")
runs, starts, cycles = [], [], []
for line in open(os.path.join(work, "job.log")):
    if m := cycle.match(line):
        cycles.append((int(m[1]), int(m[2]), float(m[3]), float(m[4])))
    elif m := count.match(line):
        runs.append((cycles, int(m[1])))
        cycles = []
    elif m := start.match(line):
        starts.append(int(m[1]))
if len(runs) != 5 * len(pairs) or len(starts) != 3 * len(pairs):
    print(f"{len(runs)} summaries and {len(starts)} start messages for {len(pairs)} pairs "
          f"(5 and 3 per pair expected)")
    sys.exit(1)

bad = ties = 0


def same_cycle(u, v):
    return u[:2] == v[:2] and abs(u[2] - v[2]) <= 2e-4 and abs(u[3] - v[3]) <= 2e-4


for n, (a, b) in enumerate(pairs):
    tried, final = runs[5 * n:5 * n + 4], runs[5 * n + 4]
    counts = [c for _, c in tried]
    kept = counts.index(max(counts))
    why = []
    if counts[1:] != starts[3 * n:3 * n + 3]:
        why.append(f"messages 322-324 report {starts[3 * n:3 * n + 3]}, the runs {counts[1:]}")
    if final[1] != counts[kept]:
        why.append(f"final run aligns {final[1]}, the kept run {kept + 1} {counts[kept]}")
    if not final[0] or not same_cycle(final[0][0], tried[kept][0][-1]):
        why.append(f"final run does not start where run {kept + 1} ended")
    later = [k for k in range(kept + 1, 4) if counts[k] == counts[kept]]
    if any(not same_cycle(tried[k][0][-1], tried[kept][0][-1]) for k in later):
        ties += 1
    if why:
        print(f"{a} {b}: runs {counts}, final {final[1]}: " + "; ".join(why))
        bad += 1
print(f"{len(pairs)} pairs: kept run = first with most aligned residues in {len(pairs) - bad}; "
      f"{ties} with a tie between runs that ended differently")

tmalign = shutil.which("TMalign")
floor_ok = True
if tmalign:
    def tm(args):
        out = subprocess.run([tmalign] + args, cwd=work, capture_output=True, text=True).stdout
        v = [float(x) for x in re.findall(r"^TM-score= ([0-9.]+)", out, re.M)]
        return sum(v[:2]) / 2 if len(v) >= 2 else 0.0

    def rows(path):
        seqs, name = {}, None
        for line in open(path):
            line = line.strip()
            if line.startswith(">"):
                name = line[1:]
                seqs[name] = ""
            elif name:
                seqs[name] += line
        return list(seqs.values())

    ours, peer = [], []
    for n, (a, b) in enumerate(pairs):
        ra, rb = rows(os.path.join(work, f"out{n}.fa"))
        with open(os.path.join(work, "ours.fa"), "w") as f:
            f.write(f">a\n{ra}\n>b\n{rb}\n")
        ours.append(tm([a + ".pdb", b + ".pdb", "-I", "ours.fa"]))
        peer.append(tm([a + ".pdb", b + ".pdb"]))
    mo, mp = sum(ours) / len(ours), sum(peer) / len(peer)
    print(f"mean TM-score of the alignments: align3d {mo:.4f}, TM-align {mp:.4f}")
    floor_ok = mo >= FLOOR
else:
    print("TMalign not installed: TM-scores not measured")
sys.exit(0 if bad == 0 and floor_ok else 1)
