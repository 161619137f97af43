#!/usr/bin/python3
"""Writes a FASTA sequence database with one planted family: a random query
chain, mutated copies of it (each residue replaced with probability 0.4,
rare insertions and deletions, random flanks) and random decoy chains, all
drawn from the background amino-acid frequencies used for BLOSUM62
(Henikoff & Henikoff 1992, PNAS 89:10915), in an order shuffled with a fixed
seed.  Codes: "query", "memberNN", "decoyNNN".

usage: make_planted_family_db.py OUT.fasta [--members 15] [--decoys 400] [--seed 7]
The test fixture tests/scripts/planted_family.fasta is made by
  tools/make_planted_family_db.py tests/scripts/planted_family.fasta
"""
import argparse
import random

LETTERS = "ACDEFGHIKLMNPQRSTVWY"
FREQ = [0.074, 0.025, 0.054, 0.054, 0.047, 0.074, 0.026, 0.068, 0.058, 0.099,
        0.025, 0.045, 0.039, 0.034, 0.052, 0.057, 0.051, 0.073, 0.013, 0.032]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--members", type=int, default=15)
    ap.add_argument("--decoys", type=int, default=400)
    ap.add_argument("--seed", type=int, default=7)
    a = ap.parse_args()
    rng = random.Random(a.seed)

    def chain(n):
        return "".join(rng.choices(LETTERS, weights=FREQ, k=n))

    query = chain(120)
    entries = []
    for m in range(1, a.members + 1):
        s = []
        for c in query:
            if rng.random() < 0.02:
                s.append(chain(3))  # insertion
            if rng.random() < 0.02:
                continue  # deletion
            s.append(chain(1) if rng.random() < 0.4 else c)
        entries.append(("member%02d" % m, chain(20) + "".join(s) + chain(15)))
    for d in range(1, a.decoys + 1):
        entries.append(("decoy%03d" % d, chain(rng.randint(60, 400))))
    rng.shuffle(entries)
    entries.insert(0, ("query", query))
    with open(a.out, "w") as f:
        for code, s in entries:
            f.write(">%s\n" % code)
            for i in range(0, len(s), 60):
                f.write(s[i:i + 60] + "\n")


if __name__ == "__main__":
    main()
