#!/usr/bin/python3
"""The library tools remake the shipped libraries byte for byte (the
parameter library, the atom equivalences, the statistical tables, the
backbone-dependent chi1 weights), and
their trial option --same-shape changes only the side-chain atoms of
pairs of unlike types; the second parameter library (par_sidechains.lib)
differs from the first only in side-chain rows, which carry the counted
side-chain geometry.

Usage: regenerate_test.py TOOLS LIBDIR CHARMM22_DIR MATRIX_DIR WORKDIR
"""
import filecmp
import os
import shutil
import subprocess
import sys


def run(*args):
    subprocess.run([sys.executable] + list(args), check=True, stdout=subprocess.DEVNULL)


def rows(path):
    """Non-comment rows of a parameter library, keyed by section and atom types."""
    out, section = {}, None
    with open(path) as f:
        for line in f:
            w = line.split("!")[0].split()
            if not w or line.startswith("*"):
                continue
            if w[0] in ("BOND", "ANGL", "DIHE", "IMPR", "NONB", "END"):
                section = w[0]
            elif section == "ANGL":
                out[tuple(w[:3])] = (float(w[3]), float(w[4]))
    return out


def equivalences(path):
    """{(type 1, type 2): atom count} of an atom equivalence library."""
    out = {}
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) == 3 and w[2].isdigit():
                out[(w[0], w[1])] = int(w[2])
    return out


def pairs(path, first, second):
    """The atom pairs (first type's atom, second type's atom) of one row of
    an atom equivalence library."""
    with open(path) as f:
        lines = [line.split() for line in f]
    for k, w in enumerate(lines):
        if len(w) == 3 and (w[0], w[1]) == (first, second):
            return list(zip(lines[k + 1], lines[k + 2]))
    return []


def main():
    tools, lib, charmm, matrices, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    failures = []
    plain, trial = os.path.join(work, "plain"), os.path.join(work, "trial")
    for d in (plain, trial):
        os.makedirs(d)
        shutil.copy(os.path.join(lib, "radii.lib"), d)
    run(os.path.join(tools, "make_parameters.py"), charmm, plain)
    run(os.path.join(tools, "make_small_libs.py"), matrices, plain)
    run(os.path.join(tools, "make_small_libs.py"), matrices, trial, "--same-shape")
    run(os.path.join(tools, "make_mdt_tables.py"), lib, "--out", plain)
    run(os.path.join(tools, "make_chi1_backbone_lib.py"), plain)
    for name in ["chi1bb.lib", "par.lib", "par_sidechains.lib", "atmeqv.lib", "mdt.lib", "mdt.ini", "mdt_bins.lib"] + [
            "mdt_%s.mdt" % k for k in ("phi", "psi", "omega", "chi1", "chi2", "chi3", "chi4", "chi5", "mnch")]:
        if not filecmp.cmp(os.path.join(plain, name), os.path.join(lib, name), shallow=False):
            failures.append("%s: the tool no longer makes the shipped file" % name)
    a, b = rows(os.path.join(plain, "par.lib")), rows(os.path.join(plain, "par_sidechains.lib"))
    changed = {k for k in a if a[k] != b.get(k)}
    # The amide's CB-CG-OD1: the source's 15 kcal/mol/rad^2 (which lets the
    # O fold back onto CB) in par.lib; the counted mean and a stiffer force
    # constant in par_sidechains.lib.
    amide = ("O", "CC", "CT2")
    counted = [line.split() for line in open(os.path.join(tools, "side_chain_geometry.txt"))
               if line.startswith("ANGL CT2  CC   O ")]
    if not counted or abs(b.get(amide, (0, 0))[1] - float(counted[0][5])) > 0.006 or b[amide][0] <= 15.0 \
            or a.get(amide) != (15.0, 121.0):
        failures.append("the amide's CB-CG-OD1 row is %s in par.lib, %s in par_sidechains.lib"
                        % (a.get(amide), b.get(amide)))
    counted_angles = sum(1 for line in open(os.path.join(tools, "side_chain_geometry.txt")) if line.startswith("ANGL"))
    if ("NH1", "CT1", "C") in changed or ("CT1", "NH1", "C") in changed or len(changed) != counted_angles:
        failures.append("par_sidechains.lib has %d angle rows of its own, main chain among them or not the "
                        "table's %d" % (len(changed), counted_angles))
    ea, eb = equivalences(os.path.join(plain, "atmeqv.lib")), equivalences(os.path.join(trial, "atmeqv.lib"))
    for pair, want in ((("ASP", "ASN"), 8), (("PHE", "LEU"), 5), (("ALA", "GLY"), 5), (("PHE", "TYR"), 11)):
        if eb.get(pair) != want:
            failures.append("--same-shape: %s-%s has %s atoms, not %d" % (pair + (eb.get(pair), want)))
    if ea.get(("PHE", "LEU")) != 8:
        failures.append("atom equivalences: PHE-LEU has %s atoms, not 8" % ea.get(("PHE", "LEU")))
    # Val's gamma atoms are named the other way round from Ile's and Thr's:
    # the atoms at one place pair, not the atoms of one name.
    # A type with one gamma atom pairs it with Val's CG1, the chi1 atom.
    mirrored = ((("ILE", "VAL"), {("CG1", "CG2"), ("CG2", "CG1")}), (("THR", "VAL"), {("OG1", "CG2"), ("CG2", "CG1")}))
    for path, rows_wanted in ((os.path.join(plain, "atmeqv.lib"), mirrored + ((("LEU", "VAL"), {("CG", "CG1")}),)),
                              (os.path.join(trial, "atmeqv.lib"), mirrored)):
        for row, want in rows_wanted:
            got = {p for p in pairs(path, *row) if p[0] not in ("N", "CA", "C", "O", "CB")}
            if got != want:
                failures.append("%s: %s-%s side-chain pairs %s, not %s" % (
                    os.path.basename(os.path.dirname(path)), row[0], row[1], sorted(got), sorted(want)))
    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
