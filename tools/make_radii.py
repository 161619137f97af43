#!/usr/bin/python3
"""Writes the radii libraries lib/radii.lib and lib/radii14.lib.

Usage: /usr/bin/python3 tools/make_radii.py CHARMM22_DIR LIBDIR

Atom types are the MASS types of the CHARMM22 protein topology file, in file
order, followed by "UNDF" (atoms without another type).  Radius sets:
  1  all-atom model:   CHARMM22 Rmin/2 of the NONBONDED section (1-4 file:
                       the 1-4 Rmin/2 where the section gives one);
  2  heavy-atom model: van der Waals radii of Bondi (J. Phys. Chem. 68:441,
                       1964) by element; elements Bondi does not list take
                       a published van der Waals radius: main-group elements
                       (Ca, Cs) those of Mantina et al. (J. Phys. Chem. A
                       113:5806, 2009), iron that of Alvarez (Dalton Trans.
                       42:8617, 2013);
  3  main-chain model: the same Bondi radii;
  4 to 6: the same radii as set 2.
Set s serves topology model s of lib/models.lib: 1 all atoms, 2 heavy atoms
and polar hydrogens, 3 heavy atoms, 4 N CA C O CB, 5 N CA C O, 6 CA.
"""
import os
import sys

BONDI = {"H": 1.20, "HE": 1.40, "C": 1.70, "N": 1.55, "O": 1.52, "F": 1.47,
         "NE": 1.54, "NA": 2.27, "MG": 1.73, "S": 1.80, "CL": 1.75, "K": 2.75,
         "ZN": 1.39}
# Elements Bondi does not list.
MANTINA = {"CA": 2.31, "CS": 3.43}
ALVAREZ = {"FE": 2.44}


def main():
    src, out = sys.argv[1], sys.argv[2]
    types = []
    elem = {}
    with open(os.path.join(src, "top_all22_prot.inp")) as f:
        for line in f:
            w = line.split()
            if w and w[0] == "MASS":
                types.append(w[2])
                elem[w[2]] = w[4].upper()
    rmin, rmin14 = {}, {}
    with open(os.path.join(src, "par_all22_prot.inp")) as f:
        on = False
        for line in f:
            if line.startswith("NONBONDED"):
                on = True
                continue
            if on and (line.startswith("NBFIX") or line.startswith("HBOND") or line.startswith("END")):
                break
            if not on:
                continue
            w = line.split("!")[0].split()
            if len(w) in (4, 7) and w[0] in elem:
                try:
                    vals = [float(x) for x in w[1:]]
                except ValueError:
                    continue
                rmin[w[0]] = vals[2]
                rmin14[w[0]] = vals[5] if len(vals) == 6 else vals[2]
    for name, table in (("radii.lib", rmin), ("radii14.lib", rmin14)):
        kind = "1-4 pairs (atoms three bonds apart)" if "14" in name else "non-bonded pairs"
        lines = [
            "# Atomic radii (Angstrom) of " + kind + ", by atom type and radius set.",
            "# Made by: /usr/bin/python3 tools/make_radii.py /work/shared/data/charmm22 lib",
            "# Set 1: all-atom model, CHARMM22 Rmin/2 (MacKerell et al. 1998)" +
            (", 1-4 values where given." if "14" in name else "."),
            "# Sets 2 to 6: Bondi (1964) van der Waals radii by element, for the models",
            "# of models.lib (2 heavy atoms and polar H, 3 heavy atoms, 4 N CA C O CB,",
            "# 5 N CA C O, 6 CA); Ca and Cs from Mantina et al. (2009), Fe from Alvarez (2013).",
            "# Layout: after '# START:' the number of sets, one heading line, then per",
            "# type: name in columns 5-8, radius of set s in columns 10+6(s-1) to 14+6(s-1).",
            "# START:",
            "    6",
            "    type  set1  set2  set3  set4  set5  set6",
        ]
        for t in types + ["UNDF"]:
            if t == "UNDF":
                r = [1.70] * 6
            else:
                r1 = table.get(t, 0.0)
                e = elem[t]
                b = BONDI.get(e, MANTINA.get(e, ALVAREZ.get(e)))
                if b is None:
                    sys.exit("no van der Waals radius for element " + e + " of type " + t)
                if t == "DUM":
                    r1 = b = 0.0
                r = [r1] + [b] * 5
            lines.append("    %-4s" % t + "".join(" %5.2f" % x for x in r))
        with open(os.path.join(out, name), "w") as g:
            g.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
