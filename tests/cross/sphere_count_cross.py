#!/usr/bin/python3
"""Cross-check of the pick_atoms sphere search against Biopython's
NeighborSearch: for spheres around every 7th atom of a real chain (radii
3.5, 6 and 10 angstroms), the number of atoms found must equal the number
NeighborSearch finds among the same atoms.  The atoms are those our reader
keeps (matched to Biopython's by chain, residue number and atom name), so
that the comparison is of the search alone.  Distances within 1e-3
angstrom of the radius are left out (single against double precision).

usage: sphere_count_cross.py <sphere_count_dump> <pdb file>
Exit status 77 (skipped) when Biopython is not installed."""
import subprocess
import sys

try:
    from Bio.PDB import NeighborSearch, PDBParser
except ImportError:
    print("Biopython is not installed: skipped")
    sys.exit(77)
import numpy

dump, pdb = sys.argv[1:3]
out = subprocess.run([dump, pdb], check=True, capture_output=True, text=True).stdout
ours, spheres = [], []
for line in out.splitlines():
    f = line.split("\t")
    if f[0] == "atom":
        ours.append((f[1].strip(), f[2].strip(), f[3]))
    elif f[0] == "sphere":
        spheres.append((int(f[1]), float(f[2]), int(f[3])))

model = next(iter(PDBParser(QUIET=True).get_structure("x", pdb)))
by_key = {}
for ch in model:
    for r in ch:
        number = (str(r.id[1]) + r.id[2].strip())
        for a in r.get_unpacked_list():
            key = (ch.id.strip(), number, a.get_name())
            by_key.setdefault(key, a)
atoms = [by_key.get(k) for k in ours]
missing = sum(1 for a in atoms if a is None)
if missing:
    print("%d of our atoms have no Biopython counterpart" % missing)
    sys.exit(1)
search = NeighborSearch(atoms)
equal = compared = 0
failures = []
for c, radius, found in spheres:
    centre = atoms[c - 1].get_coord()
    near = search.search(centre, radius + 1e-3)
    if any(abs(numpy.linalg.norm(a.get_coord() - centre) - radius) < 1e-3 for a in near):
        continue  # a distance at the boundary: precision decides
    compared += 1
    if len(near) == found:
        equal += 1
    else:
        failures.append("atom %d, radius %.1f: %d found, NeighborSearch %d" % (c, radius, found, len(near)))
for f in failures[:10]:
    print(f)
print("%s: %d atoms, %d of %d spheres give the same count" % (pdb.split("/")[-1], len(atoms), equal, compared))
sys.exit(0 if compared > 0 and equal == compared else 1)
