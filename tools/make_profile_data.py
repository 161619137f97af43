#!/usr/bin/python3
"""Writes the two data files of the position-specific score profiles of the
multi-feature structure alignment:

  lib/bkgrnd.frq         background frequencies of the 20 amino acids
  lib/blosum62_prof.mat  BLOSUM62 scores for the 20 amino acids and the gap
                         (21 x 21), from which the profile pseudocounts are
                         derived

The background frequencies are the amino-acid composition of Robinson &
Robinson, PNAS 88:8880-8884 (1991), as fractions (they add up to 1).  The
scores are BLOSUM62 (Henikoff & Henikoff, PNAS 89:10915, 1992) as published
in Debian's ncbi-data package, in half-bit units; the gap row and column
take the matrix's lowest score (-4) and the gap against itself 0.

Usage: /usr/bin/python3 tools/make_profile_data.py MATRIX_DIR LIBDIR
with MATRIX_DIR = /usr/share/ncbi/data (Debian package ncbi-data).
"""
import os
import sys

from make_small_libs import read_ncbi

ONE = "ACDEFGHIKLMNPQRSTVWY"
CMD = "# Made by: /usr/bin/python3 tools/make_profile_data.py /usr/share/ncbi/data lib"
# Robinson & Robinson (1991), residues per thousand.
ROBINSON = {"A": 78.05, "C": 19.25, "D": 53.64, "E": 62.95, "F": 38.56, "G": 73.77, "H": 21.99,
            "I": 51.42, "K": 57.44, "L": 90.19, "M": 22.43, "N": 44.87, "P": 52.03, "Q": 42.64,
            "R": 51.29, "S": 71.20, "T": 58.41, "V": 64.41, "W": 13.30, "Y": 32.16}


def main():
    src, lib = sys.argv[1], sys.argv[2]
    b62 = read_ncbi(os.path.join(src, "BLOSUM62"))
    total = sum(ROBINSON.values())
    with open(os.path.join(lib, "bkgrnd.frq"), "w") as f:
        f.write("# Amino-acid background frequencies, Robinson & Robinson, PNAS 88:8880 (1991). " + CMD[2:] + "\n")
        f.write(ONE + "\n")
        f.write(" ".join(f"{ROBINSON[c] / total:.5f}" for c in ONE) + "\n")
    low = min(b62[a][b] for a in ONE for b in ONE)
    codes = ONE + "-"
    with open(os.path.join(lib, "blosum62_prof.mat"), "w") as f:
        f.write("#SIMILARITY\n")
        f.write("# BLOSUM62 scores in half bits (Henikoff & Henikoff, PNAS 89:10915, 1992), from\n")
        f.write(f"# Debian's ncbi-data; the gap row and column hold the lowest score ({low}).\n")
        f.write(CMD + "\n")
        f.write(codes + "\n")
        for a in codes:
            row = [0 if a == b == "-" else low if "-" in (a, b) else b62[a][b] for b in codes]
            f.write("".join(f"{v:4d}" for v in row) + "\n")


if __name__ == "__main__":
    main()
