"""Side-chain measures of a model against its true structure, for
bench/model_promod3.py: chi1 and chi1+2 agreement, side-chain bond angles
off their ideal values, planar groups off their plane, folded amides and
carboxylates.  Structures are gemmi structures of one chain whose residues
are numbered 1..n as the target's.
"""
import math
import os
import sys

import gemmi
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
from make_mainchain_libs import CHI  # noqa: E402  (chi atoms, IUPAC-IUB 1970)

CHI_TOL = 40.0  # degrees: a chi angle within this of the true one agrees
ANGLE_TOL = 10.0  # degrees: a side-chain angle further off is counted
PLANE_TOL = 0.10  # A: a planar group with an atom further off is counted
FOLD = 90.0  # degrees: an X-C-O or X-C-N angle at an amide or carboxylate
#              carbon below this has its O or N folded back onto the chain

# chi2 that a 180-degree turn maps onto itself (equivalent atoms).
CHI2_SYMMETRIC = {"ASP", "PHE", "TYR"}

# Side-chain bond angles (degrees) of Engh & Huber (Acta Cryst. A47:392,
# 1991); ring angles of the aromatic rings and of the imidazole as there.
_RING6 = {("CG", "CD1", "CE1"): 120.7, ("CG", "CD2", "CE2"): 120.7, ("CD1", "CE1", "CZ"): 120.7,
          ("CD2", "CE2", "CZ"): 120.7, ("CE1", "CZ", "CE2"): 120.0, ("CD1", "CG", "CD2"): 118.6,
          ("CB", "CG", "CD1"): 120.7, ("CB", "CG", "CD2"): 120.7, ("CA", "CB", "CG"): 113.8}
SIDE_ANGLES = {
    "ARG": {("CA", "CB", "CG"): 114.1, ("CB", "CG", "CD"): 111.3, ("CG", "CD", "NE"): 112.0,
            ("CD", "NE", "CZ"): 124.2, ("NE", "CZ", "NH1"): 120.0, ("NE", "CZ", "NH2"): 120.0,
            ("NH1", "CZ", "NH2"): 119.7},
    "ASN": {("CA", "CB", "CG"): 112.6, ("CB", "CG", "OD1"): 120.8, ("CB", "CG", "ND2"): 116.4,
            ("OD1", "CG", "ND2"): 122.6},
    "ASP": {("CA", "CB", "CG"): 112.6, ("CB", "CG", "OD1"): 118.4, ("CB", "CG", "OD2"): 118.4,
            ("OD1", "CG", "OD2"): 122.9},
    "CYS": {("CA", "CB", "SG"): 114.4},
    "GLN": {("CA", "CB", "CG"): 114.1, ("CB", "CG", "CD"): 112.6, ("CG", "CD", "OE1"): 120.8,
            ("CG", "CD", "NE2"): 116.4, ("OE1", "CD", "NE2"): 122.6},
    "GLU": {("CA", "CB", "CG"): 114.1, ("CB", "CG", "CD"): 112.6, ("CG", "CD", "OE1"): 118.4,
            ("CG", "CD", "OE2"): 118.4, ("OE1", "CD", "OE2"): 122.9},
    "HIS": {("CA", "CB", "CG"): 113.8, ("CB", "CG", "ND1"): 122.7, ("CB", "CG", "CD2"): 131.2,
            ("ND1", "CG", "CD2"): 106.1, ("CG", "ND1", "CE1"): 109.0, ("ND1", "CE1", "NE2"): 111.7,
            ("CE1", "NE2", "CD2"): 107.0, ("NE2", "CD2", "CG"): 106.2},
    "ILE": {("CA", "CB", "CG1"): 110.4, ("CA", "CB", "CG2"): 110.5, ("CG1", "CB", "CG2"): 110.7,
            ("CB", "CG1", "CD1"): 113.8},
    "LEU": {("CA", "CB", "CG"): 116.3, ("CB", "CG", "CD1"): 110.7, ("CB", "CG", "CD2"): 110.7,
            ("CD1", "CG", "CD2"): 110.8},
    "LYS": {("CA", "CB", "CG"): 114.1, ("CB", "CG", "CD"): 111.3, ("CG", "CD", "CE"): 111.3,
            ("CD", "CE", "NZ"): 111.9},
    "MET": {("CA", "CB", "CG"): 114.1, ("CB", "CG", "SD"): 112.7, ("CG", "SD", "CE"): 100.9},
    "PHE": dict(_RING6),
    "SER": {("CA", "CB", "OG"): 111.1},
    "THR": {("CA", "CB", "OG1"): 109.6, ("CA", "CB", "CG2"): 110.5, ("OG1", "CB", "CG2"): 109.3},
    "TRP": {("CA", "CB", "CG"): 113.6, ("CB", "CG", "CD1"): 126.9, ("CB", "CG", "CD2"): 126.8,
            ("CD1", "CG", "CD2"): 106.3, ("CG", "CD1", "NE1"): 110.2, ("CD1", "NE1", "CE2"): 108.9,
            ("NE1", "CE2", "CD2"): 107.4, ("CE2", "CD2", "CG"): 107.2, ("CG", "CD2", "CE3"): 133.9,
            ("CD2", "CE2", "CZ2"): 122.4, ("CE2", "CZ2", "CH2"): 117.5, ("CZ2", "CH2", "CZ3"): 121.5,
            ("CH2", "CZ3", "CE3"): 121.1, ("CZ3", "CE3", "CD2"): 118.6},
    "TYR": {**_RING6, ("CE1", "CZ", "OH"): 120.1, ("CE2", "CZ", "OH"): 120.1},
    "VAL": {("CA", "CB", "CG1"): 110.5, ("CA", "CB", "CG2"): 110.5, ("CG1", "CB", "CG2"): 110.8},
}
# Groups whose atoms lie in one plane.
PLANES = {
    "ARG": [("CD", "NE", "CZ", "NH1", "NH2")],
    "ASN": [("CB", "CG", "OD1", "ND2")],
    "ASP": [("CB", "CG", "OD1", "OD2")],
    "GLN": [("CG", "CD", "OE1", "NE2")],
    "GLU": [("CG", "CD", "OE1", "OE2")],
    "HIS": [("CB", "CG", "ND1", "CD2", "CE1", "NE2")],
    "PHE": [("CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ")],
    "TRP": [("CB", "CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2")],
    "TYR": [("CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ", "OH")],
}
# The angles at an amide or carboxylate carbon whose fold is counted.
FOLDS = {
    "ASN": [("CB", "CG", "OD1"), ("CB", "CG", "ND2")],
    "ASP": [("CB", "CG", "OD1"), ("CB", "CG", "OD2")],
    "GLN": [("CG", "CD", "OE1"), ("CG", "CD", "NE2")],
    "GLU": [("CG", "CD", "OE1"), ("CG", "CD", "OE2")],
}


def _atoms(res):
    pos = {}
    for a in res:
        pos.setdefault(a.name, a.pos)
    return pos


def residues(st):
    """Residue number -> (name, {atom name: position}) of the first chain."""
    return {r.seqid.num: (r.name, _atoms(r)) for r in st[0][0]}


def chis(name, pos):
    """chi1 and chi2 (degrees) of one residue, None where an atom is missing."""
    out = []
    for names in CHI.get(name, [])[:2]:
        out.append(math.degrees(gemmi.calculate_dihedral(*[pos[a] for a in names]))
                   if all(a in pos for a in names) else None)
    return out + [None] * (2 - len(out))


def angle_diff(a, b, period=360.0):
    d = abs(a - b) % period
    return min(d, period - d)


def aligned_residues(trow, grow, template):
    """Target residue number -> the template residue aligned to it (rows of
    the template and the target; the template's residues in file order)."""
    tres = list(template[0][0])
    out = {}
    i = k = 0
    for a, b in zip(trow, grow):
        if b != "-":
            i += 1
        if a != "-":
            if b != "-":
                out[i] = tres[k]
            k += 1
    return out


def aligned_types(trow, grow, template):
    """Target residue number -> template residue name over the aligned pairs."""
    return {i: r.name for i, r in aligned_residues(trow, grow, template).items()}


def chi_agreement(model, native, tpl_types):
    """Counts of chi1 and of chi1+2 within CHI_TOL of the true structure over
    aligned residues, identical ('id') and substituted ('sub') to the
    template's type apart: {group: [chi1 agree, chi1 total, chi12 agree,
    chi12 total]}; with the substituted residues whose model keeps the
    template's chi1 class."""
    m, n = residues(model), residues(native)
    out = {"id": [0, 0, 0, 0], "sub": [0, 0, 0, 0]}
    for num, tname in tpl_types.items():
        if num not in n or num not in m or n[num][0] != m[num][0]:
            continue
        name = n[num][0]
        nc, mc = chis(name, n[num][1]), chis(name, m[num][1])
        if nc[0] is None:
            continue
        c = out["id" if tname == name else "sub"]
        ok1 = mc[0] is not None and angle_diff(mc[0], nc[0]) <= CHI_TOL
        c[0] += ok1
        c[1] += 1
        if nc[1] is not None:
            period = 180.0 if name in CHI2_SYMMETRIC else 360.0
            ok2 = mc[1] is not None and angle_diff(mc[1], nc[1], period) <= CHI_TOL
            c[2] += ok1 and ok2
            c[3] += 1
    return out


def true_chi1(native, tpl_types, group="sub"):
    """The true chi1 of the aligned residues identical ('id') or substituted
    ('sub') to the template's type."""
    n = residues(native)
    out = []
    for num, tname in tpl_types.items():
        if num in n and (tname == n[num][0]) == (group == "id"):
            c = chis(*n[num])[0]
            if c is not None:
                out.append(c)
    return out


def best_constant(true):
    """The single chi1 (every 5 degrees) that agrees with most of the true
    chi1 angles: (agreeing, total, angle)."""
    best = (0, len(true), -65.0)
    for g in range(-180, 180, 5):
        k = sum(angle_diff(g, c) <= CHI_TOL for c in true)
        if k > best[0]:
            best = (k, len(true), float(g))
    return best


def angles_off(st):
    """Side-chain bond angles more than ANGLE_TOL from their ideal value:
    the count and the largest deviation."""
    count, worst = 0, 0.0
    for name, pos in residues(st).values():
        for (a, b, c), ideal in SIDE_ANGLES.get(name, {}).items():
            if a in pos and b in pos and c in pos:
                d = abs(math.degrees(gemmi.calculate_angle(pos[a], pos[b], pos[c])) - ideal)
                worst = max(worst, d)
                count += d > ANGLE_TOL
    return count, worst


def plane_deviation(points):
    """Largest distance of the points from their least-squares plane."""
    p = np.array(points)
    p -= p.mean(0)
    normal = np.linalg.svd(p)[2][-1]
    return float(np.abs(p @ normal).max())


def planes_off(st):
    """Planar groups with an atom more than PLANE_TOL from the group's
    plane: the count and the largest deviation."""
    count, worst = 0, 0.0
    for name, pos in residues(st).values():
        for group in PLANES.get(name, []):
            if all(a in pos for a in group):
                d = plane_deviation([pos[a].tolist() for a in group])
                worst = max(worst, d)
                count += d > PLANE_TOL
    return count, worst


def folded(st):
    """Amides and carboxylates (Asn, Asp, Gln, Glu) with an angle at their
    carbon below FOLD: the residues so folded."""
    count = 0
    for name, pos in residues(st).values():
        for a, b, c in FOLDS.get(name, []):
            if a in pos and b in pos and c in pos and \
                    math.degrees(gemmi.calculate_angle(pos[a], pos[b], pos[c])) < FOLD:
                count += 1
                break
    return count


def geometry(st):
    """The structure's own side-chain figures."""
    sa, sa_worst = angles_off(st)
    pl, pl_worst = planes_off(st)
    return {"sc_angles": sa, "sc_angle_worst": sa_worst, "planes": pl, "plane_worst": pl_worst,
            "folds": folded(st)}
