#!/usr/bin/python3
"""Cross-checks of align3d on real structure pairs.

For every pair: align3d is run from an ungapped start; the residue pairs of
its conserved-region listing are looked up in the atom files (read here by
a small reader of our own), their CA atoms superposed by an independent
least-squares fit (Horn's quaternion method), and the RMS of all pairs must
equal the RMS align3d reports after its superposition to 1e-3.  A copy of
the first structure turned and shifted must come back with RMS 0.  When
TM-align is installed, the number of align3d's equivalences within 3.5 A is
reported beside the number of residues TM-align aligns within 5 A.

usage: align3d_cross.py <velk7v7> <libs.lib> <lib dir> <work dir> <pdb> <pdb> [<pdb> ...]
Exit status 77 (skipped) when fewer than two of the structures exist."""
import itertools
import math
import os
import shutil
import subprocess
import sys

velk, libs, libdir, work = sys.argv[1:5]
pdbs = [p for p in sys.argv[5:] if os.path.exists(p)]
if len(pdbs) < 2:
    print("structures not installed: skipped")
    sys.exit(77)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=libdir)


def ca_atoms(path):
    """CA of every ATOM residue of the first model, keyed by residue number
    and insertion code as the listing prints them (5 characters)."""
    out = {}
    with open(path) as f:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if line.startswith("ATOM") and line[12:16].strip() == "CA" and line[16] in " A":
                out[line[22:27]] = tuple(float(line[c:c + 8]) for c in (30, 38, 46))
    return out


def jacobi_max_eigenvalue(a):
    n = len(a)
    a = [row[:] for row in a]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-18:
            break
        for p, q in itertools.combinations(range(n), 2):
            if abs(a[p][q]) < 1e-30:
                continue
            theta = (a[q][q] - a[p][p]) / (2 * a[p][q])
            t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1))
            c = 1 / math.sqrt(t * t + 1)
            s = t * c
            for k in range(n):
                akp, akq = a[k][p], a[k][q]
                a[k][p], a[k][q] = c * akp - s * akq, s * akp + c * akq
            for k in range(n):
                apk, aqk = a[p][k], a[q][k]
                a[p][k], a[q][k] = c * apk - s * aqk, s * apk + c * aqk
    return max(a[i][i] for i in range(n))


def fitted_rms(xs, ys):
    n = len(xs)
    cx = [sum(p[k] for p in xs) / n for k in range(3)]
    cy = [sum(p[k] for p in ys) / n for k in range(3)]
    xs = [[p[k] - cx[k] for k in range(3)] for p in xs]
    ys = [[p[k] - cy[k] for k in range(3)] for p in ys]
    S = [[sum(x[i] * y[j] for x, y in zip(xs, ys)) for j in range(3)] for i in range(3)]
    (sxx, sxy, sxz), (syx, syy, syz), (szx, szy, szz) = S
    N = [[sxx + syy + szz, syz - szy, szx - sxz, sxy - syx],
         [syz - szy, sxx - syy - szz, sxy + syx, szx + sxz],
         [szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy],
         [sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz]]
    e = sum(v * v for p in xs + ys for v in p)
    return math.sqrt(max(0.0, (e - 2 * jacobi_max_eigenvalue(N)) / n))


def align3d(a, b, name):
    d = os.path.join(work, name)
    os.makedirs(d)
    shutil.copy(a, os.path.join(d, "s1.pdb"))
    shutil.copy(b, os.path.join(d, "s2.pdb"))
    with open(os.path.join(d, "job.top"), "w") as f:
        f.write("ALIGN3D ALIGN_CODES = 's1' 's2', ATOM_FILES = 's1' 's2', ATOM_FILES_DIRECTORY = './'\n")
    r = subprocess.run([velk, "job.top"], cwd=d, env=env, capture_output=True, text=True)
    with open(os.path.join(d, "job.log")) as f:
        log = f.read().splitlines()
    if r.returncode != 0:
        raise SystemExit(f"{name}: velk7v7 exit status {r.returncode}")
    rms = within = None
    pairs = []
    for line in log:
        if line.startswith("     RMS after superposition          : "):
            rms = float(line.split(":")[1].split()[1])
        if line.startswith("     Numb of aligned atoms            : "):
            within = int(line.split(":")[1].split()[0])
        if len(line) >= 32 and line[:4].strip().isdigit() and line[4] == " ":
            cols = line[19:]
            pairs.append((cols[1:6], cols[8:13]))
    return rms, within, pairs, d


failures = []
# A turned and shifted copy comes back exactly.
with open(pdbs[0]) as f, open(os.path.join(work, "turned.pdb"), "w") as g:
    for line in f:
        if line.startswith(("ATOM", "HETATM")):
            x, y, z = (float(line[c:c + 8]) for c in (30, 38, 46))
            line = f"{line[:30]}{-y + 4.0:8.3f}{x - 9.0:8.3f}{z + 2.5:8.3f}{line[54:]}"
        g.write(line)
rms, within, pairs, _ = align3d(pdbs[0], os.path.join(work, "turned.pdb"), "self")
print(f"self: RMS {rms}, pairs {len(pairs)}")
if rms is None or rms > 1e-3:
    failures.append(f"turned copy: RMS {rms}")

tmalign = shutil.which("TMalign")
for a, b in itertools.combinations(pdbs, 2):
    name = os.path.basename(a).split(".")[0] + "_" + os.path.basename(b).split(".")[0]
    rms, within, pairs, d = align3d(a, b, name)
    c1, c2 = ca_atoms(a), ca_atoms(b)
    xs = [c1[p] for p, q in pairs if p in c1 and q in c2]
    ys = [c2[q] for p, q in pairs if p in c1 and q in c2]
    ours = fitted_rms(xs, ys) if len(xs) >= 3 else None
    line = f"{name}: align3d {len(pairs)} aligned, {within} within 3.5 A, RMS {rms}, independent fit {ours}"
    if ours is None or rms is None or abs(ours - rms) > 1e-3:
        failures.append(line)
    if tmalign:
        out = subprocess.run([tmalign, a, b], capture_output=True, text=True).stdout.splitlines()
        marks = next((out[i + 2] for i, l in enumerate(out) if l.startswith('(":"')), "")
        line += f"; TM-align {marks.count(':')} within 5 A, {marks.count(':') + marks.count('.')} aligned"
    print(line)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
