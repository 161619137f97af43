#!/usr/bin/python3
"""The side-chain geometry tool counts real chains as the main-chain tool
chooses them: with a stand-in evaluation directory, a chain related to an
evaluation chain is left out and listed, the others are counted; the table
holds the side-chain angles, impropers and planar dihedrals with values of
real geometry (the amide angle near 121 degrees, flat rings), the same on a
second run; without evaluation chains the tool writes nothing.

Usage: side_chain_geometry_test.py TOOL TOPOLOGY FIXTURES WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys

CHAINS = {"cytc_1crj_cut": "mdt", "4cup_A": "structdata", "il2_heavy": "structdata", "2hhb_a_heme": "structdata"}


def table(path):
    """{(kind, types): [figures]} of a written table."""
    out = {}
    for line in open(path):
        if line.startswith("#"):
            continue
        w = line.split("!")[0].split()
        n = 3 if w[0] == "ANGL" else 4
        out[(w[0], tuple(w[1:n + 1]))] = [float(x) for x in w[n + 1:]]
    return out


def main():
    tool, topology, fixtures, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    src = os.path.join(work, "src")
    os.makedirs(src)
    for name, sub in CHAINS.items():
        shutil.copy(os.path.join(fixtures, sub, name + ".pdb"), src)
    failures = []
    # (case, evaluation chain of the ldh folder or None, chains left out or
    # None when the tool must refuse)
    cases = [
        ("cytochrome relative", os.path.join(fixtures, "structdata", "d1crj_cut.pdb"), {"cytc_1crj_cut"}),
        ("no evaluation chains", None, None),
    ]
    for case, chain, expect in cases:
        ev = os.path.join(work, "eval_" + case.replace(" ", "_"))
        for folder in ("ldh", "trypsins"):
            os.makedirs(os.path.join(ev, folder))
        if chain:
            shutil.copy(chain, os.path.join(ev, "ldh", "zz00.pdb"))
        outs = [os.path.join(work, "%s_%d.txt" % (case.replace(" ", "_"), k)) for k in (1, 2)]
        runs = [subprocess.run([sys.executable, tool, "--evaluation", ev, topology, out, src],
                               capture_output=True, text=True) for out in outs]
        if expect is None:
            if runs[0].returncode == 0 or os.path.exists(outs[0]) or "no evaluation chains" not in runs[0].stderr:
                failures.append("%s: exit %d, stderr %r" % (case, runs[0].returncode, runs[0].stderr))
            continue
        if any(r.returncode != 0 for r in runs):
            failures.append("%s: %s" % (case, runs[0].stderr))
            continue
        gone = {os.path.basename(m)[:-4] for m in re.findall(r"left out: (\S+),", runs[0].stderr)}
        if gone != expect:
            failures.append("%s: left out %s, expected %s" % (case, sorted(gone), sorted(expect)))
        text = open(outs[0]).read()
        m = re.search(r"counted from (\d+) distinct chains", text)
        n = re.search(r"# (\d+) further distinct chains left out", text)
        if not m or not n or int(m.group(1)) != len(CHAINS) - len(expect) or int(n.group(1)) != len(expect):
            failures.append("%s: header counts %s %s" % (case, m and m.group(1), n and n.group(1)))
        def body(t):  # the command line names the output file
            return [line for line in t.splitlines() if not line.startswith("# by:")]
        if body(text) != body(open(outs[1]).read()):
            failures.append("%s: a second run wrote another table" % case)
        rows = table(outs[0])
        # (row, lowest and highest mean or rms): real geometry
        checks = [(("ANGL", ("CT2", "CC", "O")), 117.0, 125.0),  # Asn CB-CG-OD1, Gln CG-CD-OE1
                  (("ANGL", ("CA", "CT2", "CT1")), 109.0, 118.0),  # Phe, Tyr CA-CB-CG
                  (("ANGL", ("CC", "CT2", "CT1")), 108.0, 117.0),  # Asn, Asp CA-CB-CG
                  (("DIHE", ("CA", "CA", "CA", "CA")), 0.0, 5.0),  # benzene rings flat
                  (("IMPR", ("CC", "CT2", "OC", "OC")), 0.0, 5.0)]  # carboxylates flat
        for key, lo, hi in checks:
            got = rows.get(key)
            if not got or got[0] < 1 or not lo <= got[1] <= hi:
                failures.append("%s: row %s is %s, not within %g-%g" % (case, " ".join(key[1]), got, lo, hi))
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
