#!/usr/bin/python3
"""Cross-checks of superpose and compare on a real structure.

1. A copy turned and shifted by a known motion: superpose brings it back to
   RMS <= 0.001 and prints the inverse rotation (within 1e-3).
2. A copy with every atom moved at random (0.3 A): superpose's RMS before and
   after equal an independent Kabsch fit in numpy over the same atom pairs
   (every atom with its namesake, the structure read by gemmi).
3. compare of the structure with itself and with the turned copy: the
   position and distance comparison tables are zero, and the four plot data
   tables, read by a parser of their fixed columns, hold zero deviations and
   equal angles for both structures.

usage: superpose_compare_cross.py <velk7v7> <libs.lib> <lib dir> <work dir> <pdb>
Exit status 77 (skipped) when numpy or gemmi is missing."""
import os
import re
import shutil
import subprocess
import sys

try:
    import gemmi
    import numpy as np
except ImportError:
    print("numpy or gemmi not installed: skipped")
    sys.exit(77)

velk, libs, libdir, work, pdb = sys.argv[1:6]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=libdir)
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(name, script):
    with open(os.path.join(work, name + ".top"), "w") as f:
        f.write(script)
    r = subprocess.run([velk, name + ".top"], cwd=work, env=env, capture_output=True, text=True)
    with open(os.path.join(work, name + ".log")) as f:
        log = f.read()
    check(r.returncode == 0, f"{name}: exit status {r.returncode}")
    return log


def atoms(path):
    st = gemmi.read_structure(path)
    return np.array([[a.pos.x, a.pos.y, a.pos.z] for r in st[0][0] for a in r], dtype=float)


def write_moved(src, dst, xyz):
    """The PDB file with the ATOM coordinates replaced, in file order."""
    k = 0
    with open(src) as f, open(dst, "w") as g:
        for line in f:
            if line.startswith("ATOM"):
                x, y, z = xyz[k]
                line = line[:30] + f"{x:8.3f}{y:8.3f}{z:8.3f}" + line[54:]
                k += 1
            g.write(line)


def kabsch_rms(a, b):
    """RMS of b fitted onto a (Kabsch, with the reflection guard)."""
    ca, cb = a.mean(axis=0), b.mean(axis=0)
    h = (b - cb).T @ (a - ca)
    u, _, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1, 1, d]) @ u.T
    moved = (b - cb) @ r.T + ca
    return float(np.sqrt(((moved - a) ** 2).sum(axis=1).mean()))


def report_value(log, label):
    return [float(m) for m in re.findall(r"^     " + re.escape(label) + r" +: +(-?[\d.]+)$", log, re.M)]


shutil.copy(pdb, os.path.join(work, "a.pdb"))
xyz = atoms(pdb)
rng = np.random.default_rng(7)

# 1. Known motion.
q = rng.normal(size=4)
q /= np.linalg.norm(q)
w, x, y, z = q
R = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
              [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
              [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
t = np.array([12.5, -30.25, 7.0])
write_moved(pdb, os.path.join(work, "b.pdb"), xyz @ R.T + t)
# 2. Random displacements.
write_moved(pdb, os.path.join(work, "c.pdb"), xyz + rng.normal(scale=0.3 / np.sqrt(3), size=xyz.shape))

log = run("fit", """READ_TOPOLOGY FILE = '${VELK_LIB}/top.lib'
READ_MODEL FILE = 'a.pdb'
READ_MODEL2 FILE = 'b.pdb'
SUPERPOSE
READ_MODEL2 FILE = 'c.pdb'
SUPERPOSE
""")
after = report_value(log, "RMS after superposition")
before = report_value(log, "RMS before superposition")
pairs = report_value(log, "Numb of aligned equiv positions")
check(len(after) == 2 and after[0] <= 0.001, f"turned copy: RMS after {after[:1]} <= 0.001")
check(pairs[:1] == [len(xyz)], f"turned copy: {pairs[:1]} pairs, {len(xyz)} atoms")
rows = re.findall(r"^(?:Rotation matrix   :| {20})((?: +-?[\d.]+){3})$", log, re.M)
got = np.array([[float(v) for v in r.split()] for r in rows[:3]])
check(got.shape == (3, 3) and np.abs(got - R.T).max() <= 1e-3,
      f"printed rotation equals the inverse turn (largest difference {np.abs(got - R.T).max():.2e})")
c = atoms(os.path.join(work, "c.pdb"))
ref_before = float(np.sqrt(((c - xyz) ** 2).sum(axis=1).mean()))
ref_after = kabsch_rms(xyz, c)
print(f"random displacements: RMS before {before[1]:.4f} / numpy {ref_before:.4f}, "
      f"after {after[1]:.4f} / numpy Kabsch {ref_after:.4f}")
check(abs(before[1] - ref_before) <= 1e-3, "RMS before equals numpy's")
check(abs(after[1] - ref_after) <= 1e-3, "RMS after equals numpy's Kabsch fit")

# 3. compare: the structure with itself and with the turned copy.
log = run("cmp", """READ_TOPOLOGY FILE = '${VELK_LIB}/top.lib'
COMPARE ALIGN_CODES = 'a' 'a2' 'b', ATOM_FILES = 'a' 'a' 'b', DISTANCE_ATOMS = 'CA', FIT_ATOMS = 'CA', ;
        DMIN_HISTOGRAM = ON
""")


def table(name, fields):
    """Rows of a plot data table read by fixed columns: fields are (kind,
    width) with kind I (integer), F (real) or X (blanks); a row must be
    exactly its fields."""
    out = []
    with open(os.path.join(work, name)) as f:
        for line in f:
            line = line.rstrip("\n")
            row, at = [], 0
            for kind, width in fields:
                cell = line[at:at + width]
                if kind == "X":
                    if cell != " " * width:
                        check(False, f"{name}: blank column in '{line}'")
                else:
                    row.append(int(cell) if kind == "I" else float(cell))
                at += width
            if at != len(line):
                check(False, f"{name}: row '{line}' is longer than its fields")
            out.append(row)
    return out


nres = len({(r.seqid.num, r.seqid.icode) for r in gemmi.read_structure(pdb)[0][0]})
posdif = table("posdif.grevo", [("I", 4), ("X", 1), ("F", 7)])
dpsdif = table("dpsdif.grevo", [("I", 4), ("X", 1), ("F", 7)])
poscmp = table("poscmp.grevo", [("I", 4), ("X", 1)] + [("F", 7)] * 3)
dihs = table("dihs.grevo", [("I", 4)] + [("F", 7)] * 18)
check(len(posdif) == len(dpsdif) == len(poscmp) == nres, f"one row per residue ({len(posdif)}, {nres})")
check([r[0] for r in posdif] == list(range(1, nres + 1)), "rows in position order")
check(max(abs(v) for r in posdif + dpsdif for v in r[1:]) <= 0.001, "position and distance variability 0")
check(max(abs(v) for r in poscmp for v in r[1:]) <= 0.001, "deviations from the first structure 0")
# dihs.grevo holds the last two structures, the copy 'a2' and the turned 'b'.
check(all(max(abs(u - v) for u, v in zip(r[1:10], r[10:19])) <= 0.15 for r in dihs) and len(dihs) == nres,
      "dihedral angles of both structures equal")
check(any(abs(v) > 1 for r in dihs for v in r[1:]), "the angles are real values, not all zero")
check(poscmp and len(poscmp[0]) == 4, "poscmp.grevo: position and one column per structure")
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
