"""Main-chain dihedral checks of a model for bench/model_promod3.py:
Ramachandran outliers and C-alpha atoms three residues apart pressed
together.

A residue is a Ramachandran outlier when its (phi, psi) lies where real
proteins almost never put a residue of its kind (glycine, proline, a
residue before a proline, any other): fewer than RARE residues of that
kind in the 30 x 30 degree square around its 10-degree cell.  They are
counted over the chains the main-chain libraries are counted from
(tools/make_mainchain_libs.py: Debian's structure packages, the
evaluation folders and their relatives left out), less every chain with
30 % identity or more to the target or the template of the pair judged,
so that neither the true structure nor the template judges itself.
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
    """The reference chains' residues per kind and 10-degree cell, chain by
    chain, so that a model is judged without the chains of its own family."""

    def __init__(self, chains, aligner):
        self.chains = chains  # [(one-letter sequence, {kind: {cell: count}})]
        self.aligner = aligner
        self.grids = {}
        self.related = {}

    def _related(self, seq, other):
        key = (seq, other)
        if key not in self.related:
            self.related[key] = mnch.identity(self.aligner, seq, other) >= mnch.IDENTITY_LIMIT
        return self.related[key]

    def grid(self, family=()):
        """Counts per kind and cell over the chains with less than 30 %
        identity to every sequence of family."""
        key = tuple(sorted(family))
        if key not in self.grids:
            counts = {k: {} for k in KINDS}
            for seq, cells in self.chains:
                if any(self._related(seq, f) for f in key):
                    continue
                for k, cs in cells.items():
                    for c, n in cs.items():
                        counts[k][c] = counts[k].get(c, 0) + n
            self.grids[key] = counts
        return self.grids[key]

    def outlier(self, counts, k, phi, psi):
        i, j = cell(phi, psi)
        grid = counts[k]
        return sum(grid.get(((i + a) % 36, (j + b) % 36), 0) for a in (-1, 0, 1) for b in (-1, 0, 1)) < RARE


def sequence(st):
    """One-letter sequence of the first chain of a gemmi structure."""
    return gemmi.one_letter_code([r.name for r in st[0][0]]).upper()


def reference():
    """The reference chains, or None when the structure packages are not
    installed (the evaluation folders are needed to keep relatives out)."""
    if not os.path.isdir(mnch.THESEUS):
        return None
    files = mnch.structure_files([d for d in DIRS if os.path.isdir(d)], mnch.THESEUS)
    reserved = mnch.evaluation_sequences(mnch.THESEUS)
    aligner = mnch.identity_aligner()
    chains = []
    for _, chain, ident in mnch.counted_chains(files, reserved, aligner):
        if ident is not None:
            continue
        cells = {k: {} for k in KINDS}
        for name, phi, psi, _, _, _, _, nxt in mnch.chain_records(chain):
            if phi is None or psi is None:
                continue
            c = cell(phi, psi)
            grid = cells[kind(name, nxt)]
            grid[c] = grid.get(c, 0) + 1
        chains.append((mnch.chain_sequence(chain), cells))
    return Reference(chains, aligner)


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


def outliers(st, ref, family=()):
    """Residue numbers of the Ramachandran outliers of st (None without a
    reference), judged by the reference chains unrelated to the one-letter
    sequences of family (the pair's target and template)."""
    if ref is None:
        return None
    counts = ref.grid(family)
    return [num for num, _, k, phi, psi in dihedrals(st) if ref.outlier(counts, k, phi, psi)]


def pressed_turns(st):
    """Residue numbers i whose C-alpha lies closer than CA3 to that of
    residue i + 3 (both present, numbered three apart)."""
    ca = {}
    for r in st[0][0]:
        p = _pos(r, "CA")
        if p is not None:
            ca[r.seqid.num] = p
    return [n for n in sorted(ca) if n + 3 in ca and ca[n].dist(ca[n + 3]) < CA3]
