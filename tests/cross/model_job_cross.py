#!/usr/bin/python3
"""The example modelling job, run as a user runs it, and its model checked.

  model_job_cross.py <velk7v7> <libraries file> <examples dir> <lib dir> <workdir>

The job examples/model_cytc.top runs in a fresh directory with only
LIBS_LIB7v7 set (VELK_LIB removed from the environment): it must end with
exit status 0, write no error line ("name_nnnE>") to its log, and write the
model (PDB and mmCIF), the restraint file and the residue energy profile,
and leave no other file in its directory (a model written for the job's
own use on the way, such as the one its last minimisation compares
against, is removed).  Its log has one line per start (kept or discarded), one on the model
written naming the last start kept, and the heavy-violation warning only
from its last ENERGY, exactly when the model written has heavy violations.

The model is then read with gemmi (PDB, read up to column 72, and mmCIF
must hold the same atoms at the same places), and checked
against the residue topology and the parameter library of the job's last
minimisation (par_sidechains.lib) read here by a reader of this test's own:
  - every heavy atom of every target residue has coordinates (none at the
    undefined -999 placeholder);
  - at least 99% of the heavy-atom bonds (residue bonds, peptide bonds,
    terminal patches) are within 0.05 A of the library's length;
  - at least 99% of the heavy-atom angles are within 5 degrees of the
    library's value;
  - no two heavy atoms more than three bonds apart are closer than 2.5 A;
  - no steric overlap: no two heavy atoms of residues two or more apart
    (leaving out pairs of two N/O atoms, and SG-SG and CB-SG across a
    disulfide bond) closer than the sum
    of their van der Waals radii (C 1.70, N 1.55, O 1.52, S 1.80 A) less
    0.4 A;
  - no residue is D: the chiral centres (CA of every residue but glycine,
    CB of Ile and Thr) of both jobs' models have the L sign (gemmi's
    dihedrals, read from the mmCIF files);
  - against the target's real structure (the ASTRAL domain d1m60a_ of
    theseus-examples, read where Debian installs it; skipped when absent or
    when TM-align is not installed) the model's TM-score (TM-align,
    normalised by the native's length) and C-alpha lDDT (computed here:
    native pairs within 15 A, thresholds 0.5, 1, 2 and 4 A) are at least
    those of the template's C-alpha atoms copied through the alignment.
The second example job, examples/model_cytc_align2d.top (align2d on the
unaligned sequences, then the same model), must also end with exit status
0, no error line, and its alignment and model files written.
Exit status 77 (skipped) when gemmi is not installed, after the jobs' own
checks have passed.
"""
import math
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
JOB = "model_cytc"
MODEL = "cytc_target"
DATA = ["model_cytc.top", "cytc.ali", "d1crj.pdb"]
# Target sequence of the alignment's cytc_target entry.
ONE = {"A": "ALA", "R": "ARG", "N": "ASN", "D": "ASP", "C": "CYS", "Q": "GLN", "E": "GLU", "G": "GLY",
       "H": "HIS", "I": "ILE", "L": "LEU", "K": "LYS", "M": "MET", "F": "PHE", "P": "PRO", "S": "SER",
       "T": "THR", "W": "TRP", "Y": "TYR", "V": "VAL"}
TOPNAME = {"HIS": "HSD"}
BOND_TOL, ANGLE_TOL, FRACTION, CLASH = 0.05, 5.0, 0.99, 2.5
# Largest C-alpha RMSD of the model's aligned core from the template.
CORE_RMSD = 1.0
# The target's real structure (ASTRAL domain d1m60a_).
NATIVE = "/usr/share/doc/theseus/examples/cytochromes/d1m60a_.pdb.gz"


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def run_job(velk, libs, examples, work, job=JOB, model=MODEL, data=DATA, extra=()):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in data:
        shutil.copy(os.path.join(examples, name), work)
    env = {k: v for k, v in os.environ.items() if k not in ("VELK_LIB", "LIBS_LIB7v7")}
    env["LIBS_LIB7v7"] = libs
    p = subprocess.run([velk, job + ".top"], cwd=work, env=env, capture_output=True, text=True, timeout=600)
    log = open(os.path.join(work, job + ".log")).read() if os.path.exists(os.path.join(work, job + ".log")) else ""
    if p.returncode != 0:
        fail("%s: exit status %d\n%s\n%s" % (job, p.returncode, p.stderr, log[-3000:]))
    errors = [l for l in log.splitlines() if re.match(r"^[a-z_0-9]+E>", l)]
    if errors:
        fail("%s: error lines in the log:\n" % job + "\n".join(errors[:20]))
    for name in [model + ext for ext in (".pdb", ".cif", ".rsr", ".profile")] + list(extra):
        path = os.path.join(work, name)
        if not os.path.exists(path) or os.path.getsize(path) == 0:
            fail("%s: no file %s" % (job, name))
    # The job's own files and nothing else: a file the job writes for its
    # own use along the way (a model waiting to be compared) is removed.
    made = [model + ext for ext in (".ini.pdb", ".pdb", ".cif", ".rsr", ".profile")]
    left = sorted(set(os.listdir(work)) - set(data) - set(made) - set(extra) - {job + ".log"})
    if left:
        fail("%s: files left in the job's directory beside its outputs: %s" % (job, left))
    print("%s: exit status 0, no error line, model, restraints and profile written" % job)
    check_start_lines(job, log)


def check_start_lines(job, log):
    """The job's lines on its starts: one per start, numbered from 1, with
    its heavy violations and objective function, kept or discarded (the
    first kept); one line on the model written, naming the last start kept
    and the model's file;
    the warnings on heavy violations (790) and chain faults (791) only from
    the last ENERGY, and one of them there exactly when that line counts
    any."""
    starts = re.findall(r"^start (\d+): (\d+) heavy violations and chain faults, "
                        r"objective function (-?[0-9.]+), (kept|discarded) ?$", log, re.M)
    if len(starts) < 2 or [int(s[0]) for s in starts] != list(range(1, len(starts) + 1)):
        fail("%s: the start lines are not one per start from 1: %s" % (job, starts))
    if starts[0][3] != "kept":
        fail("%s: the first start is not kept" % job)
    written = re.findall(r"^model written \(start (\d+)\): (\d+) heavy violations and chain faults, "
                         r"objective function -?[0-9.]+, file \S+\.pdb ?$", log, re.M)
    kept = [s[0] for s in starts if s[3] == "kept"]
    if len(written) != 1 or written[0][0] != kept[-1]:
        fail("%s: the line on the model written (%s) does not name the last start kept (%s)" % (
            job, written, kept[-1]))
    last_energy = log.rfind(">> ENERGY;")
    warnings = [m.start() for m in re.finditer(r"^energy__79[01]W> .*$", log, re.M)]
    if any(w < last_energy for w in warnings):
        fail("%s: a heavy-violation warning before the last ENERGY (the scoring of a start)" % job)
    if (len(warnings) > 0) != (int(written[0][1]) > 0) or len(warnings) > 2:
        fail("%s: %d heavy-violation warnings from the last ENERGY, model written with %s" % (
            job, len(warnings), written[0][1]))
    print("%s: %s; model written from start %s, %s heavy violations" % (
        job, "; ".join("start %s %s (%s)" % (s[0], s[3], s[1]) for s in starts), written[0][0], written[0][1]))


def read_topology(path):
    """Residues and patches: atom types and bonds of the topology library."""
    blocks, cur = {}, None
    for line in open(path):
        w = line.split("!")[0].split()
        if not w:
            continue
        if w[0] in ("RESI", "PRES"):
            cur = {"types": {}, "bonds": []}
            blocks[w[1]] = cur
        elif cur is None:
            continue
        elif w[0] == "ATOM":
            cur["types"][w[1]] = w[2]
        elif w[0] in ("BOND", "DOUBLE"):
            cur["bonds"] += list(zip(w[1::2], w[2::2]))
    return blocks


def read_parameters(path):
    bonds, angles, section = {}, {}, None
    for line in open(path):
        if line.startswith("*"):
            continue
        w = line.split("!")[0].split()
        if not w:
            continue
        if len(w) == 1 and w[0].isalpha():
            section = w[0]
        elif section == "BOND" and len(w) >= 4:
            bonds[frozenset((w[0], w[1])) if w[0] != w[1] else frozenset((w[0],))] = float(w[3])
        elif section == "ANGL" and len(w) >= 5:
            angles[(w[0], w[1], w[2])] = float(w[4])
            angles[(w[2], w[1], w[0])] = float(w[4])
    return bonds, angles


def target_sequence(ali):
    text = open(ali).read()
    entry = text.split(">P1;cytc_target")[1]
    seq = "".join(entry.splitlines()[2:]).split("*")[0]
    return [ONE[c] for c in seq if c != "-"]


def heavy(name):
    return not name.startswith("H")


def main():
    velk, libs, examples, libdir, work = (os.path.abspath(a) for a in sys.argv[1:6])
    run_job(velk, libs, examples, work)
    # The second job: align2d first, then the same model on its alignment.
    run_job(velk, libs, examples, work + "_align2d", "model_cytc_align2d", "cytc_a2d",
            ["model_cytc_align2d.top", "cytc_seqs.ali", "d1crj.pdb"], ["cytc_align2d.ali"])
    try:
        import gemmi
    except ImportError:
        print("gemmi is not installed: model checks skipped")
        return SKIP

    # The PDB writer keeps the segment tag and record counter in columns
    # 73-80 (older layout); gemmi would take columns 79-80 for a charge, so
    # the records are read up to column 72.
    st = gemmi.read_pdb(os.path.join(work, MODEL + ".pdb"), max_line_length=72)
    cif = gemmi.read_structure(os.path.join(work, MODEL + ".cif"))
    residues = [r for ch in st[0] for r in ch]
    cif_residues = [r for ch in cif[0] for r in ch]
    seq = target_sequence(os.path.join(examples, "cytc.ali"))
    if [r.name for r in residues] != seq:
        fail("model residues %s differ from the target sequence" % [r.name for r in residues][:10])
    if [(r.name, a.name) for r in cif_residues for a in r] != [(r.name, a.name) for r in residues for a in r]:
        fail("the mmCIF model holds other atoms than the PDB model")
    for rp, rc in zip(residues, cif_residues):
        for ap, ac in zip(rp, rc):
            if ap.pos.dist(ac.pos) > 0.002:
                fail("%s %s: PDB and mmCIF coordinates differ" % (rp.name, ap.name))

    top = read_topology(os.path.join(libdir, "top.lib"))
    # The library of the job's last minimisation, which the model written
    # comes from.
    bond_len, angle_val = read_parameters(os.path.join(libdir, "par_sidechains.lib"))

    # Heavy-atom types per residue with the chain-end patches applied.
    n = len(residues)
    types, graph = [], {}
    for i, (res, name) in enumerate(zip(residues, seq)):
        block = top[TOPNAME.get(name, name)]
        t = {a: ty for a, ty in block["types"].items() if heavy(a)}
        bonds = [(a, b) for a, b in block["bonds"] if heavy(a) and heavy(b) and not a[0] in "+-" and not b[0] in "+-"]
        if i == 0:
            first = {"GLY": "GLYP", "PRO": "PROP"}.get(name, "NTER")
            t.update({a: ty for a, ty in top[first]["types"].items() if heavy(a)})
        if i == n - 1:
            t.update({a: ty for a, ty in top["CTER"]["types"].items() if heavy(a)})
            bonds += [(a, b) for a, b in top["CTER"]["bonds"] if heavy(a) and heavy(b)]
        types.append(t)
        # 1. every heavy atom present with defined coordinates
        atoms = {a.name: a for a in res}
        for a in t:
            if a not in atoms:
                fail("residue %d %s: no atom %s" % (i + 1, name, a))
            p = atoms[a].pos
            if min(abs(p.x + 999), abs(p.y + 999), abs(p.z + 999)) < 1e-3:
                fail("residue %d %s: atom %s has undefined coordinates" % (i + 1, name, a))
        for a, b in bonds:
            graph.setdefault((i, a), set()).add((i, b))
            graph.setdefault((i, b), set()).add((i, a))
        if i > 0:
            graph.setdefault((i - 1, "C"), set()).add((i, "N"))
            graph.setdefault((i, "N"), set()).add((i - 1, "C"))

    def pos(key):
        return residues[key[0]][key[1]][0].pos

    def typ(key):
        return types[key[0]][key[1]]

    # 2. bond lengths
    bonds = {frozenset((u, v)) for u in graph for v in graph[u]}
    good, missing, worst = 0, [], []
    for bond in bonds:
        u, v = sorted(bond)
        key = frozenset((typ(u), typ(v))) if typ(u) != typ(v) else frozenset((typ(u),))
        if key not in bond_len:
            missing.append((typ(u), typ(v)))
            continue
        d = pos(u).dist(pos(v))
        if abs(d - bond_len[key]) <= BOND_TOL:
            good += 1
        else:
            worst.append((abs(d - bond_len[key]), u, v, d, bond_len[key]))
    if missing:
        fail("bond types without a parameter row: %s" % sorted(set(missing))[:10])
    frac = good / len(bonds)
    print("bonds: %d of %d (%.2f%%) within %.2f A" % (good, len(bonds), 100 * frac, BOND_TOL))
    for w in sorted(worst, reverse=True)[:5]:
        print("  off by %.3f: %s-%s %.3f (library %.3f)" % w)

    # 3. angles
    good_a, total_a, worst_a = 0, 0, []
    for centre, nbrs in graph.items():
        nb = sorted(nbrs)
        for j in range(len(nb)):
            for k in range(j + 1, len(nb)):
                key = (typ(nb[j]), typ(centre), typ(nb[k]))
                if key not in angle_val:
                    fail("angle type %s without a parameter row" % (key,))
                total_a += 1
                a = math.degrees(gemmi.calculate_angle(pos(nb[j]), pos(centre), pos(nb[k])))
                if abs(a - angle_val[key]) <= ANGLE_TOL:
                    good_a += 1
                else:
                    worst_a.append((abs(a - angle_val[key]), nb[j], centre, nb[k], a, angle_val[key]))
    frac_a = good_a / total_a
    print("angles: %d of %d (%.2f%%) within %.1f degrees" % (good_a, total_a, 100 * frac_a, ANGLE_TOL))
    for w in sorted(worst_a, reverse=True)[:5]:
        print("  off by %.1f: %s-%s-%s %.1f (library %.1f)" % w)

    # 4. no two heavy atoms more than three bonds apart closer than 2.5 A
    near = {}
    for u in graph:
        reach, frontier = {u}, {u}
        for _ in range(3):
            frontier = {w for v in frontier for w in graph.get(v, ())} - reach
            reach |= frontier
        near[u] = reach
    keys = sorted(graph)
    clashes = []
    for j, u in enumerate(keys):
        pu = pos(u)
        for v in keys[j + 1:]:
            if v not in near[u] and pu.dist(pos(v)) < CLASH:
                clashes.append((pu.dist(pos(v)), u, v))
    print("non-bonded heavy-atom pairs closer than %.1f A: %d" % (CLASH, len(clashes)))
    for c in sorted(clashes)[:5]:
        print("  %.3f A: %s %s" % c)
    if clashes:
        fail("non-bonded heavy atoms closer than %.1f A: %s" % (CLASH, sorted(clashes)[:5]))

    # 4b. no steric overlap of 0.4 A or more between residues two or more
    # apart (van der Waals radii by element; hydrogen bonds and disulfides
    # left out)
    ov = overlaps(st)
    print("heavy-atom overlaps of %.1f A or more: %d" % (OVERLAP, len(ov)))
    for o in ov[:5]:
        print("  %.2f A: %s %s" % o)
    if ov:
        fail("steric overlaps of %.1f A or more: %s" % (OVERLAP, ov[:5]))

    if frac < FRACTION:
        fail("fewer than %.0f%% of the bonds within %.2f A" % (100 * FRACTION, BOND_TOL))
    if frac_a < FRACTION:
        fail("fewer than %.0f%% of the angles within %.1f degrees" % (100 * FRACTION, ANGLE_TOL))

    # 5. the model follows the template in the aligned core, and 6. against
    # the target's real structure
    copy = template_copy(examples, len(seq))
    follows_template(residues, copy)
    compare_with_native(work, residues, seq, copy)
    # 7. L residues only, in the models of both jobs
    for path in (os.path.join(work, MODEL + ".cif"), os.path.join(work + "_align2d", "cytc_a2d.cif")):
        inverted = inverted_residues(path)
        print("%s: %d inverted chiral centres" % (os.path.basename(path), len(inverted)))
        if inverted:
            fail("%s has D residues (inverted centres): %s" % (os.path.basename(path), inverted))
    print("PASS")
    return 0


# The standard amino acids.
AA = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE", "PRO",
      "SER", "THR", "TRP", "TYR", "VAL"}


def read_chain(path, chain):
    """The chain's standard residues as a new one-chain structure named A,
    renumbered from 1 (the longest chain of that name, or of the file;
    selenomethionine read as methionine).  Needs gemmi."""
    import gemmi

    if ".cif" in path:
        st = gemmi.read_structure(path)
    else:  # ASTRAL files carry other data past column 72
        st = gemmi.read_pdb(path, max_line_length=72)
    st.remove_alternative_conformations()
    st.remove_hydrogens()
    chains = [c for c in st[0] if chain is None or c.name == chain]
    src = max(chains, key=lambda c: sum(1 for r in c if r.name in AA or r.name == "MSE"))
    out = gemmi.Chain("A")
    for r in src:
        if r.name == "MSE":
            r.name = "MET"
            for a in r:
                if a.name == "SE":
                    a.name, a.element = "SD", gemmi.Element("S")
        if r.name not in AA or not r.find_atom("CA", "*"):
            continue
        r.het_flag = "A"
        r.seqid = gemmi.SeqId(len(out) + 1, " ")
        out.add_residue(r)
    new = gemmi.Structure()
    new.add_model(gemmi.Model("1"))
    new[0].add_chain(out)
    new.setup_entities()
    return new


def inverted_residues(path):
    """Chiral centres of the model at path (read by gemmi) with the D sign:
    the improper dihedral CA-N-C-CB of every residue but glycine, and
    CB-CA-CG1-CG2 of Ile and CB-CA-OG1-CG2 of Thr, are positive in L
    residues."""
    import gemmi
    centres = [("CA", "N", "C", "CB", None), ("CB", "CA", "CG1", "CG2", "ILE"), ("CB", "CA", "OG1", "CG2", "THR")]
    out = []
    for ch in gemmi.read_structure(path)[0]:
        for r in ch:
            for names in centres:
                if (names[4] is None and r.name == "GLY") or (names[4] is not None and r.name != names[4]):
                    continue
                atoms = [r.find_atom(x, "*") for x in names[:4]]
                if all(atoms) and gemmi.calculate_dihedral(*(a.pos for a in atoms)) < 0.0:
                    out.append("%s%d:%s" % (r.name, r.seqid.num, names[0]))
    return out


# Van der Waals radii (A) of the heavy-atom overlap measure, by element
# (Bondi 1964), and the overlap counted: the two radii less the distance.
OVERLAP_RADII = {"C": 1.70, "N": 1.55, "O": 1.52, "S": 1.80}
OVERLAP = 0.4
DISULFIDE = 2.5  # longest SG-SG distance taken as a disulfide bond


def overlaps(st):
    """Steric overlaps of the protein structure st (gemmi; the element is
    the first letter of the atom name, hydrogens ignored): pairs of heavy
    atoms of residues numbered two or more apart, or of different
    chains, whose distance is OVERLAP or more below the sum of their
    radii; pairs of two N/O atoms (hydrogen bonds) are left out, and so
    are the covalent neighbours across a disulfide bond (SG-SG, and CB
    with the other cysteine's SG, one bond apart across it).  Returns the pairs as (overlap, atom, atom) texts'
    tuples, largest first."""
    import gemmi
    model = st[0]
    reach = 2 * max(OVERLAP_RADII.values()) - OVERLAP
    ns = gemmi.NeighborSearch(model, st.cell, 5).populate()
    chain_index = {c.name: k for k, c in enumerate(model)}
    # cysteines bridged by a disulfide (SG-SG under DISULFIDE A): their SG-SG
    # and CB-SG pairs are covalent neighbours, not contacts
    bridged = set()
    for ch in model:
        for r in ch:
            sg = r.find_atom("SG", "*")
            if r.name != "CYS" or not sg:
                continue
            for m in ns.find_atoms(sg.pos, "\0", radius=DISULFIDE):
                cra = m.to_cra(model)
                if cra.atom.name == "SG" and cra.residue.name == "CYS" and cra.atom.pos.dist(sg.pos) < DISULFIDE:
                    bridged.add(((ch.name, r.seqid.num), (cra.chain.name, cra.residue.seqid.num)))
    out = []
    for ci, ch in enumerate(model):
        for r in ch:
            for a in r:
                ea = a.name[0]
                if ea not in OVERLAP_RADII:
                    continue
                for m in ns.find_atoms(a.pos, "\0", radius=reach):
                    cra = m.to_cra(model)
                    eb = cra.atom.name[0]
                    if eb not in OVERLAP_RADII:
                        continue
                    other = chain_index[cra.chain.name]
                    if (other, cra.residue.seqid.num) <= (ci, r.seqid.num):
                        continue
                    if other == ci and cra.residue.seqid.num - r.seqid.num < 2:
                        continue
                    if ea in "NO" and eb in "NO":
                        continue
                    if (a.name in ("SG", "CB") and cra.atom.name in ("SG", "CB") and "SG" in (a.name, cra.atom.name)
                            and ((ch.name, r.seqid.num), (cra.chain.name, cra.residue.seqid.num)) in bridged):
                        continue
                    ov = OVERLAP_RADII[ea] + OVERLAP_RADII[eb] - a.pos.dist(cra.atom.pos)
                    if ov >= OVERLAP:
                        out.append((ov, "%s%d:%s" % (r.name, r.seqid.num, a.name),
                                    "%s%d:%s" % (cra.residue.name, cra.residue.seqid.num, cra.atom.name)))
    return sorted(out, reverse=True)


def ca_lddt(model, native, cutoff=15.0):
    """C-alpha lDDT of model against native: per residue index (0-based)
    a C-alpha position or None; native pairs closer than the cutoff, each
    preserved within 0.5, 1, 2 and 4 A counted, missing model residues as
    not preserved."""
    kept, total = 0, 0
    n = len(native)
    for i in range(n):
        for j in range(n):
            if i == j or native[i] is None or native[j] is None:
                continue
            dn = native[i].dist(native[j])
            if dn >= cutoff:
                continue
            total += 4
            if model[i] is None or model[j] is None:
                continue
            diff = abs(model[i].dist(model[j]) - dn)
            kept += sum(diff < t for t in (0.5, 1.0, 2.0, 4.0))
    return kept / total if total else 0.0


def tm_score(tmalign, model_pdb, native_pdb):
    """TM-align's TM-score normalised by the native's length."""
    out = subprocess.run([tmalign, model_pdb, native_pdb], capture_output=True, text=True, check=True).stdout
    m = re.search(r"TM-score=\s*([0-9.]+)\s*\(if normalized by length of Chain_2", out)
    if not m:
        fail("no TM-score in TM-align's output:\n" + out[-1500:])
    return float(m.group(1))


def write_ca(path, cas, names):
    with open(path, "w") as f:
        for i, (p, name) in enumerate(zip(cas, names), 1):
            if p is None:
                continue
            f.write("ATOM  %5d  CA  %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n" % (i, name, i, p.x, p.y, p.z))
        f.write("END\n")


def template_copy(examples, n):
    """The template's C-alpha positions at the n target residues they align
    to (None where the target residue faces a gap)."""
    import gemmi
    text = open(os.path.join(examples, "cytc.ali")).read()
    aligned = {}
    entries = {}
    for block in text.split(">P1;")[1:]:
        lines = block.splitlines()
        entries[lines[0].strip()] = "".join(lines[2:]).split("*")[0]
    it = ig = 0
    for ct, cg in zip(entries["d1crj"], entries["cytc_target"]):
        it += ct != "-"
        ig += cg != "-"
        if ct != "-" and cg != "-":
            aligned[ig - 1] = it - 1
    tpl = gemmi.read_pdb(os.path.join(examples, "d1crj.pdb"), max_line_length=72)
    tres = [r for r in tpl[0][0] if r.name in ONE.values()]
    # Copies of the positions: the structure is freed on return.
    return [gemmi.Position(*tres[aligned[i]]["CA"][0].pos.tolist()) if i in aligned else None for i in range(n)]


def follows_template(residues, copy):
    """Least-squares superposition (numpy's SVD) of the model's C-alpha
    atoms on the template's aligned ones: the aligned core, the residues at
    least three positions from a gap or an end of the alignment, must lie
    within CORE_RMSD of the template."""
    try:
        import numpy as np
    except ImportError:
        print("numpy is not installed: superposition on the template skipped")
        return
    n = len(copy)
    core = [i for i in range(n) if all(0 <= j < n and copy[j] is not None for j in range(i - 3, i + 4))]
    if len(core) < 0.5 * n:
        fail("an aligned core of %d residues only" % len(core))
    P = np.array([residues[i]["CA"][0].pos.tolist() for i in core])
    Q = np.array([copy[i].tolist() for i in core])
    P0, Q0 = P - P.mean(0), Q - Q.mean(0)
    U, _, Vt = np.linalg.svd(P0.T @ Q0)
    d = np.sign(np.linalg.det(U @ Vt))
    R = U @ np.diag([1.0, 1.0, d]) @ Vt
    rmsd = float(np.sqrt(((P0 @ R - Q0) ** 2).sum(1).mean()))
    print("aligned core: %d residues, C-alpha RMSD to the template %.3f A" % (len(core), rmsd))
    if rmsd > CORE_RMSD:
        fail("the model's aligned core lies %.3f A from the template (more than %.1f A)" % (rmsd, CORE_RMSD))


def compare_with_native(work, residues, seq, copy):
    """TM-score and C-alpha lDDT of the model and of the template copied
    through the alignment (aligned C-alpha atoms only), both against the
    native; the model must reach at least the copy's values."""
    import gemmi
    tmalign = shutil.which("TMalign")
    if not os.path.exists(NATIVE) or tmalign is None:
        print("native structure or TM-align not installed: comparison with the native skipped")
        return
    native_st = gemmi.read_structure(NATIVE)
    native = [r["CA"][0].pos for r in native_st[0][0] if r.find_atom("CA", "*")]
    if len(native) != len(seq):
        fail("the native has %d C-alpha atoms for %d target residues" % (len(native), len(seq)))
    model = [r["CA"][0].pos for r in residues]
    native_pdb, model_pdb, copy_pdb = (os.path.join(work, n) for n in ("native_ca.pdb", "model_ca.pdb", "copy_ca.pdb"))
    write_ca(native_pdb, native, seq)
    write_ca(model_pdb, model, seq)
    write_ca(copy_pdb, copy, seq)
    tm_model, tm_copy = tm_score(tmalign, model_pdb, native_pdb), tm_score(tmalign, copy_pdb, native_pdb)
    l_model, l_copy = ca_lddt(model, native), ca_lddt(copy, native)
    print("against the native: TM-score model %.4f, template copy %.4f; C-alpha lDDT model %.4f, copy %.4f" % (
        tm_model, tm_copy, l_model, l_copy))
    if tm_model < tm_copy:
        fail("the model's TM-score %.4f is below the template copy's %.4f" % (tm_model, tm_copy))
    if l_model < l_copy:
        fail("the model's C-alpha lDDT %.4f is below the template copy's %.4f" % (l_model, l_copy))


if __name__ == "__main__":
    sys.exit(main())
