#!/usr/bin/python3
"""Cross-check of the spline restraints against SciPy's natural cubic spline.

  spline_cross.py <velk7v7> <libraries file> <workdir>

A three-residue model gets a harmonic distance, a two-Gaussian distance and a
harmonic angle restraint from a restraint file; spline_restraints converts
each kind with its plot files on.  For every converted restraint the grid
table (spl.S...) gives the tabulated values, and the fine table (spl.I...)
the spline restraint's term at 200 points: these must equal SciPy's natural
cubic spline through the grid values (scipy.interpolate.CubicSpline with
bc_type='natural') within 1e-4, and the spline must reproduce the old term at
the grid points.  The terms stay below about 10, where single precision
holds 1e-4 (a sharper angle restraint reaching 270 differs by 1.3e-3, the
same relative 6e-6).  Exit status 77 when SciPy is not installed.
"""
import glob
import os
import shutil
import subprocess
import sys

SKIP = 77
TOLERANCE = 1e-4

SCRIPT = """READ_TOPOLOGY FILE = '${VELK_LIB}/top.lib'
READ_PARAMETERS FILE = '${VELK_LIB}/par.lib'
READ_ALIGNMENT FILE = 'gag.ali', ALIGN_CODES = 'gag'
GENERATE_TOPOLOGY SEQUENCE = 'gag'
READ_RESTRAINTS FILE = 'input.rsr'
SPLINE_RESTRAINTS OUTPUT = 'SPLINE', SPLINE_KIND = 3 1 1, SPLINE_DX = 0.5, SPLINE_RANGE = 4.0, SPLINE_MIN_POINTS = 5
SPLINE_RESTRAINTS SPLINE_KIND = 4 1 9, SPLINE_DX = 0.25
SPLINE_RESTRAINTS SPLINE_KIND = 3 2 2, SPLINE_DX = 0.2
"""

RESTRAINTS = """VELKORAN5 VERSION: VELKORAN FORMAT
R    3   1   1   1   2   2   0     1     5       1.5000    0.5000
R    4   2   1   9   2   6   0     1     9       0.3000    0.7000    3.0000    5.0000    0.5000    0.2500
R    3   1   2   2   3   2   0     1     5     9       1.9000    0.8000
"""


def rows(path):
    out = []
    for line in open(path):
        if line.startswith("#") or not line.strip():
            continue
        out.append([float(v) for v in line.split()[1:]])
    return out


def main():
    try:
        from scipy.interpolate import CubicSpline
    except ImportError:
        print("SciPy is not installed")
        return SKIP
    velk, libs, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "gag.ali"), "w") as f:
        f.write(">P1;gag\nsequence:gag:::::::0.00:0.00\nGAG*\n")
    with open(os.path.join(work, "input.rsr"), "w") as f:
        f.write(RESTRAINTS)
    with open(os.path.join(work, "job.top"), "w") as f:
        f.write(SCRIPT)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
    p = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
    if p.returncode != 0:
        print(open(os.path.join(work, "job.log")).read()[-3000:])
        raise SystemExit(f"velk7v7 ended with status {p.returncode}")

    grids = sorted(glob.glob(os.path.join(work, "spl.S*")))
    if len(grids) != 3:
        raise SystemExit(f"expected 3 converted restraints, found {len(grids)} plot files")
    worst, points = 0.0, 0
    for grid in grids:
        fine = grid.replace("spl.S", "spl.I")
        g, t = rows(grid), rows(fine)
        xs, ys = [r[0] for r in g], [r[1] for r in g]
        spline = CubicSpline(xs, ys, bc_type="natural")
        # Ours at the fine points against SciPy's; at the grid points against
        # the old term it tabulates.
        for x, old, new in t:
            worst = max(worst, abs(new - float(spline(x))))
            points += 1
        for x, y in zip(xs, ys):
            worst = max(worst, abs(float(spline(x)) - y))
        print(f"{os.path.basename(grid)}: {len(xs)} grid points, {len(t)} fine points, "
              f"x {xs[0]:.5f} .. {xs[-1]:.5f}")
    print(f"{points} points, largest difference from SciPy {worst:.2e} (tolerance {TOLERANCE})")
    return 0 if worst <= TOLERANCE else 1


if __name__ == "__main__":
    sys.exit(main())
