#!/usr/bin/python3
"""Checks that the parameter library has a bond row for every pair of atom
types bonded in the residue topology library, and an angle row for every
triple of types two bonds make at a shared atom, in either order.

The terms come from the topology library itself: every residue on its own;
every amino acid with each terminal patch it can take (the N-end patches
named by DEFA and PATC, ACE and NNEU; the C-end patches CTER, CT2, CT3 and
CNEU), each side-chain patch of its residue, and both ends at once in a
one-residue chain; the peptide bond from every such residue without a C-end
patch to every one without an N-end patch; the disulfide bridge between two
cysteines.

usage: check_topology_coverage.py TOPFILE PARFILE
"""
import itertools
import sys

# Patches a user applies, and the residues they apply to (None: every
# amino acid whose default N-end patch is NTER; "*": every amino acid).
N_END = {"ACE": "*", "NNEU": None}
C_END = {"CTER": "*", "CT2": "*", "CT3": "*", "CNEU": "*"}
SIDE = {"ASPP": ["ASP"], "GLUP": ["GLU"], "LSN": ["LYS"]}


def words(line):
    return line.split("!")[0].split()


def read_topology(path):
    entries, cur, defa_first, first = {}, None, None, {}
    for line in open(path):
        if line.startswith("*"):
            continue
        w = [x.upper() for x in words(line)]
        if not w:
            continue
        key = w[0][:4]
        if key == "DEFA":
            defa_first = w[w.index("FIRS") + 1] if "FIRS" in w else None
        elif key in ("RESI", "PRES"):
            cur = {"atoms": {}, "bonds": [], "angles": [], "delete": [], "patch": key == "PRES"}
            entries[w[1]] = cur
        elif cur is None:
            continue
        elif key == "ATOM":
            cur["atoms"][w[1]] = w[2]
        elif key in ("BOND", "DOUB", "TRIP"):
            cur["bonds"] += list(zip(w[1::2], w[2::2]))
        elif key in ("ANGL", "THET"):
            cur["angles"] += list(zip(w[1::3], w[2::3], w[3::3]))
        elif key == "DELE" and len(w) > 2 and w[1].startswith("ATOM"):
            cur["delete"].append(w[2])
        elif key == "PATC" and "FIRS" in w:
            first[id(cur)] = w[w.index("FIRS") + 1]
    for name, e in entries.items():
        e["first"] = first.get(id(e), defa_first)
    return entries


def apply(entries, res, patches):
    """Atom types, bonds (within the residue) and explicit angles after patching."""
    r = entries[res]
    atoms, bonds, angles = dict(r["atoms"]), list(r["bonds"]), list(r["angles"])
    for p in patches:
        e = entries[p]
        for a in e["delete"]:
            atoms.pop(a, None)
        atoms.update(e["atoms"])
        bonds += e["bonds"]
        angles += e["angles"]
    bonds = [(a, b) for a, b in bonds if a in atoms and b in atoms]
    angles = [t for t in angles if all(a in atoms for a in t)]
    return atoms, bonds, angles


def terms(atoms, bonds, angles=()):
    nb = {a: set() for a in atoms}
    for a, b in bonds:
        nb[a].add(b)
        nb[b].add(a)
    pairs = {(atoms[a], atoms[b]) for a, b in bonds}
    triples = {(atoms[a], atoms[c], atoms[b])
               for c, ns in nb.items() for a, b in itertools.combinations(sorted(ns), 2)}
    triples |= {tuple(atoms[a] for a in t) for t in angles}
    return pairs, triples, nb


def topology_terms(entries):
    pairs, triples = set(), set()
    amino = [n for n, e in entries.items()
             if not e["patch"] and all(a in e["atoms"] for a in ("N", "CA", "C"))]
    ends_c, ends_n = set(), set()
    for res in amino:
        first = entries[res]["first"]
        n_opts = [None, first] + [p for p, rs in N_END.items()
                                  if rs == "*" or (rs is None and first == "NTER")]
        c_opts = [None] + [p for p, rs in C_END.items() if rs == "*" or res in rs]
        s_opts = [None] + [p for p, rs in SIDE.items() if res in rs]
        for n, s, c in itertools.product(n_opts, s_opts, c_opts):
            patches = [p for p in (n, s, c) if p and p != "NONE"]
            new = [set(entries[p]["atoms"]) - set(entries[res]["atoms"]) for p in patches]
            # Two patches adding the same new atom name cannot sit on one residue.
            if any(a & b for a, b in itertools.combinations(new, 2)):
                continue
            atoms, bonds, angles = apply(entries, res, patches)
            p, t, nb = terms(atoms, bonds, angles)
            pairs |= p
            triples |= t
            if c is None:
                ends_c.add((atoms["C"], tuple(sorted(atoms[x] for x in nb["C"]))))
            if n is None or n == "NONE":
                ends_n.add((atoms["N"], tuple(sorted(atoms[x] for x in nb["N"]))))
    # Peptide bond C(i)-N(i+1): only the angles at C and at N are new.
    for (tc, nc), (tn, nn) in itertools.product(ends_c, ends_n):
        pairs.add((tc, tn))
        triples |= {(x, tc, tn) for x in nc} | {(tc, tn, x) for x in nn}
    # Plain residues (water, ions).
    for name, e in entries.items():
        if not e["patch"] and name not in amino:
            p, t, _ = terms(*apply(entries, name, []))
            pairs |= p
            triples |= t
    # Disulfide bridge: two cysteines, atoms "1:" and "2:".
    d, cys = entries["DISU"], entries["CYS"]
    atoms = {k + a: t for k in ("1:", "2:") for a, t in cys["atoms"].items()}
    bonds = [(k + a, k + b) for k in ("1:", "2:") for a, b in cys["bonds"]
             if a[0] not in "+-" and b[0] not in "+-"]
    for a in d["delete"]:
        atoms.pop(a, None)
    atoms.update(d["atoms"])
    bonds = [(a, b) for a, b in bonds + d["bonds"] if a in atoms and b in atoms]
    p, t, _ = terms(atoms, bonds)
    pairs |= p
    triples |= t
    return pairs, triples


def read_parameters(path):
    rows, section = {"BOND": set(), "ANGL": set()}, None
    for line in open(path):
        if line.startswith("*"):
            continue
        w = words(line)
        if not w:
            continue
        head = w[0].upper()[:4]
        if head in ("BOND", "ANGL", "THET", "DIHE", "PHI", "IMPR", "IMPH", "NONB", "NBON", "CMAP",
                    "NBFI", "HBON", "END"):
            section = {"THET": "ANGL"}.get(head, head)
            continue
        if section == "BOND" and len(w) >= 2:
            rows["BOND"].add(tuple(x.upper() for x in w[:2]))
        elif section == "ANGL" and len(w) >= 3:
            rows["ANGL"].add(tuple(x.upper() for x in w[:3]))
    return rows


def main():
    entries = read_topology(sys.argv[1])
    rows = read_parameters(sys.argv[2])
    pairs, triples = topology_terms(entries)
    missing = [p for p in sorted(pairs) if p not in rows["BOND"] and p[::-1] not in rows["BOND"]]
    missing += [t for t in sorted(triples) if t not in rows["ANGL"] and t[::-1] not in rows["ANGL"]]
    print("topology: %d bond types, %d angle types; parameter rows: %d bonds, %d angles"
          % (len(pairs), len(triples), len(rows["BOND"]), len(rows["ANGL"])))
    for m in missing:
        print("no parameter row for " + " ".join(m))
    # A check that found nothing to check would pass on an empty file.
    if len(pairs) < 50 or len(triples) < 100:
        print("too few terms derived from the topology")
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
