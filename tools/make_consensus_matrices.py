#!/usr/bin/python3
"""Writes the two residue-residue similarity matrices of align_consensus.

  /usr/bin/python3 tools/make_consensus_matrices.py lib

as1.sim.mat:    the structure-based substitution matrix of Johnson and
                Overington (J. Mol. Biol. 233:716-738, 1993, Table 3), times
                1000;
gonnet.sim.mat: the matrix of Gonnet, Cohen and Benner (Science 256:1443-1445,
                1992, Figure 2), times 100.
Both on the scale of the command's fixed gap penalties (-600 to 0).  The
published values come from Biopython's Bio.Align.substitution_matrices
(Debian package python3-biopython).  The twenty standard residues in the
order of the residue-type library; the reader adds the gap row and column.
"""
import os
import sys

from Bio.Align import substitution_matrices

CODES = "ACDEFGHIKLMNPQRSTVWY"
MATRICES = [
    ("as1.sim.mat", "JOHNSON", 1000,
     "Johnson & Overington, J. Mol. Biol. 233:716-738 (1993), Table 3, structure-based"),
    ("gonnet.sim.mat", "GONNET1992", 100,
     "Gonnet, Cohen & Benner, Science 256:1443-1445 (1992), Figure 2"),
]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "lib"
    for name, source, scale, citation in MATRICES:
        m = substitution_matrices.load(source)
        lines = ["#SIMILARITY",
                 f"# {citation}; values times {scale}.",
                 f"# From Biopython's substitution_matrices ({source}).",
                 f"# Made by: /usr/bin/python3 tools/make_consensus_matrices.py {out_dir}",
                 CODES]
        for a in CODES:
            lines.append("".join(f"{round(m[a, b] * scale):6d}" for b in CODES))
        with open(os.path.join(out_dir, name), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
