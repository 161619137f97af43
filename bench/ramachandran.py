"""Main-chain dihedral checks of a model for bench/model_promod3.py:
Ramachandran outliers and C-alpha atoms three residues apart pressed
together.

A residue is a Ramachandran outlier when its (phi, psi) lies where real
proteins almost never put a residue of its kind (glycine, proline, a
residue before a proline, any other): fewer than RARE residues of that
kind in the 30 x 30 degree square around its 10-degree cell, counted over
the chains the main-chain libraries are counted from
(tools/make_mainchain_libs.py: Debian's structure packages, the
evaluation folders and their relatives left out).  So the reference is
this project's own counting chains, never the benchmark's structures.
"""
import math
import os
import sys

import gemmi

TOOLS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools")
sys.path.insert(0, TOOLS)
import make_mainchain_libs as mnch  # noqa: E402

# The directories the main-chain libraries are counted from (lib/mnch.lib's header).
DIRS = ["/usr/share/doc/theseus/examples", "/usr/share/doc/t-coffee/examples",
        "/usr/share/doc/python-biopython-doc/Tests/PDB", "/usr/share/pymol", "/usr/share/freesasa",
        "/usr/share/raster3d/examples", "/usr/share/doc/mustang/examples",
        "/usr/share/EMBOSS/test/data/structure", "/usr/share/doc/tm-align/examples"]
RARE = 2  # reference residues in the 30 x 30 degree square below which a (phi, psi) is an outlier
CA3 = 4.5  # A: C-alpha atoms three residues apart closer than this (real chains: 4.55 A at the closest)
KINDS = ("general", "glycine", "proline", "pre-proline")


def kind(name, next_name):
    if name == "GLY":
        return "glycine"
    if name == "PRO":
        return "proline"
    return "pre-proline" if next_name == "PRO" else "general"


def cell(phi, psi):
    return int((phi + 180.0) // 10) % 36, int((psi + 180.0) // 10) % 36


class Reference:
    """Counts of the reference chains' residues per kind and 10-degree cell."""

    def __init__(self, counts, residues):
        self.counts = counts
        self.residues = residues

    def outlier(self, k, phi, psi):
        i, j = cell(phi, psi)
        grid = self.counts[k]
        return sum(grid.get(((i + a) % 36, (j + b) % 36), 0) for a in (-1, 0, 1) for b in (-1, 0, 1)) < RARE


def reference():
    """The reference counts, or None when the structure packages are not
    installed (the evaluation folders are needed to keep relatives out)."""
    if not os.path.isdir(mnch.THESEUS):
        return None
    files = mnch.structure_files([d for d in DIRS if os.path.isdir(d)], mnch.THESEUS)
    reserved = mnch.evaluation_sequences(mnch.THESEUS)
    aligner = mnch.identity_aligner()
    counts = {k: {} for k in KINDS}
    seen = set()
    residues = 0
    for path in files:
        for chain in mnch.read_chains(path):
            seq = "".join(r["name"] for r in chain)
            if len(chain) < 20 or seq in seen:
                continue
            seen.add(seq)
            if mnch.closest_relative(aligner, mnch.chain_sequence(chain), reserved) >= mnch.IDENTITY_LIMIT:
                continue
            for name, phi, psi, _, _, _, _, nxt in mnch.chain_records(chain):
                if phi is None or psi is None:
                    continue
                grid = counts[kind(name, nxt)]
                c = cell(phi, psi)
                grid[c] = grid.get(c, 0) + 1
                residues += 1
    return Reference(counts, residues)


def _pos(res, name):
    a = res.find_atom(name, "*")
    return a.pos if a else None


def dihedrals(st):
    """(number, name, kind, phi, psi) of every residue of the first chain
    with both neighbours numbered in a row and its main-chain atoms."""
    rs = list(st[0][0])
    out = []
    for i in range(1, len(rs) - 1):
        a, r, b = rs[i - 1], rs[i], rs[i + 1]
        if r.seqid.num - a.seqid.num != 1 or b.seqid.num - r.seqid.num != 1:
            continue
        p = [_pos(a, "C"), _pos(r, "N"), _pos(r, "CA"), _pos(r, "C"), _pos(b, "N")]
        if any(x is None for x in p):
            continue
        phi = math.degrees(gemmi.calculate_dihedral(*p[:4]))
        psi = math.degrees(gemmi.calculate_dihedral(*p[1:]))
        out.append((r.seqid.num, r.name, kind(r.name, b.name), phi, psi))
    return out


def outliers(st, ref):
    """Residue numbers of the Ramachandran outliers of st (None without a reference)."""
    if ref is None:
        return None
    return [num for num, _, k, phi, psi in dihedrals(st) if ref.outlier(k, phi, psi)]


def pressed_turns(st):
    """Residue numbers i whose C-alpha lies closer than CA3 to that of
    residue i + 3 (both present, numbered three apart)."""
    ca = {}
    for r in st[0][0]:
        p = _pos(r, "CA")
        if p is not None:
            ca[r.seqid.num] = p
    return [n for n in sorted(ca) if n + 3 in ca and ca[n].dist(ca[n + 3]) < CA3]
