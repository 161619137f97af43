#!/usr/bin/python3
"""Writes the atom-class library lib/atmcls.lib.

Usage: /usr/bin/python3 tools/make_atmcls.py CHARMM22_DIR LIBDIR

Every heavy atom of the twenty standard residues (topology names, histidine
as HSD) is put in the class named after its CHARMM22 atom type (MacKerell et
al. 1998), so that chemically like atoms of different residues share a
class.  Atom names follow the PDB form (CHARMM's ILE CD is CD1).  The
C-terminal oxygen OXT of every residue forms class OC (type of the charged
carboxylate) with the carboxylate oxygens of ASP and GLU; the terminal
residue's O keeps the main-chain class O, since one name cannot be in two
classes.  Residue CSS lists the atoms of a cysteine in a
disulfide bridge: SG takes the disulfide sulphur type SM.
"""
import os
import sys

RES = ["ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HSD", "ILE", "LYS", "LEU",
       "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"]
RENAME = {("ILE", "CD"): "CD1"}


def main():
    src, out = sys.argv[1], sys.argv[2]
    atoms = {}
    cur = None
    with open(os.path.join(src, "top_all22_prot.inp")) as f:
        for line in f:
            w = line.split("!")[0].split()
            if not w:
                continue
            if w[0] in ("RESI", "PRES"):
                cur = w[1] if w[1] in RES else None
                if cur:
                    atoms[cur] = []
            elif w[0] == "ATOM" and cur and not w[1].startswith("H"):
                atoms[cur].append((RENAME.get((cur, w[1]), w[1]), w[2]))
    classes = {}
    order = []

    def add(cls, res, atom):
        if cls not in classes:
            classes[cls] = []
            order.append(cls)
        classes[cls].append((res, atom))

    for r in RES:
        for a, t in atoms[r]:
            add(t, r, a)
    for a, t in atoms["CYS"]:
        add("SM" if a == "SG" else t, "CSS", a)
    for r in RES + ["CSS"]:
        add("OC", r, "OXT")
    lines = [
        "# Atom classes: like atoms of all residue types grouped under one name.",
        "# Made by: /usr/bin/python3 tools/make_atmcls.py /work/shared/data/charmm22 lib",
        "# Class = CHARMM22 atom type of the heavy atom; OC holds the C-terminal",
        "# oxygen OXT of every residue; CSS is cysteine in a disulfide bridge.",
        "# 'ATMGRP name' opens a class; 'ATOM  residue atom' adds a member.",
    ]
    for c in order:
        lines.append("ATMGRP " + c)
        for res, a in classes[c]:
            lines.append("ATOM  %-4s %s" % (res, a))
    with open(os.path.join(out, "atmcls.lib"), "w") as g:
        g.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
