#!/usr/bin/python3
"""Writes the parameter libraries lib/par.lib and lib/par_sidechains.lib and
checks that they cover the residue topology.

Usage: /usr/bin/python3 tools/make_parameters.py CHARMM22_DIR LIBDIR
       /usr/bin/python3 tools/make_parameters.py --check CHARMM22_DIR PARFILE

Rows are those of the CHARMM22 all-hydrogen protein parameters
(par_all22_prot.inp; MacKerell et al., J. Phys. Chem. B 102:3586, 1998), in
file order: BONDS (force constant, length), ANGLES (force constant, angle;
Urey-Bradley terms are left out), DIHEDRALS (one row per term: force
constant, multiplicity, phase), IMPROPER (force constant, the integer field,
angle) and NONBONDED (well depth and Rmin/2, and the 1-4 values where given;
only atom types of the radii library).  CMAP, NBFIX and HBOND are left out.
The wildcard type "X" stays where the source has it, in dihedral and
improper rows only.  Angle rows added (EXTRA_ANGLES): OT HT HT, the H-H-O
angle of the rigid TIP3P water (Jorgensen et al., J. Chem. Phys. 79:926,
1983: O-H 0.9572 A, H-O-H 104.52 degrees), with force constant 0 like the
source's HT HT bond, so that the water's three bonds have all their angles;
and four angles of the neutral termini that the source lacks, each with the
values of the source's row for the nearest type.  The equilibrium values of
the main-chain and proline-ring angles (OBSERVED_ANGLES) are the means of
Engh & Huber (Acta Cryst. A47:392, 1991); their force constants are the
larger of the source's and the one whose Boltzmann spread is the observed
deviation (k = RT / (2 sd^2), RT = 0.5900991 kcal/mol, the constant by
which restraints turn a force constant back into a deviation).

A second library, par_sidechains.lib, the same but for the side chains, is
for the modelling job's last minimisation: its side-chain angles take the
means counted from protein structures (SIDE_CHAIN_TABLE, written by
tools/count_side_chain_geometry.py) and a force constant at least that of
the counted deviation (of no less than SIDE_CHAIN_MIN_SD); its side-chain
impropers a force constant at least that of the counted deviation from the
plane (of no less than PLANE_MIN_SD), and the two-fold dihedrals of planar
rings and the guanidinium one at least that of a deviation of
PLANE_DIHEDRAL_SD.

The check (also run after writing) derives every bond type pair and angle
type triple of the topology file's residues and patches -- amino acids in
chains with their peptide bonds, the N- and C-terminal patches, the
side-chain patches, disulfides, water and ions -- and fails when one has no
row (in either order).
"""
import itertools
import math
import os
import sys

AMINO = ["ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HSD", "HSE", "HSP", "ILE", "LEU",
         "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]
# Which residues each patch applies to (None: every amino acid).
N_PATCHES = {"NTER": [r for r in AMINO if r not in ("GLY", "PRO")], "GLYP": ["GLY"], "PROP": ["PRO"],
             "ACE": [r for r in AMINO if r != "PRO"], "ACED": [r for r in AMINO if r != "PRO"],
             "ACP": ["PRO"], "ACPD": ["PRO"],
             # NNEU names CA CT1 and one HA: not for glycine (the source says so).
             "NNEU": [r for r in AMINO if r not in ("GLY", "PRO")]}
# CT1 (methyl ester) is not one of the library's patch residues.
C_PATCHES = {"CTER": None, "CT2": None, "CT3": None, "CNEU": None}
SIDE_PATCHES = {"ASPP": ["ASP"], "GLUP": ["GLU"], "LSN": ["LYS"], "HS2": ["HSD"]}
# Angles the source lacks, each with its origin.  The neutral termini NNEU
# and CNEU on beta-branched residues and proline, and NNEU with the amide
# end CT2 on one residue, take the values of the source's row for the
# nearest type (as the source itself does, e.g. "From LSN NH2-CT2-CT2").
EXTRA_ANGLES = [
    ("OT", "HT", "HT", 0.0, 37.74, "TIP3P geometry, rigid water"),
    ("NH2", "CT1", "CT1", 67.7, 110.0, "as NH2 CT1 CT2"),
    ("NH2", "CT1", "CC", 50.0, 107.0, "as NH2 CT1 C"),
    ("CT1", "CT1", "CD", 52.0, 108.0, "as CT2 CT1 CD"),
    ("CP1", "CD", "OH1", 55.0, 110.5, "as CT1 CD OH1"),
]
# Equilibrium angles of the main chain and the proline ring replaced by the
# means and deviations that Engh & Huber (Acta Cryst. A47:392, 1991, table 3)
# observed in small-molecule crystal structures; the force constant is the
# larger of the source's and the observed deviation's (observed_force).
# The source's values for these rows are minima of a force field tuned with
# its Urey-Bradley, dihedral and non-bonded terms (left out here): alone they
# are up to 8 degrees from real protein geometry (N-CA-C 107 for 111.2), and
# the source's five proline ring angles add up to 552.5 degrees, more than a
# planar pentagon's 540, so that no ring can meet them.  Keys as in the
# source's rows (either order): (mean, deviation, angle) in degrees; each
# replaced row is marked in the file with the source's values.
OBSERVED_ANGLES = {
    ("NH1", "CT1", "C"): (111.2, 2.8, "N-CA-C"),
    ("NH1", "CT2", "C"): (112.5, 2.9, "N-CA-C of glycine"),
    ("N", "CP1", "C"): (111.8, 2.5, "N-CA-C of proline"),
    ("CT1", "NH1", "C"): (121.7, 1.8, "C-N-CA"),
    ("NH1", "CT1", "CT1"): (111.5, 1.7, "N-CA-CB of Ile, Thr, Val"),
    ("NH1", "CT1", "CT2"): (110.5, 1.7, "N-CA-CB"),
    ("NH1", "CT1", "CT3"): (110.4, 1.5, "N-CA-CB of alanine"),
    ("CT1", "CT1", "C"): (109.1, 2.2, "C-CA-CB of Ile, Thr, Val"),
    ("CT2", "CT1", "C"): (110.1, 1.9, "C-CA-CB"),
    ("CT3", "CT1", "C"): (110.5, 1.5, "C-CA-CB of alanine"),
    ("N", "C", "CT1"): (116.9, 1.5, "CA-C-N before proline"),
    ("N", "C", "CT2"): (116.9, 1.5, "CA-C-N before proline"),
    ("CP1", "N", "C"): (122.6, 5.0, "C-N-CA of proline"),
    ("CP3", "N", "C"): (125.0, 4.1, "C-N-CD of proline"),
    ("CP3", "N", "CP1"): (112.0, 1.4, "CA-N-CD of proline"),
    ("N", "CP1", "CP2"): (103.0, 1.1, "N-CA-CB of proline"),
    ("CP2", "CP2", "CP1"): (104.5, 1.9, "CA-CB-CG of proline"),
    ("CP3", "CP2", "CP2"): (106.1, 2.8, "CB-CG-CD of proline"),
    ("N", "CP3", "CP2"): (103.2, 1.5, "CG-CD-N of proline"),
    ("CT2", "NH1", "C"): (120.6, 1.7, "C-N-CA of glycine"),
    ("NH1", "C", "CT1"): (116.2, 2.0, "CA-C-N"),
    ("NH1", "C", "CT2"): (116.4, 2.1, "CA-C-N of glycine"),
    ("NH1", "C", "CP1"): (116.2, 2.0, "CA-C-N of proline"),
    ("N", "C", "CP1"): (116.9, 1.5, "CA-C-N of proline before proline"),
    ("O", "C", "CT1"): (120.8, 1.7, "CA-C-O"),
    ("O", "C", "CT2"): (120.8, 2.1, "CA-C-O of glycine"),
    ("O", "C", "CP1"): (120.8, 1.7, "CA-C-O of proline"),
    ("O", "C", "NH1"): (122.7, 1.6, "O-C-N"),
    ("O", "C", "N"): (122.0, 1.4, "O-C-N before proline"),
}

# Side-chain geometry counted from protein structures (the table that
# tools/count_side_chain_geometry.py writes next to this tool), for the
# second library, par_sidechains.lib, that the modelling job's last
# minimisation reads.  The source's side-chain angles lean on its
# Urey-Bradley terms: alone they hold the amide's CB-CG-OD1 with 15
# kcal/mol/rad^2, a spread of 8 degrees, so that in a crowded model its O
# folds back onto CB, and their means are up to 6 degrees off (CA-CB-CG of
# Phe and Tyr 107.5, counted 113.4; of Asn and Asp 108, counted 112.9).  A
# ring's atoms and substituents are held in its plane only by two-fold
# dihedral terms of about 3 kcal/mol, a spread of 12 degrees.  In the
# second library every side-chain angle row of the table takes the counted
# mean and a force constant at least that of the counted deviation; every
# side-chain improper row a force constant at least that of the counted
# deviation from the plane; every two-fold dihedral row of a planar ring or
# the guanidinium one at least that of a deviation of PLANE_DIHEDRAL_SD,
# whatever its count.  The count's root mean square distance from the
# plane is ruled by a few NMR models, whose guanidinium stands 80-88
# degrees out of the plane of its CD (1s40, 1sp1, 1d3z, 2sdf): it made
# Arg's CD-NE-CZ-NH rows 14 degrees where the crystal structures' median
# is under 1 degree, and a model's guanidinium stayed 21 degrees twisted
# about NE-CZ, its CD 0.16 A out of the plane.  Crystal structures hold
# rings and their first atom flat within 1-3 degrees (root mean square);
# at 5 degrees 2-6 planar groups of the benchmark's 34 models stood more
# than 0.10 A off their plane (up to 0.30 A), at 3 degrees none is more
# than 0.07 A off (bench/model_promod3.md, "Planar groups held flat").  Deviations are
# taken as no less than SIDE_CHAIN_MIN_SD and PLANE_MIN_SD: the crystal
# structures' spreads of 1-3 degrees would make every side-chain angle
# 5-14 degrees off a heavy violation and leave a crowded side chain no
# room to give.  (At 4 degrees the angles of side chains pressed by their neighbours in
# the last minimisation's soft sphere still gave way: CA-CB-CG of Phe, Tyr
# and Leu opened to 124-130 degrees on the benchmark's hard pairs; at 2.5
# none of its 9 pairs so measured had more angles more than 10 degrees off
# than promod3's model, while at 2 a hard pair's uncovered run was squeezed
# to a main-chain N-N contact of 2.19 A; README.md, "Side-chain geometry".)
# The starts keep par.lib: stiff side chains there changed which local
# minimum each start reached, with more overlaps and clashes on hard
# targets, and stiff two-fold terms also hold a ring that is folded during
# a start folded (README.md, "The modelling protocol").
SIDE_CHAIN_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "side_chain_geometry.txt")
SIDE_CHAIN_MIN_SD = 2.5
PLANE_MIN_SD = 5.0
PLANE_DIHEDRAL_SD = 3.0


def read_side_chain_table(path):
    """{"ANGL": {types: (mean, sd, what)}, "IMPR"/"DIHE": {types: (sd, what)}}
    of the counted table; types as written (a row matches either
    direction)."""
    out = {"ANGL": {}, "IMPR": {}, "DIHE": {}}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            body, _, what = line.partition("!")
            w = body.split()
            n = 3 if w[0] == "ANGL" else 4
            types, figures = tuple(w[1:n + 1]), [float(x) for x in w[n + 2:]]
            out[w[0]][types] = tuple(figures) + (what.strip(),)
    return out


def dihedral_force(sd, period):
    """Force constant of a cosine term k (1 - cos(n x)) whose Boltzmann
    spread at RT is sd degrees: near its minimum E = k n^2 x^2 / 2."""
    return 0.5900991 / (period ** 2 * math.radians(sd) ** 2)


def table_rows(source_rows, key, n):
    """Indices of the source rows (their first n fields types) that the
    program picks for a tuple of atom types: every row that matches it
    exactly in either direction, else those that match with wildcards."""
    def match(row, wild):
        for r in (row, row[::-1]):
            if all(a == b or (wild and a == "X") for a, b in zip(r, key)):
                return True
        return False
    found = [i for i, w in enumerate(source_rows) if match(tuple(w[:n]), False)]
    return found or [i for i, w in enumerate(source_rows) if match(tuple(w[:n]), True)]


# Chirality impropers (the topology library's "CA N C CB" of every amino acid
# but glycine, "CB CA CG1 CG2" of isoleucine and "CB CA OG1 CG2" of
# threonine), which the source lacks.  The angle is the improper dihedral of
# an ideal L centre, computed from the bond angles at the centre of Engh &
# Huber (Acta Cryst. A47:392, 1991): N-CA-C 111.2, N-CA-CB 110.5, C-CA-CB
# 110.1 give 34.1 degrees; CA-CB-CG1 110.4, CA-CB-CG2 110.5, CG1-CB-CG2 110.7
# give 33.9; CA-CB-OG1 109.6, CA-CB-CG2 110.5, OG1-CB-CG2 109.3 give 35.0
# (the sign of the L form; the D form has the opposite sign).  Force
# constant 100 kcal/mol/rad^2: a spread of 3.1 degrees, that observed in
# protein structures.  The CA rows use the wildcard in the middle, since the
# terminal patches change the types of N and C; the CB rows are exact and
# come first.
CHIRAL_IMPROPERS = [
    ("CT1", "CT1", "CT2", "CT3", 100.0, 33.9, "CB of isoleucine"),
    ("CT1", "CT1", "OH1", "CT3", 100.0, 35.0, "CB of threonine"),
    ("CT1", "X", "X", "CT1", 100.0, 34.1, "CA, beta-branched side chain"),
    ("CT1", "X", "X", "CT2", 100.0, 34.1, "CA"),
    ("CT1", "X", "X", "CT3", 100.0, 34.1, "CA of alanine"),
    ("CP1", "X", "X", "CP2", 100.0, 34.1, "CA of proline"),
]


def words(line):
    return line.split("!")[0].split()


def read_topology(path):
    """Residues and patches: name -> {'atoms': {name: type}, 'bonds': [...], 'delete': [...]}."""
    entries, cur = {}, None
    with open(path) as f:
        for line in f:
            w = words(line)
            if not w:
                continue
            key = w[0].upper()
            if key in ("RESI", "PRES"):
                cur = {"atoms": {}, "bonds": [], "delete": [], "angles": []}
                entries[w[1]] = cur
            elif cur is None:
                continue
            elif key == "ATOM":
                cur["atoms"][w[1]] = w[2]
            elif key in ("BOND", "DOUB", "DOUBLE", "TRIP", "TRIPLE"):
                cur["bonds"] += list(zip(w[1::2], w[2::2]))
            elif key in ("ANGL", "ANGLE", "THET"):
                cur["angles"] += list(zip(w[1::3], w[2::3], w[3::3]))
            elif key in ("DELE", "DELETE") and len(w) > 2 and w[1].upper().startswith("ATOM"):
                cur["delete"].append(w[2])
    return entries


def variant(entries, res, patches):
    """Atom types and bonds of residue `res` after the patches (in order)."""
    atoms = dict(entries[res]["atoms"])
    bonds = [b for b in entries[res]["bonds"]]
    for p in patches:
        e = entries[p]
        for a in e["delete"]:
            atoms.pop(a, None)
        atoms.update(e["atoms"])
        bonds += e["bonds"]
    bonds = [(a, b) for a, b in bonds if a in atoms and b in atoms]
    return atoms, bonds


def graph_terms(atoms, bonds, extra_bonds=()):
    """Bond type pairs and angle type triples of a bonded graph."""
    nb = {a: set() for a in atoms}
    for a, b in list(bonds) + list(extra_bonds):
        nb[a].add(b)
        nb[b].add(a)
    pairs, triples = set(), set()
    for a, b in list(bonds) + list(extra_bonds):
        pairs.add((atoms[a], atoms[b]))
    for c, ns in nb.items():
        for a, b in itertools.combinations(sorted(ns), 2):
            triples.add((atoms[a], atoms[c], atoms[b]))
    return pairs, triples


def topology_terms(path):
    e = read_topology(path)
    pairs, triples = set(), set()

    def add(p, t):
        pairs.update(p)
        triples.update(t)

    # Residue variants: an N-end patch (or none), a side-chain patch (or
    # none), a C-end patch (or none).
    def options(table, res):
        return [None] + [p for p, rs in table.items() if rs is None or res in rs]

    starts, ends = {}, {}
    for res in AMINO:
        for n, s, c in itertools.product(options(N_PATCHES, res), options(SIDE_PATCHES, res),
                                         options(C_PATCHES, res)):
            patches = [p for p in (n, s, c) if p]
            # Patches that define the same atom names belong to different
            # residues of a chain (NTER and CT1 both name HT1).
            defined = [set(e[p]["atoms"]) for p in patches]
            if any(a & b for a, b in itertools.combinations(defined, 2)):
                continue
            atoms, bonds = variant(e, res, patches)
            add(*graph_terms(atoms, bonds))
            # The ends that take part in a peptide bond: C of a residue
            # without a C-end patch, N of one without an N-end patch.
            if c is None:
                starts[(res, n, s)] = (atoms, bonds)
            if n is None:
                ends[(res, s, c)] = (atoms, bonds)
    # Peptide bonds: only angles at C and N change, so each distinct pair of
    # end signatures is enough.
    def signature(atoms, bonds, centre):
        ns = sorted(atoms[b if a == centre else a] for a, b in bonds if centre in (a, b))
        return atoms[centre], tuple(ns)

    sigs_c = {signature(a, b, "C") for a, b in starts.values()}
    sigs_n = {signature(a, b, "N") for a, b in ends.values()}
    for (tc, nc), (tn, nn) in itertools.product(sigs_c, sigs_n):
        pairs.add((tc, tn))
        for x in nc:
            triples.add((x, tc, tn))
        for x in nn:
            triples.add((tc, tn, x))
    # Disulfide bridge between two cysteines.
    d = e["DISU"]
    cys = e["CYS"]
    atoms, bonds = {}, []
    for k in ("1", "2"):
        for a, t in cys["atoms"].items():
            atoms[k + a] = t
        bonds += [(k + a, k + b) for a, b in cys["bonds"] if not a[0] in "+-" and not b[0] in "+-"]
    for a in d["delete"]:
        atoms.pop(a, None)
    atoms.update(d["atoms"])
    bonds = [(a, b) for a, b in bonds + d["bonds"] if a in atoms and b in atoms]
    add(*graph_terms(atoms, bonds))
    # Water, ions and the other plain residues.
    for res, r in e.items():
        if res in AMINO or res not in ("TIP3", "TP3M", "SOD", "MG", "POT", "CES", "CAL", "CLA", "ZN2"):
            continue
        atoms = r["atoms"]
        add(*graph_terms(atoms, [(a, b) for a, b in r["bonds"] if a in atoms and b in atoms]))
    return pairs, triples


def observed_force(sd):
    """Harmonic force constant (kcal/mol/rad^2) whose Boltzmann spread at
    RT = 0.5900991 kcal/mol is sd degrees: E = k x^2 gives sd^2 = RT / (2 k)."""
    return 0.5900991 / (2.0 * math.radians(sd) ** 2)


def read_source(path):
    """Rows of the four bonded sections and the non-bonded lines, in file order."""
    sections = {"BOND": [], "ANGL": [], "DIHE": [], "IMPR": [], "NONB": []}
    cur, skip = None, 0
    with open(path) as f:
        for line in f:
            if line.startswith("*"):
                continue
            raw = line.rstrip("\n")
            if skip:
                skip = skip - 1 if raw.split("!")[0].rstrip().endswith("-") else 0
                continue
            w = words(line)
            if not w:
                continue
            key = w[0][:4].upper()
            if key in ("BOND", "ANGL", "THET", "DIHE", "PHI", "IMPR", "IMPH", "CMAP", "NONB", "NBON",
                       "NBFI", "HBON", "END"):
                cur = {"THET": "ANGL", "PHI": "DIHE", "IMPH": "IMPR", "NBON": "NONB"}.get(key, key)
                if raw.split("!")[0].rstrip().endswith("-"):
                    skip = 3
                if cur == "END":
                    break
                continue
            if cur in sections:
                sections[cur].append(w)
    return sections


def radii_types(libdir):
    types, on = set(), False
    with open(os.path.join(libdir, "radii.lib")) as f:
        for line in f:
            if line.startswith("# START:"):
                on = True
                continue
            if on and len(line) > 8 and line[4:8].strip() and line[4:8].strip() != "type":
                types.add(line[4:8].strip())
    return types


def number(text):
    float(text)
    return text


def make(src, libdir, side_chains=False):
    s = read_source(os.path.join(src, "par_all22_prot.inp"))
    known = radii_types(libdir)
    out = []
    add = out.append
    add("* Parameter library of velk7v7: bond, angle, dihedral and improper rows keyed by")
    add("* atom types, and non-bonded minima by atom type.")
    add("* Made by: /usr/bin/python3 tools/make_parameters.py /work/shared/data/charmm22 lib")
    add("* Source: CHARMM22 all-hydrogen protein parameters (MacKerell et al., J. Phys.")
    add("* Chem. B 102:3586, 1998); the OT HT HT angle from TIP3P water geometry")
    add("* (Jorgensen et al., J. Chem. Phys. 79:926, 1983); four angles of neutral")
    add("* termini the source lacks take the source's row of the nearest type (the")
    add("* comment on each row names it); main-chain and proline-ring angles take the")
    add("* means of Engh & Huber (Acta Cryst. A47:392, 1991) and a force constant at")
    add("* least that of their deviations, marked on each row with the source's")
    add("* values; chirality impropers of CA and of the CB of Ile and Thr, which the")
    add("* source lacks, with the ideal angles of those bond angles (comment on each")
    if side_chains:
        add("* row); side-chain angles take the means counted from protein structures")
        add("* (tools/side_chain_geometry.txt) and, like the side chains' impropers, a")
        add("* force constant at least that of the counted deviation (of no less than")
        add("* %g degrees for angles, %g for impropers); the two-fold dihedrals of" % (SIDE_CHAIN_MIN_SD, PLANE_MIN_SD))
        add("* planar rings and the guanidinium one at least that of a %g-degree" % PLANE_DIHEDRAL_SD)
        add("* deviation; each row marked with the counted figures and the source's")
        add("* values.  Units as in the source:")
    else:
        add("* row).  Units as in the source:")
    add("* kcal/mol, A, degrees.  Rows of one key with several dihedral terms are")
    add("* one row per term.  MODE rows are left out until restraint derivation needs")
    add("* them.")
    add("*")

    def check_types(ts, wildcard):
        for t in ts:
            if len(t) > 4:
                raise SystemExit("type name longer than 4 characters: " + t)
            if t == "X" and not wildcard:
                raise SystemExit("wildcard type in a bond or angle row: " + " ".join(ts))

    add("BOND")
    add("!type type      force   length")
    for w in s["BOND"]:
        check_types(w[:2], False)
        add("%-4s %-4s %10s %8s" % (w[0], w[1], number(w[2]), number(w[3])))
    add("")
    add("ANGL")
    add("!type type type      force    angle")
    replaced = set()
    table = read_side_chain_table(SIDE_CHAIN_TABLE) if side_chains else {"ANGL": {}, "IMPR": {}, "DIHE": {}}
    counted = {}  # source row index -> (mean, sd, what) of the counted angle
    for types in table["ANGL"]:
        if types in OBSERVED_ANGLES or types[::-1] in OBSERVED_ANGLES:
            continue
        rows = table_rows(s["ANGL"], types, 3)
        if not rows:
            raise SystemExit("counted angle without a source row: %s" % " ".join(types))
        counted[rows[0]] = table["ANGL"][types]
    for i, w in enumerate(s["ANGL"]):
        check_types(w[:3], False)
        key = tuple(w[:3]) if tuple(w[:3]) in OBSERVED_ANGLES else tuple(w[2::-1])
        if key in OBSERVED_ANGLES:
            value, sd, what = OBSERVED_ANGLES[key]
            replaced.add(key)
            add("%-4s %-4s %-4s %10.3f %8.2f ! %s %.1f +- %.1f, Engh & Huber 1991 (source %s %s)"
                % (w[0], w[1], w[2], max(observed_force(sd), float(w[3])), value, what, value, sd, number(w[3]),
                   number(w[4])))
        elif i in counted:
            value, sd, what = counted[i]
            add("%-4s %-4s %-4s %10.3f %8.2f ! counted %.2f +- %.2f (source %s %s): %s"
                % (w[0], w[1], w[2], max(observed_force(max(sd, SIDE_CHAIN_MIN_SD)), float(w[3])), value, value,
                   sd, number(w[3]), number(w[4]), what))
        else:
            add("%-4s %-4s %-4s %10s %8s" % (w[0], w[1], w[2], number(w[3]), number(w[4])))
    if replaced != set(OBSERVED_ANGLES):
        raise SystemExit("observed angles without a source row: %s" % sorted(set(OBSERVED_ANGLES) - replaced))
    for a, b, c, k, t, why in EXTRA_ANGLES:
        add("%-4s %-4s %-4s %10.3f %8.2f ! %s" % (a, b, c, k, t, why))
    add("")
    add("DIHE")
    add("!type type type type      force mult   phase")
    # Planar dihedrals: the two-fold terms (minima at 0 and 180 degrees) of
    # the rows the program picks for each counted type quadruple.
    planar = {}
    for types, (sd, what) in table["DIHE"].items():
        for i in table_rows(s["DIHE"], types, 4):
            if int(s["DIHE"][i][5]) == 2 and float(s["DIHE"][i][6]) in (0.0, 180.0):
                planar[i] = (max(planar.get(i, (0.0,))[0], sd), what)
    for i, w in enumerate(s["DIHE"]):
        check_types(w[:4], True)
        if i in planar:
            sd, what = planar[i]
            add("%-4s %-4s %-4s %-4s %10.4f %4d %7s ! counted out of plane %.2f (source %s): %s"
                % (w[0], w[1], w[2], w[3], max(dihedral_force(PLANE_DIHEDRAL_SD, 2), float(w[4])), int(w[5]),
                   number(w[6]), sd, number(w[4]), what))
        else:
            add("%-4s %-4s %-4s %-4s %10s %4d %7s" % (w[0], w[1], w[2], w[3], number(w[4]), int(w[5]),
                                                     number(w[6])))
    add("")
    add("IMPR")
    add("!type type type type      force  int   angle")
    for a, b, c, d, k, t, why in CHIRAL_IMPROPERS:
        add("%-4s %-4s %-4s %-4s %10.4f %4d %7.4f ! chirality: %s" % (a, b, c, d, k, 0, t, why))
    flat = {}
    for types, (sd, what) in table["IMPR"].items():
        rows = table_rows(s["IMPR"], types, 4)
        if rows:
            flat[rows[0]] = (max(flat.get(rows[0], (0.0,))[0], sd), what)
    for i, w in enumerate(s["IMPR"]):
        check_types(w[:4], True)
        if i in flat:
            sd, what = flat[i]
            add("%-4s %-4s %-4s %-4s %10.4f %4d %7s ! counted %.2f (source %s): %s"
                % (w[0], w[1], w[2], w[3], max(observed_force(max(sd, PLANE_MIN_SD)), float(w[4])), int(w[5]),
                   number(w[6]), sd, number(w[4]), what))
        else:
            add("%-4s %-4s %-4s %-4s %10s %4d %7s" % (w[0], w[1], w[2], w[3], number(w[4]), int(w[5]),
                                                     number(w[6])))
    add("")
    add("NONB")
    add("!type ignored   depth  Rmin/2  ignored depth1-4 Rmin/2,1-4")
    for w in s["NONB"]:
        if w[0] not in known:
            continue
        check_types(w[:1], False)
        if len(w) >= 7:
            add("%-4s %8s %9s %9s %8s %9s %9s" % tuple([w[0]] + [number(x) for x in w[1:7]]))
        else:
            add("%-4s %8s %9s %9s" % tuple([w[0]] + [number(x) for x in w[1:4]]))
    add("")
    add("END")
    path = os.path.join(libdir, "par_sidechains.lib" if side_chains else "par.lib")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return path


def check(src, parfile):
    rows = read_source(parfile)
    bonds = {tuple(w[:2]) for w in rows["BOND"]}
    angles = {tuple(w[:3]) for w in rows["ANGL"]}
    pairs, triples = topology_terms(os.path.join(src, "top_all22_prot.inp"))
    missing = [p for p in sorted(pairs) if p not in bonds and p[::-1] not in bonds]
    missing += [t for t in sorted(triples) if t not in angles and t[::-1] not in angles]
    print("topology bond types %d, angle types %d; library rows: bonds %d, angles %d, dihedrals %d, "
          "impropers %d, non-bonded %d" % (len(pairs), len(triples), len(rows["BOND"]), len(rows["ANGL"]),
                                           len(rows["DIHE"]), len(rows["IMPR"]), len(rows["NONB"])))
    for m in missing:
        print("no row for " + " ".join(m))
    return 1 if missing else 0


def main():
    if sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2], sys.argv[3]))
    status = 0
    for side_chains in (False, True):
        status |= check(sys.argv[1], make(sys.argv[1], sys.argv[2], side_chains))
    sys.exit(status)


if __name__ == "__main__":
    main()
