#!/usr/bin/python3
"""Cross-check of the model-file reader and the mmCIF writer against
independent readers (gemmi, Biopython): the atoms the reader keeps from the
first model of a PDB file (alternate locations blank, A or 1) must match,
chain by chain, in names, residue numbers and coordinates; the mmCIF file
written from them must parse and give the same atoms back.

usage: model_files_cross.py <model_files_dump> <pdb file> <work dir>
Exit status 77 (skipped) when neither gemmi nor Biopython is installed."""
import os
import subprocess
import sys

try:
    import gemmi
except ImportError:
    gemmi = None
try:
    from Bio.PDB import MMCIFParser, PDBParser
except ImportError:
    MMCIFParser = PDBParser = None

if gemmi is None and PDBParser is None:
    print("neither gemmi nor Biopython is installed: skipped")
    sys.exit(77)

dump, pdb, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
cif = os.path.join(work, os.path.basename(pdb) + ".cif")
out = subprocess.run([dump, pdb, cif], check=True, capture_output=True, text=True).stdout
ours = []
for line in out.splitlines():
    if not line.startswith("atom\t"):
        continue  # the reader's own messages
    _, ch, num, res, name, x, y, z = line.split("\t")
    ours.append((ch.strip(), num[:4].strip(), num[4].strip(), res.strip(), name, float(x), float(y), float(z)))

kept_alt = ("", " ", "\0", "A", "1")
failures = []


def reference_gemmi(path):
    st = gemmi.read_structure(path)
    atoms = []
    for ch in st[0]:
        for r in ch:
            for a in r:
                if a.altloc in kept_alt:
                    atoms.append((ch.name.strip().strip("."), str(r.seqid.num), r.seqid.icode.strip(),
                                  r.name, a.name, a.pos.x, a.pos.y, a.pos.z))
    return atoms


def reference_bio(structure):
    atoms = []
    model = next(iter(structure))
    for ch in model:
        for r in ch:
            for a in r.get_unpacked_list():
                if a.get_altloc() in kept_alt:
                    x, y, z = a.get_coord()
                    atoms.append((ch.id.strip().strip("."), str(r.id[1]), r.id[2].strip(), r.get_resname(),
                                  a.get_name(), float(x), float(y), float(z)))
    return atoms


def compare(label, ref, got):
    def per_chain(atoms):
        d = {}
        for a in atoms:
            d[a[0]] = d.get(a[0], 0) + 1
        return d

    if per_chain(ref) != per_chain(got):
        failures.append("%s: atoms per chain %s, expected %s" % (label, per_chain(got), per_chain(ref)))
        return
    # Same order within each chain; chains may come in another order.
    for chain in per_chain(ref):
        r = [a for a in ref if a[0] == chain]
        g = [a for a in got if a[0] == chain]
        for ra, ga in zip(r, g):
            if ra[1:5] != ga[1:5] or any(abs(p - q) > 6e-4 for p, q in zip(ra[5:], ga[5:])):
                failures.append("%s: %s read as %s" % (label, ra, ga))
                break


if gemmi is not None:
    ref = reference_gemmi(pdb)
    compare("gemmi pdb", ref, ours)
    doc = gemmi.cif.read(cif)
    if not doc.sole_block().name:
        failures.append("mmCIF: no data block name")
    compare("gemmi mmcif", ref, reference_gemmi(cif))
if PDBParser is not None:
    ref = reference_bio(PDBParser(QUIET=True).get_structure("x", pdb))
    compare("biopython pdb", ref, ours)
    compare("biopython mmcif", ref, reference_bio(MMCIFParser(QUIET=True).get_structure("x", cif)))

for f in failures:
    print(f)
print("%s: %d atoms, %s" % (os.path.basename(pdb), len(ours), "FAILED" if failures else "ok"))
sys.exit(1 if failures else 0)
