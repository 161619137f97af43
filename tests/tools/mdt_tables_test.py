#!/usr/bin/python3
"""The counting tool of the statistical tables on two cut cytochrome c
chains: counted tables keep the format, every row of every cell sums to 1,
cells without data keep the analytic values, a chain paired with itself
(identity 1.0, every template class equal to the target class) moves
weight to the diagonal and shrinks every other class by the same factor,
and structures of the evaluation folders are refused.  Tables by template
residue type (--by-template-type): the main-chain tables are as without
it; in the chi tables a template residue of the target's type gives the
plain table's row, one of another shape gives the target type's own
weights whatever the template's class, Asp under Asn lies between, and the
counting tool keeps the layout.

Usage: mdt_tables_test.py TOOL LIBDIR FIXTURES WORKDIR
"""
import os
import shutil
import subprocess
import sys

# The table reader of the cross-check, independent of the program.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cross"))
from mdt_cross import read_table  # noqa: E402


def cells(ranges, values):
    """{(b1, b2, b3): [P(class)]}: first feature fastest."""
    n1, n2, n3, n4 = [(b - a) // s + 1 for a, b, s in ranges]
    out = {}
    for c in range(n4):
        for b3 in range(n3):
            for b2 in range(n2):
                for b1 in range(n1):
                    p = b1 + n1 * (b2 + n2 * (b3 + n3 * c))
                    out.setdefault((b1 + 1, b2 + 1, b3 + 1), []).append(values[p])
    return out


def nd_cells(ranges, values):
    """{(b1, ..., b(n-1)): [P(class)]} of a table of any dimension, first
    feature fastest, the class the last and slowest."""
    sizes = [(b - a) // s + 1 for a, b, s in ranges]
    out = {}
    for p, v in enumerate(values):
        key, q = [], p
        for n in sizes[:-1]:
            key.append(q % n + 1)
            q //= n
        out.setdefault(tuple(key), []).append(v)
    return out


def check_by_template(tool, libdir, work, groups, plain):
    """Failures of the tables by template residue type against the plain
    analytic tables in plain."""
    failures = []
    bt, btc = os.path.join(work, "by_template"), os.path.join(work, "by_template_counted")
    os.makedirs(bt)
    os.makedirs(btc)
    subprocess.run([sys.executable, tool, libdir, "--by-template-type", "--out", bt], check=True)
    subprocess.run([sys.executable, tool, libdir, "--by-template-type", "--count", groups, "--out", btc], check=True)
    for kind in ("phi", "mnch"):
        if read_table(os.path.join(bt, "mdt_%s.mdt" % kind)) != read_table(os.path.join(plain, "mdt_%s.mdt" % kind)):
            failures.append("%s: a main-chain table changed with the template type" % kind)
    fp, rp, vp = read_table(os.path.join(plain, "mdt_chi1.mdt"))
    fb, rb, vb = read_table(os.path.join(bt, "mdt_chi1.mdt"))
    if fb != [2, 1] + fp[1:]:
        return failures + ["chi1 by template type: features %s" % fb]
    if read_table(os.path.join(btc, "mdt_chi1.mdt"))[:2] != (fb, rb):
        failures.append("chi1 by template type: the counted table has another layout")
    P, B = nd_cells(rp, vp), nd_cells(rb, vb)
    asp, asn, leu, ser = 3, 12, 10, 16  # residue types of lib/restyp.lib
    ib = 4  # identity 30-40 %: lambda 0.61
    for tc in (1, 2, 3):
        if any(abs(x - y) > 1e-6 for x, y in zip(B[(leu, leu, tc, ib)], P[(leu, tc, ib)])):
            failures.append("chi1: Leu under Leu, class %d, is not the plain row" % tc)
        if any(abs(x - y) > 1e-6 for x, y in zip(B[(ser, leu, tc, ib)], B[(ser, leu, 4, ib)])):
            failures.append("chi1: Ser under Leu depends on the template's class %d" % tc)
        own = B[(asp, asn, tc, ib)][tc - 1]
        if not B[(asp, ser, tc, ib)][tc - 1] < own < B[(asp, asp, tc, ib)][tc - 1]:
            failures.append("chi1: Asp under Asn, class %d, is not between Asp under Ser and under Asp" % tc)
    for key, row in B.items():
        if abs(sum(row) - 1.0) > 1e-4:
            failures.append("chi1 %s: row sums to %g" % (key, sum(row)))
            break
    return failures


def main():
    tool, libdir, fixtures, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    an, co = os.path.join(work, "analytic"), os.path.join(work, "counted")
    os.makedirs(an)
    os.makedirs(co)
    a = os.path.join(fixtures, "cytc_1crj_cut.pdb")
    b = os.path.join(fixtures, "cytc_2pcb_cut.pdb")
    groups = os.path.join(work, "groups")
    with open(groups, "w") as g:
        g.write("# a chain with itself, then two homologues\n%s %s\n%s %s\n" % (a, a, a, b))
    subprocess.run([sys.executable, tool, libdir, "--out", an], check=True)
    subprocess.run([sys.executable, tool, libdir, "--count", groups, "--pseudo", "10", "--out", co], check=True)
    failures = []
    moved = 0
    for kind in ("phi", "psi", "omega", "chi1", "chi2", "mnch"):
        fa, ra, va = read_table(os.path.join(an, "mdt_%s.mdt" % kind))
        fc, rc, vc = read_table(os.path.join(co, "mdt_%s.mdt" % kind))
        if (fa, ra, len(va)) != (fc, rc, len(vc)):
            failures.append("%s: counted table has another layout" % kind)
            continue
        A, C = cells(ra, va), cells(rc, vc)
        for key in A:
            if abs(sum(C[key]) - 1.0) > 1e-4:
                failures.append("%s %s: row sums to %g" % (kind, key, sum(C[key])))
            t, tc, ib = key
            changed = any(abs(x - y) > 1e-6 for x, y in zip(A[key], C[key]))
            if t > 20 and changed:
                failures.append("%s %s: a gap or undefined type changed" % (kind, key))
            if ib == 10 and changed and tc <= len(C[key]):
                # Only diagonal counts: the template class gains, every other
                # class keeps the same share of its analytic value.
                moved += 1
                # (values are written with 6 decimals)
                others = [c for c in range(len(A[key])) if c != tc - 1]
                if C[key][tc - 1] <= A[key][tc - 1]:
                    failures.append("%s %s: diagonal did not gain" % (kind, key))
                top = max(others, key=lambda c: A[key][c], default=None)
                if top is not None and A[key][top] > 1e-3:
                    r = C[key][top] / A[key][top]
                    if any(abs(C[key][c] - r * A[key][c]) > 5e-6 for c in others):
                        failures.append("%s %s: off-diagonal classes shrank unequally" % (kind, key))
    if moved == 0:
        failures.append("no cell of the identical pair was counted")
    # Evaluation folders are refused by their names before anything is
    # read: a made-up path under the work directory shows it, so no file of
    # those folders is named here.
    bad = os.path.join(work, "evaluation")
    kept = os.path.join(work, "theseus", "examples", "ldh", "kept.pdb.gz")
    with open(bad, "w") as g:
        g.write("%s %s\n" % (kept, a))
    r = subprocess.run([sys.executable, tool, libdir, "--count", bad, "--out", co], capture_output=True, text=True)
    if r.returncode == 0 or "evaluation" not in r.stderr:
        failures.append("a structure of the ldh folder was not refused")
    failures += check_by_template(tool, libdir, work, groups, an)
    print("counted cells checked: %d moved to the diagonal" % moved)
    for f in failures[:20]:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
