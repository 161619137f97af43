#!/usr/bin/python3
"""Writes lib/chi1bb.lib: the weights of the three chi1 classes of each
residue type with a chi1 as a function of the residue's main-chain phi and
psi, on a grid of 20-degree cells.

The weights come from Dunbrack's backbone-dependent rotamer library
(bbdep02.May) as Debian's pymol-data ships it
(/usr/share/pymol/data/chempy/sidechains/sc_bb_dep.pkl: a dict
(residue, phi, psi) -> rotamers, each with its frequency and chi angles,
on 10-degree phi/psi bins, not every bin present).  Per bin the
frequencies of the rotamers are summed by the class of their chi1 (0 to
120, 120 to 240, 240 to 360 degrees); each cell of the grid gets the
average of the bins around its centre weighted by a Gaussian of 30 degrees
in phi and in psi (1 - cos of each difference), so that bins the file lacks
are filled from their neighbours and a cell does not rest on one bin.

Usage: /usr/bin/python3 tools/make_chi1_backbone_lib.py [PKL] LIBDIR
"""
import math
import os
import pickle
import sys

PKL = "/usr/share/pymol/data/chempy/sidechains/sc_bb_dep.pkl"
CELL = 20          # degrees: the grid's cell
SIGMA = 30.0       # degrees: the Gaussian that averages the library's bins
CMD = "# Made by: /usr/bin/python3 tools/make_chi1_backbone_lib.py lib"


def chi1_class(chi1):
    x = chi1 % 360.0
    return 0 if x < 120.0 else 1 if x < 240.0 else 2


def class_weights(pkl):
    """Residue -> [(phi, psi, [w0, w1, w2])] over the library's bins."""
    with open(pkl, "rb") as f:
        lib = pickle.load(f)
    out = {}
    for (res, phi, psi), rotamers in sorted(lib.items()):
        w = [0.0, 0.0, 0.0]
        for r in rotamers:
            chi1 = [v for k, v in r.items() if k != "FREQ" and k[0] == "N"]
            if not chi1:
                continue
            w[chi1_class(chi1[0])] += r["FREQ"]
        total = sum(w)
        if total > 0.0:
            out.setdefault(res, []).append((math.radians(phi), math.radians(psi), [x / total for x in w]))
    return out


def cell_weights(bins, phi, psi):
    kappa = 1.0 / math.radians(SIGMA) ** 2
    acc = [0.0, 0.0, 0.0]
    for bphi, bpsi, w in bins:
        k = math.exp(-kappa * ((1.0 - math.cos(bphi - phi)) + (1.0 - math.cos(bpsi - psi))))
        for c in range(3):
            acc[c] += k * w[c]
    total = sum(acc)
    return [x / total for x in acc]


def main():
    args = sys.argv[1:]
    pkl = args.pop(0) if len(args) == 2 else PKL
    if len(args) != 1:
        sys.exit(__doc__)
    weights = class_weights(pkl)
    centres = [-180 + CELL // 2 + CELL * k for k in range(360 // CELL)]
    lines = [
        "# Backbone-dependent chi1 class weights: per residue type and cell of the",
        "# phi/psi plane, the weights of chi1 in 0..120, 120..240 and 240..360",
        "# degrees.  From Dunbrack's backbone-dependent rotamer library (bbdep02.May;",
        "# Dunbrack & Cohen, Protein Sci. 6:1661, 1997; Dunbrack, Curr. Opin. Struct.",
        "# Biol. 12:431, 2002; as shipped by Debian's pymol-data,",
        "# chempy/sidechains/sc_bb_dep.pkl), the library's 10-degree",
        "# bins averaged with a Gaussian of %g degrees in phi and psi around each" % SIGMA,
        "# cell's centre.  Cells of %d degrees; phi and psi are the centres." % CELL,
        CMD,
        "# residue phi psi w(0..120) w(120..240) w(240..360)",
    ]
    for res in sorted(weights):
        if res == "PRO":
            continue  # a proline's ring sets its chi1
        for phi in centres:
            for psi in centres:
                w = cell_weights(weights[res], math.radians(phi), math.radians(psi))
                lines.append("%s %4d %4d %.4f %.4f %.4f" % (res, phi, psi, w[0], w[1], w[2]))
    with open(os.path.join(args[0], "chi1bb.lib"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
