#!/usr/bin/python3
"""Counts side-chain geometry in real protein chains and writes the table
tools/side_chain_geometry.txt that tools/make_parameters.py reads:

  ANGL  per angle type triple of the side chains' heavy atoms (the angles
        whose middle atom is CB or further out; not proline, whose ring
        angles the main chain's rows hold): count, mean and standard
        deviation of the angle (degrees);
  IMPR  per type quadruple of a side-chain improper of the residue topology
        between heavy atoms (the amide of Asn and Gln, the carboxylate of
        Asp and Glu, the guanidinium carbon of Arg): count and root mean
        square of the improper dihedral (degrees; the ideal is 0);
  DIHE  per type quadruple of a dihedral of four bonded heavy atoms inside
        a planar ring with its first side-chain atom (Phe, Tyr with its OH,
        Trp, His with CB) or inside the guanidinium with CD (Arg): count and
        root mean square of its distance from the nearer of 0 and 180
        degrees.

Usage: /usr/bin/python3 tools/count_side_chain_geometry.py [--evaluation DIR]
           TOPOLOGY OUTFILE STRUCTURE_DIR...

The chains are those that tools/make_mainchain_libs.py counts, chosen the
same way and by the same code: every structure file below the directories
(sorted), without theseus-examples' evaluation folders and other copies of
their entries, the first model and first alternate location, chains of 20
residues or more, each distinct sequence once, none with 30 % identity or
more to an evaluation chain (listed on standard error).  A residue counts
when it has every heavy atom of the angle, improper or dihedral.  Atom types
are those of the residue topology library (TOPOLOGY, lib/top.lib; histidine
as HSD), so that each row names the parameter rows it stands for; the
residues and atoms behind each row are listed in its comment.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_mainchain_libs as chains  # noqa: E402  (chain selection, shared)

MAIN_CHAIN = {"N", "CA", "C", "O"}
TOPO = {"HIS": "HSD"}
# Planar groups whose inner dihedrals are counted: rings with the atom that
# carries them, and the guanidinium with CD.
PLANAR = {
    "PHE": {"CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ"},
    "TYR": {"CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ", "OH"},
    "TRP": {"CB", "CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"},
    "HIS": {"CB", "CG", "ND1", "CD2", "CE1", "NE2"},
    "ARG": {"CD", "NE", "CZ", "NH1", "NH2"},
}


def read_topology(path):
    """Residue name -> (heavy atom types {name: type}, heavy-atom bonds,
    impropers between heavy atoms) of the residue topology library."""
    out, cur = {}, None
    with open(path) as f:
        for line in f:
            w = line.split("!")[0].split()
            if not w:
                continue
            if w[0] in ("RESI", "PRES"):
                cur = out.setdefault(w[1], {"types": {}, "bonds": [], "impr": []})
            elif cur is None:
                continue
            elif w[0] == "ATOM":
                cur["types"][w[1]] = w[2]
            elif w[0] in ("BOND", "DOUB", "DOUBLE"):
                cur["bonds"] += list(zip(w[1::2], w[2::2]))
            elif w[0] == "IMPR":
                cur["impr"] += [tuple(w[i:i + 4]) for i in range(1, len(w) - 3, 4)]
    heavy = {}
    for name, r in out.items():
        types = {a: t for a, t in r["types"].items() if not t.startswith("H")}
        bonds = [(a, b) for a, b in r["bonds"] if a in types and b in types]
        impr = [q for q in r["impr"] if all(a in types for a in q)]
        heavy[name] = (types, bonds, impr)
    return heavy


def side_chain_terms(res, topology):
    """The angles, impropers and planar dihedrals counted for one residue
    type: lists of atom-name tuples."""
    types, bonds, impr = topology[TOPO.get(res, res)]
    nb = {a: set() for a in types}
    for a, b in bonds:
        nb[a].add(b)
        nb[b].add(a)
    angles = []
    for b in sorted(types):
        # Proline's ring angles are the main chain's (make_parameters.py).
        if b in MAIN_CHAIN or res == "PRO":
            continue
        ns = sorted(nb[b])
        angles += [(ns[i], b, ns[j]) for i in range(len(ns)) for j in range(i + 1, len(ns))]
    impropers = [q for q in impr if not set(q) & MAIN_CHAIN]
    planar = PLANAR.get(res, set())
    dihedrals = []
    for b, c in sorted(bonds):
        if b not in planar or c not in planar:
            continue
        dihedrals += [(a, b, c, d) for a in sorted(nb[b] - {c}) for d in sorted(nb[c] - {b})
                      if a in planar and d in planar and a != d]
    return types, angles, impropers, dihedrals


def angle(a, b, c):
    u = [a[i] - b[i] for i in range(3)]
    v = [c[i] - b[i] for i in range(3)]
    cos = sum(u[i] * v[i] for i in range(3)) / math.sqrt(sum(x * x for x in u) * sum(x * x for x in v))
    return math.degrees(math.acos(max(-1.0, min(1.0, cos))))


def key_of(types):
    """The type tuple read in the direction that sorts first, so that a
    term and its reverse share one row."""
    t = tuple(types)
    return min(t, t[::-1])


def main():
    args = sys.argv[1:]
    theseus = chains.THESEUS
    if len(args) >= 2 and args[0] == "--evaluation":
        theseus = args[1]
        args = args[2:]
    if len(args) < 3:
        sys.exit(__doc__)
    topology = read_topology(args[0])
    out, dirs = args[1], args[2:]
    terms = {res: side_chain_terms(res, topology) for res in chains.AA}
    files = chains.structure_files(dirs, theseus)
    reserved = chains.evaluation_sequences(theseus)
    aligner = chains.identity_aligner()
    values = {}  # (kind, key) -> [values]; (kind, key) -> set of "RES a-b-c"
    where = {}
    nchain, nres, left_out = 0, 0, 0

    def add(kind, types, names, res, value):
        k = (kind, key_of(types))
        values.setdefault(k, []).append(value)
        where.setdefault(k, set()).add("%s %s" % (res, "-".join(names if key_of(types) == tuple(types)
                                                                   else names[::-1])))

    for path, chain, ident in chains.counted_chains(files, reserved, aligner):
        if ident is not None:
            left_out += 1
            continue
        nchain += 1
        nres += len(chain)
        for r in chain:
            types, angles, impropers, dihedrals = terms[r["name"]]
            pos = r["atoms"]
            for q in angles:
                if all(a in pos for a in q):
                    add("ANGL", [types[a] for a in q], q, r["name"], angle(*[pos[a] for a in q]))
            for q in impropers:
                if all(a in pos for a in q):
                    add("IMPR", [types[a] for a in q], q, r["name"], chains.dihedral(*[pos[a] for a in q]))
            for q in dihedrals:
                if all(a in pos for a in q):
                    x = abs(chains.dihedral(*[pos[a] for a in q]))
                    add("DIHE", [types[a] for a in q], q, r["name"], min(x, 180.0 - x))
    lines = ["# Side-chain geometry counted from %d distinct chains (20 residues or more)," % nchain,
             "# %d residues, of the structure files of Debian packages (theseus-examples" % nres,
             "# folders %s and every other copy of their entries excluded), %d files under:"
             % (" and ".join(chains.EXCLUDED), len(files))] + ["#   %s" % d for d in dirs] + \
            ["# %d further distinct chains left out: %d%% or more identity to a chain of those"
             % (left_out, round(100 * chains.IDENTITY_LIMIT)), "# folders.",
             "# by: /usr/bin/python3 tools/count_side_chain_geometry.py %s %s %s"
             % (args[0], out, " ".join(dirs)),
             "# ANGL types(3) count mean sd; IMPR types(4) count rms; DIHE types(4) count rms",
             "# (degrees; IMPR about 0, DIHE about the nearer of 0 and 180); after '!', the",
             "# residues and atoms counted."]
    for kind in ("ANGL", "IMPR", "DIHE"):
        for k in sorted(k for k in values if k[0] == kind):
            v = values[k]
            n = len(v)
            if kind == "ANGL":
                mean = sum(v) / n
                sd = math.sqrt(sum((x - mean) ** 2 for x in v) / max(n - 1, 1))
                figures = "%6d %7.2f %5.2f" % (n, mean, sd)
            else:
                figures = "%6d %5.2f" % (n, math.sqrt(sum(x * x for x in v) / n))
            lines.append("%s %s %s ! %s" % (kind, " ".join("%-4s" % t for t in k[1]), figures,
                                             ", ".join(sorted(where[k]))))
    with open(out, "w") as g:
        g.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
