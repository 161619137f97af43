"""Shared set-up of the structure-alignment cross-checks on cytochromes c:
three ASTRAL domain files of different species and PDB entries from the
cytochromes folder of Debian's theseus-examples, unpacked into a fresh work
directory, and their CA atoms read by gemmi."""
import gzip
import os
import shutil
import sys

CODES = ["d1crj__", "d1m60a_", "d1lfma_"]


def prepare(work, examples, extra=()):
    """Imports gemmi and unpacks the three structures into work; exits with
    77 (skipped) when gemmi, a structure or an extra file is missing."""
    try:
        import gemmi
    except ImportError:
        print("gemmi not installed: skipped")
        sys.exit(77)
    files = [os.path.join(examples, c + ".pdb.gz") for c in CODES] + [os.path.join(examples, e) for e in extra]
    if not all(os.path.exists(f) for f in files):
        print("structures not installed: skipped")
        sys.exit(77)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for c in CODES:
        with gzip.open(os.path.join(examples, c + ".pdb.gz"), "rt") as f, open(os.path.join(work, c + ".pdb"), "w") as g:
            g.write(f.read())
    return gemmi


def ca_atoms(gemmi, path):
    """CA atom (or None) of every residue of the first chain; gemmi reads the
    records up to column 72 (the atom files carry other data beyond)."""
    with open(path) as f:
        text = "".join(l[:72].rstrip() + "\n" if l.startswith(("ATOM", "HETATM")) else l for l in f)
    st = gemmi.read_pdb_string(text)
    return [r.find_atom("CA", "*") for r in st[0][0].get_polymer()]
