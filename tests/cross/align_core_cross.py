#!/usr/bin/python3
"""Cross-check of the affine-gap core against EMBOSS on 50 random pairs.

  align_core_cross.py global|local <align_core_dump> <workdir>

Each pair is a random protein sequence and a mutated copy of it (point
substitutions, insertions and deletions), 20 to 150 residues, scored with
BLOSUM62.  The core charges a gap of L residues GO + L x GE; EMBOSS charges
open + (L - 1) x extend, so open = -(GO + GE) and extend = -GE.  global: the
total equals needle's with end gaps charged like inner gaps (-endweight);
local: the total equals water's.  In both modes the total recomputed from
the returned alignment equals the reported one, and the alignment holds
every residue of both sequences once, in order.
Exit status 77 when EMBOSS or Biopython is not installed.
"""
import os
import random
import re
import shutil
import subprocess
import sys

SKIP = 77
GO, GE = -9.0, -1.0          # EMBOSS: open 10, extend 1
AA = "ACDEFGHIKLMNPQRSTVWY"


def mutate(rng, seq):
    out = []
    for c in seq:
        r = rng.random()
        if r < 0.06:
            continue                                   # deletion
        if r < 0.30:
            c = rng.choice(AA)                         # substitution
        out.append(c)
        if rng.random() < 0.05:
            out.extend(rng.choice(AA) for _ in range(rng.randint(1, 4)))  # insertion
    return "".join(out) or rng.choice(AA)


def run_core(dump, matrix, a, b, local):
    values = [str(matrix[x, y]) for y in b for x in a]   # by columns
    text = f"{GO} {GE} {1 if local else 0} {len(a)} {len(b)}\n" + " ".join(values) + "\n"
    out = subprocess.run([dump], input=text, capture_output=True, text=True, check=True).stdout.split("\n")
    score = float(out[0].split()[1])
    pairs = [tuple(int(v) for v in l.split()) for l in out[1:] if l.strip()]
    return score, pairs


def recompute(matrix, a, b, pairs, local):
    idx = range(len(pairs))
    aligned = [p for p in idx if pairs[p][0] and pairs[p][1]]
    if local:
        if not aligned:
            return 0.0
        idx = range(aligned[0], aligned[-1] + 1)
    total, run, kind = 0.0, 0, 0
    for p in idx:
        i, j = pairs[p]
        k = 0 if i and j else (1 if i else 2)
        if k == 0 or k != kind:
            if run:
                total += GO + run * GE
            run = 0
        kind = k
        if k == 0:
            total += matrix[a[i - 1], b[j - 1]]
        else:
            run += 1
    if run:
        total += GO + run * GE
    return total


def emboss_score(work, program, a, b):
    fa, fb, out = (os.path.join(work, n) for n in ("a.fa", "b.fa", "out.txt"))
    with open(fa, "w") as f:
        f.write(">a\n" + a + "\n")
    with open(fb, "w") as f:
        f.write(">b\n" + b + "\n")
    args = [program, "-asequence", fa, "-bsequence", fb, "-gapopen", str(-(GO + GE)), "-gapextend", str(-GE),
            "-datafile", "EBLOSUM62", "-outfile", out, "-auto"]
    if program == "needle":
        args += ["-endweight", "-endopen", str(-(GO + GE)), "-endextend", str(-GE)]
    subprocess.run(args, check=True, capture_output=True)
    with open(out) as f:
        return float(re.search(r"^# Score: *(\S+)", f.read(), re.M).group(1))


def main():
    mode, dump, work = sys.argv[1], sys.argv[2], sys.argv[3]
    local = mode == "local"
    program = "water" if local else "needle"
    if shutil.which(program) is None:
        print(f"{program} not installed: skipped")
        return SKIP
    try:
        from Bio.Align import substitution_matrices
    except ImportError:
        print("Biopython not installed: skipped")
        return SKIP
    matrix = substitution_matrices.load("BLOSUM62")
    os.makedirs(work, exist_ok=True)
    rng = random.Random(33)
    agree = recomputed = complete = 0
    n = 50
    for k in range(n):
        a = "".join(rng.choice(AA) for _ in range(rng.randint(20, 150)))
        b = mutate(rng, a)
        score, pairs = run_core(dump, matrix, a, b, local)
        peer = emboss_score(work, program, a, b)
        if abs(score - peer) < 1e-3:
            agree += 1
        else:
            print(f"pair {k}: {len(a)} x {len(b)}: ours {score}, {program} {peer}")
        if abs(recompute(matrix, a, b, pairs, local) - score) < 1e-3:
            recomputed += 1
        else:
            print(f"pair {k}: recomputed total differs from {score}")
        if [p[0] for p in pairs if p[0]] == list(range(1, len(a) + 1)) and \
                [p[1] for p in pairs if p[1]] == list(range(1, len(b) + 1)):
            complete += 1
        else:
            print(f"pair {k}: the alignment loses or repeats residues")
    print(f"{mode}: totals equal to {program}'s {agree}/{n}, recomputed {recomputed}/{n}, complete {complete}/{n}")
    return 0 if agree == n and recomputed == n and complete == n else 1


if __name__ == "__main__":
    sys.exit(main())
