#!/usr/bin/python3
"""Reads parameter libraries with READ_PARAMETERS and checks the row counts
the program reports (message 232) against a count of the file's rows made
here, by the file's own rules; then reads a file twice, appending, and
checks that every count doubles.  Fails on any warning or error line.

usage: check_param_counts.py VELK7V7 LIBS_LIB LIBFILE [APPENDFILE]
"""
import os
import re
import subprocess
import sys
import tempfile

SECTIONS = {"BOND": 0, "ANGL": 1, "THET": 1, "DIHE": 2, "PHI": 2, "IMPR": 3, "IMPH": 3,
            "NBON": 4, "NONB": 4, "MRFP": 5, "MODE": 6, "VEL5": 6, "NBFI": 7, "HBON": 7, "END": 8}


def count_rows(path):
    """Rows of bonds, angles, dihedrals, impropers, MRFP, MODE."""
    counts = [0] * 9
    section, skip = None, 0
    for line in open(path):
        if skip:
            skip = skip - 1 if line.rstrip().endswith("-") else 0
            continue
        if line.startswith("*"):
            continue
        words = line.split("!")[0].split()
        if not words:
            continue
        if words[0][:4] in SECTIONS:
            if words[0] == "END":
                break
            section = SECTIONS[words[0][:4]]
            skip = 3 if line.rstrip().endswith("-") else 0
            continue
        counts[section] += 1
    return [counts[k] for k in (0, 1, 2, 3, 5, 6)]


def run(prog, libs, script):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "job.top"), "w") as f:
            f.write(script)
        env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
        proc = subprocess.run([prog, "job.top"], cwd=work, env=env, capture_output=True, text=True)
        with open(os.path.join(work, "job.log")) as f:
            log = f.read().splitlines()
    bad = [l for l in log if re.match(r"^\S+\d+[WE]>", l)]
    reports = [[int(x) for x in l.split(":")[-1].split()] for l in log if l.startswith("rdparf__232")]
    return proc.returncode, bad, reports


def main():
    prog, libs, libfile = (os.path.abspath(a) for a in sys.argv[1:4])
    failed = False
    expected = count_rows(libfile)
    rc, bad, reports = run(prog, libs, "READ_PARAMETERS FILE = '%s'\n" % libfile)
    print("%s: file rows %s, reported %s" % (os.path.basename(libfile), expected, reports))
    if rc != 0 or bad or reports != [expected]:
        print("FAIL: exit status %d, warnings %s" % (rc, bad))
        failed = True
    if len(sys.argv) > 4:
        twice = os.path.abspath(sys.argv[4])
        once = count_rows(twice)
        rc, bad, reports = run(prog, libs, "READ_PARAMETERS FILE = '%s'\n"
                               "READ_PARAMETERS FILE = '%s', ADD_PARAMETERS = ON\n" % (twice, twice))
        print("%s read twice: file rows %s, reported %s" % (os.path.basename(twice), once, reports))
        if rc != 0 or bad or reports != [once, [2 * c for c in once]]:
            print("FAIL: exit status %d, warnings %s" % (rc, bad))
            failed = True
    print("%d passed, %d failed" % (0 if failed else 1, 1 if failed else 0))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
