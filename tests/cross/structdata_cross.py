#!/usr/bin/python3
"""Cross-checks of the structure-derived data on one real chain.

  structdata_cross.py dih|psa|ss <structdata_dump> <pdb> <workdir>

dih: the nine dihedral angles against gemmi's dihedral of the same four
     atoms (residues in file order), to 0.1 degree.
psa: per-atom accessible surface against freesasa (Lee and Richards, 20
     slices, probe 1.4, the radii that the dump writes into the occupancy
     columns): within 2% or 0.5 A^2 per atom, 0.5% in total.
ss:  helices and strands against mkdssp; the agreement is reported per
     residue, and residues inside regular DSSP helices must mostly be helix.
Exit status 77 when the independent tool is not installed.
"""
import os
import shutil
import subprocess
import sys

SKIP = 77

CHI = {
    "CYS": ["SG"], "ASP": ["CG", "OD1"], "GLU": ["CG", "CD", "OE1"], "PHE": ["CG", "CD1"],
    "HIS": ["CG", "ND1"], "ILE": ["CG1", "CD1"], "LYS": ["CG", "CD", "CE", "NZ"], "LEU": ["CG", "CD1"],
    "MET": ["CG", "SD", "CE"], "ASN": ["CG", "OD1"], "PRO": ["CG", "CD"], "GLN": ["CG", "CD", "OE1"],
    "ARG": ["CG", "CD", "NE", "CZ", "NH1"], "SER": ["OG"], "THR": ["OG1"], "VAL": ["CG1"],
    "TRP": ["CG", "CD1"], "TYR": ["CG", "CD1"],
}


def run_dump(dump, *args):
    out = subprocess.run([dump, *args], check=True, capture_output=True, text=True).stdout
    return [l.split() for l in out.splitlines() if l.strip()]


def angle_diff(a, b):
    d = (a - b) % 360.0
    return d - 360.0 if d > 180.0 else d


def check_dih(dump, pdb, work):
    try:
        import gemmi
    except ImportError:
        print("gemmi not installed: skipped")
        return SKIP
    import math
    ours = run_dump(dump, "dih", pdb)
    st = gemmi.read_structure(pdb)
    st.remove_hydrogens()
    residues = [r for r in st[0][0]] if len(st[0]) == 1 else [r for ch in st[0] for r in ch]
    if len(residues) != len(ours):
        print(f"residue counts differ: gemmi {len(residues)}, ours {len(ours)}")
        return 1

    def atom(i, name):
        if i < 0 or i >= len(residues):
            return None
        a = residues[i].find_atom(name, "*")
        return a.pos if a else None

    def dihedral(*pts):
        if any(p is None for p in pts):
            return None
        return math.degrees(gemmi.calculate_dihedral(*pts))

    compared = worst = 0.0
    bad = 0
    ncmp = 0
    for i, r in enumerate(residues):
        refs = [
            dihedral(atom(i - 1, "CA"), atom(i, "CA"), atom(i + 1, "CA"), atom(i + 2, "CA")),
            dihedral(atom(i - 1, "C"), atom(i, "N"), atom(i, "CA"), atom(i, "C")),
            dihedral(atom(i, "N"), atom(i, "CA"), atom(i, "C"), atom(i + 1, "N")),
            dihedral(atom(i, "CA"), atom(i, "C"), atom(i + 1, "N"), atom(i + 1, "CA")),
        ]
        chain = ["N", "CA", "CB"] + CHI.get(r.name, [])
        for k in range(3, len(chain)):
            refs.append(dihedral(*(atom(i, n) for n in chain[k - 3:k + 1])))
        refs += [None] * (9 - len(refs))
        mine = [float(v) for v in ours[i][3:12]]
        for d, (ref, val) in enumerate(zip(refs, mine)):
            if r.name == "CYS" and d >= 5:
                continue  # bridged cysteines take their angles across the bridge
            if ref is None:
                if val != -999.0:
                    print(f"{r.name} {r.seqid} type {d + 1}: gemmi has none, ours {val}")
                    bad += 1
                continue
            diff = abs(angle_diff(val, ref))
            worst = max(worst, diff)
            ncmp += 1
            if diff > 0.1:
                print(f"{r.name} {r.seqid} type {d + 1}: ours {val:.3f} gemmi {ref:.3f}")
                bad += 1
    print(f"dihedral angles compared: {ncmp}, largest difference {worst:.4f} deg, outside 0.1 deg: {bad}")
    return 1 if bad or ncmp == 0 else 0


def check_psa(dump, pdb, work):
    freesasa = shutil.which("freesasa")
    if not freesasa:
        print("freesasa not installed: skipped")
        return SKIP
    os.makedirs(work, exist_ok=True)
    base = os.path.join(work, os.path.basename(pdb))
    radii_pdb = base + ".radii.pdb"
    ours = [float(v[1]) for v in run_dump(dump, "psa", pdb, radii_pdb)]
    out = base + ".freesasa.pdb"
    subprocess.run([freesasa, "--lee-richards", "--resolution=20", "--probe-radius=1.4",
                    "--radius-from-occupancy", "--format=pdb", f"--output={out}", radii_pdb],
                   check=True, capture_output=True)
    ref = [float(l[60:66]) for l in open(out) if l.startswith("ATOM")]
    if len(ref) != len(ours):
        print(f"atom counts differ: freesasa {len(ref)}, ours {len(ours)}")
        return 1
    bad = 0
    for k, (a, b) in enumerate(zip(ours, ref), 1):
        if abs(a - b) > max(0.02 * b, 0.5):
            print(f"atom {k}: ours {a:.2f} freesasa {b:.2f}")
            bad += 1
    ta, tb = sum(ours), sum(ref)
    rel = abs(ta - tb) / tb
    print(f"atoms {len(ours)}, outside 2%/0.5 A^2: {bad}; total ours {ta:.1f} freesasa {tb:.1f} ({100 * rel:.3f}%)")
    return 1 if bad or rel > 0.005 else 0


def check_ss(dump, pdb, work):
    mkdssp = shutil.which("mkdssp")
    if not mkdssp:
        print("mkdssp not installed: skipped")
        return SKIP
    os.makedirs(work, exist_ok=True)
    base = os.path.join(work, os.path.basename(pdb))
    # mkdssp wants a header, a cell and a chain identifier.
    tmp = base + ".dssp-in.pdb"
    with open(tmp, "w") as f:
        f.write("HEADER    CROSS-CHECK\n")
        f.write("CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n")
        for l in open(pdb):
            if l.startswith("ATOM") and l[21] == " ":
                l = l[:21] + "A" + l[22:]
            f.write(l)
    dssp = base + ".dssp"
    subprocess.run([mkdssp, "--output-format", "dssp", tmp, dssp], check=True, capture_output=True)
    letters = []
    started = False
    for l in open(dssp):
        if l.startswith("  #  RESIDUE"):
            started = True
            continue
        if started and len(l) > 16 and l[13] != "!":
            letters.append(l[16])
    ours = [int(v[3]) for v in run_dump(dump, "ss", pdb)]
    if len(letters) != len(ours):
        print(f"residue counts differ: mkdssp {len(letters)}, ours {len(ours)}")
        return 1
    print("per residue: index, mkdssp letter, our code")
    agree = {"H": [0, 0], "E": [0, 0]}
    for i, (c, o) in enumerate(zip(letters, ours), 1):
        print(f"{i:4d} {c} {o:3d}")
        if c in agree:
            agree[c][1] += 1
            agree[c][0] += (c == "H" and o in (2, -2)) or (c == "E" and o in (1, -2))
    # Inner residues of regular helices: DSSP H runs of 8 or more, less two
    # residues at each end.
    inner = hits = 0
    i = 0
    while i < len(letters):
        j = i
        while j < len(letters) and letters[j] == "H":
            j += 1
        if j - i >= 8:
            for k in range(i + 2, j - 2):
                inner += 1
                hits += ours[k] in (2, -2)
        i = max(j, i + 1)
    for c, (a, n) in agree.items():
        print(f"mkdssp {c}: {n} residues, ours agree on {a} ({100.0 * a / n if n else 0:.1f}%)")
    frac = hits / inner if inner else 1.0
    print(f"inner residues of regular helices: {inner}, ours helix: {hits} ({100 * frac:.1f}%)")
    return 0 if frac >= 0.85 else 1


def main():
    check, dump, pdb, work = sys.argv[1:5]
    sys.exit({"dih": check_dih, "psa": check_psa, "ss": check_ss}[check](dump, pdb, work))


if __name__ == "__main__":
    main()
