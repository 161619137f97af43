#!/usr/bin/python3
"""zalign on three different real cytochromes c, from unaligned sequences,
with each feature alone and with features combined.

Each run must end normally with no error and no NaN in its log, keep every
residue of every structure in the alignment it writes, and report a quality
score (structurally equivalent residue pairs within 3.5 A after pairwise
superposition).  The quality of each run is printed beside the number of
equivalent pairs gemmi finds over the same alignment (its own
superposition, CA atoms within 3.5 A); the two must agree, and the runs
with informative features must find at least 85% of the shortest chain
equivalent.

usage: zalign_cross.py <velk7v7> <libs.lib> <lib dir> <work dir> <examples dir>
Exit status 77 (skipped) when gemmi or the structures are not installed."""
import itertools
import os
import re
import shutil
import subprocess
import sys

velk, libs, libdir, work, examples = sys.argv[1:6]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cytochrome_set import CODES as codes, ca_atoms, prepare  # noqa: E402

gemmi = prepare(work, examples, ())
env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=libdir)


cas = {c: ca_atoms(gemmi, os.path.join(work, c + ".pdb")) for c in codes}
nres = {c: len(cas[c]) for c in codes}

# name, weights, extra settings, whether the run must find the chains'
# common core (the accessibility and secondary-structure classes alone
# carry too little to place every residue; their runs must only end well)
runs = [
    ("residue", "1 0 0 0 0 0", "", True),
    ("profile", "1 0 0 0 0 0", ", ALIGN_WHAT = 'PROFILE', RR_MATRIX_AS_READ = ON, FEATURE_GAP_PENALTIES = -2000 -1100", True),
    ("distance", "0 1 0 0 0 0", ", FEATURE_GAP_PENALTIES = 300 30", True),
    ("accessibility", "0 0 1 0 0 0", ", FEATURE_GAP_PENALTIES = 300 30", False),
    ("secondary", "0 0 0 1 0 0", ", FEATURE_GAP_PENALTIES = 300 30", False),
    ("conformation", "0 0 0 0 1 0", ", FEATURE_GAP_PENALTIES = 1000 100", True),
    ("residue+distance", "1 1 0 0 0 0", "", True),
    ("all five", "1 1 1 1 1 0", ", FEATURE_GAP_PENALTIES = 300 30", True),
    ("all five standardised", "1 1 1 1 1 0", ", NORMALIZE_PP_SCORES = ON", False),
    ("tree, gap function", "1 1 0 0 0 0", ", ALIGNMENT_MODE = 'TREE', ALIGN_BLOCK = 0, GAP_FUNCTION = ON", True),
]
failures = []
for k, (name, weights, extra, core) in enumerate(runs):
    d = os.path.join(work, f"run{k}")
    os.makedirs(d)
    for c in codes:
        shutil.copy(os.path.join(work, c + ".pdb"), d)
    with open(os.path.join(d, "job.top"), "w") as f:
        f.write("ZALIGN ALIGN_CODES = " + " ".join(f"'{c}'" for c in codes) + ", ATOM_FILES = " +
                " ".join(f"'{c}.pdb'" for c in codes) + f", ATOM_FILES_DIRECTORY = './', FEATURE_WEIGHTS = {weights}" +
                f", OUTPUT = 'QUALITY'{extra}\n")
        f.write("WRITE_ALIGNMENT FILE = 'out.ali'\n")
    r = subprocess.run([velk, "job.top"], cwd=d, env=env, capture_output=True, text=True)
    log = open(os.path.join(d, "job.log")).read()
    problems = []
    if r.returncode != 0:
        problems.append(f"exit status {r.returncode}")
    if re.search(r"E>", log):
        problems.append("error lines in the log")
    if re.search(r"\bnan\b|NaN", log, re.IGNORECASE):
        problems.append("NaN in the log")
    m = re.search(r"QUALITY_SCORE of the multiple alignment:\s+(\S+)", log)
    qs = float(m.group(1)) if m else None
    seqs, cur = {}, None
    if os.path.exists(os.path.join(d, "out.ali")):
        for line in open(os.path.join(d, "out.ali")):
            line = line.rstrip("\n")
            if line.startswith(">P1;"):
                cur = line[4:].strip()
                seqs[cur] = ""
            elif cur and line and not line.startswith(("structure", "sequence")):
                seqs[cur] += line.strip().rstrip("*")
    for c in codes:
        if len(seqs.get(c, "").replace("-", "")) != nres[c]:
            problems.append(f"{c} does not keep its {nres[c]} residues")
    # gemmi's equivalent pairs over the same alignment, per pair of entries.
    ours = []
    if not problems:
        idx = {}
        for c in codes:
            n, row = 0, []
            for ch in seqs[c]:
                row.append(n if ch != "-" else None)
                n += ch != "-"
            idx[c] = row
        for a, b in itertools.combinations(codes, 2):
            pairs = [(idx[a][k], idx[b][k]) for k in range(len(idx[a])) if idx[a][k] is not None and idx[b][k] is not None]
            pairs = [(p, q) for p, q in pairs if cas[a][p] and cas[b][q]]
            pa = [cas[a][p].pos for p, q in pairs]
            pb = [cas[b][q].pos for p, q in pairs]
            if len(pa) < 3:
                ours.append(0)
                continue
            sup = gemmi.superpose_positions(pa, pb)
            moved = [gemmi.Position(sup.transform.apply(p)) for p in pb]
            ours.append(sum(1 for p, q in zip(pa, moved) if p.dist(q) <= 3.5))
    gq = sum(ours) / len(ours) if ours else None
    line = f"{name}: quality {qs}, gemmi equivalent pairs (mean) {gq}"
    print(line)
    if qs is None:
        problems.append("no quality score")
    elif gq is not None and abs(qs - gq) > 0.05:
        problems.append(f"quality {qs} but gemmi finds {gq:.1f}")
    if core:
        if gq is None or gq < 0.85 * min(nres.values()):
            problems.append(f"only {gq} equivalent pairs")
    if problems:
        failures.append(name + ": " + "; ".join(problems))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
