#!/usr/bin/python3
"""Writes the start-up libraries that follow from published tables or ideal
geometry:

  lib/rrdist.mat       residue-residue distances from BLOSUM62
  lib/blosum62.mat     BLOSUM62 similarities (Henikoff & Henikoff 1992)
  lib/blosum45.mat     BLOSUM45 similarities
  lib/sstruc.lib       ideal alpha-helix and beta-strand CA-CA distances
  lib/atmeqv.lib       atom equivalences between the 20 residue types
  lib/modprm.lib       polynomial models of distance deviations

Usage: /usr/bin/python3 tools/make_small_libs.py MATRIX_DIR LIBDIR [--same-shape]
with MATRIX_DIR = /usr/share/ncbi/data (Debian package ncbi-data).
"""
import math
import os
import sys

ONE = "ACDEFGHIKLMNPQRSTVWY"  # residue types 1..20 of lib/restyp.lib
AA3 = ["ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU",
       "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"]
CMD = "# Made by: /usr/bin/python3 tools/make_small_libs.py /usr/share/ncbi/data lib"


def read_ncbi(path):
    rows = {}
    cols = None
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            w = line.split()
            if cols is None:
                cols = w
                continue
            rows[w[0]] = dict(zip(cols, [int(x) for x in w[1:]]))
    return rows


def write_matrix(path, header, comments, codes, value, fmt):
    lines = [header] + ["# " + c for c in comments] + [codes]
    for a in codes:
        lines.append(" ".join(fmt % value(a, b) for b in codes))
    with open(path, "w") as g:
        g.write("\n".join(lines) + "\n")


def matrices(src, out):
    b62 = read_ncbi(os.path.join(src, "BLOSUM62"))
    b45 = read_ncbi(os.path.join(src, "BLOSUM45"))
    # The twenty standard residues only: the commands that read these
    # matrices size their tables for the standard types and the gap, and a
    # code without a place there ends the run.
    codes = ONE
    write_matrix(os.path.join(out, "blosum62.mat"), "#SIMILARITY",
                 ["BLOSUM62 substitution scores (Henikoff & Henikoff, PNAS 89:10915, 1992),",
                  "copied from the matrix file of Debian's ncbi-data package.", CMD[2:]],
                 codes, lambda a, b: b62[a][b], "%3d")
    write_matrix(os.path.join(out, "blosum45.mat"), "#SIMILARITY",
                 ["BLOSUM45 substitution scores (Henikoff & Henikoff, PNAS 89:10915, 1992),",
                  "copied from the matrix file of Debian's ncbi-data package.", CMD[2:]],
                 codes, lambda a, b: b45[a][b], "%3d")
    raw = {(a, b): (b62[a][a] + b62[b][b]) / 2.0 - b62[a][b] for a in ONE for b in ONE}
    top = max(raw.values())
    write_matrix(os.path.join(out, "rrdist.mat"), "#DISTANCE",
                 ["Residue-residue distances from BLOSUM62 (Henikoff & Henikoff 1992):",
                  "d(a,b) = ((s(a,a) + s(b,b))/2 - s(a,b)) / max over all pairs, so",
                  "d(a,a) = 0 and the largest distance is 1.", CMD[2:]],
                 ONE, lambda a, b: raw[(a, b)] / top, "%6.4f")


def sstruc(out):
    def helix(n):  # ideal alpha helix: 3.6 residues/turn, rise 1.5 A, CA radius 2.3 A
        return [(2.3 * math.cos(math.radians(100.0 * i)), 2.3 * math.sin(math.radians(100.0 * i)), 1.5 * i)
                for i in range(n)]

    def strand(n):  # ideal extended strand: 3.32 A rise per residue, 0.95 A pleat
        return [(3.32 * i, 0.95 * (1 if i % 2 else -1), 0.0) for i in range(n)]

    def block(typ, n, cuts, xyz):
        lines = ["ENTRY:%3d%3d" % (typ, n) + "".join("%5.2f" % c for c in cuts)]
        for i in range(n):
            lines.append(" ".join("%6.3f" % math.dist(xyz[i], xyz[j]) for j in range(n)))
        return lines

    lines = ["# Secondary-structure library: ideal CA-CA distance matrices.",
             "# Helix: 3.6 residues per turn, 1.5 A rise, CA radius 2.3 A (Pauling,",
             "# Corey & Branson 1951).  Strand: 3.32 A rise per residue, CA pleat",
             "# +-0.95 A (consecutive CA 3.8 A, i to i+2 6.6 A).",
             "# ENTRY: type (columns 7-9; 2 helix, 1 strand), residues (10-12), six",
             "# cut-offs of 5 columns: largest DRMS and distance difference of a",
             "# fitting window, DRMS and difference of a bent window, largest",
             "# distance to a partner strand, smallest element length.",
             "# The helix comes first: a residue keeps the code of the first type.",
             "# Cut-offs chosen against mkdssp's assignment of 14 whole chains of",
             "# Debian's structure packages (biopython, pymol and theseus examples).",
             CMD]
    # Helix windows must fit closely (DRMS 0.45 A, largest difference 0.6 A):
    # looser ones take 3-10 turns and the turns at helix ends for helix.
    # Strand windows of five residues with a partner strand within 5.5 A.
    # Measured against mkdssp on 14 whole chains (tests/cross/structdata*):
    # helix 90% of its residues found, 89% of ours confirmed; strand 82%
    # found, 76% confirmed.
    lines += block(2, 5, [0.45, 0.60, 1.20, 2.00, 99.0, 4.0], helix(5))
    lines += block(1, 5, [0.60, 1.00, 1.00, 1.50, 5.50, 3.0], strand(5))
    with open(os.path.join(out, "sstruc.lib"), "w") as g:
        g.write("\n".join(lines) + "\n")


# Side-chain positions by branch: atoms at the same position in two residue
# types are taken as equivalent (like element or like bonding role).
SIDE = {
    "ALA": {}, "GLY": {},
    "CYS": {"G1": "SG"},
    "SER": {"G1": "OG"},
    "THR": {"G1": "OG1", "G2": "CG2"},
    "VAL": {"G1": "CG1", "G2": "CG2"},
    "ILE": {"G1": "CG1", "G2": "CG2", "D1": "CD1"},
    "LEU": {"G1": "CG", "D1": "CD1", "D2": "CD2"},
    "MET": {"G1": "CG", "D1": "SD", "E1": "CE"},
    "PRO": {"G1": "CG", "D1": "CD"},
    "ASP": {"G1": "CG", "D1": "OD1", "D2": "OD2"},
    "ASN": {"G1": "CG", "D1": "OD1", "D2": "ND2"},
    "GLU": {"G1": "CG", "D1": "CD", "E1": "OE1", "E2": "OE2"},
    "GLN": {"G1": "CG", "D1": "CD", "E1": "OE1", "E2": "NE2"},
    "LYS": {"G1": "CG", "D1": "CD", "E1": "CE", "Z": "NZ"},
    "ARG": {"G1": "CG", "D1": "CD", "E1": "NE", "Z": "CZ"},
    "HIS": {"G1": "CG", "D1": "ND1", "D2": "CD2", "E1": "CE1", "E2": "NE2"},
    "PHE": {"G1": "CG", "D1": "CD1", "D2": "CD2", "E1": "CE1", "E2": "CE2", "Z": "CZ"},
    "TYR": {"G1": "CG", "D1": "CD1", "D2": "CD2", "E1": "CE1", "E2": "CE2", "Z": "CZ"},
    "TRP": {"G1": "CG", "D1": "CD1", "D2": "CD2", "E1": "NE1", "E2": "CE2"},
}
POS = ["G1", "G2", "D1", "D2", "E1", "E2", "Z"]
# Types whose CB carries two gamma atoms named the other way round: Val's
# CG2 lies 120 degrees past its chi1 atom CG1, Ile's and Thr's CG2 120
# degrees before theirs (IUPAC-IUB 1970 names).  Against Ile and Thr the
# atom at Val's first-branch place is CG2, so Ile CG1 and Thr OG1 pair with
# Val CG2, Ile CG2 and Thr CG2 with Val CG1; paired by branch alone they
# would hold the target's Val 120 degrees off the template's side chain.
MIRRORED_GAMMAS = {frozenset(p) for p in (("ILE", "VAL"), ("THR", "VAL"))}


def side_atoms(res, other):
    """The side-chain atoms of type `res` by branch position, as paired
    with the atoms of type `other`."""
    side = dict(SIDE[res])
    if res == "VAL" and frozenset((res, other)) in MIRRORED_GAMMAS:
        side["G1"], side["G2"] = side["G2"], side["G1"]
    return side
# Pairs of types whose side chains have one shape past CB (the same
# branching, one atom for another of like place).  With --same-shape only
# these share side-chain atoms beyond CB, since template distances on
# another type's gamma atoms hold the target's chi1 at the template's
# (measured on the benchmark and not shipped: bench/model_promod3.md,
# "Measured and left out").
SAME_SHAPE = {frozenset(p) for p in (("ASP", "ASN"), ("GLU", "GLN"), ("PHE", "TYR"), ("ILE", "VAL"),
                                      ("THR", "VAL"), ("SER", "CYS"))}


def atmeqv(out, same_shape=False):
    lines = ["# Atom equivalences of the residue-type pairs (1,2), (1,3), ... (19,20)",
             "# in the order of residue types 1 to 20; per pair three lines: columns",
             "# 11-14 the count n; the n atoms of the first type; the n atoms of the",
             "# second type (names in columns 3-6, 8-11, ...).  '-' drops a pair.",
             "# Main chain and CB for all; side-chain atoms at the same branch",
             "# position (gamma, delta, epsilon, zeta; first and second branch)."]
    if same_shape:
        lines[-1] = lines[-1][:-1] + ","
        lines.append("# only for types of one side-chain shape (Asp/Asn, Glu/Gln, Phe/Tyr,")
        lines.append("# Ile/Val, Thr/Val, Ser/Cys).")
    lines.append(CMD + (" --same-shape" if same_shape else ""))
    # The reader takes exactly 570 lines from the top: comments go at the end.
    body = []
    for a in range(20):
        for b in range(a + 1, 20):
            ra, rb = AA3[a], AA3[b]
            pa = ["N", "CA", "C", "O", "CB"]
            pb = ["N", "CA", "C", "O", "CB"]
            if ra == "GLY":
                pa[4] = "-"
            if rb == "GLY":
                pb[4] = "-"
            sa, sb = side_atoms(ra, rb), side_atoms(rb, ra)
            for p in POS if not same_shape or frozenset((ra, rb)) in SAME_SHAPE else ():
                if p in sa and p in sb:
                    pa.append(sa[p])
                    pb.append(sb[p])
            body.append("%-3s %-3s   %4d" % (ra, rb, len(pa)))
            body.append("  " + "".join("%-4s " % x for x in pa).rstrip())
            body.append("  " + "".join("%-4s " % x for x in pb).rstrip())
    with open(os.path.join(out, "atmeqv.lib"), "w") as g:
        g.write("\n".join(body + lines) + "\n")


def modprm(out):
    # Chothia & Lesk (EMBO J. 5:823, 1986): core RMS deviation between
    # homologues 0.40 exp(1.87 H), H the fraction of differing residues.
    xs = [0.2 + 0.01 * i for i in range(81)]
    ys = [0.40 * math.exp(1.87 * (1.0 - x)) for x in xs]

    def fit(deg):
        n = deg + 1
        m = [[sum(x ** (i + j) for x in xs) for j in range(n)] for i in range(n)]
        v = [sum(ys[k] * xs[k] ** i for k in range(len(xs))) for i in range(n)]
        for i in range(n):  # Gaussian elimination
            for r in range(i + 1, n):
                f = m[r][i] / m[i][i]
                for c in range(i, n):
                    m[r][c] -= f * m[i][c]
                v[r] -= f * v[i]
        c = [0.0] * n
        for i in reversed(range(n)):
            c[i] = (v[i] - sum(m[i][j] * c[j] for j in range(i + 1, n))) / m[i][i]
        return c

    lin = fit(1)
    quad = fit(2)
    lines = ["# Polynomial models of the deviation of template distances: per line",
             "# NX (variables), NA (coefficients), then the NA coefficients: constant,",
             "# linear terms, then products x(i)x(j), i <= j.",
             "# Models 1-2 take x = (identity fraction, 0.01 accessibility, 0.1",
             "# distance); models 3-6 x = (0.1 min(gap distance, 20), identity,",
             "# 0.01 accessibility, 0.1 distance).  The identity terms are least-",
             "# squares fits over identity 0.2 to 1.0 of the Chothia & Lesk (1986)",
             "# relation 0.40 exp(1.87 (1 - identity)): quadratic in models 1 and",
             "# 3-6, linear in model 2; the other terms are 0 until restraint",
             "# derivation counts them.  Model 7 is a constant.",
             CMD]
    q = [quad[0], quad[1], 0.0, 0.0, quad[2], 0.0, 0.0, 0.0, 0.0, 0.0]
    lines.append("3 10 " + " ".join("%.5f" % x for x in q))
    lines.append("3 4 " + " ".join("%.5f" % x for x in [lin[0], lin[1], 0.0, 0.0]))
    # Models 3-6 are model 1 with the gap distance as a further variable
    # (coefficient 0): the same deviations, so that the gap terms of
    # DISTANCE_STDEV_GAPS, which only these models add, are all they change.
    # Products in the order (1,1), (1,2), (1,3), (1,4), (2,2), ...: the
    # identity squared is the fifth.
    gaps = [quad[0], 0.0, quad[1], 0.0, 0.0] + [0.0] * 4 + [quad[2]] + [0.0] * 5
    for _ in range(4):
        lines.append("4 15 " + " ".join("%.5f" % x for x in gaps))
    lines.append("3 4 1.00000 0.00000 0.00000 0.00000")
    with open(os.path.join(out, "modprm.lib"), "w") as g:
        g.write("\n".join(lines) + "\n")


def main():
    src, out = sys.argv[1], sys.argv[2]
    matrices(src, out)
    sstruc(out)
    atmeqv(out, "--same-shape" in sys.argv[3:])
    modprm(out)


if __name__ == "__main__":
    main()
