#!/usr/bin/python3
"""Writes the residue topology library lib/top.lib and the topology model
library lib/models.lib from the CHARMM22 protein topology.

Usage: /usr/bin/python3 tools/make_topology.py CHARMM22_DIR LIBDIR

The topology library keeps, of top_all22_prot.inp: the MASS records, the
DECL, DEFA and AUTO records, the twenty amino acids (histidine as HSD, HSE
and HSP), the TIP3 water, the ions whose residue types the residue-type
library has, and the patches NTER GLYP PROP ACE NNEU CTER CT2 CT3 CNEU ASPP
GLUP LSN DISU.  Of each residue: ATOM, BOND (DOUBLE bonds written as BOND),
ANGL, DIHE, IMPR, IC, DELE and PATC records; GROUP, DONOR, ACCEPTOR and CMAP
records and comments are left out.

Names: heavy atoms carry the PDB names that model files use (ILE CD -> CD1;
the C-terminal OT1/OT2 -> O/OXT, so CTER and CNEU change O instead of
deleting it; water OH2 -> O; an ion's atom is named like its residue), the
cysteine thiol hydrogen HG1 -> HG, residues SOD POT CAL CLA ZN2 -> NA K CA CL
ZN; references to the residues of a two-residue patch ("1CB") are written
"1:CB".  Hydrogens keep their CHARMM names otherwise.

The topology model library has one model per radius set of the radii
library, atom by atom in the order of the topology library:
  1 all atoms; 2 heavy atoms and polar hydrogens (atom types H, HC, HS, HT);
  3 heavy atoms; 4 N CA C O CB; 5 N CA C O; 6 CA.
Water oxygens and ions stay in every model; "####" drops an atom.

Chirality impropers, which the source lacks, are added so that restraints
keep L-amino acids L: "CA N C CB" in every amino acid but glycine, and
"CB CA CG1 CG2" in isoleucine, "CB CA OG1 CG2" in threonine.  They name
heavy atoms only, so every model that keeps those atoms keeps them; their
parameter rows are in the parameter library (tools/make_parameters.py).

The tool checks that every type used has a MASS record, that every residue's
internal coordinates reach all of its atoms from the neighbouring residues'
atoms and N, CA, C, and that every patch's internal coordinates reach its new
atoms; it stops with a message otherwise.
"""
import os
import sys

AMINO = ["ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HSD", "HSE", "HSP", "ILE", "LEU",
         "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]
OTHER = {"TIP3": "TIP3", "SOD": "NA", "MG": "MG", "POT": "K", "CAL": "CA", "CLA": "CL", "ZN2": "ZN"}
PATCHES = ["NTER", "GLYP", "PROP", "ACE", "NNEU", "CTER", "CT2", "CT3", "CNEU", "ASPP", "GLUP", "LSN",
           "DISU"]
POLAR_H = {"H", "HC", "HS", "HT"}
# Chirality impropers (PDB names): the centre first, its neighbours next.
CHIRAL = {"CA": ["CA", "N", "C", "CB"], "ILE": ["CB", "CA", "CG1", "CG2"], "THR": ["CB", "CA", "OG1", "CG2"]}
CMD = "/usr/bin/python3 tools/make_topology.py /work/shared/data/charmm22 lib"


def rename_atom(res, name):
    """PDB name of a CHARMM atom name (prefixes kept)."""
    pre = ""
    while name and name[0] in "-+#*":
        pre += name[0]
        name = name[1:]
    if len(name) > 1 and name[0] in "12" and res == "DISU":
        pre += name[0] + ":"
        name = name[1:]
    if res == "ILE" and name in ("CD", "HD1", "HD2", "HD3"):
        name = {"CD": "CD1", "HD1": "HD11", "HD2": "HD12", "HD3": "HD13"}[name]
    elif res in ("CTER", "CNEU") and name in ("OT1", "OT2"):
        name = {"OT1": "O", "OT2": "OXT"}[name]
    elif res == "TIP3" and name == "OH2":
        name = "O"
    elif res in ("CYS", "DISU") and name == "HG1":
        name = "HG"
    elif res in OTHER and res != "TIP3":
        name = OTHER[res]
    return pre + name


def parse(path):
    masses, head, residues = [], [], {}
    cur = None
    with open(path) as f:
        for raw in f:
            line = raw.split("!")[0].rstrip()
            if not line.strip() or line.startswith("*"):
                continue
            w = line.split()
            key = w[0].upper()[:4]
            if key == "MASS":
                masses.append((w[1], w[2], float(w[3]), w[4] if len(w) > 4 else ""))
            elif key in ("DECL", "DEFA", "AUTO") and cur is None:
                head.append(" ".join(w))
            elif key in ("RESI", "PRES"):
                cur = {"kind": key, "name": w[1], "charge": float(w[2]), "atoms": [], "bond": [],
                       "angl": [], "dihe": [], "impr": [], "ic": [], "dele": [], "patc": None}
                residues[w[1]] = cur
            elif cur is None:
                continue
            elif key == "ATOM":
                cur["atoms"].append((w[1], w[2], float(w[3])))
            elif key in ("BOND", "DOUB"):
                cur["bond"] += [w[i:i + 2] for i in range(1, len(w) - 1, 2)]
            elif key in ("ANGL", "THET"):
                cur["angl"] += [w[i:i + 3] for i in range(1, len(w) - 2, 3)]
            elif key in ("DIHE", "PHI"):
                cur["dihe"] += [w[i:i + 4] for i in range(1, len(w) - 3, 4)]
            elif key in ("IMPR", "IMPH"):
                cur["impr"] += [w[i:i + 4] for i in range(1, len(w) - 3, 4)]
            elif key in ("IC", "BILD"):
                cur["ic"].append((w[1:5], [float(x) for x in w[5:10]]))
            elif key == "DELE":
                cur["dele"].append(w[1:])
            elif key == "PATC":
                up = [x.upper() for x in w]
                cur["patc"] = []
                for word in ("FIRS", "LAST"):
                    i = next((i for i, x in enumerate(up[:-1]) if word in x), None)
                    if i is not None:
                        cur["patc"] += [word, up[i + 1]]
            elif key == "END":
                break
    return masses, head, residues


def convert(res, src):
    """The residue with PDB names, ready to write."""
    r = dict(src)
    n = lambda x: rename_atom(src["name"], x)  # noqa: E731
    r["atoms"] = [(n(a), t, q) for a, t, q in src["atoms"]]
    for k in ("bond", "angl", "dihe", "impr"):
        r[k] = [[n(x) for x in e] for e in src[k]]
    r["ic"] = [([n(x) for x in names], vals) for names, vals in src["ic"]]
    dele = []
    for d in src["dele"]:
        what = d[0].upper()[:4]
        names = [n(x) for x in d[1:]]
        if what == "ATOM" and src["name"] in ("CTER", "CNEU") and names == ["O"]:
            continue  # O is changed by the patch itself under its PDB name
        dele.append((what, names))
    r["dele"] = dele
    if src["name"] in ("CTER", "CNEU"):
        # The residue itself already has its bond C-O.
        r["bond"] = [b for b in r["bond"] if sorted(b) != ["C", "O"]]
    r["name"] = res
    return r


def reach_check(r, amino_atoms):
    """Atoms of r that its IC entries do not reach.  The atoms of the
    neighbouring residues and N, CA, C are given; so are, for a patch, the
    atoms that it shares with an amino acid."""
    own = [a for a, _, _ in r["atoms"]]
    known = {"N", "CA", "C"}
    for names, _ in r["ic"]:
        for x in names:
            b = x.lstrip("*")
            if b[0] in "-+#":
                known.add(b)
    if r["kind"] == "PRES":
        known |= {a for a in own if a.split(":")[-1] in amino_atoms}
        for names, _ in r["ic"]:
            known |= {x.lstrip("*") for x in names if x.lstrip("*") not in own}
    changed = True
    while changed:
        changed = False
        for names, _ in r["ic"]:
            a, b, c, d = [x.lstrip("*") for x in names]
            if a in known and b in known and c in known and d not in known:
                known.add(d)
                changed = True
            if b in known and c in known and d in known and a not in known:
                known.add(a)
                changed = True
    return [a for a in own if a not in known]


def fmt_ic(names, vals):
    return "IC " + " ".join("%-5s" % x for x in names) + "".join("%10.4f" % v for v in vals)


def list_lines(key, entries, k):
    per = 12 // k
    out = []
    for i in range(0, len(entries), per):
        out.append(key + " " + " ".join(" ".join(e) for e in entries[i:i + per]))
    return out


def model_entries(res, atom, atype, elem):
    """Entries of one atom in models 1..6."""
    bare = atom.split(":")[-1]
    heavy = elem.get(atype, "") != "H"
    if res in OTHER.values():
        keep = [True, heavy or atype in POLAR_H, heavy, heavy, heavy, heavy]
    else:
        keep = [True, heavy or atype in POLAR_H, heavy, bare in ("N", "CA", "C", "O", "CB"),
                bare in ("N", "CA", "C", "O"), bare == "CA"]
    return [atom if k else "####" for k in keep]


def main():
    src, out = sys.argv[1], sys.argv[2]
    masses, head, residues = parse(os.path.join(src, "top_all22_prot.inp"))
    elem = {t: e.upper() for _, t, _, e in masses}
    order = [(x, x) for x in AMINO] + [(OTHER[x], x) for x in OTHER] + [(x, x) for x in PATCHES]
    conv = [convert(name, residues[orig]) for name, orig in order]
    for r in conv:
        if r["name"] in AMINO and r["name"] != "GLY":
            r["impr"] = r["impr"] + [CHIRAL["CA"]] + ([CHIRAL[r["name"]]] if r["name"] in CHIRAL else [])
    amino_atoms = {a for r in conv if r["name"] in AMINO for a, _, _ in r["atoms"]}
    errors = []
    for r in conv:
        for a, t, _ in r["atoms"]:
            if t not in elem:
                errors.append("%s %s: type %s has no MASS record" % (r["name"], a, t))
            if len(a) > 4:
                errors.append("%s: atom name %s longer than 4 characters" % (r["name"], a))
        if r["name"] in AMINO or r["kind"] == "PRES":
            missing = reach_check(r, amino_atoms)
            if missing:
                errors.append("%s: no internal coordinates reach %s" % (r["name"], " ".join(missing)))
    if errors:
        sys.exit("make_topology: " + "; ".join(errors))

    lines = [
        "* Residue topology library of velk7v7: amino acids, water, ions and patches.",
        "* Made by: " + CMD,
        "* Facts: CHARMM22 all-hydrogen protein topology (MacKerell et al.,",
        "* J. Phys. Chem. B 102:3586, 1998); heavy atoms under their PDB names;",
        "* chirality impropers of CA (and CB of ILE, THR) added.",
        "*",
    ]
    for k, t, m, _ in masses:
        lines.append("MASS %5s %-4s %9.5f" % (k, t, m))
    lines += [h for h in head if not h.upper().startswith(("DEFA", "AUTO"))]
    lines += ["DEFA FIRS NTER LAST CTER", "AUTO ANGL DIHE", ""]
    for r in conv:
        lines.append("%s %-4s %9.5f" % (r["kind"], r["name"], r["charge"]))
        for a, t, q in r["atoms"]:
            lines.append("ATOM %-4s %-4s %10.5f" % (a, t, q))
        for what, names in r["dele"]:
            lines.append("DELE " + what + " " + " ".join(names))
        lines += list_lines("BOND", r["bond"], 2)
        lines += list_lines("ANGL", r["angl"], 3)
        lines += list_lines("DIHE", r["dihe"], 4)
        lines += list_lines("IMPR", r["impr"], 4)
        lines += [fmt_ic(names, vals) for names, vals in r["ic"]]
        if r["kind"] == "RESI" and r["patc"]:
            lines.append("PATC " + " ".join(r["patc"]))
        lines.append("")
    lines.append("END")
    with open(os.path.join(out, "top.lib"), "w") as g:
        g.write("\n".join(lines) + "\n")

    mlines = [
        "# Topology models of velk7v7, one per radius set of the radii library: the",
        "# atoms of each residue of top.lib in its order, one entry per model, \"####\"",
        "# drops the atom.  Models: 1 all atoms; 2 heavy atoms and polar hydrogens;",
        "# 3 heavy atoms; 4 N CA C O CB; 5 N CA C O; 6 CA (water oxygen and ions kept).",
        "# Made by: " + CMD,
    ]
    for r in conv:
        mlines.append("%s %s" % (r["kind"], r["name"]))
        for a, t, _ in r["atoms"]:
            mlines.append("ATOM " + " ".join("%-4s" % e for e in model_entries(r["name"], a, t, elem)).rstrip())
    with open(os.path.join(out, "models.lib"), "w") as g:
        g.write("\n".join(mlines) + "\n")


if __name__ == "__main__":
    main()
