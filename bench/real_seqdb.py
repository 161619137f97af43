#!/usr/bin/python3
"""Benchmark databases made from the real protein sequences that Debian's
packages install as examples and test data (under /usr/share/doc).

  real_seqdb.py search   N SEED target.fasta db.fasta
  real_seqdb.py families N SEED db.fasta

The pool: every protein chain of 30 residues or more found in FASTA files
there, each once.  Chains that are 30 % identical or more to a chain of the
ldh and trypsins folders of Debian's theseus examples are left out (those
folders are read only for that, with ssearch36 when it is installed;
chains named as proteases or dehydrogenases are left out in any case).

search: the target is the pool chain nearest 326 residues; the database
holds N chains, each a pool chain with 10 % to 80 % of its residues changed
and a few short insertions and deletions, among them relatives of the
target.  families: N chains in families of ten, each family a pool chain
with 40 % of its residues changed and its members with 2 % changed (as
seqfilter's benchmark needs).
"""
import gzip
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

AA = "ACDEFGHIKLMNPQRSTVWY"
SKIP_NAMES = re.compile(r"trypsin|chymotryp|elastase|proteas|peptidase|thrombin|kallikrein|plasmin|"
                        r"dehydrogenase|\bldh\b", re.I)
THREE = {"ALA": "A", "CYS": "C", "ASP": "D", "GLU": "E", "PHE": "F", "GLY": "G", "HIS": "H", "ILE": "I",
         "LYS": "K", "LEU": "L", "MET": "M", "ASN": "N", "PRO": "P", "GLN": "Q", "ARG": "R", "SER": "S",
         "THR": "T", "VAL": "V", "TRP": "W", "TYR": "Y"}


def fasta_chains(path):
    op = gzip.open if path.endswith(".gz") else open
    try:
        text = op(path, "rt", errors="replace").read()
    except OSError:
        return
    name, parts = None, []
    for line in text.splitlines() + [">"]:
        if line.startswith(">"):
            if name is not None:
                yield name, "".join(parts).upper().replace("-", "").replace("*", "").replace(".", "")
            name, parts = line[1:], []
        elif name is not None:
            parts.append(line.strip())


def pool():
    seen, out = set(), []
    for d, _, files in sorted(os.walk("/usr/share/doc")):
        if "theseus" in d:
            continue
        for f in sorted(files):
            if not re.search(r"\.(fa|fasta|faa|pep|fas|tfa|mfa)(\.gz)?$", f) or "proteas" in f:
                continue
            for name, s in fasta_chains(os.path.join(d, f)):
                if (len(s) >= 30 and s not in seen and sum(c in "ACGTUN" for c in s) < 0.9 * len(s)
                        and sum(c in AA for c in s) > 0.95 * len(s) and not SKIP_NAMES.search(name)):
                    seen.add(s)
                    out.append("".join(c if c in AA else "A" for c in s))
    return out


def reserved_chains():
    """Chains of the reserved evaluation folders, from their atom records."""
    out = []
    for sub in ("ldh", "trypsins"):
        for root in ("/usr/share/doc/theseus/examples", "/usr/share/doc/theseus-examples/examples"):
            d = os.path.join(root, sub)
            if not os.path.isdir(d):
                continue
            for f in sorted(os.listdir(d)):
                op = gzip.open if f.endswith(".gz") else open
                chains, last = {}, None
                for line in op(os.path.join(d, f), "rt", errors="replace"):
                    if line.startswith("ATOM") and line[12:16] == " CA ":
                        key = (line[21], line[22:27])
                        if key != last:
                            chains.setdefault(line[21], []).append(THREE.get(line[17:20], "X"))
                            last = key
                out += ["".join(c) for c in chains.values() if len(c) >= 30]
    return out


def leave_out_related(chains):
    reserved = reserved_chains()
    if not reserved or not shutil.which("ssearch36"):
        return chains
    with tempfile.TemporaryDirectory() as work:
        q, lib = os.path.join(work, "pool.fa"), os.path.join(work, "reserved.fa")
        with open(q, "w") as fh:
            fh.writelines(f">p{i}\n{s}\n" for i, s in enumerate(chains))
        with open(lib, "w") as fh:
            fh.writelines(f">r{i}\n{s}\n" for i, s in enumerate(reserved))
        out = subprocess.run(["ssearch36", "-q", "-m", "8", "-E", "1", "-T", "4", q, lib],
                             capture_output=True, text=True).stdout
    related = {int(l.split()[0][1:]) for l in out.splitlines()
               if l and not l.startswith("#") and float(l.split()[2]) >= 30.0 and int(l.split()[3]) >= 50}
    return [s for i, s in enumerate(chains) if i not in related]


def mutate(rng, s, change, indel=0.0):
    out = []
    for c in s:
        u = rng.random()
        if u < indel:
            continue
        out.append(rng.choice(AA) if rng.random() < change else c)
        if rng.random() < indel:
            out.append(rng.choice(AA))
    return "".join(out)


def main():
    mode, n, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    chains = leave_out_related(pool())
    if mode == "search":
        target = min(chains, key=lambda s: (abs(len(s) - 326), s))
        with open(sys.argv[4], "w") as fh:
            fh.write(f">target\n{target}\n")
        with open(sys.argv[5], "w") as fh:
            for k in range(n):
                parent = target if k % 500 == 7 else rng.choice(chains)
                fh.write(f">s{k:06d}\n{mutate(rng, parent, rng.uniform(0.1, 0.8), 0.01)}\n")
    else:
        with open(sys.argv[4], "w") as fh:
            for f in range((n + 9) // 10):
                parent = mutate(rng, rng.choice(chains), 0.4)
                for m in range(min(10, n - 10 * f)):
                    fh.write(f">f{f:05d}m{m}\n{mutate(rng, parent, 0.02)}\n")


if __name__ == "__main__":
    main()
