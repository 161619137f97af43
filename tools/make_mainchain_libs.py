#!/usr/bin/python3
"""Counts main-chain and side-chain dihedral statistics from real protein
chains and writes the residue dihedral library and the main-chain class
libraries:

  lib/resdih.lib   residue dihedral library (alpha, phi, psi, omega, chi1-5)
  lib/mnchdef.lib  main-chain class letters and the 36 x 36 class map
  lib/mnch.lib     per residue type and class: phi/psi means, deviations,
                   phi-psi correlation
  lib/mnch1.lib    class weights per residue type
  lib/mnch2.lib    class weights per residue type and preceding type
  lib/mnch3.lib    class weights per residue type and following type
  lib/mnch4.lib    class weights per triple (header only: nothing reads it)

Usage: /usr/bin/python3 tools/make_mainchain_libs.py [--evaluation DIR]
           [--proline-pucker] LIBDIR STRUCTURE_DIR...
(--evaluation: the directory that holds the evaluation folders, by default
theseus-examples' /usr/share/doc/theseus/examples.  --proline-pucker: count
and print only how phi divides the prolines' two ring puckers, the line
the substituted side-chain rebuild uses, and write nothing.)
Every *.pdb / *.pdb.gz / *.ent / *.ent.gz file below the structure
directories is read (sorted order: deterministic), except the folders "ldh"
and "trypsins" of theseus-examples, which are kept for evaluation, and any
file of another package whose four-character PDB identifier is one of
theirs (EXCLUDED below).  Only the first model of a file, only chains of 20
residues or more, each distinct chain sequence once, and only residues with
complete main-chain atoms are used; the first alternate location of an atom
is kept.

Relatives of the evaluation folders are kept out by sequence as well: a
chain is not counted when its identity to any chain of those folders is 30%
or more.  Identity is that of a local alignment (Smith-Waterman, BLOSUM62,
gap opening 11, extension 1; Biopython's PairwiseAligner): identical
aligned residue pairs over the length of the shorter of the two chains
(the definition of cd-hit).  The evaluation folders are read for this
comparison only.  The chains left out are listed on standard error.  The
directories used for the shipped files are listed in their headers and in
lib/README.md.

Main-chain classes (phi, psi in degrees, cells of 10 x 10 degrees by their
centres):
  A  phi < 0,  -120 <= psi < 50        right-handed helix region
  B  phi < -100, psi >= 50 or < -120   extended (beta) region
  P  -100 <= phi < 0, psi >= 50 or < -120   polyproline II region
  L  phi >= 0, -90 <= psi < 120        left-handed helix region
  E  phi >= 0, other psi               extended region of positive phi
Weights are class frequencies with a pseudo count (1 per class for single
types; the single-type weights x 10 for pairs).  Class parameters with fewer
than 10 observations take the values of all residue types together.
Dihedral optima: omega trans (class 90..270, mean 180) and cis (class
-90..90, mean 0) with the counted cis fraction; chi angles in three
120-degree classes (0..120, 120..240, -120..0); phi, psi and alpha in two
classes each.  Means are circular means, deviations circular standard
deviations, both in degrees.
"""
import glob
import gzip
import math
import os
import sys

AA = ["ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU",
      "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"]
TOPO = {"HIS": "HSD"}
CHI = {
    "ARG": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "NE"),
            ("CG", "CD", "NE", "CZ"), ("CD", "NE", "CZ", "NH1")],
    "ASN": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
    "ASP": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
    "CYS": [("N", "CA", "CB", "SG")],
    "GLN": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
    "GLU": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
    "HIS": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "ND1")],
    "ILE": [("N", "CA", "CB", "CG1"), ("CA", "CB", "CG1", "CD1")],
    "LEU": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "LYS": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "CE"),
            ("CG", "CD", "CE", "NZ")],
    "MET": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "SD"), ("CB", "CG", "SD", "CE")],
    "PHE": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "PRO": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD")],
    "SER": [("N", "CA", "CB", "OG")],
    "THR": [("N", "CA", "CB", "OG1")],
    "TRP": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "TYR": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "VAL": [("N", "CA", "CB", "CG1")],
    "ALA": [], "GLY": [],
}
LETTERS = "ABPLE"
NCLS = len(LETTERS)
# Folders of the structure directory kept for evaluation: never counted.
EXCLUDED = ("ldh", "trypsins")
THESEUS = "/usr/share/doc/theseus/examples"
# Identity to an evaluation chain from which a chain is not counted.
IDENTITY_LIMIT = 0.30
ONE_LETTER = dict(zip(AA, "ACDEFGHIKLMNPQRSTVWY"))


def mnch_class(phi, psi):
    if phi < 0:
        if -120 <= psi < 50:
            return 0
        return 1 if phi < -100 else 2
    return 3 if -90 <= psi < 120 else 4


def dihedral(a, b, c, d):
    b0 = [a[i] - b[i] for i in range(3)]
    b1 = [c[i] - b[i] for i in range(3)]
    b2 = [d[i] - c[i] for i in range(3)]
    n = math.sqrt(sum(x * x for x in b1))
    b1 = [x / n for x in b1]
    v = [b0[i] - sum(b0[k] * b1[k] for k in range(3)) * b1[i] for i in range(3)]
    w = [b2[i] - sum(b2[k] * b1[k] for k in range(3)) * b1[i] for i in range(3)]
    x = sum(v[i] * w[i] for i in range(3))
    cr = [b1[1] * v[2] - b1[2] * v[1], b1[2] * v[0] - b1[0] * v[2], b1[0] * v[1] - b1[1] * v[0]]
    y = sum(cr[i] * w[i] for i in range(3))
    return math.degrees(math.atan2(y, x))


def read_chains(path):
    op = gzip.open if path.endswith(".gz") else open
    chains = {}
    order = []
    with op(path, "rt", errors="replace") as f:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if not line.startswith("ATOM"):
                continue
            if line[16] not in " A1":
                continue
            res = line[17:20]
            if res not in AA:
                continue
            ch = line[21]
            key = (line[22:27], res)
            if ch not in chains:
                chains[ch] = {}
                order.append(ch)
            rs = chains[ch]
            if key not in rs:
                rs[key] = {"name": res, "atoms": {}, "seq": len(rs)}
            name = line[12:16].strip()
            try:
                xyz = (float(line[30:38]), float(line[38:46]), float(line[46:54]))
            except ValueError:
                continue
            rs[key]["atoms"].setdefault(name, xyz)
    out = []
    for ch in order:
        lst = sorted(chains[ch].values(), key=lambda r: r["seq"])
        out.append(lst)
    return out


def bonded(r1, r2):
    c, n = r1["atoms"].get("C"), r2["atoms"].get("N")
    if not c or not n:
        return False
    return sum((c[i] - n[i]) ** 2 for i in range(3)) < 2.0 ** 2


def circ_stats(vals):
    s = sum(math.sin(math.radians(v)) for v in vals)
    c = sum(math.cos(math.radians(v)) for v in vals)
    n = len(vals)
    mean = math.degrees(math.atan2(s, c))
    r = math.sqrt(s * s + c * c) / n
    sd = math.degrees(math.sqrt(-2.0 * math.log(max(r, 1e-6))))
    return mean, sd


def into(mean, lo, hi):
    while mean < lo:
        mean += 360.0
    while mean > hi:
        mean -= 360.0
    return mean


def chain_records(chain):
    """Per residue with complete N, CA, C: (type, phi, psi, omega, alpha,
    chis, preceding type, following type); angles in degrees, None where a
    neighbour is missing or not bonded."""
    recs = []
    n = len(chain)
    for i in range(n):
        r = chain[i]
        a = r["atoms"]
        if not all(k in a for k in ("N", "CA", "C")):
            continue
        prev = chain[i - 1] if i > 0 and bonded(chain[i - 1], r) else None
        nxt = chain[i + 1] if i + 1 < n and bonded(r, chain[i + 1]) else None
        nxt2 = chain[i + 2] if nxt and i + 2 < n and bonded(nxt, chain[i + 2]) else None
        phi = psi = omega = alpha = None
        if prev and "C" in prev["atoms"]:
            phi = dihedral(prev["atoms"]["C"], a["N"], a["CA"], a["C"])
        if nxt and "N" in nxt["atoms"] and "CA" in nxt["atoms"]:
            psi = dihedral(a["N"], a["CA"], a["C"], nxt["atoms"]["N"])
            omega = dihedral(a["CA"], a["C"], nxt["atoms"]["N"], nxt["atoms"]["CA"])
        if prev and nxt and nxt2 and "CA" in prev["atoms"] and "CA" in nxt["atoms"] \
                and "CA" in nxt2["atoms"]:
            alpha = dihedral(prev["atoms"]["CA"], a["CA"], nxt["atoms"]["CA"], nxt2["atoms"]["CA"])
        chis = []
        for q in CHI[r["name"]]:
            if all(x in a for x in q):
                chis.append(dihedral(*[a[x] for x in q]))
            else:
                chis.append(None)
        recs.append((r["name"], phi, psi, omega, alpha, chis,
                     prev["name"] if prev else None, nxt["name"] if nxt else None))
    return recs


def evaluation_ids(theseus_dir):
    """PDB identifiers of the evaluation folders (ldh, trypsins): a copy of
    one of these structures in another package is not counted either."""
    ids = set()
    for folder in EXCLUDED:
        for f in glob.glob(os.path.join(theseus_dir, folder, "*")):
            ids.add(os.path.basename(f)[:4].lower())
    return ids


def chain_sequence(chain):
    return "".join(ONE_LETTER[r["name"]] for r in chain)


def evaluation_sequences(theseus_dir):
    """Distinct one-letter sequences of every chain of the evaluation
    folders: read only to keep their relatives out of the counts."""
    seqs = set()
    for folder in EXCLUDED:
        for pat in ("*.pdb", "*.pdb.gz", "*.ent", "*.ent.gz"):
            for f in glob.glob(os.path.join(theseus_dir, folder, "**", pat), recursive=True):
                for chain in read_chains(f):
                    if chain:
                        seqs.add(chain_sequence(chain))
    if not seqs:
        sys.exit("make_mainchain_libs: no evaluation chains under %s (folders %s): "
                 "without them relatives cannot be kept out" % (theseus_dir, ", ".join(EXCLUDED)))
    return sorted(seqs)


def identity_aligner():
    from Bio.Align import PairwiseAligner, substitution_matrices
    al = PairwiseAligner()
    al.mode = "local"
    al.substitution_matrix = substitution_matrices.load("BLOSUM62")
    al.open_gap_score = -11.0
    al.extend_gap_score = -1.0
    return al


def identity(aligner, a, b):
    """Identical residue pairs of the best local alignment of a and b over
    the length of the shorter sequence."""
    if not a or not b:
        return 0.0
    aln = aligner.align(a, b)[0]
    same = 0
    for (i0, i1), (j0, _) in zip(*aln.aligned):
        same += sum(1 for k in range(i1 - i0) if a[i0 + k] == b[j0 + k])
    return same / min(len(a), len(b))


def closest_relative(aligner, seq, reserved):
    """Identity of seq to the evaluation sequence closest to it."""
    return max((identity(aligner, seq, r) for r in reserved), default=0.0)


def counted_chains(files, reserved, aligner):
    """The chains that are counted, with the file each comes from: every
    distinct chain (by sequence) of 20 residues or more, less those with
    IDENTITY_LIMIT identity or more to a reserved (evaluation) sequence,
    each of which is named on standard error.  Copies of a chain in one
    file or in several packages would weigh one conformation several
    times, so only the first is counted."""
    seen = set()
    for path in files:
        for chain in read_chains(path):
            seq = "".join(r["name"] for r in chain)
            if len(chain) < 20 or seq in seen:
                continue
            seen.add(seq)
            ident = closest_relative(aligner, chain_sequence(chain), reserved)
            if ident >= IDENTITY_LIMIT:
                sys.stderr.write("left out: %s, chain of %d residues: %.1f%% identical to an "
                                 "evaluation chain\n" % (path, len(chain), 100.0 * ident))
                yield path, chain, ident
                continue
            yield path, chain, None


def structure_files(dirs, theseus_dir):
    """Every *.pdb, *.pdb.gz, *.ent, *.ent.gz below the directories, sorted,
    without the evaluation folders and without copies of their entries."""
    banned = evaluation_ids(theseus_dir)
    out = []
    for src in dirs:
        found = []
        for pat in ("*.pdb", "*.pdb.gz", "*.ent", "*.ent.gz"):
            found += glob.glob(os.path.join(src, "**", pat), recursive=True)
        for f in sorted(found):
            if set(os.path.relpath(f, src).split(os.sep)[:-1]) & set(EXCLUDED):
                continue
            if os.path.basename(f)[:4].lower() in banned:
                continue
            out.append(f)
    return out


def main():
    args = sys.argv[1:]
    theseus = THESEUS
    if len(args) >= 2 and args[0] == "--evaluation":
        theseus = args[1]
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    pucker_only = args[0] == "--proline-pucker"
    if pucker_only:
        args = args[1:]
    if not args:
        sys.exit(__doc__)
    out = args[0]
    dirs = args[1:] or [THESEUS]
    files = structure_files(dirs, theseus)
    reserved = evaluation_sequences(theseus)
    aligner = identity_aligner()
    recs = []
    nchain = 0
    left_out = []
    for path, chain, ident in counted_chains(files, reserved, aligner):
        if ident is not None:
            left_out.append((path, len(chain), ident))
            continue
        nchain += 1
        recs += chain_records(chain)
    nres = len(recs)
    header = ["# Counted from %d distinct chains (20 residues or more), %d residues of the" % (nchain, nres),
              "# structure files of Debian packages (theseus-examples folders %s" % " and ".join(EXCLUDED),
              "# and every other copy of their entries excluded), %d files under:" % len(files)] + \
             ["#   %s" % d for d in dirs] + \
             ["# %d further distinct chains left out: %d%% or more identity (local alignment," % (
                 len(left_out), round(100 * IDENTITY_LIMIT)),
              "# BLOSUM62, identical pairs over the shorter chain) to a chain of those folders."] + \
             ["# by: /usr/bin/python3 tools/make_mainchain_libs.py lib " + " ".join(dirs)]
    # Every class needs its own parameters (the fallback of rare types):
    # stop before writing anything rather than leave a partial set.
    per_class = [0] * NCLS
    for r in recs:
        if r[1] is not None and r[2] is not None:
            per_class[cell_class(r[1], r[2])] += 1
    if min(per_class) < 10:
        sys.exit("make_mainchain_libs: fewer than 10 residues in main-chain class %s: "
                 "too few chains to count" % LETTERS[per_class.index(min(per_class))])
    if pucker_only:
        print_proline_pucker(recs, nchain)
        return
    write_resdih(out, recs, header)
    write_mnch(out, recs, header)


def print_proline_pucker(recs, nchain):
    """The whole-degree phi below which a proline's chi1 is positive and
    above which negative that is right on the most prolines."""
    pro = [(r[1], r[5][0]) for r in recs if r[0] == "PRO" and r[1] is not None and r[5] and r[5][0] is not None]
    best = max((sum((chi1 > 0) == (phi < cut) for phi, chi1 in pro), cut) for cut in range(-120, -20))
    print("%d prolines of %d chains: chi1 positive below phi %d, negative above: right on %d; "
          "the commoner pucker alone on %d" % (len(pro), nchain, best[1], best[0],
                                              max(sum(c > 0 for _, c in pro), sum(c <= 0 for _, c in pro))))


def write_resdih(out, recs, header):
    names = ["alpha", "phi", "psi", "omega", "chi1", "chi2", "chi3", "chi4", "chi5"]
    backbone = [("-CA", "CA", "+CA", "#CA"), ("-C", "N", "CA", "C"), ("N", "CA", "C", "+N"),
                ("CA", "C", "+N", "+CA")]
    two = {1: [(0, 120), (120, 360)],  # alpha: helix, other
           2: [(-180, 0), (0, 180)],  # phi: negative, positive
           3: [(-120, 60), (60, 240)]}  # psi: helix, extended
    three = [(0, 120), (120, 240), (-120, 0)]
    lines = ["# Residue dihedral library: per residue type the dihedrals alpha, phi, psi,",
             "# omega, chi1..chi5 (atoms as topology references: -C previous residue,",
             "# +N next, #CA the one after the next) and their optima: weights, means,",
             "# standard deviations (degrees) and class bounds (lower, upper; degrees)."] + header + [
             "# Omega: trans at 180 (class 90..270) and cis at 0 (class -90..90).",
             "# START:", " ".join(names), "%d" % len(AA)]

    def optimum_line(atoms, vals, classes):
        ws, ms, ss, bs = [], [], [], []
        for lo, hi in classes:
            sel = []
            for v in vals:
                for w in (v - 360, v, v + 360):
                    if lo <= w < hi:
                        sel.append(w)
                        break
            ws.append(len(sel) + 1.0)
            if len(sel) >= 5:
                m, s = circ_stats(sel)
                m = into(m, lo, hi)
                s = min(max(s, 5.0), 40.0)
            else:
                m, s = (lo + hi) / 2.0, 20.0
            ms.append(m)
            ss.append(s)
            bs += [lo, hi]
        tot = sum(ws)
        ws = [w / tot for w in ws]
        return " ".join(["%-4s" % a for a in atoms] + ["%d" % len(classes)] +
                        ["%.4f" % w for w in ws] + ["%.1f" % m for m in ms] +
                        ["%.1f" % s for s in ss] + ["%.0f" % b for b in bs])

    for res in AA:
        rr = [r for r in recs if r[0] == res]
        nchi = len(CHI[res])
        lines.append("%-4s %d" % (TOPO.get(res, res), 4 + nchi))
        for d in (1, 2, 3):
            vals = [r[{1: 4, 2: 1, 3: 2}[d]] for r in rr]
            vals = [v for v in vals if v is not None]
            lines.append(optimum_line(backbone[d - 1], vals, two[d]))
        om = [r[3] for r in rr if r[3] is not None]
        ncis = sum(1 for v in om if abs(v) < 90)
        cis = (ncis + 1.0) / (len(om) + 2.0)
        lines.append(" ".join(["%-4s" % a for a in backbone[3]] +
                              ["2", "%.4f" % (1 - cis), "%.4f" % cis, "180.0", "0.0", "5.0", "5.0",
                               "90", "270", "-90", "90"]))
        for k in range(nchi):
            vals = [r[5][k] for r in rr if r[5][k] is not None]
            lines.append(optimum_line(CHI[res][k], vals, three))
    with open(os.path.join(out, "resdih.lib"), "w") as g:
        g.write("\n".join(lines) + "\n")


def cell_centre(k, row):
    """Centre (degrees) of phi bin k (row False) or psi row k (row True) as
    the program bins angles: phi bin trunc(phi/10) + 19 and psi row
    19 - trunc(psi/10), 37 taken as 36; the bins next to 0 are 20 degrees
    wide, phi bin 1 holds only -180 and psi row 1 only +180."""
    if row:
        if k == 1:
            return 180.0
        if k == 19:
            return 0.0
        return (19.5 - k) * 10.0 if k < 19 else (18.5 - k) * 10.0
    if k == 1:
        return -180.0
    if k == 19:
        return 0.0
    return (k - 19.5) * 10.0 if k < 19 else (k - 18.5) * 10.0


def cell_class(phi, psi):
    """Class (0-based) of the map cell that holds phi and psi, as the
    program looks it up."""
    def trunc(x):
        return int(x / 10.0)
    p = min(max(trunc(phi) + 19, 1), 36)
    q = min(max(19 - trunc(psi), 1), 36)
    return mnch_class(cell_centre(p, False), cell_centre(q, True))


def write_mnch(out, recs, header):
    cells = []
    for i in range(1, 37):
        psi = cell_centre(i, True)
        cells.append("".join(LETTERS[mnch_class(cell_centre(j, False), psi)] for j in range(1, 37)))
    lines = [LETTERS,
             "# Main-chain class map: line 1 holds the class letters; per residue",
             "# type 36 lines of 36 cells as the program bins the angles: line q is",
             "# psi row 19 - trunc(psi/10) (line 1 psi = +180, line 36 psi near",
             "# -180), column p is phi bin trunc(phi/10) + 19 (column 1 phi = -180);",
             "# bins next to 0 are 20 degrees wide.  Each cell takes the class of",
             "# its centre; classes defined in tools/make_mainchain_libs.py (same map",
             "# for every residue type)."]
    for res in AA:
        lines.append("RESIDUE %-3s" % res)
        lines.append("  phi -180 ... +180 across, psi +180 (top) ... -180 (bottom)")
        lines += ["  " + c for c in cells]
    with open(os.path.join(out, "mnchdef.lib"), "w") as g:
        g.write("\n".join(lines) + "\n")

    pts = {res: [[] for _ in range(NCLS)] for res in AA}
    allpts = [[] for _ in range(NCLS)]
    cnt1 = {res: [0] * NCLS for res in AA}
    cnt2 = {}
    cnt3 = {}
    for r in recs:
        if r[1] is None or r[2] is None:
            continue
        c = cell_class(r[1], r[2])
        pts[r[0]][c].append((r[1], r[2]))
        allpts[c].append((r[1], r[2]))
        cnt1[r[0]][c] += 1
        if r[6]:
            cnt2.setdefault((r[0], r[6]), [0] * NCLS)[c] += 1
        if r[7]:
            cnt3.setdefault((r[0], r[7]), [0] * NCLS)[c] += 1

    def params(p):
        if len(p) < 10:
            return None
        m1, s1 = circ_stats([x for x, _ in p])
        m2, s2 = circ_stats([y for _, y in p])

        def dev(v, m):
            return (v - m + 180.0) % 360.0 - 180.0
        a = [dev(x, m1) for x, _ in p]
        b = [dev(y, m2) for _, y in p]
        sa = math.sqrt(sum(x * x for x in a) / len(a))
        sb = math.sqrt(sum(y * y for y in b) / len(b))
        rho = sum(a[i] * b[i] for i in range(len(a))) / len(a) / max(sa * sb, 1e-6)
        return m1, m2, max(s1, 5.0), max(s2, 5.0), max(min(rho, 0.95), -0.95)

    pooled = [params(allpts[c]) for c in range(NCLS)]
    lines = ["# Main-chain classes " + LETTERS + " per residue type: means of phi, means of",
             "# psi, deviations of phi, deviations of psi (degrees), phi-psi correlation."] + header + [
             "# START:", "%d %d" % (len(AA), NCLS)]
    for res in AA:
        ps = [params(pts[res][c]) or pooled[c] for c in range(NCLS)]
        lines.append(res)
        for k in range(5):
            fmt = "%.3f" if k == 4 else "%.1f"
            lines.append(" ".join(fmt % p[k] for p in ps))
    with open(os.path.join(out, "mnch.lib"), "w") as g:
        g.write("\n".join(lines) + "\n")

    w1 = {}
    for res in AA:
        c = cnt1[res]
        t = sum(c) + NCLS
        w1[res] = [(x + 1.0) / t for x in c]

    def wline(names, w):
        return " ".join(names) + " " + " ".join("%.4f" % x for x in w)

    def write(name, what, body):
        text = ["# Main-chain class weights (classes " + LETTERS + ") " + what + "."] + header + [
                "# START:", "%d" % NCLS] + body
        with open(os.path.join(out, name), "w") as g:
            g.write("\n".join(text) + "\n")

    write("mnch1.lib", "per residue type", [wline([r], w1[r]) for r in AA])
    for name, cnt, what in (("mnch2.lib", cnt2, "per residue type and preceding residue type"),
                            ("mnch3.lib", cnt3, "per residue type and following residue type")):
        body = []
        for r in AA:
            for s in AA:
                c = cnt.get((r, s), [0] * NCLS)
                t = sum(c) + 10.0
                body.append(wline([r, s], [(c[k] + 10.0 * w1[r][k]) / t for k in range(NCLS)]))
        write(name, what, body)
    write("mnch4.lib", "per residue triple: no entries (no start-up reader reads this file)", [])


if __name__ == "__main__":
    main()
