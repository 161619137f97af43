#!/usr/bin/env python3
"""Writes the molecule libraries of the plotting program grevo:
lib/grevo/egromos.brk (PDB atom name -> united-atom type per residue),
lib/grevo/egromos.vdw (contact radius per united-atom type) and
lib/grevo/3d.lib (pen and grey per type and per bond type).

Usage: python3 tools/make_grevo_libs.py lib/grevo

Atom names are the PDB standard names of the twenty amino acids (wwPDB
Chemical Component Dictionary).  Each heavy atom gets a united-atom type by
its element, hybridisation and attached hydrogens; the radii of these types
are those of Tsai, Taylor, Chothia and Gerstein (1999) J. Mol. Biol. 290,
253-266, Table 1 (ProtOr set); the explicit hydrogen radius is Bondi's
(1964) J. Phys. Chem. 68, 441-451.
"""
import os
import sys

# Residue types in the plotting program's fixed order (1 ALA ... 20 TYR).
ORDER = "ALA CYS ASP GLU PHE GLY HIS ILE LYS LEU MET ASN PRO GLN ARG SER THR VAL TRP TYR".split()

BACKBONE = [("N", "N3H1"), ("CA", "C4H1"), ("C", "C3H0"), ("O", "O1H0"), ("OXT", "O1H0"), ("H", "H")]

SIDE = {
    "ALA": [("CB", "C4H3")],
    "CYS": [("CB", "C4H2"), ("SG", "S2H1")],
    "ASP": [("CB", "C4H2"), ("CG", "C3H0"), ("OD1", "O1H0"), ("OD2", "O1H0")],
    "GLU": [("CB", "C4H2"), ("CG", "C4H2"), ("CD", "C3H0"), ("OE1", "O1H0"), ("OE2", "O1H0")],
    "PHE": [("CB", "C4H2"), ("CG", "C3H0"), ("CD1", "C3H1"), ("CD2", "C3H1"), ("CE1", "C3H1"),
            ("CE2", "C3H1"), ("CZ", "C3H1")],
    "GLY": [],
    "HIS": [("CB", "C4H2"), ("CG", "C3H0"), ("ND1", "N3H1"), ("CD2", "C3H1"), ("CE1", "C3H1"),
            ("NE2", "N3H1")],
    "ILE": [("CB", "C4H1"), ("CG1", "C4H2"), ("CG2", "C4H3"), ("CD1", "C4H3")],
    "LYS": [("CB", "C4H2"), ("CG", "C4H2"), ("CD", "C4H2"), ("CE", "C4H2"), ("NZ", "N4H3")],
    "LEU": [("CB", "C4H2"), ("CG", "C4H1"), ("CD1", "C4H3"), ("CD2", "C4H3")],
    "MET": [("CB", "C4H2"), ("CG", "C4H2"), ("SD", "S2H0"), ("CE", "C4H3")],
    "ASN": [("CB", "C4H2"), ("CG", "C3H0"), ("OD1", "O1H0"), ("ND2", "N3H2")],
    "PRO": [("CB", "C4H2"), ("CG", "C4H2"), ("CD", "C4H2")],
    "GLN": [("CB", "C4H2"), ("CG", "C4H2"), ("CD", "C3H0"), ("OE1", "O1H0"), ("NE2", "N3H2")],
    "ARG": [("CB", "C4H2"), ("CG", "C4H2"), ("CD", "C4H2"), ("NE", "N3H1"), ("CZ", "C3H0"),
            ("NH1", "N3H2"), ("NH2", "N3H2")],
    "SER": [("CB", "C4H2"), ("OG", "O2H1")],
    "THR": [("CB", "C4H1"), ("OG1", "O2H1"), ("CG2", "C4H3")],
    "VAL": [("CB", "C4H1"), ("CG1", "C4H3"), ("CG2", "C4H3")],
    "TRP": [("CB", "C4H2"), ("CG", "C3H0"), ("CD1", "C3H1"), ("CD2", "C3H0"), ("NE1", "N3H1"),
            ("CE2", "C3H0"), ("CE3", "C3H1"), ("CZ2", "C3H1"), ("CZ3", "C3H1"), ("CH2", "C3H1")],
    "TYR": [("CB", "C4H2"), ("CG", "C3H0"), ("CD1", "C3H1"), ("CD2", "C3H1"), ("CE1", "C3H1"),
            ("CE2", "C3H1"), ("CZ", "C3H0"), ("OH", "O2H1")],
}

# Type name, radius (A), pen and grey of the drawing library.  Proline's N
# carries no hydrogen but keeps the N3H1 radius (the same 1.64 A).
TYPES = [("C3H0", 1.61, 1, 0.30), ("C3H1", 1.76, 1, 0.30), ("C4H1", 1.88, 1, 0.30),
         ("C4H2", 1.88, 1, 0.30), ("C4H3", 1.88, 1, 0.30), ("N3H0", 1.64, 1, 0.60),
         ("N3H1", 1.64, 1, 0.60), ("N3H2", 1.64, 1, 0.60), ("N4H3", 1.64, 1, 0.60),
         ("O1H0", 1.42, 1, 0.90), ("O2H1", 1.46, 1, 0.90), ("S2H0", 1.77, 1, 0.75),
         ("S2H1", 1.77, 1, 0.75), ("H", 1.20, 1, 1.00)]

# Bond drawing types: pen and grey.
BONDS = [(1, 0.50), (1, 0.20)]

COMMAND = "python3 tools/make_grevo_libs.py lib/grevo"


def write_brk(path):
    with open(path, "w") as f:
        f.write("# Residue atom names of the plotting program: PDB name -> united-atom type.\n")
        f.write("# Made by: %s\n" % COMMAND)
        f.write("# A RESI record starts a residue (name in columns 6-8); ATOM records give\n")
        f.write("# the type (columns 6-9) and the PDB name (columns 11-14); one other record\n")
        f.write("# ends each residue.\n")
        for res in ORDER:
            f.write("RESI %s\n" % res)
            for name, typ in BACKBONE + SIDE[res]:
                f.write("ATOM %-4s %-4s\n" % (typ, name))
            f.write("END\n")


def write_vdw(path):
    with open(path, "w") as f:
        f.write("* Contact radii of the united-atom types (Tsai et al. 1999; H: Bondi 1964).\n")
        f.write("* Made by: %s\n" % COMMAND)
        f.write("* Format 1X I4 1X A4 1X F8.4 1X 2F7.4 F8.4: number, type, unused, radius, two unused.\n")
        for i, (name, rad, _, _) in enumerate(TYPES, 1):
            f.write(" %4d %-4s %8.4f %7.4f%7.4f%8.4f\n" % (i, name, 0.0, rad, 0.0, 0.0))


def write_draw(path):
    # Free format: the reader takes the numbers in order and stops after the
    # last bond type, so the notes stand at the end.
    with open(path, "w") as f:
        f.write("%d\n" % len(TYPES))
        for i, (_, _, pen, grey) in enumerate(TYPES, 1):
            f.write("%3d %2d %5.2f\n" % (i, pen, grey))
        f.write("%d\n" % len(BONDS))
        for i, (pen, grey) in enumerate(BONDS, 1):
            f.write("%3d %2d %5.2f\n" % (i, pen, grey))
        f.write("\nDrawing library of the plotting program: the number of atom types (as in\n")
        f.write("egromos.vdw), per type a number, pen and grey level (0 black, 1 white); the\n")
        f.write("number of bond types, per bond type a number, pen and grey level.\n")
        f.write("Made by: %s\n" % COMMAND)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "lib/grevo"
    os.makedirs(out, exist_ok=True)
    write_brk(os.path.join(out, "egromos.brk"))
    write_vdw(os.path.join(out, "egromos.vdw"))
    write_draw(os.path.join(out, "3d.lib"))


if __name__ == "__main__":
    main()
