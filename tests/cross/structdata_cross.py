#!/usr/bin/python3
"""Cross-checks of the structure-derived data on whole real chains.

  structdata_cross.py dih|psa|ss <structdata_dump> <workdir>

The chains are whole protein chains of Debian's structure packages (listed
in CHAINS; those not installed are left out, and the check is skipped when
fewer than MIN_CHAINS remain).  Each is written as a clean PDB file (first
model, the twenty standard residues, no hydrogens, first alternate
location) by gemmi before the checks.

dih: the nine dihedral angles, with the naming check on as the template
     path runs them, against gemmi's dihedral of the same four atoms (to 0.1
     degree); across a chain break (peptide C-N longer than 2.4 A) phi, psi
     and omega must be undefined.  The branch atoms of VAL, THR, ILE and LEU
     are taken by the naming convention (VAL CG2 and LEU CD2 120 degrees
     beyond CG1 and CD1; THR and ILE CG2 240 degrees beyond).
psa: per-atom accessible surface against freesasa (Lee and Richards, 20
     slices, probe 1.4, the radii that the dump writes into the occupancy
     columns): within 2% or 0.5 A^2 per atom, 0.5% in total.
ss:  helix and strand residues against mkdssp in both directions: of the
     residues mkdssp calls helix (H, G, I) or strand (E), the fraction we
     call the same; of the residues we call helix or strand, the fraction
     mkdssp confirms.  Fails below the floors of SS_FLOORS.
Exit status 77 when an independent tool or the chains are not installed.
"""
import gzip
import math
import os
import shutil
import subprocess
import sys

SKIP = 77
MIN_CHAINS = 10
BIOPY = "/usr/share/doc/python-biopython-doc/Tests/PDB/"
CYTC = "/usr/share/doc/theseus/examples/cytochromes/"
CHAINS = [
    (BIOPY + "2XHE.pdb.gz", "A"), (BIOPY + "2XHE.pdb.gz", "B"), (BIOPY + "6WQA.cif.gz", "A"),
    (BIOPY + "4ZHL.cif.gz", "U"), (BIOPY + "4CUP.cif.gz", "A"), (BIOPY + "2OFG.cif.gz", "X"),
    (BIOPY + "1A7G.cif.gz", "E"), (BIOPY + "7CFN.cif.gz", "R"), (BIOPY + "7CFN.cif.gz", "B"),
    ("/usr/share/pymol/data/demo/1tii.pdb", "A"), ("/usr/share/pymol/data/demo/1tii.pdb", "D"),
    ("/usr/share/pymol/data/demo/il2.pdb", ""),
    (CYTC + "d1kyow_.pdb.gz", "W"), (CYTC + "d1lfma_.pdb.gz", "A"), (CYTC + "d1m60a_.pdb.gz", "A"),
    (CYTC + "d1u74d_.pdb.gz", "D"),
]
STANDARD = set("ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL".split())
# Floors of the secondary-structure agreement, set from the measured
# figures on the 16 chains (helix: found 90.0%, confirmed 87.8%; strand:
# found 80.3%, confirmed 76.1%): found = fraction of mkdssp's residues that
# we call the same; confirmed = fraction of ours that mkdssp calls the same.
SS_FLOORS = {"helix": (0.85, 0.85), "strand": (0.75, 0.70)}

CHI = {
    "CYS": ["SG"], "ASP": ["CG", "OD1"], "GLU": ["CG", "CD", "OE1"], "PHE": ["CG", "CD1"],
    "HIS": ["CG", "ND1"], "ILE": ["CG1", "CD1"], "LYS": ["CG", "CD", "CE", "NZ"], "LEU": ["CG", "CD1"],
    "MET": ["CG", "SD", "CE"], "ASN": ["CG", "OD1"], "PRO": ["CG", "CD"], "GLN": ["CG", "CD", "OE1"],
    "ARG": ["CG", "CD", "NE", "CZ", "NH1"], "SER": ["OG"], "THR": ["OG1"], "VAL": ["CG1"],
    "TRP": ["CG", "CD1"], "TYR": ["CG", "CD1"],
}
# Naming convention of branch atoms: (type index 5 chi1 / 6 chi2, the other
# branch atom's four atoms, True when the other atom must lie within 180
# degrees beyond the named one).
BRANCH = {
    "VAL": (5, ["N", "CA", "CB", "CG2"], True), "LEU": (6, ["CA", "CB", "CG", "CD2"], True),
    "THR": (5, ["N", "CA", "CB", "CG2"], False), "ILE": (5, ["N", "CA", "CB", "CG2"], False),
}


def read_any(path):
    """The structure of a PDB or mmCIF file, plain or gzipped."""
    import gemmi
    if ".cif" in path:
        return gemmi.read_structure(path)
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        # Columns past 66 of some files hold text that is not an element or
        # charge; the element is then taken from the atom name.
        text = "".join(l[:66] + "\n" if l.startswith(("ATOM", "HETATM")) else l for l in f)
    return gemmi.read_pdb_string(text)


def prepare(work):
    """Clean single-chain PDB files of the installed chains."""
    try:
        import gemmi  # noqa: F401
    except ImportError:
        return None
    os.makedirs(work, exist_ok=True)
    out = []
    for path, chain in CHAINS:
        if not os.path.exists(path):
            continue
        st = read_any(path)
        st.setup_entities()
        while len(st) > 1:
            del st[1]
        st.remove_hydrogens()
        st.remove_alternative_conformations()
        st.remove_ligands_and_waters()
        st.remove_empty_chains()
        model = st[0]
        for name in [c.name for c in model if c.name != chain]:
            model.remove_chain(name)
        if len(model) != 1:
            continue
        ch = model[0]
        for i in reversed(range(len(ch))):
            if ch[i].name not in STANDARD or ch[i].het_flag == "H":
                del ch[i]
        if len(ch) < 50:
            continue
        name = os.path.join(work, os.path.basename(path).split(".")[0] + "_" + (chain or "_") + ".pdb")
        st.write_minimal_pdb(name + ".tmp")
        lines = [l.rstrip("\n") for l in open(name + ".tmp") if l.startswith("ATOM")]
        with open(name, "w") as f:
            f.write("\n".join(lines) + "\nEND\n")
        out.append(name)
    return out


def run_dump(dump, *args):
    r = subprocess.run([dump, *args], check=True, capture_output=True, text=True)
    return [l.split() for l in r.stdout.splitlines() if l.strip()], r.stderr


def angle_diff(a, b):
    d = (a - b) % 360.0
    return d - 360.0 if d > 180.0 else d


def check_dih(dump, files, work):
    import gemmi
    total = bad = renamed = breaks = 0
    worst = 0.0
    for pdb in files:
        ours, log = run_dump(dump, "dih", pdb)
        residues = list(gemmi.read_structure(pdb)[0][0])
        if len(residues) != len(ours):
            print(f"{pdb}: residue counts differ: gemmi {len(residues)}, ours {len(ours)}")
            return 1
        if "247W>" in log:
            print(f"{pdb}: atom references reported as short or blank")
            bad += 1

        def atom(i, name):
            if i < 0 or i >= len(residues):
                return None
            a = residues[i].find_atom(name, "*")
            return a.pos if a else None

        def dihedral(*pts):
            if any(p is None for p in pts):
                return None
            return math.degrees(gemmi.calculate_dihedral(*pts))

        def peptide(i):  # bond C(i)-N(i+1) present
            c, n = atom(i, "C"), atom(i + 1, "N")
            return c is not None and n is not None and c.dist(n) <= 2.4

        expected_639 = 0
        for i, r in enumerate(residues):
            refs = [
                dihedral(atom(i - 1, "CA"), atom(i, "CA"), atom(i + 1, "CA"), atom(i + 2, "CA")),
                dihedral(atom(i - 1, "C"), atom(i, "N"), atom(i, "CA"), atom(i, "C")) if peptide(i - 1) else None,
                dihedral(atom(i, "N"), atom(i, "CA"), atom(i, "C"), atom(i + 1, "N")) if peptide(i) else None,
                dihedral(atom(i, "CA"), atom(i, "C"), atom(i + 1, "N"), atom(i + 1, "CA")) if peptide(i) else None,
            ]
            if i > 0 and not peptide(i - 1) and atom(i - 1, "C") is not None and atom(i, "N") is not None:
                breaks += 1
            chain = ["N", "CA", "CB"] + CHI.get(r.name, [])
            for k in range(3, len(chain)):
                refs.append(dihedral(*(atom(i, n) for n in chain[k - 3:k + 1])))
            refs += [None] * (9 - len(refs))
            if r.name in BRANCH:
                d, names, beyond = BRANCH[r.name]
                alt = dihedral(*(atom(i, n) for n in names))
                if refs[d - 1] is not None and alt is not None:
                    swapped = ((alt - refs[d - 1]) % 360.0 > 180.0) == beyond
                    if swapped:
                        refs[d - 1] = alt
                        expected_639 += 1
            mine = [float(v) for v in ours[i][3:12]]
            for d, (ref, val) in enumerate(zip(refs, mine)):
                if r.name == "CYS" and d >= 5:
                    continue  # bridged cysteines take their angles across the bridge
                if ref is None:
                    if val != -999.0:
                        print(f"{pdb} {r.name} {r.seqid} type {d + 1}: gemmi has none, ours {val}")
                        bad += 1
                    continue
                diff = abs(angle_diff(val, ref))
                worst = max(worst, diff)
                total += 1
                if diff > 0.1:
                    print(f"{pdb} {r.name} {r.seqid} type {d + 1}: ours {val:.3f} gemmi {ref:.3f}")
                    bad += 1
        got_639 = log.count("639_>")
        renamed += got_639
        if got_639 != expected_639:
            print(f"{pdb}: angles taken from the other branch atom: ours {got_639}, expected {expected_639}")
            bad += 1
    print(f"chains {len(files)}, dihedral angles compared {total}, largest difference {worst:.4f} deg, "
          f"outside 0.1 deg {bad}; chain breaks {breaks}; branch atoms renamed {renamed}")
    return 1 if bad or total == 0 else 0


def check_psa(dump, files, work):
    freesasa = shutil.which("freesasa")
    if not freesasa:
        print("freesasa not installed: skipped")
        return SKIP
    bad = 0
    worst = 0.0
    natoms = 0
    for pdb in files:
        radii_pdb = pdb + ".radii.pdb"
        ours = [float(v[1]) for v in run_dump(dump, "psa", pdb, radii_pdb)[0]]
        out = pdb + ".freesasa.pdb"
        subprocess.run([freesasa, "--lee-richards", "--resolution=20", "--probe-radius=1.4",
                        "--radius-from-occupancy", "--format=pdb", f"--output={out}", radii_pdb],
                       check=True, capture_output=True)
        ref = [float(l[60:66]) for l in open(out) if l.startswith("ATOM")]
        if len(ref) != len(ours):
            print(f"{pdb}: atom counts differ: freesasa {len(ref)}, ours {len(ours)}")
            return 1
        natoms += len(ours)
        for k, (a, b) in enumerate(zip(ours, ref), 1):
            if abs(a - b) > max(0.02 * b, 0.5):
                print(f"{pdb} atom {k}: ours {a:.2f} freesasa {b:.2f}")
                bad += 1
        ta, tb = sum(ours), sum(ref)
        rel = abs(ta - tb) / tb
        worst = max(worst, rel)
        if rel > 0.005:
            bad += 1
        print(f"{os.path.basename(pdb)}: atoms {len(ours)}, total ours {ta:.1f} freesasa {tb:.1f} ({100 * rel:.3f}%)")
    print(f"chains {len(files)}, atoms {natoms}, outside 2%/0.5 A^2 or totals outside 0.5%: {bad}; "
          f"largest total difference {100 * worst:.3f}%")
    return 1 if bad else 0


def dssp_letters(mkdssp, pdb):
    tmp = pdb + ".dssp-in.pdb"
    with open(tmp, "w") as f:
        f.write("HEADER    CROSS-CHECK\n")
        f.write("CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n")
        for l in open(pdb):
            if l.startswith("ATOM") and l[21] == " ":
                l = l[:21] + "A" + l[22:]
            f.write(l)
    dssp = pdb + ".dssp"
    subprocess.run([mkdssp, "--output-format", "dssp", tmp, dssp], check=True, capture_output=True)
    # The letter of each residue by its number and insertion code; residues
    # that mkdssp leaves out (incomplete main chain) count as coil.
    letters = {}
    started = False
    for l in open(dssp):
        if l.startswith("  #  RESIDUE"):
            started = True
            continue
        if started and len(l) > 16 and l[13] != "!":
            letters[l[5:10].strip() + l[10].strip()] = l[16]
    return letters


def check_ss(dump, files, work):
    mkdssp = shutil.which("mkdssp")
    if not mkdssp:
        print("mkdssp not installed: skipped")
        return SKIP
    sslib = sys.argv[4] if len(sys.argv) > 4 else None
    kinds = {"helix": ("HGI", (2,)), "strand": ("E", (1,))}
    counts = {k: [0, 0, 0, 0] for k in kinds}  # dssp n, found, ours n, confirmed
    for pdb in files:
        by_number = dssp_letters(mkdssp, pdb)
        rows = run_dump(dump, "ss", pdb, *([sslib] if sslib else []))[0]
        ours = [int(v[3]) for v in rows]
        letters = [by_number.get(v[1], " ") for v in rows]
        if sum(v[1] in by_number for v in rows) < 0.95 * len(rows):
            print(f"{pdb}: mkdssp has {len(by_number)} residues, ours {len(rows)}")
            return 1
        # A kink (-2) inside an element belongs to it.
        codes = list(ours)
        for i, c in enumerate(ours):
            if c == -2:
                codes[i] = next((ours[j] for j in (i - 1, i + 1) if 0 <= j < len(ours) and ours[j] > 0), 0)
        for k, (dl, oc) in kinds.items():
            for c, o in zip(letters, codes):
                if c in dl:
                    counts[k][0] += 1
                    counts[k][1] += o in oc
                if o in oc:
                    counts[k][2] += 1
                    counts[k][3] += c in dl
    fail = 0
    print(f"chains {len(files)}")
    for k, (n, f, m, c) in counts.items():
        found, confirmed = (f / n if n else 1.0), (c / m if m else 1.0)
        lo_found, lo_conf = SS_FLOORS[k]
        print(f"{k}: mkdssp {n} residues, we find {f} ({100 * found:.1f}%, floor {100 * lo_found:.0f}%); "
              f"ours {m} residues, mkdssp confirms {c} ({100 * confirmed:.1f}%, floor {100 * lo_conf:.0f}%)")
        fail += found < lo_found or confirmed < lo_conf
    return 1 if fail else 0


def main():
    check, dump, work = sys.argv[1:4]
    if check in ("psa",) and not shutil.which("freesasa") or check == "ss" and not shutil.which("mkdssp"):
        print("peer tool not installed: skipped")
        sys.exit(SKIP)
    files = prepare(os.path.join(work, "chains"))
    if files is None or len(files) < MIN_CHAINS:
        print(f"gemmi or the structure packages not installed ({0 if files is None else len(files)} chains): skipped")
        sys.exit(SKIP)
    sys.exit({"dih": check_dih, "psa": check_psa, "ss": check_ss}[check](dump, files, work))


if __name__ == "__main__":
    main()
