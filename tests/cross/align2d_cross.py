#!/usr/bin/python3
"""align2d against the structural alignment of the two native structures.

  align2d_cross.py <velk7v7> <libraries file> <workdir>

For each ordered pair of related real chains (template, target) from
Debian's packages -- three zinc fingers (mustang examples) and three
cytochromes c of different species (theseus-examples, cytochromes folder) --
the target's sequence is aligned to the template structure twice: by align
(sequence only) and by align2d (structure-dependent gaps).  TM-align aligns
the two native structures; its pairs closer than 5 A (":" marks) are the
reference.  Measured per pair and in total:
  - agreement: the reference pairs that an alignment reproduces;
  - gaps inside a helix or strand of the template (DSSP H/G/I or E of the
    template's own structure by mkdssp): a gap whose flanking template
    residues on both sides belong to one element.
It fails when align2d puts a gap inside an element in a pair where align
puts none there, or when align2d reproduces fewer reference pairs in total
than align, or fewer than FLOOR of them.  Exit status 77 when TMalign, mkdssp or the structures are
missing.
"""
import gzip
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from structdata_cross import dssp_letters  # noqa: E402

SKIP = 77
# Floor of the reference pairs align2d reproduces, set from the measured
# 96.8% (align: 82.0%) over the ten pairs.
FLOOR = 0.93
ZF = "/usr/share/doc/mustang/examples"
CYT = "/usr/share/doc/theseus/examples/cytochromes"
CHAINS = {
    "zf1sp1": (f"{ZF}/1sp1.pdb", "A"),
    "zf1sp2": (f"{ZF}/1sp2.pdb", "A"),
    "zf3znf": (f"{ZF}/3znf.pdb", "A"),
    "cyyeast": (f"{CYT}/d1cih__.pdb.gz", " "),
    "cyhorse": (f"{CYT}/d2pcbb_.pdb.gz", "B"),
    "cytuna": (f"{CYT}/d1lfma_.pdb.gz", "A"),
}
PAIRS = [("zf1sp1", "zf1sp2"), ("zf1sp2", "zf1sp1"), ("zf1sp1", "zf3znf"), ("zf3znf", "zf1sp1"),
         ("zf1sp2", "zf3znf"), ("zf3znf", "zf1sp2"), ("cyyeast", "cyhorse"), ("cyhorse", "cyyeast"),
         ("cyyeast", "cytuna"), ("cytuna", "cyyeast")]
THREE = {"ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q", "GLU": "E", "GLY": "G",
         "HIS": "H", "ILE": "I", "LEU": "L", "LYS": "K", "MET": "M", "PHE": "F", "PRO": "P", "SER": "S",
         "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V"}


def plain_chain(src, chain, dst):
    """ATOM records of the chain's first model, heavy atoms, standard residues."""
    op = gzip.open if src.endswith(".gz") else open
    seq, last = [], None
    with op(src, "rt") as f, open(dst, "w") as out:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if not line.startswith("ATOM") or line[21] != chain or line[17:20] not in THREE:
                continue
            if line[16] not in " A" or line[76:78].strip() == "H" or line[12:16].strip().startswith("H"):
                continue
            out.write(line[:16] + " " + line[17:])
            key = line[22:27]
            if key != last:
                seq.append(THREE[line[17:20]])
                last = key
        out.write("END\n")
    return "".join(seq)


def run(velk, libs, work, text):
    with open(os.path.join(work, "job.top"), "w") as f:
        f.write(text)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
    p = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
    if p.returncode != 0:
        print(open(os.path.join(work, "job.log")).read()[-3000:])
        raise SystemExit(f"velk7v7 ended with status {p.returncode}")


def read_pir(path):
    out, code, buf = {}, None, []
    lines = open(path).read().splitlines()
    i = 0
    while i < len(lines):
        if lines[i].startswith(">P1;"):
            code = lines[i][4:].strip()
            i += 2
            buf = []
            while i < len(lines) and not lines[i].startswith(">P1;"):
                buf.append(lines[i].strip())
                i += 1
            out[code] = "".join(buf).rstrip("*")
        else:
            i += 1
    return out


def pairs_of(a, b):
    """Residue index pairs (template, target) of two aligned rows."""
    i = j = 0
    out = set()
    for x, y in zip(a, b):
        if x != "-":
            i += 1
        if y != "-":
            j += 1
        if x != "-" and y != "-":
            out.add((i, j))
    return out


def tmalign_pairs(t, s):
    p = subprocess.run(["TMalign", t, s], capture_output=True, text=True, check=True)
    lines = p.stdout.splitlines()
    k = next(n for n, l in enumerate(lines) if l.startswith('(":" denotes'))
    a, marks, b = lines[k + 1], lines[k + 2], lines[k + 3]
    i = j = 0
    out = set()
    for x, m, y in zip(a, marks, b):
        if x != "-":
            i += 1
        if y != "-":
            j += 1
        if x != "-" and y != "-" and m == ":":
            out.add((i, j))
    return out


def elements(pdb):
    """Secondary structure letter per residue of the template (H or E)."""
    return ["H" if c in "HGI" else "E" if c == "E" else "-" for c in dssp_letters("mkdssp", pdb).values()]


def inner_gaps(a, b, ss):
    """Gaps whose template neighbours on both sides lie in one element."""
    n = 0
    i = 0  # template residues before the current position
    k = 0
    while k < len(a):
        if a[k] != "-" and b[k] != "-":
            i += 1
            k += 1
            continue
        start = i
        while k < len(a) and (a[k] == "-" or b[k] == "-"):
            if a[k] != "-":
                i += 1
            k += 1
        lo, hi = start, i + 1  # flanking template residues (1-based)
        if lo >= 1 and hi <= len(ss) and ss[lo - 1] != "-" and all(ss[r - 1] == ss[lo - 1] for r in range(lo, hi + 1)):
            n += 1
    return n


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    velk, libs, work = sys.argv[1:]
    if not shutil.which("TMalign") or not shutil.which("mkdssp"):
        print("TMalign or mkdssp not installed: skipped")
        return SKIP
    if any(not os.path.exists(p) for p, _ in CHAINS.values()):
        print("structures not installed: skipped")
        return SKIP
    os.makedirs(work, exist_ok=True)
    seqs = {c: plain_chain(p, ch, os.path.join(work, c + ".pdb")) for c, (p, ch) in CHAINS.items()}
    tot_ref = tot1 = tot2 = 0
    worse = []
    for t, s in PAIRS:
        with open(os.path.join(work, "pair.ali"), "w") as f:
            f.write(f">P1;{t}\nstructureX:{t}:FIRST:@:END:@::::\n{seqs[t]}*\n\n")
            f.write(f">P1;{s}\nsequence:{s}::::::::\n{seqs[s]}*\n")
        codes = f"ALIGN_CODES = '{t}' '{s}'"
        run(velk, libs, work, f"SET ATOM_FILES_DIRECTORY = './'\n"
                              f"READ_ALIGNMENT FILE = 'pair.ali', {codes}\nALIGN\n"
                              f"WRITE_ALIGNMENT FILE = 'a1.ali'\n"
                              f"READ_ALIGNMENT FILE = 'pair.ali', {codes}\nALIGN2D\n"
                              f"WRITE_ALIGNMENT FILE = 'a2.ali'\n")
        a1, a2 = read_pir(os.path.join(work, "a1.ali")), read_pir(os.path.join(work, "a2.ali"))
        ref = tmalign_pairs(os.path.join(work, t + ".pdb"), os.path.join(work, s + ".pdb"))
        ss = elements(os.path.join(work, t + ".pdb"))
        n1, n2 = len(ref & pairs_of(a1[t], a1[s])), len(ref & pairs_of(a2[t], a2[s]))
        g1, g2 = inner_gaps(a1[t], a1[s], ss), inner_gaps(a2[t], a2[s], ss)
        tot_ref, tot1, tot2 = tot_ref + len(ref), tot1 + n1, tot2 + n2
        print(f"{t:8s} <- {s:8s} reference {len(ref):4d}  align {n1:4d} ({g1} gaps in elements)  "
              f"align2d {n2:4d} ({g2} gaps in elements)")
        print(f"    align   {a1[t]}\n            {a1[s]}\n    align2d {a2[t]}\n            {a2[s]}")
        if g2 > g1:
            worse.append(f"{t} <- {s}: align2d puts {g2} gaps inside elements, align {g1}")
    print(f"total: reference pairs {tot_ref}, align {tot1} ({100.0 * tot1 / tot_ref:.1f}%), "
          f"align2d {tot2} ({100.0 * tot2 / tot_ref:.1f}%)")
    if tot2 < tot1:
        worse.append(f"align2d reproduces {tot2} reference pairs, align {tot1}")
    if tot2 < FLOOR * tot_ref:
        worse.append(f"align2d reproduces {100.0 * tot2 / tot_ref:.1f}% of the reference pairs, floor {100 * FLOOR}%")
    for w in worse:
        print("FAIL:", w)
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())
