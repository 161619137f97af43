#!/usr/bin/python3
"""Cross-check of the plotting program's curve fits against SciPy.

  grevo_fit_cross.py <grevo> <grevo library dir> <workdir>

For the power law, the Gaussian and the polynomial, points of known
parameters with a fixed pseudo-random scatter (seeded) are written as a
table; grevo fits each model from a start away from the truth and writes
its report to the log.  SciPy's curve_fit fits the same points from the
same start.  Both minimise the same chi-square, so the parameters of the
report's FINAL column must agree with SciPy's to 1e-3 (relative to the
parameter, at least 1e-3 absolute), and both must lie near the truth.
The figures are printed.  Exit status 77 when SciPy is not installed.
"""
import os
import re
import shutil
import subprocess
import sys

SKIP = 77

try:
    import numpy as np
    from scipy.optimize import curve_fit
except ImportError:
    print("SKIP: python3-scipy not installed")
    sys.exit(SKIP)


def power(x, a, b, c):
    return a + b * x ** c


def normal(x, a, b, c):
    return np.exp(c) / (b * np.sqrt(2 * np.pi)) * np.exp(-0.5 * ((x - a) / b) ** 2)


def poly(x, *p):
    return sum(pi * x ** i for i, pi in enumerate(p))


CASES = [
    ("POWER", power, [2.0, 3.0, 1.5], [1.0, 2.0, 1.2], np.linspace(0.5, 10.0, 40), 0.2),
    ("NORMAL", normal, [5.0, 1.5, 0.7], [4.5, 1.0, 0.3], np.linspace(1.0, 9.0, 40), 0.002),
    ("POLYNOMIAL", poly, [1.0, -2.0, 0.5, 0.25, -0.1, 0.02, -0.01], [0.0] * 7, np.linspace(-1.0, 1.0, 41), 0.01),
]


def final_parameters(log, n):
    """The FINAL column of the last report's parameter table."""
    rows = re.findall(r"^ *(\d+) +(\S+) +(\S+) +(\S+) +(YES|NO) *$", log, re.M)
    return [float(r[2]) for r in rows[-n:]]


def main():
    grevo, lib, work = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rng = np.random.default_rng(46)
    worst = 0.0
    for name, fn, truth, start, x, scatter in CASES:
        y = fn(x, *truth) + scatter * rng.standard_normal(x.size)
        table = os.path.join(work, name + ".dat")
        with open(table, "w") as f:
            for xi, yi in zip(x, y):
                f.write(f"{xi:.6f} {yi:.8f}\n")
        script = os.path.join(work, name.lower() + ".top")
        with open(script, "w") as f:
            f.write(f"READ_TABLE FILE = '{name}.dat'\n")
            f.write(f"FIT_CURVE FIT_MODEL = '{name}', FIT_INITIAL = {' '.join(str(v) for v in start)}, "
                    "XY_COLUMNS = 1 2, FIT_TOLERANCES = 1E-7 1E-10\n")
        run = subprocess.run([grevo, os.path.basename(script)], cwd=work, env=dict(os.environ, LIB_GREVO=lib),
                             capture_output=True, text=True, timeout=60)
        with open(os.path.join(work, name.lower() + ".log")) as f:
            log = f.read()
        if run.returncode != 0:
            print(f"FAIL: grevo ends with {run.returncode} on {name}")
            print(log[-2000:])
            return 1
        ours = final_parameters(log, len(truth))
        theirs, _ = curve_fit(fn, x, y, p0=start, maxfev=20000)
        diff = max(abs(a - b) / max(1.0, abs(b)) for a, b in zip(ours, theirs))
        off = max(abs(a - t) / max(1.0, abs(t)) for a, t in zip(ours, truth))
        worst = max(worst, diff)
        print(f"{name:10s} grevo {' '.join(f'{v:.5g}' for v in ours)}")
        print(f"{'':10s} scipy {' '.join(f'{v:.5g}' for v in theirs)}  largest relative difference {diff:.2e}; "
              f"from the truth {off:.2e}")
        if diff > 1e-3 or off > 0.1:
            print(f"FAIL: {name} differs from SciPy by {diff:.2e} (from the truth by {off:.2e})")
            return 1
    print(f"largest relative difference from SciPy: {worst:.2e}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
