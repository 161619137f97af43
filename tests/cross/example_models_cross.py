#!/usr/bin/python3
"""Every model file the example jobs write opens in independent readers
without a warning: gemmi.read_structure, and Biopython's strict PDBParser
(PERMISSIVE off, its construction warnings raised as errors) or
MMCIFParser.  The files are found in the jobs' run directories by the first
line that the program writes ("EXPDTA    MODEL, VELKORAN" for PDB files,
"data_" followed by the program's _exptl.method for mmCIF); every atom must
have an element symbol (columns 77-78), and both readers must see the same
atoms.

usage: example_models_cross.py <run dir> [<run dir> ...]
Exit status 77 (skipped) when gemmi or Biopython is not installed."""
import glob
import os
import sys
import warnings

try:
    import gemmi
    from Bio.PDB import MMCIFParser, PDBParser
    from Bio.PDB.PDBExceptions import PDBConstructionWarning
except ImportError:
    print("gemmi or Biopython is not installed: skipped")
    sys.exit(77)


def written_by_us(path):
    with open(path, errors="replace") as f:
        head = f.read(4096)
    if head.startswith("EXPDTA    MODEL, VELKORAN"):
        return "pdb"
    if head.startswith("data_") and "_exptl.method 'model, VELKORAN" in head:
        return "cif"
    return None


def check(path, kind):
    """The problems found in one file (an empty list when there are none)."""
    problems = []
    try:
        fmt = gemmi.CoorFormat.Pdb if kind == "pdb" else gemmi.CoorFormat.Mmcif
        st = gemmi.read_structure(path, format=fmt)
    except Exception as e:  # gemmi refuses the file
        return [f"gemmi: {e}"]
    g_atoms = [(c.atom.name, c.atom.element.name) for c in st[0].all()] if len(st) else []
    unknown = [n for n, el in g_atoms if el in ("X", "")]
    if unknown:
        problems.append(f"gemmi finds no element for {len(unknown)} atoms, e.g. {unknown[:3]}")
    parser = PDBParser(PERMISSIVE=False) if kind == "pdb" else MMCIFParser()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            bio = parser.get_structure("m", path)
        except Exception as e:  # the strict parser refuses the file
            return problems + [f"Biopython: {e}"]
    said = [str(w.message) for w in caught if issubclass(w.category, PDBConstructionWarning)]
    if said:
        problems.append(f"Biopython warns {len(said)} times, e.g. {said[0]}")
    b_atoms = list(next(iter(bio)).get_atoms())
    if len(b_atoms) != len(g_atoms):
        problems.append(f"{len(g_atoms)} atoms in gemmi, {len(b_atoms)} in Biopython")
    if not g_atoms:
        problems.append("no atoms")
    return problems


def main():
    files = []
    for d in sys.argv[1:]:
        for path in sorted(glob.glob(os.path.join(d, "**", "*"), recursive=True)):
            kind = os.path.isfile(path) and written_by_us(path)
            if kind:
                files.append((path, kind))
    if not files:
        print("FAIL: the example jobs wrote no model file in", sys.argv[1:])
        sys.exit(1)
    failed = 0
    for path, kind in files:
        problems = check(path, kind)
        name = os.path.relpath(path, os.path.commonpath([d for d in sys.argv[1:]] + [path]))
        if problems:
            failed += 1
            print(f"FAIL {name}: " + "; ".join(problems))
        else:
            print(f"ok {name}")
    print(f"{len(files) - failed} of {len(files)} model files read without a warning")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
