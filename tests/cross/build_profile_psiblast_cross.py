#!/usr/bin/python3
"""build_profile's hits on a planted-family database beside psiblast's.

  build_profile_psiblast_cross.py <velk7v7> <libraries file> <database.fasta> <workdir>

The database holds a query chain, mutated copies of it ("memberNN") and
random chains ("decoyNNN"), made by tools/make_planted_family_db.py.  Both
programs start from the query and iterate three rounds with the same
E-value cut (0.001, BLOSUM62).  Printed: the members each finds (recall)
and the other chains each takes (false positives), and the seconds each
takes.  Fails when build_profile misses a member psiblast finds, takes a
decoy, or finds fewer than 14 of the members; in the other direction the
members build_profile finds that psiblast does not are printed.
Exit status 77 when psiblast or makeblastdb is not installed.
"""
import os
import shutil
import subprocess
import sys
import time

SKIP = 77
EVALUE = 0.001
ROUNDS = 3


def read_fasta(path):
    out, code = {}, None
    for line in open(path):
        line = line.strip()
        if line.startswith(">"):
            code = line[1:].split()[0]
            out[code] = []
        elif code and line:
            out[code].append(line)
    return {c: "".join(s) for c, s in out.items()}


def ours(velk, libs, db, work):
    shutil.copy(db, os.path.join(work, "db.fasta"))
    with open(os.path.join(work, "job.top"), "w") as f:
        f.write("READ_ALIGNMENT FILE = 'db.fasta', ALIGNMENT_FORMAT = 'FASTA', ALIGN_CODES = 'query'\n"
                "ALN_TO_PROF\n"
                "READ_SEQUENCE_DB SEQ_DATABASE_FILE = 'db.fasta', SEQ_DATABASE_FORMAT = 'FASTA', "
                "CHAINS_LIST = 'all'\n"
                "BUILD_PROFILE FILE = 'db.fasta', RR_FILE = 'blosum62', DIRECTORY = '$(LIB)', "
                "GAP_PENALTIES_1D = -11 -1, PSEUDO_COUNT_SCALE = 0.34657, "
                f"N_PROF_ITERATIONS = {ROUNDS}, EVALUE_CUTOFF = {EVALUE}\n")
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
    t = time.time()
    p = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
    seconds = time.time() - t
    log = open(os.path.join(work, "job.log")).read()
    if p.returncode != 0:
        print(log[-3000:])
        raise SystemExit(f"velk7v7 ended with status {p.returncode}")
    # One line "> code iteration index score ..." per chain taken.
    hits = {l.split()[1] for l in log.splitlines() if l.startswith("> ") and len(l.split()) > 2}
    return hits, seconds


def psiblast(db, work):
    seqs = read_fasta(db)
    with open(os.path.join(work, "query.fasta"), "w") as f:
        f.write(">query\n" + seqs["query"] + "\n")
    base = os.path.join(work, "blastdb")
    subprocess.run(["makeblastdb", "-in", db, "-dbtype", "prot", "-out", base], check=True,
                   capture_output=True)
    t = time.time()
    p = subprocess.run(["psiblast", "-query", os.path.join(work, "query.fasta"), "-db", base,
                        "-matrix", "BLOSUM62", "-num_iterations", str(ROUNDS), "-evalue", str(EVALUE),
                        "-inclusion_ethresh", str(EVALUE), "-outfmt", "6 sseqid evalue",
                        "-max_target_seqs", "1000"], check=True, capture_output=True, text=True)
    seconds = time.time() - t
    hits = set()
    for line in p.stdout.splitlines():
        f = line.split()
        if len(f) == 2 and float(f[1]) <= EVALUE:
            hits.add(f[0])
    return hits, seconds


def main():
    velk, libs, db, work = (os.path.abspath(a) for a in sys.argv[1:])
    if not (shutil.which("psiblast") and shutil.which("makeblastdb")):
        print("psiblast or makeblastdb not installed")
        return SKIP
    os.makedirs(work, exist_ok=True)
    members = {c for c in read_fasta(db) if c.startswith("member")}
    a, ta = ours(velk, libs, db, work)
    b, tb = psiblast(db, work)
    a.discard("query")
    b.discard("query")
    for name, hits, secs in (("build_profile", a, ta), ("psiblast", b, tb)):
        print(f"{name:14s} members {len(hits & members):3d}/{len(members)}  other chains "
              f"{len(hits - members):3d}  {secs:.2f} s for {ROUNDS} rounds")
    print(f"members found by both {len(a & b & members)}, by build_profile only "
          f"{sorted(a & members - b)}, by psiblast only {sorted(b & members - a)}")
    ok = True
    if b & members - a:
        print("FAIL: members psiblast finds and build_profile misses:", sorted(b & members - a))
        ok = False
    if a - members:
        print("FAIL: build_profile takes chains outside the family:", sorted(a - members))
        ok = False
    if len(a & members) < 14:
        print("FAIL: build_profile finds fewer than 14 members")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
