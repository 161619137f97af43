#!/usr/bin/python3
"""The main-chain library tool keeps relatives of the evaluation folders
out by sequence.  A stand-in evaluation directory (ldh/ and trypsins/
folders holding chains of the test fixtures, none of them an evaluation
chain) and structure directories of real chains: every chain with 30% or
more identity (over the shorter chain) to a chain of either folder is left
out and listed, the others are counted, the headers give both numbers, and
without evaluation chains the tool stops before writing anything.

Usage: mainchain_libs_test.py TOOL FIXTURES WORKDIR STRUCTURE_DIR...
"""
import os
import re
import shutil
import subprocess
import sys

LIBS = ("resdih.lib", "mnch.lib", "mnch1.lib", "mnch2.lib", "mnch3.lib", "mnch4.lib")


def main():
    tool, fixtures, work = sys.argv[1:4]
    extra = sys.argv[4:]
    shutil.rmtree(work, ignore_errors=True)
    src = os.path.join(work, "src")
    os.makedirs(src)
    chains = {"cytc_1crj_cut": "mdt", "cytc_2pcb_cut": "mdt", "4cup_A": "structdata",
              "il2_heavy": "structdata", "2hhb_a_heme": "structdata"}
    for name, sub in chains.items():
        shutil.copy(os.path.join(fixtures, sub, name + ".pdb"), src)
    crj = os.path.join(fixtures, "structdata", "d1crj_cut.pdb")
    il2 = os.path.join(fixtures, "structdata", "il2_heavy.pdb")
    # (case, {folder: evaluation chain files}, chains left out or None when
    # the tool must refuse)
    cases = [
        # a 30-residue piece of the evaluation chain (100% over the shorter
        # chain) and a homologue of 60% go; unrelated chains stay
        ("ldh relative", {"ldh": [crj], "trypsins": []}, {"cytc_1crj_cut", "cytc_2pcb_cut"}),
        ("trypsins folder read too", {"ldh": [], "trypsins": [il2]}, {"il2_heavy"}),
        ("no evaluation chains", {"ldh": [], "trypsins": []}, None),
    ]
    failures = []
    base = None
    for case, folders, expect in cases:
        ev = os.path.join(work, "eval_" + case.replace(" ", "_"))
        out = os.path.join(work, "out_" + case.replace(" ", "_"))
        os.makedirs(out)
        for folder, files in folders.items():
            os.makedirs(os.path.join(ev, folder))
            for k, f in enumerate(files):
                # renamed: the tool also skips files named like an entry of
                # the evaluation folders, which is not what this shows
                shutil.copy(f, os.path.join(ev, folder, "zz%02d.pdb" % k))
        r = subprocess.run([sys.executable, tool, "--evaluation", ev, out, src] + extra,
                           capture_output=True, text=True)
        written = [f for f in LIBS if os.path.exists(os.path.join(out, f))]
        if expect is None:
            if r.returncode == 0 or written or "no evaluation chains" not in r.stderr:
                failures.append("%s: exit %d, wrote %s, stderr %r" % (case, r.returncode, written, r.stderr))
            continue
        if r.returncode != 0 or len(written) != len(LIBS):
            failures.append("%s: exit %d, wrote %s: %s" % (case, r.returncode, written, r.stderr))
            continue
        gone = {os.path.basename(m)[:-4] for m in re.findall(r"left out: (\S+),", r.stderr)}
        if gone != expect:
            failures.append("%s: left out %s, expected %s" % (case, sorted(gone), sorted(expect)))
        for lib in LIBS:
            text = open(os.path.join(out, lib)).read()
            m = re.search(r"Counted from (\d+) distinct chains .*?, (\d+) residues", text)
            n = re.search(r"# (\d+) further distinct chains left out", text)
            if not m or not n or int(n.group(1)) != len(expect):
                failures.append("%s %s: header counts missing or wrong" % (case, lib))
                continue
            counted = int(m.group(1))
            # every distinct chain is either counted or left out
            total = counted + len(expect)
            if base is None:
                base = total
            if total != base:
                failures.append("%s %s: %d counted + %d left out, other case %d" %
                                (case, lib, counted, len(expect), base))
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
