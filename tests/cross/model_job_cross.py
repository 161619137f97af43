#!/usr/bin/python3
"""The example modelling job, run as a user runs it, and its model checked.

  model_job_cross.py <velk7v7> <libraries file> <examples dir> <lib dir> <workdir>

The job examples/model_cytc.top runs in a fresh directory with only
LIBS_LIB7v7 set (VELK_LIB removed from the environment): it must end with
exit status 0, write no error line ("name_nnnE>") to its log, and write the
model (PDB and mmCIF), the restraint file and the residue energy profile.

The model is then read with gemmi (PDB, read up to column 72, and mmCIF
must hold the same atoms at the same places), and checked
against the residue topology and parameter libraries read here by a reader
of this test's own:
  - every heavy atom of every target residue has coordinates (none at the
    undefined -999 placeholder);
  - at least 99% of the heavy-atom bonds (residue bonds, peptide bonds,
    terminal patches) are within 0.05 A of the library's length;
  - no two heavy atoms more than three bonds apart overlap (closer than
    2.2 A); the pairs closer than 2.5 A are listed.
The share of heavy-atom angles within 5 degrees of the library's value is
printed; it is not yet held to a floor (the proline rings cannot meet
every library angle at once, and the stereochemical restraints alone leave
about 2% of the angles beyond 5 degrees).
Exit status 77 (skipped) when gemmi is not installed, after the job's own
checks have passed.
"""
import math
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
JOB = "model_cytc"
MODEL = "cytc_target"
DATA = ["model_cytc.top", "cytc.ali", "d1crj.pdb"]
# Target sequence of the alignment's cytc_target entry.
ONE = {"A": "ALA", "R": "ARG", "N": "ASN", "D": "ASP", "C": "CYS", "Q": "GLN", "E": "GLU", "G": "GLY",
       "H": "HIS", "I": "ILE", "L": "LEU", "K": "LYS", "M": "MET", "F": "PHE", "P": "PRO", "S": "SER",
       "T": "THR", "W": "TRP", "Y": "TYR", "V": "VAL"}
TOPNAME = {"HIS": "HSD"}
BOND_TOL, ANGLE_TOL, FRACTION, CLASH, OVERLAP = 0.05, 5.0, 0.99, 2.5, 2.2


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def run_job(velk, libs, examples, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in DATA:
        shutil.copy(os.path.join(examples, name), work)
    env = {k: v for k, v in os.environ.items() if k not in ("VELK_LIB", "LIBS_LIB7v7")}
    env["LIBS_LIB7v7"] = libs
    p = subprocess.run([velk, JOB + ".top"], cwd=work, env=env, capture_output=True, text=True, timeout=600)
    log = open(os.path.join(work, JOB + ".log")).read() if os.path.exists(os.path.join(work, JOB + ".log")) else ""
    if p.returncode != 0:
        fail("exit status %d\n%s\n%s" % (p.returncode, p.stderr, log[-3000:]))
    errors = [l for l in log.splitlines() if re.match(r"^[a-z_0-9]+E>", l)]
    if errors:
        fail("error lines in the log:\n" + "\n".join(errors[:20]))
    for ext in (".pdb", ".cif", ".rsr", ".profile"):
        path = os.path.join(work, MODEL + ext)
        if not os.path.exists(path) or os.path.getsize(path) == 0:
            fail("no file " + MODEL + ext)
    print("job: exit status 0, no error line, model, restraints and profile written")


def read_topology(path):
    """Residues and patches: atom types and bonds of the topology library."""
    blocks, cur = {}, None
    for line in open(path):
        w = line.split("!")[0].split()
        if not w:
            continue
        if w[0] in ("RESI", "PRES"):
            cur = {"types": {}, "bonds": []}
            blocks[w[1]] = cur
        elif cur is None:
            continue
        elif w[0] == "ATOM":
            cur["types"][w[1]] = w[2]
        elif w[0] in ("BOND", "DOUBLE"):
            cur["bonds"] += list(zip(w[1::2], w[2::2]))
    return blocks


def read_parameters(path):
    bonds, angles, section = {}, {}, None
    for line in open(path):
        if line.startswith("*"):
            continue
        w = line.split("!")[0].split()
        if not w:
            continue
        if len(w) == 1 and w[0].isalpha():
            section = w[0]
        elif section == "BOND" and len(w) >= 4:
            bonds[frozenset((w[0], w[1])) if w[0] != w[1] else frozenset((w[0],))] = float(w[3])
        elif section == "ANGL" and len(w) >= 5:
            angles[(w[0], w[1], w[2])] = float(w[4])
            angles[(w[2], w[1], w[0])] = float(w[4])
    return bonds, angles


def target_sequence(ali):
    text = open(ali).read()
    entry = text.split(">P1;cytc_target")[1]
    seq = "".join(entry.splitlines()[2:]).split("*")[0]
    return [ONE[c] for c in seq if c != "-"]


def heavy(name):
    return not name.startswith("H")


def main():
    velk, libs, examples, libdir, work = (os.path.abspath(a) for a in sys.argv[1:6])
    run_job(velk, libs, examples, work)
    try:
        import gemmi
    except ImportError:
        print("gemmi is not installed: model checks skipped")
        return SKIP

    # The PDB writer keeps the segment tag and record counter in columns
    # 73-80 (older layout); gemmi would take columns 79-80 for a charge, so
    # the records are read up to column 72.
    st = gemmi.read_pdb(os.path.join(work, MODEL + ".pdb"), max_line_length=72)
    cif = gemmi.read_structure(os.path.join(work, MODEL + ".cif"))
    residues = [r for ch in st[0] for r in ch]
    cif_residues = [r for ch in cif[0] for r in ch]
    seq = target_sequence(os.path.join(examples, "cytc.ali"))
    if [r.name for r in residues] != seq:
        fail("model residues %s differ from the target sequence" % [r.name for r in residues][:10])
    if [(r.name, a.name) for r in cif_residues for a in r] != [(r.name, a.name) for r in residues for a in r]:
        fail("the mmCIF model holds other atoms than the PDB model")
    for rp, rc in zip(residues, cif_residues):
        for ap, ac in zip(rp, rc):
            if ap.pos.dist(ac.pos) > 0.002:
                fail("%s %s: PDB and mmCIF coordinates differ" % (rp.name, ap.name))

    top = read_topology(os.path.join(libdir, "top.lib"))
    bond_len, angle_val = read_parameters(os.path.join(libdir, "par.lib"))

    # Heavy-atom types per residue with the chain-end patches applied.
    n = len(residues)
    types, graph = [], {}
    for i, (res, name) in enumerate(zip(residues, seq)):
        block = top[TOPNAME.get(name, name)]
        t = {a: ty for a, ty in block["types"].items() if heavy(a)}
        bonds = [(a, b) for a, b in block["bonds"] if heavy(a) and heavy(b) and not a[0] in "+-" and not b[0] in "+-"]
        if i == 0:
            first = {"GLY": "GLYP", "PRO": "PROP"}.get(name, "NTER")
            t.update({a: ty for a, ty in top[first]["types"].items() if heavy(a)})
        if i == n - 1:
            t.update({a: ty for a, ty in top["CTER"]["types"].items() if heavy(a)})
            bonds += [(a, b) for a, b in top["CTER"]["bonds"] if heavy(a) and heavy(b)]
        types.append(t)
        # 1. every heavy atom present with defined coordinates
        atoms = {a.name: a for a in res}
        for a in t:
            if a not in atoms:
                fail("residue %d %s: no atom %s" % (i + 1, name, a))
            p = atoms[a].pos
            if min(abs(p.x + 999), abs(p.y + 999), abs(p.z + 999)) < 1e-3:
                fail("residue %d %s: atom %s has undefined coordinates" % (i + 1, name, a))
        for a, b in bonds:
            graph.setdefault((i, a), set()).add((i, b))
            graph.setdefault((i, b), set()).add((i, a))
        if i > 0:
            graph.setdefault((i - 1, "C"), set()).add((i, "N"))
            graph.setdefault((i, "N"), set()).add((i - 1, "C"))

    def pos(key):
        return residues[key[0]][key[1]][0].pos

    def typ(key):
        return types[key[0]][key[1]]

    # 2. bond lengths
    bonds = {frozenset((u, v)) for u in graph for v in graph[u]}
    good, missing, worst = 0, [], []
    for bond in bonds:
        u, v = sorted(bond)
        key = frozenset((typ(u), typ(v))) if typ(u) != typ(v) else frozenset((typ(u),))
        if key not in bond_len:
            missing.append((typ(u), typ(v)))
            continue
        d = pos(u).dist(pos(v))
        if abs(d - bond_len[key]) <= BOND_TOL:
            good += 1
        else:
            worst.append((abs(d - bond_len[key]), u, v, d, bond_len[key]))
    if missing:
        fail("bond types without a parameter row: %s" % sorted(set(missing))[:10])
    frac = good / len(bonds)
    print("bonds: %d of %d (%.2f%%) within %.2f A" % (good, len(bonds), 100 * frac, BOND_TOL))
    for w in sorted(worst, reverse=True)[:5]:
        print("  off by %.3f: %s-%s %.3f (library %.3f)" % w)

    # 3. angles
    good_a, total_a, worst_a = 0, 0, []
    for centre, nbrs in graph.items():
        nb = sorted(nbrs)
        for j in range(len(nb)):
            for k in range(j + 1, len(nb)):
                key = (typ(nb[j]), typ(centre), typ(nb[k]))
                if key not in angle_val:
                    fail("angle type %s without a parameter row" % (key,))
                total_a += 1
                a = math.degrees(gemmi.calculate_angle(pos(nb[j]), pos(centre), pos(nb[k])))
                if abs(a - angle_val[key]) <= ANGLE_TOL:
                    good_a += 1
                else:
                    worst_a.append((abs(a - angle_val[key]), nb[j], centre, nb[k], a, angle_val[key]))
    frac_a = good_a / total_a
    print("angles: %d of %d (%.2f%%) within %.1f degrees" % (good_a, total_a, 100 * frac_a, ANGLE_TOL))
    for w in sorted(worst_a, reverse=True)[:5]:
        print("  off by %.1f: %s-%s-%s %.1f (library %.1f)" % w)

    # 4. no two heavy atoms more than three bonds apart closer than 2.5 A
    near = {}
    for u in graph:
        reach, frontier = {u}, {u}
        for _ in range(3):
            frontier = {w for v in frontier for w in graph.get(v, ())} - reach
            reach |= frontier
        near[u] = reach
    keys = sorted(graph)
    clashes = []
    for j, u in enumerate(keys):
        pu = pos(u)
        for v in keys[j + 1:]:
            if v not in near[u] and pu.dist(pos(v)) < CLASH:
                clashes.append((pu.dist(pos(v)), u, v))
    print("non-bonded heavy-atom pairs closer than %.1f A: %d" % (CLASH, len(clashes)))
    for c in sorted(clashes)[:5]:
        print("  %.3f A: %s %s" % c)
    gross = [c for c in clashes if c[0] < OVERLAP]
    if gross:
        fail("heavy atoms overlap (closer than %.1f A): %s" % (OVERLAP, sorted(gross)[:5]))

    if frac < FRACTION:
        fail("fewer than %.0f%% of the bonds within %.2f A" % (100 * FRACTION, BOND_TOL))
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
