#!/usr/bin/python3
"""Structure-analysis commands against independent computations.

  structure_analysis_cross.py <velk7v7> <libraries file> <test data dir> <workdir>

1. Accessibility: the per-atom accessible-surface areas of the ".sol" file of
   interleukin-2 (tests/data) against freesasa's Lee-Richards areas with the
   same radii (each atom's radius from the ".sol" file, in the occupancy
   column) and the same probe and slice width.  Per atom within 2 % of the
   area or 0.5 A^2; the totals within 0.5 %.
2. Principal coordinates: a distance matrix of points in five dimensions,
   embedded by the program and by classical scaling in numpy (double
   centring, eigh); the two coordinate columns agree up to sign within
   1e-3 of the coordinate range.
3. Describe: the disulfide pairs (SG-SG < 2.5 A) and the chain breaks
   (consecutive CA atoms > 5 A) of a structure with a gap cut into it,
   computed here from the atom file.
4. The volume command leaves the model's coordinates unchanged.
Exit status 77 when freesasa or numpy is missing.
"""
import math
import os
import re
import shutil
import subprocess
import sys

SKIP = 77


def run(velk, libs, work, text):
    with open(os.path.join(work, "job.top"), "w") as f:
        f.write(text)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
    p = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
    log = open(os.path.join(work, "job.log")).read() if os.path.exists(os.path.join(work, "job.log")) else ""
    if p.returncode != 0:
        sys.exit(f"velk7v7 failed ({p.returncode}):\n{log[-3000:]}\n{p.stderr}")
    return log


def atoms_of(pdb):
    out = []
    for line in open(pdb):
        if line.startswith(("ATOM", "HETATM")):
            out.append((line[12:16], line[17:20], line[21], line[22:27],
                        float(line[30:38]), float(line[38:46]), float(line[46:54])))
    return out


def accessibility(velk, libs, data, work):
    pdb = os.path.join(data, "structdata", "il2_heavy.pdb")
    run(velk, libs, work, f"""READ_TOPOLOGY FILE = '${{VELK_LIB}}/top.lib'
READ_MODEL FILE = '{pdb}'
WRITE_DATA OUTPUT = 'PSA', FILE = 'il2', SURFACE_TYPE = 2, PROBE_RADIUS = 1.4, INTEGRATION_STEP = 0.05, RADII_FACTOR = 1.0
WRITE_DATA OUTPUT = 'psa atomic_sol', FILE = 'il2b'
WRITE_MODEL FILE = 'atomic.pdb'
WRITE_DATA OUTPUT = 'PSA', FILE = 'il2c', ACCESSIBILITY_TYPE = 14
WRITE_MODEL FILE = 'residue.pdb'
""")
    # B factors: each atom's own area, then value 10 (clamped from 14) of
    # its residue's record, the main-chain percentage of the .psa file.
    sol = [float(l[64:72]) for l in open(os.path.join(work, "il2b.sol")) if l.startswith("ATOM")]
    bat = [float(l[60:66]) for l in open(os.path.join(work, "atomic.pdb")) if l.startswith("ATOM")]
    psa = {l[7:12]: float(l[82:88]) for l in open(os.path.join(work, "il2c.psa")) if l.startswith("ACCESS")}
    bres = [(l[22:27], float(l[60:66])) for l in open(os.path.join(work, "residue.pdb")) if l.startswith("ATOM")]
    b_ok = len(sol) == len(bat) and all(abs(a - b) <= 0.006 for a, b in zip(sol, bat)) and \
        all(abs(psa[num] - b) <= 0.051 for num, b in bres)
    print(f"B factors: atomic areas and residue main-chain percentages copied: {b_ok}")
    ours, rows = [], []
    for line in open(os.path.join(work, "il2.sol")):
        if line.startswith("ATOM"):
            ours.append(float(line[64:72]))
            radius = float(line[56:64])
            # Occupancy F6.2 holds the radius; freesasa reads it from there.
            rows.append(line[:54] + f"{radius:6.2f}{0.0:6.2f}          " + line[12:14].strip()[:1].rjust(2))
            # keep the exact radius for a second pass below
    # Radii rounded to 2 decimals for the occupancy field: compute ours with
    # the same rounding by comparing against areas scaled back is not
    # possible, so the radii of the library (3 decimals) are checked to
    # round-trip first.
    radii = [float(l[56:64]) for l in open(os.path.join(work, "il2.sol")) if l.startswith("ATOM")]
    if any(abs(r - round(r, 2)) > 1e-6 for r in radii):
        print("note: radii with a third decimal; freesasa sees them rounded to 0.01 A")
    with open(os.path.join(work, "il2_radii.pdb"), "w") as f:
        f.write("\n".join(rows) + "\nEND\n")
    p = subprocess.run(["freesasa", "--lee-richards", "--resolution=20", "--probe-radius=1.4",
                        "--radius-from-occupancy", "--hetatm", "--format=pdb", "il2_radii.pdb"],
                       cwd=work, capture_output=True, text=True, check=True)
    peer = [float(l[60:66]) for l in p.stdout.splitlines() if l.startswith(("ATOM", "HETATM"))]
    if len(peer) != len(ours):
        sys.exit(f"atom counts differ: ours {len(ours)}, freesasa {len(peer)}")
    bad = [(k, a, b) for k, (a, b) in enumerate(zip(ours, peer)) if abs(a - b) > max(0.02 * max(a, b), 0.5)]
    ta, tb = sum(ours), sum(peer)
    print(f"accessibility: {len(ours)} atoms, totals {ta:.1f} / {tb:.1f} A^2 "
          f"({100 * abs(ta - tb) / tb:.3f} %), atoms outside the tolerance: {len(bad)}")
    for k, a, b in bad[:10]:
        print(f"  atom {k + 1}: {a:.3f} against {b:.3f}")
    return b_ok and not bad and abs(ta - tb) <= 0.005 * tb


def principal_coordinates(velk, libs, work):
    import numpy as np
    rng = np.random.default_rng(7)
    pts = rng.normal(size=(12, 5)) * np.array([5.0, 3.0, 1.0, 0.5, 0.2])
    d = np.sqrt(((pts[:, None, :] - pts[None, :, :]) ** 2).sum(-1))
    with open(os.path.join(work, "pts.G"), "w") as f:
        f.write(f"{len(d)}\n")
        for i, row in enumerate(d):
            f.write(f"obj{i + 1:<7d}" + " ".join(f"{v:.6f}" for v in row) + "\n")
    run(velk, libs, work, "PRINCIPAL_COMPONENTS MATRIX_FILE = 'pts.G', FILE = 'pts.dat'\n")
    ours = np.array([[float(l[18:28]), float(l[28:38])] for l in open(os.path.join(work, "pts.dat"))
                     if not l.startswith("#")])
    n = len(d)
    j = np.eye(n) - np.ones((n, n)) / n
    b = -0.5 * j @ (d ** 2) @ j
    w, v = np.linalg.eigh(b)
    order = np.argsort(w)[::-1][:2]
    peer = v[:, order] * np.sqrt(w[order])
    worst = 0.0
    for k in range(2):
        diff = min(np.abs(ours[:, k] - peer[:, k]).max(), np.abs(ours[:, k] + peer[:, k]).max())
        worst = max(worst, diff / np.ptp(peer[:, k]))
    print(f"principal coordinates: {n} objects, largest difference {worst:.2e} of the coordinate range")
    return worst < 1e-3


def describe(velk, libs, data, work):
    # The structure with residues 30-33 removed: a second chain break beside
    # the atom file's own gap (residues 79-82); the one disulfide stays.
    src = os.path.join(data, "structdata", "il2_heavy.pdb")
    lines = [l for l in open(src) if not (l.startswith("ATOM") and 30 <= int(l[22:26]) <= 33)]
    with open(os.path.join(work, "il2cut.pdb"), "w") as f:
        f.writelines(lines)
    # The model read first sizes the structure arrays.
    log = run(velk, libs, work, "READ_MODEL FILE = 'il2cut.pdb'\nSET ATOM_FILES_DIRECTORY = './'\n"
                                "DESCRIBE ALIGN_CODES = 'il2cut'\n")
    atoms = atoms_of(os.path.join(work, "il2cut.pdb"))
    residues = []
    for name, res, chain, num, x, y, z in atoms:
        if not residues or residues[-1][0] != (chain, num):
            residues.append(((chain, num), {}))
        residues[-1][1][name.strip()] = (x, y, z)
    sg = [(k + 1, r[1]["SG"]) for k, r in enumerate(residues) if "SG" in r[1]]
    pairs = {(a, b) for i, (a, pa) in enumerate(sg) for b, pb in sg[i + 1:] if math.dist(pa, pb) < 2.5}
    ca = [(k + 1, r[1]["CA"]) for k, r in enumerate(residues) if "CA" in r[1]]
    breaks = {round(math.dist(p, q), 2) for (a, p), (b, q) in zip(ca, ca[1:]) if math.dist(p, q) > 5.0}
    found_pairs = {(int(m.group(1)), int(m.group(2))) for m in
                   re.finditer(r"^ {10} +\d+ +(\d+) .{0,12}-- +(\d+)", log, re.M)}
    found_breaks = {float(m.group(1)) for m in re.finditer(r"^ {10}Break \[A\]: +([0-9.]+)$", log, re.M)}
    print(f"describe: disulfides {sorted(found_pairs)} (independent {sorted(pairs)}), "
          f"breaks {sorted(found_breaks)} (independent {sorted(breaks)})")
    return found_pairs == pairs and all(any(abs(a - b) <= 0.011 for b in breaks) for a in found_breaks) and \
        len(found_breaks) == len(breaks) == 2


def coordinates_kept(velk, libs, data, work):
    pdb = os.path.join(data, "structdata", "il2_heavy.pdb")
    run(velk, libs, work, f"""READ_TOPOLOGY FILE = '${{VELK_LIB}}/top.lib'
READ_MODEL FILE = '{pdb}'
WRITE_MODEL FILE = 'before.pdb'
VOLUME GRID_UNIT = 1.0, NUMBER_OF_STEPS = 2, ORIENT_BEFORE_VOLUME = on
WRITE_MODEL FILE = 'after.pdb'
""")
    a = [t[4:] for t in atoms_of(os.path.join(work, "before.pdb"))]
    b = [t[4:] for t in atoms_of(os.path.join(work, "after.pdb"))]
    print(f"volume: {len(a)} atoms, coordinates unchanged: {a == b}")
    return a == b and len(a) > 0


def main():
    velk, libs, data, work = sys.argv[1:5]
    if shutil.which("freesasa") is None:
        print("freesasa is not installed")
        sys.exit(SKIP)
    try:
        import numpy  # noqa: F401
    except ImportError:
        print("numpy is not installed")
        sys.exit(SKIP)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    results = {
        "accessibility": accessibility(velk, libs, data, work),
        "principal coordinates": principal_coordinates(velk, libs, work),
        "describe": describe(velk, libs, data, work),
        "coordinates kept": coordinates_kept(velk, libs, data, work),
    }
    failed = [k for k, ok in results.items() if not ok]
    if failed:
        sys.exit("failed: " + ", ".join(failed))


if __name__ == "__main__":
    main()
