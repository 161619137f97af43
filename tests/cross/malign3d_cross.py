#!/usr/bin/python3
"""Cross-check of malign3d's fitted files on different real structures.

Three cytochromes c of different species and PDB entries (ASTRAL domain
files in different frames) are aligned as their published multiple
alignment says and superposed by malign3d, which writes one fitted file per
structure.  gemmi then reads the fitted files and the alignment malign3d
wrote, and over the framework (the positions where every structure has a CA
atom) measures for each pair of structures:
  - the CA RMSD as the files stand, and
  - the CA RMSD after gemmi's own least-squares superposition.
The files superpose when the first is within 0.05 A of the second (nothing
left to gain by moving them) and below 2 A; before fitting, the same pairs
stand far apart (so the check is not met by files that never moved).

usage: malign3d_cross.py <velk7v7> <libs.lib> <lib dir> <work dir> <examples dir>
Exit status 77 (skipped) when gemmi or the structures are not installed."""
import itertools
import math
import os
import shutil
import subprocess
import sys

velk, libs, libdir, work, examples = sys.argv[1:6]
aln_file = os.path.join(examples, "cytc.aln")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cytochrome_set import CODES as codes, ca_atoms, prepare  # noqa: E402

gemmi = prepare(work, examples, ("cytc.aln",))
env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=libdir)

# The published alignment of the three, as PIR (columns of gaps only dropped).
rows = {c: "" for c in codes}
with open(aln_file) as f:
    for line in f:
        w = line.split()
        if len(w) == 2 and w[0].endswith(".pdb") and w[0][:-4] in rows:
            rows[w[0][:-4]] += w[1]
cols = [k for k in range(len(rows[codes[0]])) if any(rows[c][k] != "-" for c in codes)]
with open(os.path.join(work, "cyt.ali"), "w") as f:
    for c in codes:
        seq = "".join(rows[c][k] for k in cols)
        f.write(f">P1;{c}\nstructureX:{c}:FIRST:@:END:@::::\n{seq}*\n\n")

with open(os.path.join(work, "job.top"), "w") as f:
    f.write("READ_ALIGNMENT FILE = 'cyt.ali', ALIGN_CODES = 'all'\n")
    f.write("MALIGN3D ALIGN_CODES = " + " ".join(f"'{c}'" for c in codes) +
            ", ATOM_FILES = " + " ".join(f"'{c}.pdb'" for c in codes) +
            ", ATOM_FILES_DIRECTORY = './', WRITE_FIT = ON\n")
    f.write("WRITE_ALIGNMENT FILE = 'fitted.ali'\n")
r = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
if r.returncode != 0:
    raise SystemExit(f"velk7v7 exit status {r.returncode}")


# The alignment malign3d wrote: residue index (0-based) of each entry per position.
seqs, cur = {}, None
with open(os.path.join(work, "fitted.ali")) as f:
    lines = f.read().splitlines()
for i, line in enumerate(lines):
    if line.startswith(">P1;"):
        cur = line[4:].strip()
        seqs[cur] = ""
        continue
    if cur and not line.startswith(("structure", "sequence")) and line.strip():
        seqs[cur] += line.strip().rstrip("*")
index = {}
for c in codes:
    n, idx = 0, []
    for ch in seqs[c]:
        idx.append(n if ch != "-" else None)
        n += ch != "-"
    index[c] = idx

fitted = {c: [a.pos if a else None for a in ca_atoms(gemmi, os.path.join(work, c + ".fit"))] for c in codes}
original = {c: [a.pos if a else None for a in ca_atoms(gemmi, os.path.join(work, c + ".pdb"))] for c in codes}
frame = [k for k in range(len(index[codes[0]]))
         if all(index[c][k] is not None and fitted[c][index[c][k]] is not None for c in codes)]
print(f"framework positions: {len(frame)} of {len(index[codes[0]])}")
failures = [] if len(frame) >= 80 else [f"framework of {len(frame)} positions only"]


def current_rmsd(a, b):
    return math.sqrt(sum(p.dist(q) ** 2 for p, q in zip(a, b)) / len(a))


for a, b in itertools.combinations(codes, 2):
    pa = [fitted[a][index[a][k]] for k in frame]
    pb = [fitted[b][index[b][k]] for k in frame]
    oa = [original[a][index[a][k]] for k in frame]
    ob = [original[b][index[b][k]] for k in frame]
    as_written = current_rmsd(pa, pb)
    best = gemmi.superpose_positions(pa, pb).rmsd
    before = current_rmsd(oa, ob)
    line = f"{a} {b}: as written {as_written:.3f} A, gemmi superposition {best:.3f} A, before fitting {before:.1f} A"
    print(line)
    if as_written > best + 0.05 or as_written > 2.0 or before < 5.0:
        failures.append(line)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
