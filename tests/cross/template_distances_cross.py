#!/usr/bin/python3
"""Distance restraints from one template against numpy and gemmi.

  template_distances_cross.py <velk7v7> <libraries file> <examples dir> <workdir>

The example's cytochrome c target is aligned to one template, yeast iso-1
cytochrome c (examples/cytc.ali, examples/d1crj.pdb).  make_restraints
DISTANCE runs on the model's C-alpha atoms (both atom selections) with the
residue span 1-9999, the default 8 A limit and no splines, once with the
absolute residue separation and once with the signed one.  Independently
of the program, the alignment is read here, the template's C-alpha
coordinates by gemmi, and numpy computes every template distance:
  - every restraint is harmonic and its mean is the template distance of
    the two residues' aligned C-alpha atoms (to the file's 4 decimals);
  - the restraints are exactly the pairs of aligned target residues that
    are at least two apart (C-alpha atoms of neighbours are a 1-4 pair of
    the peptide bond's dihedral, excluded) and whose template C-alpha
    atoms lie within 8 A: both orders with the absolute separation, the
    later residue second with the signed one.
A second run takes every atom: each restraint between atoms of residues
of the template's own type, or between main-chain atoms and C-beta, has the
template distance of the same-named template atoms as its mean.
Exit status 77 when gemmi or numpy is not installed.
"""
import os
import shutil
import subprocess
import sys

SKIP = 77
LIMIT = 8.0
THREE = {"ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q", "GLU": "E", "GLY": "G",
         "HIS": "H", "ILE": "I", "LEU": "L", "LYS": "K", "MET": "M", "PHE": "F", "PRO": "P", "SER": "S",
         "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V"}
MAIN = {"N", "CA", "C", "O", "CB"}

JOB = """READ_TOPOLOGY FILE = '${LIB}top.lib'
READ_PARAMETERS FILE = '${LIB}par.lib'
SET ATOM_FILES_DIRECTORY = '.'
READ_ALIGNMENT FILE = 'cytc.ali', ALIGN_CODES = 'd1crj' 'cytc_target'
GENERATE_TOPOLOGY SEQUENCE = 'cytc_target'
TRANSFER_XYZ
BUILD_MODEL
WRITE_MODEL FILE = 'model.pdb'
SET RESIDUE_SPAN_RANGE = 1 9999, SPLINE_ON_SITE = OFF
PICK_ATOMS SELECTION_SET = 2, ATOM_TYPES = 'CA'
PICK_ATOMS SELECTION_SET = 3, ATOM_TYPES = 'CA'
MAKE_RESTRAINTS RESTRAINT_TYPE = 'DISTANCE'
WRITE_RESTRAINTS FILE = 'absolute.rsr'
MAKE_RESTRAINTS RESTRAINT_TYPE = 'DISTANCE', SIGNED_SPAN = ON
WRITE_RESTRAINTS FILE = 'signed.rsr'
PICK_ATOMS SELECTION_SET = 2, ATOM_TYPES = 'ALL'
PICK_ATOMS SELECTION_SET = 3, ATOM_TYPES = 'ALL'
MAKE_RESTRAINTS RESTRAINT_TYPE = 'DISTANCE', SIGNED_SPAN = ON
WRITE_RESTRAINTS FILE = 'all.rsr'
"""


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def pir(path):
    """Aligned sequences of the PIR file by code."""
    out, code, lines = {}, None, []
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith(">P1;"):
            code, lines = line[4:].strip(), []
            out[code] = lines
        elif code is not None:
            lines.append(line)
    return {c: "".join(l[1:]).split("*")[0] for c, l in out.items()}


def restraints(path):
    """(form, atoms, parameters) of every restraint line."""
    out = []
    for line in open(path):
        if not line.startswith("R "):
            continue
        w = line.split()
        desc = [int(x) for x in w[1:8]]
        natm = desc[4]
        atoms = [int(x) for x in w[8:8 + natm]]
        out.append((desc[0], atoms, [float(x) for x in w[8 + natm:]]))
    return out


def main():
    velk, libs, examples, work = (os.path.abspath(a) for a in sys.argv[1:5])
    try:
        import gemmi
        import numpy as np
    except ImportError:
        print("gemmi or numpy is not installed: skipped")
        return SKIP
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in ("cytc.ali", "d1crj.pdb"):
        shutil.copy(os.path.join(examples, name), work)
    with open(os.path.join(work, "job.top"), "w") as f:
        f.write(JOB)
    env = {k: v for k, v in os.environ.items() if k not in ("VELK_LIB", "LIBS_LIB7v7")}
    env["LIBS_LIB7v7"] = libs
    p = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True, timeout=600)
    log = open(os.path.join(work, "job.log")).read()
    if p.returncode != 0 or "E>" in log:
        fail("the job failed\n" + log[-3000:])

    # The alignment: target residue index -> template residue index.
    seqs = pir(os.path.join(work, "cytc.ali"))
    tpl_seq, tgt_seq = seqs["d1crj"], seqs["cytc_target"]
    it = ig = 0
    aligned = {}
    for ct, cg in zip(tpl_seq, tgt_seq):
        if ct != "-":
            it += 1
        if cg != "-":
            ig += 1
        if ct != "-" and cg != "-":
            aligned[ig] = it
    tpl = gemmi.read_pdb(os.path.join(work, "d1crj.pdb"), max_line_length=72)
    tres = [r for r in tpl[0][0] if r.name in THREE]
    if "".join(THREE[r.name] for r in tres) != tpl_seq.replace("-", ""):
        fail("template residues differ from the alignment's template sequence")
    # The model's atoms in file order: index -> (residue number, name).
    model = gemmi.read_pdb(os.path.join(work, "model.pdb"), max_line_length=72)
    atoms = [None]
    mres = [r for r in model[0][0]]
    for i, r in enumerate(mres, 1):
        for a in r:
            atoms.append((i, a.name))
    ca = np.array([r["CA"][0].pos.tolist() for r in tres])
    dmat = np.sqrt(((ca[:, None, :] - ca[None, :, :]) ** 2).sum(-1))

    keys = sorted(aligned)
    expect_abs, expect_signed = set(), set()
    for i in keys:
        for j in keys:
            if abs(i - j) >= 2 and dmat[aligned[i] - 1, aligned[j] - 1] <= LIMIT:
                expect_abs.add((i, j))
                if j > i:
                    expect_signed.add((i, j))
    for name, expect in (("absolute", expect_abs), ("signed", expect_signed)):
        got = restraints(os.path.join(work, name + ".rsr"))
        pairs = []
        for form, at, prm in got:
            (ri, na), (rj, nb) = atoms[at[0]], atoms[at[1]]
            if form != 3 or na != "CA" or nb != "CA":
                fail("%s: restraint of form %d on %s %s" % (name, form, na, nb))
            d = dmat[aligned[ri] - 1, aligned[rj] - 1]
            if abs(prm[0] - d) > 6e-4:
                fail("%s: residues %d-%d mean %.4f, template distance %.4f" % (name, ri, rj, prm[0], d))
            pairs.append((ri, rj))
        if len(pairs) != len(set(pairs)) or set(pairs) != expect:
            fail("%s: %d restraints, %d expected; missing %s, extra %s" % (
                name, len(pairs), len(expect), sorted(expect - set(pairs))[:5], sorted(set(pairs) - expect)[:5]))
        print("%s separation: %d restraints, each the template's C-alpha distance" % (name, len(pairs)))

    # Every atom: the means of same-type residue pairs and of main-chain
    # and C-beta atoms are template distances of the same-named atoms.
    got = restraints(os.path.join(work, "all.rsr"))
    checked = 0
    for form, at, prm in got:
        (ri, na), (rj, nb) = atoms[at[0]], atoms[at[1]]
        ti, tj = aligned.get(ri), aligned.get(rj)
        if ti is None or tj is None:
            fail("restraint on an unaligned residue %d or %d" % (ri, rj))
        if form != 3:
            fail("restraint of form %d from one template" % form)
        same_i = mres[ri - 1].name == tres[ti - 1].name
        same_j = mres[rj - 1].name == tres[tj - 1].name
        if not ((same_i or na in MAIN) and (same_j or nb in MAIN)):
            continue
        a, b = tres[ti - 1].find_atom(na, "*"), tres[tj - 1].find_atom(nb, "*")
        if a is None or b is None:
            fail("no template atom for %d %s - %d %s" % (ri, na, rj, nb))
        d = a.pos.dist(b.pos)
        if abs(prm[0] - d) > 6e-4 or d > LIMIT + 1e-4:
            fail("%d %s - %d %s: mean %.4f, template distance %.4f" % (ri, na, rj, nb, prm[0], d))
        checked += 1
    if checked < 0.5 * len(got):
        fail("only %d of %d all-atom restraints could be checked" % (checked, len(got)))
    print("every atom: %d restraints, %d means checked against the template" % (len(got), checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
