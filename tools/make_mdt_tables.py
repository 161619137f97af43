#!/usr/bin/python3
"""Writes the statistical tables of the template-derived dihedral and
main-chain restraints, with their ini file, bin library and table list:

  mdt.ini        per feature number 1..78: data kinds, precalculation type,
                 protein category, residue rank, symmetry flag
  mdt_bins.lib   bins of the features the tables use
  mdt_<kind>.mdt the nine tables of restraint kinds 1-9: phi, psi, omega,
                 chi1..chi5 and the main-chain class
  mdt.lib        the table list, one line per kind in kind order

Each table holds P(target class | target residue type, template class,
sequence identity bin), features (2, template class, 15, target class).
With --by-template-type the side-chain tables (chi1..chi5) depend on the
template residue's type too, features (2, 1, template class, 15, target
class), so that a substituted residue does not take the template's
side-chain class as an identical one does (measured on the benchmark and
not shipped: bench/model_promod3.md, "Measured and left out").

Analytic tables (no structures):
  /usr/bin/python3 tools/make_mdt_tables.py LIBDIR [--by-template-type]
    P = s lambda(x) [class = template class] + (1 - s lambda(x)) w(class | type)
    with w the library weights of the target residue type (lib/resdih.lib
    for the dihedral classes, lib/mnch1.lib for the main-chain classes), x
    the centre of the identity bin and lambda(x) = 0.9 (1 - exp(-3 x)):
    0.23 at 10%, 0.54 at 30%, 0.70 at 50%, 0.86 at 100% identity.  s is 1
    but in side-chain tables by template type: 1 when the template residue
    has the target's type, SIMILAR_KEEP for the pairs of SIMILAR and 0
    otherwise.  An undefined template class or identity gives w; a
    row without library weights (gap, undefined type, a type without the
    dihedral) is uniform over the dihedral's classes.

Counted tables:
  /usr/bin/python3 tools/make_mdt_tables.py LIBDIR --count GROUPS \
      [--pseudo K] [--out DIR]
    GROUPS is a text file; each line that is not blank and does not start
    with "#" is a group of homologous structure files (PDB format, gzip
    allowed), blank-separated, each optionally followed by ":k" for the
    k-th protein chain of the file (default 1).  Every ordered pair of a group is aligned
    by global sequence alignment (identity scores), its identity is the
    identical aligned residues over the shorter chain, and every aligned
    residue pair with defined classes counts once: template residue of the
    first, target residue of the second.  Cells are
      P = (N(class) + K A(class)) / (sum N + K)
    with A the analytic value and K the pseudocount weight (default 10).
    The ldh and trypsins folders of theseus-examples are kept for
    evaluation: files under them are refused.

Classes are those the program assigns: dihedral classes from the class
bounds of lib/resdih.lib (first class that holds the angle, the angle
shifted by 360 degrees either way), main-chain classes from the cells of
lib/mnchdef.lib.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_mainchain_libs as mc  # noqa: E402

AA = mc.AA
AA1 = "ACDEFGHIKLMNPQRSTVWY"  # one-letter codes of AA, in its order
TOPO = mc.TOPO
NTYPES = 22          # residue types 1..20, gap 21, undefined 22
NID = 11             # identity bins 0-0.1, ..., 0.9-1.0 and undefined
# Kind: (file word, dihedral type d (1 alpha .. 9 chi5), template class
# feature, target class feature, restraint kind word).
KINDS = [
    ("phi", 2, 58, 59, "PHI_DIHEDRAL"),
    ("psi", 3, 60, 61, "PSI_DIHEDRAL"),
    ("omega", 4, 62, 63, "OMEGA_DIHEDRAL"),
    ("chi1", 5, 18, 19, "CHI1_DIHEDRAL"),
    ("chi2", 6, 20, 21, "CHI2_DIHEDRAL"),
    ("chi3", 7, 22, 23, "CHI3_DIHEDRAL"),
    ("chi4", 8, 26, 27, "CHI4_DIHEDRAL"),
    ("chi5", 9, 64, 65, "CHI5_DIHEDRAL"),
    ("mnch", 0, 43, 44, "PHI-PSI_BINORMAL"),
]


def lam(x):
    return 0.9 * (1.0 - math.exp(-3.0 * x))


# Residue types (one-letter codes) whose side chains have the same atoms
# up to the end of chi1 and chi2 and the same branching (Asp/Asn, Glu/Gln,
# Phe/Tyr): a template residue of the other type of the pair passes on its
# class with weight SIMILAR_KEEP of an identical one's.  Any other
# substitution passes on nothing: the target residue gets its own type's
# class weights, however identical the rest of the sequences are.
SIMILAR = ("DN", "EQ", "FY")
SIMILAR_KEEP = 0.5


# Set by --by-template-type: the side-chain tables depend on the template
# residue's type too.  Off, every table has the four features of the main
# chain's (the library as shipped).
BY_TEMPLATE_TYPE = False


def side_chain(d):
    """Dihedral types whose tables depend on the template residue's type."""
    return BY_TEMPLATE_TYPE and d >= 5


def kept_fraction(t, u):
    """The share of lambda a template residue of type u gives a target
    residue of type t (types 1..22)."""
    if t == u and t <= 20:
        return 1.0
    if t > 20 or u > 20:
        return 0.0
    pair = {AA1[t - 1], AA1[u - 1]}
    return SIMILAR_KEEP if any(pair == set(g) for g in SIMILAR) else 0.0


# ---------------------------------------------------------------------------
# Libraries

def read_resdih(path):
    """{type index 1..20: {d: (weights, bounds)}} and the largest class
    count; d counts the rows of a residue (1 alpha, 2 phi, ...)."""
    lib = {}
    ndihc = 0
    names = {TOPO.get(a, a): i + 1 for i, a in enumerate(AA)}
    with open(path) as f:
        lines = [l for l in f if not l.startswith("#")]
    k = 2  # dihedral names line, residue count line
    while k < len(lines):
        w = lines[k].split()
        k += 1
        if len(w) != 2 or w[0] not in names:
            continue
        t = names[w[0]]
        lib[t] = {}
        for d in range(1, int(w[1]) + 1):
            v = lines[k].split()
            k += 1
            n = int(v[4])
            nums = [float(x) for x in v[5:]]
            weights = nums[:n]
            bounds = [(nums[3 * n + 2 * i], nums[3 * n + 2 * i + 1]) for i in range(n)]
            lib[t][d] = (weights, bounds)
            ndihc = max(ndihc, n)
    return lib, ndihc


def read_mnch1(path):
    w = {}
    with open(path) as f:
        for line in f:
            v = line.split()
            if len(v) > 2 and v[0] in AA:
                w[AA.index(v[0]) + 1] = [float(x) for x in v[1:]]
    return w


def read_letters(path):
    with open(path) as f:
        return f.readline().strip()


class Libs:
    def __init__(self, libdir):
        self.dih, self.ndihc = read_resdih(os.path.join(libdir, "resdih.lib"))
        self.mnch = read_mnch1(os.path.join(libdir, "mnch1.lib"))
        self.letters = read_letters(os.path.join(libdir, "mnchdef.lib"))
        self.nmnch = len(self.letters)

    def classes(self, d):
        """Classes in the table of dihedral type d (0: main chain)."""
        if d == 0:
            return self.nmnch
        return max(len(self.dih[t][d][0]) for t in self.dih if d in self.dih[t])

    def weights(self, d, t, ncls):
        """Library weights of type t over the table's classes; None when
        the type has none."""
        if d == 0:
            w = self.mnch.get(t)
        else:
            w = self.dih.get(t, {}).get(d, (None,))[0]
        if not w or sum(w) <= 0:
            return None
        w = list(w) + [0.0] * (ncls - len(w))
        s = sum(w)
        return [x / s for x in w[:ncls]]

    def dihedral_class(self, d, t, angle):
        """Class 1.. of an angle (degrees), None when no class holds it."""
        if angle is None or t not in self.dih or d not in self.dih[t]:
            return None
        for k, (lo, hi) in enumerate(self.dih[t][d][1], 1):
            for x in (angle - 360.0, angle, angle + 360.0):
                if lo <= x <= hi:
                    return k
        return None


# ---------------------------------------------------------------------------
# Tables

def analytic(libs, d):
    """{(type, template type, template class, identity bin): [P(class)]}
    over the table's bins: types and template types 1..22, template
    classes 1..NC+1, identity bins 1..11.  Main-chain kinds (d < 5) do not
    depend on the template's type: their cells hold template type 0."""
    ncls = libs.classes(d)
    nc = libs.nmnch if d == 0 else libs.ndihc
    cells = {}
    for t in range(1, NTYPES + 1):
        w = libs.weights(d, t, ncls) if t <= 20 else None
        if w is None:
            w = [1.0 / ncls] * ncls
        for u in (range(1, NTYPES + 1) if side_chain(d) else (0,)):
            keep = 1.0 if u == 0 else kept_fraction(t, u)
            for tc in range(1, nc + 2):
                for ib in range(1, NID + 1):
                    lm = keep * lam((ib - 0.5) / 10.0) if ib < NID and tc <= ncls else 0.0
                    cells[(t, u, tc, ib)] = [lm * (1.0 if c == tc else 0.0) + (1.0 - lm) * w[c - 1]
                                             for c in range(1, ncls + 1)]
    return cells


def write_table(path, libs, kind, cells, counts_note, npoints, nalns, nprots):
    word, d, ftpl, ftgt, _ = kind
    ncls = libs.classes(d)
    nc = libs.nmnch if d == 0 else libs.ndihc
    by_template = side_chain(d)
    feats = [(2, NTYPES, "residue type of the target")]
    feats += [(1, NTYPES, "residue type of the template")] if by_template else []
    feats += [(ftpl, nc + 1, "class of the template residue"),
              (15, NID, "sequence identity of template and target"),
              (ftgt, nc + 1, "class of the target residue")]
    ranges = [(1, NTYPES, 1)] + ([(1, NTYPES, 1)] if by_template else []) + [(1, nc + 1, 1), (1, NID, 1),
                                                                               (1, ncls, 1)]
    values = []
    for c in range(1, ncls + 1):          # dependent feature slowest
        for ib in range(1, NID + 1):
            for tc in range(1, nc + 2):
                for u in (range(1, NTYPES + 1) if by_template else (0,)):
                    for t in range(1, NTYPES + 1):   # first feature fastest
                        values.append(cells[(t, u, tc, ib)][c - 1])
    given = ["# residue type, template class, identity bin); first feature fastest."]
    if by_template:
        given = ["# residue type, template residue type, template class, identity bin);",
                 "# first feature fastest."]
    out = ["# Statistical table of restraint kind %s (%s): P(target class | target" % (kind[4], word)] + given + [
           "# Made by: /usr/bin/python3 tools/make_mdt_tables.py " + counts_note,
           "OUTPUT OF PROGRAM: make_mdt_tables.py",
           "",
           "  #  FEATURE NBINS NAME"]
    for n, (f, nb, name) in enumerate(feats, 1):
        out.append("%6d%6d%6d %-10s%-50s" % (n, f, nb, "", name[:50]))
    out += ["", "  # ISTART   IEND  ISTEP  NBINS"]
    for n, (a, b, s) in enumerate(ranges, 1):
        out.append("%6d%7d%7d%7d%7d" % (n, a, b, s, (b - a) // s + 1))
    out += ["",
            "%-44s%10d" % ("Number of alignments", nalns),
            "%-45s%10d" % ("Number of proteins", nprots),
            "%-45s%10d" % ("Number of proteins in alignments", nprots),
            "%-45s%10.1f" % ("Number of data points", npoints),
            "%-45s%10.1f" % ("Number of data points (check)", npoints),
            "",
            "MDT TABLE START:%9d" % len(values)]
    out += ["%.6f" % v for v in values]
    out.append("MDT TABLE END: PDF")
    with open(path, "w") as g:
        g.write("\n".join(out) + "\n")


# ---------------------------------------------------------------------------
# Ini file, bin library, list

# Feature: (name, precalculation type, protein category, residue rank,
# symmetry flag, data kinds).  Categories: 1 protein 1, 2 protein 2, 3 the
# pair 1-2, 4 protein 3, 5 the pair 2-3.  Data kinds: 1 structures,
# 3 accessibility, 4 neighbours, 13 dihedral angles.
DIH = [1, 13]


def features():
    f = {}
    f[1] = ("residue type, protein 1", 5, 1, 1, 0, [])
    f[2] = ("residue type, protein 2", 5, 2, 1, 0, [])
    for a, name, t in ((3, "chi1", 1), (5, "chi2", 2), (7, "phi", 3), (9, "psi", 4), (28, "omega", 22),
                       (53, "chi3", 15), (55, "chi4", 16)):
        f[a] = (name + " angle bin, protein 1", t, 1, 1, 0, DIH)
        f[a + 1] = (name + " angle bin, protein 2", t, 2, 1, 0, DIH)
    for a, name, t in ((18, "chi1", 18), (20, "chi2", 19), (22, "chi3", 20), (26, "chi4", 21), (58, "phi", 23),
                       (60, "psi", 24), (62, "omega", 25), (64, "chi5", 27)):
        f[a] = (name + " class, protein 1", t, 1, 1, 0, DIH)
        f[a + 1] = (name + " class, protein 2", t, 2, 1, 0, DIH)
    f[11] = ("unused", 9, 1, 0, 0, [])
    f[12] = ("unused", 9, 1, 0, 0, [])
    f[13] = ("no index rule", 13, 1, 0, 0, [])
    f[14] = ("local similarity of protein 1 to protein 2", 11, 3, 1, 1, [1, 4])
    f[15] = ("sequence identity of proteins 1 and 2", 7, 3, 0, 0, [])
    f[16] = ("residue distance, protein 1", 17, 1, 2, 0, [1])
    f[17] = ("residue distance, protein 2", 17, 2, 2, 0, [1])
    f[24] = ("local similarity of a residue pair", 11, 3, 2, 1, [1, 4])
    f[25] = ("unused", 9, 1, 0, 0, [])
    f[30] = ("alpha content, protein 1", 14, 1, 0, 0, DIH)
    for a in (31, 32, 33, 34):
        f[a] = ("no index rule", 28, 1, 0, 0, [])
    f[35] = ("resolution, protein 1", 8, 1, 0, 0, [1])
    f[36] = ("unused", 9, 1, 0, 0, [])
    f[37] = ("unused", 9, 1, 0, 0, [])
    f[38] = ("resolution, protein 2", 8, 2, 0, 0, [1])
    f[39] = ("mean accessibility of a residue pair, protein 1", 5, 1, 2, 0, [1, 3])
    f[40] = ("difference of residue distances, protein 2 - 1", 17, 3, 2, 0, [1])
    f[41] = ("phi difference, protein 2 - 1", 5, 3, 1, 0, DIH)
    f[42] = ("psi difference, protein 2 - 1", 5, 3, 1, 0, DIH)
    f[43] = ("main-chain class, protein 1", 12, 1, 1, 0, DIH)
    f[44] = ("main-chain class, protein 2", 12, 2, 1, 0, DIH)
    for a in (45, 46, 49, 50, 73, 74, 77, 78):
        f[a] = ("unused", 9, 1, 0, 0, [])
    f[47] = ("gap distance", 5, 3, 1, 0, [])
    f[48] = ("mean gap distance of two positions", 5, 3, 2, 0, [])
    f[51] = ("residue separation, protein 1", 5, 1, 2, 0, [])
    f[52] = ("residue separation, protein 2", 5, 2, 2, 0, [])
    f[57] = ("omega difference, protein 2 - 1", 5, 3, 1, 0, DIH)
    f[66] = ("residue type at an offset, protein 1", 5, 1, 1, 0, [])
    f[67] = ("residue type at an offset, protein 2", 5, 2, 1, 0, [])
    f[68] = ("residue type at the second position, protein 1", 5, 1, 1, 0, [])
    f[69] = ("residue type at the second position, protein 2", 5, 2, 1, 0, [])
    f[70] = ("number of residues, protein 1", 5, 1, 0, 0, [])
    f[71] = ("residue group, protein 1", 5, 1, 1, 0, [])
    f[72] = ("residue group, protein 2", 5, 2, 1, 0, [])
    f[75] = ("omega class of the preceding residue, protein 1", 25, 1, 1, 0, DIH)
    f[76] = ("omega class of the preceding residue, protein 2", 25, 2, 1, 0, DIH)
    assert sorted(f) == list(range(1, 79))
    return f


def write_ini(path):
    out = ["# Ini file of the statistical tables: per feature number 1..78 a name",
           "# line, then: number of data kinds, precalculation type, protein",
           "# category (1 protein 1, 2 protein 2, 3 pair 1-2, 4 protein 3, 5 pair",
           "# 2-3), residue rank (0 protein, 1 residue, 2 residue pair), symmetry",
           "# flag; then the data kinds (1 structures, 3 accessibility,",
           "# 4 neighbours, 13 dihedral angles).  Every dihedral feature needs",
           "# kinds 1 and 13.",
           "# Made by: /usr/bin/python3 tools/make_mdt_tables.py lib",
           "-" * 40]
    for n, (name, t, cat, rank, sym, kinds) in sorted(features().items()):
        out.append("%2d %s" % (n, name))
        out.append("%d %d %d %d %d" % (len(kinds), t, cat, rank, sym))
        if kinds:
            out.append(" ".join(str(k) for k in kinds))
    with open(path, "w") as g:
        g.write("\n".join(out) + "\n")


def write_bins(path, libs):
    out = ["# Bin library of the statistical tables: per feature its number, name,",
           "# bins (the last one the undefined bin) and symbol type, then its bins.",
           "# Residue-type features: 20 types, gap, undefined.  Class features: the",
           "# largest class count of lib/resdih.lib (%d) plus the undefined class." % libs.ndihc,
           "# Main-chain class features: the %d classes of lib/mnchdef.lib plus the" % libs.nmnch,
           "# undefined class.  Identity: ten bins of 0.1 plus undefined.",
           "# Made by: /usr/bin/python3 tools/make_mdt_tables.py lib"]

    def rec(f, name, nb, t, extra=()):
        out.extend(["FEATURE %d" % f, name, "%d %d" % (nb, t)] + list(extra))

    rec(1, "residue type, protein 1", NTYPES, 0)
    rec(2, "residue type, protein 2", NTYPES, 0)
    rec(15, "sequence identity of proteins 1 and 2", NID, 3, ["0.0 0.1"])
    names = {18: "chi1", 20: "chi2", 22: "chi3", 26: "chi4", 58: "phi", 60: "psi", 62: "omega", 64: "chi5"}
    for f in sorted(names):
        rec(f, names[f] + " class, protein 1", libs.ndihc + 1, 0)
        rec(f + 1, names[f] + " class, protein 2", libs.ndihc + 1, 0)
    rec(43, "main-chain class, protein 1", libs.nmnch + 1, 0)
    rec(44, "main-chain class, protein 2", libs.nmnch + 1, 0)
    out.append("END")
    with open(path, "w") as g:
        g.write("\n".join(out) + "\n")


def write_list(path, note):
    out = ["# Statistical tables of the template-derived restraint kinds, in kind",
           "# order: number, kind, table file, bin library.",
           "# Made by: /usr/bin/python3 tools/make_mdt_tables.py " + note]
    for k, kind in enumerate(KINDS, 1):
        out.append("%d %s ${VELK_LIB}/mdt_%s.mdt ${VELK_LIB}/mdt_bins.lib" % (k, kind[4], kind[0]))
    with open(path, "w") as g:
        g.write("\n".join(out) + "\n")


# ---------------------------------------------------------------------------
# Counting

def global_alignment(a, b):
    """Pairs (i, j) of aligned positions of two sequences: identity scores
    (match 2, mismatch -1), gaps -2 each."""
    n, m = len(a), len(b)
    S = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(1, n + 1):
        S[i][0] = -2 * i
    for j in range(1, m + 1):
        S[0][j] = -2 * j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            S[i][j] = max(S[i - 1][j - 1] + (2 if a[i - 1] == b[j - 1] else -1), S[i - 1][j] - 2, S[i][j - 1] - 2)
    pairs = []
    i, j = n, m
    while i > 0 and j > 0:
        if S[i][j] == S[i - 1][j - 1] + (2 if a[i - 1] == b[j - 1] else -1):
            pairs.append((i - 1, j - 1))
            i, j = i - 1, j - 1
        elif S[i][j] == S[i - 1][j] - 2:
            i -= 1
        else:
            j -= 1
    return pairs[::-1]


def load_chain(spec):
    path, _, chain = spec.partition(":")
    parts = os.path.abspath(path).split(os.sep)
    if set(parts) & set(mc.EXCLUDED) and "theseus" in os.path.abspath(path):
        sys.exit("make_mdt_tables: %s is kept for evaluation and is never counted" % path)
    chains = mc.read_chains(path)
    if not chains:
        sys.exit("make_mdt_tables: no protein chain in %s" % path)
    k = int(chain) if chain else 1
    if k < 1 or k > len(chains):
        sys.exit("make_mdt_tables: no chain %d in %s" % (k, path))
    return chains[k - 1]


def residue_data(libs, chain):
    """Per residue: (type 1..20, {d: class}) with the main-chain class as
    d = 0."""
    out = []
    for r in mc.chain_records(chain):
        t = AA.index(r[0]) + 1
        angles = {2: r[1], 3: r[2], 4: r[3]}
        for k, chi in enumerate(r[5]):
            angles[5 + k] = chi
        cls = {d: libs.dihedral_class(d, t, a) for d, a in angles.items()}
        cls[0] = (mc.cell_class(r[1], r[2]) + 1) if r[1] is not None and r[2] is not None else None
        out.append((t, cls))
    return out


def identity_bin(x):
    for i in range(1, NID):
        if (i - 1) / 10.0 <= x <= i / 10.0:
            return i
    return NID


def count(libs, groups):
    counts = {k[0]: {} for k in KINDS}
    npairs = 0
    proteins = set()
    for group in groups:
        data = [residue_data(libs, load_chain(s)) for s in group]
        proteins.update(group)
        for a in range(len(data)):
            for b in range(len(data)):
                if a == b:
                    continue
                A, B = data[a], data[b]
                pairs = global_alignment([r[0] for r in A], [r[0] for r in B])
                same = sum(1 for i, j in pairs if A[i][0] == B[j][0])
                ib = identity_bin(same / max(1, min(len(A), len(B))))
                npairs += 1
                for i, j in pairs:
                    t = B[j][0]
                    for word, d, _, _, _ in KINDS:
                        tc, c = A[i][1].get(d), B[j][1].get(d)
                        if tc is None or c is None:
                            continue
                        key = (t, A[i][0] if side_chain(d) else 0, tc, ib)
                        row = counts[word].setdefault(key, [0] * libs.classes(d))
                        if c <= len(row):
                            row[c - 1] += 1
    return counts, npairs, len(proteins)


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    libdir = args[0]
    groups_file = None
    pseudo = 10.0
    out = libdir
    i = 1
    global BY_TEMPLATE_TYPE
    while i < len(args):
        if args[i] == "--by-template-type":
            BY_TEMPLATE_TYPE = True
            i += 1
            continue
        if args[i] == "--count":
            groups_file = args[i + 1]
        elif args[i] == "--pseudo":
            pseudo = float(args[i + 1])
        elif args[i] == "--out":
            out = args[i + 1]
        else:
            sys.exit("make_mdt_tables: unknown argument " + args[i])
        i += 2
    libs = Libs(libdir)
    flag = " --by-template-type" if BY_TEMPLATE_TYPE else ""
    if groups_file is None:
        write_ini(os.path.join(out, "mdt.ini"))
        write_bins(os.path.join(out, "mdt_bins.lib"), libs)
        write_list(os.path.join(out, "mdt.lib"), "lib")
        for kind in KINDS:
            write_table(os.path.join(out, "mdt_%s.mdt" % kind[0]), libs, kind, analytic(libs, kind[1]), "lib" + flag,
                        0.0, 0, 0)
        return
    with open(groups_file) as f:
        groups = [l.split() for l in f if l.strip() and not l.startswith("#")]
    counts, npairs, nprots = count(libs, groups)
    note = "%s --count %s --pseudo %g%s" % (libdir, groups_file, pseudo, flag)
    for kind in KINDS:
        cells = analytic(libs, kind[1])
        total = 0
        for key, row in counts[kind[0]].items():
            n = sum(row)
            total += n
            cells[key] = [(row[c] + pseudo * cells[key][c]) / (n + pseudo) for c in range(len(row))]
        write_table(os.path.join(out, "mdt_%s.mdt" % kind[0]), libs, kind, cells, note, float(total), npairs,
                    nprots)


if __name__ == "__main__":
    main()
