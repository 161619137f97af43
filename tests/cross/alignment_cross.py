#!/usr/bin/python3
"""Cross-checks of the alignment files against Biopython.

  alignment_cross.py pir <velk7v7> <libraries file> <pir file> <workdir>
  alignment_cross.py fasta <velk7v7> <libraries file> <fasta file> <workdir>
  alignment_cross.py atoms <velk7v7> <libraries file> <structure dir> <workdir>
  alignment_cross.py clustal <velk7v7> <libraries file> <structure dir> <workdir>

pir:     a PIR/NBRF file read by read_alignment and written as FASTA gives
         the codes and sequences of Biopython's 'pir' parser.
fasta:   the same for a FASTA file and Biopython's 'fasta' parser (codes up
         to the first blank of the title line).
atoms:   entries whose sequence line is "*" take their sequence from their
         atom files (each found only compressed, as <code>.pdb.Z): equal to
         the residues of the first model that Biopython's PDB parser reads
         from the ATOM records, in file order.
clustal: the structures' alignment (the directory's .aln file, read by
         Biopython) written as PIR with unknown residue ranges: every entry
         is placed in its atom file, and the alignment written back holds
         Biopython's aligned sequences.
Exit status 77 when Biopython is not installed.
"""
import glob
import gzip
import os
import shutil
import subprocess
import sys
import warnings

SKIP = 77


def run_script(velk, libs, work, text):
    with open(os.path.join(work, "job.top"), "w") as f:
        f.write(text)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
    p = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
    with open(os.path.join(work, "job.log")) as f:
        log = f.read()
    if p.returncode != 0:
        print(log[-3000:])
        raise SystemExit(f"velk7v7 ended with status {p.returncode}")
    return log


def read_fasta(path):
    out, code = [], None
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith(">"):
            code = line[1:]
            out.append([code, ""])
        elif code is not None:
            out[-1][1] += line
    return out


def fresh(work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)


def compare(ours, theirs, what):
    """Both directions: codes and sequences of every record."""
    bad = 0
    for (c1, s1), (c2, s2) in zip(ours, theirs):
        if c1 != c2 or s1 != s2:
            bad += 1
            print(f"{what}: differs: ours {c1} {s1[:60]}... / Biopython {c2} {s2[:60]}...")
    if len(ours) != len(theirs):
        print(f"{what}: {len(ours)} records of ours, {len(theirs)} of Biopython")
        bad += 1
    print(f"{what}: {len(theirs) - bad} of {len(theirs)} records equal")
    return 1 if bad else 0


def check_pir(velk, libs, pir, work):
    from Bio import SeqIO
    fresh(work)
    shutil.copy(pir, os.path.join(work, "in.ali"))
    run_script(velk, libs, work,
               "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all', REMOVE_GAPS = off, ALIGNMENT_FORMAT = 'PIR'\n"
               "WRITE_ALIGNMENT FILE = 'out.fasta', ALIGNMENT_FORMAT = 'FASTA'\n")
    theirs = [[r.id, str(r.seq)] for r in SeqIO.parse(pir, "pir")]
    return compare(read_fasta(os.path.join(work, "out.fasta")), theirs, os.path.basename(pir))


def check_fasta(velk, libs, fasta, work):
    from Bio import SeqIO
    fresh(work)
    shutil.copy(fasta, os.path.join(work, "in.fasta"))
    run_script(velk, libs, work,
               "READ_ALIGNMENT FILE = 'in.fasta', ALIGN_CODES = 'all', REMOVE_GAPS = off, ALIGNMENT_FORMAT = 'FASTA'\n"
               "WRITE_ALIGNMENT FILE = 'out.fasta', ALIGNMENT_FORMAT = 'FASTA'\n")
    # Entries of different lengths are written to the alignment's length.
    ours = [[c, s.rstrip("-")] for c, s in read_fasta(os.path.join(work, "out.fasta"))]
    theirs = [[r.id, str(r.seq)] for r in SeqIO.parse(fasta, "fasta")]
    return compare(ours, theirs, os.path.basename(fasta))


def pdb_residues(text):
    """One-letter codes of the ATOM residues of the first model, file order."""
    import io
    from Bio.PDB import PDBParser
    from Bio.SeqUtils import seq1
    s = PDBParser(QUIET=True).get_structure("x", io.StringIO(text))
    model = next(iter(s))
    return "".join(seq1(r.get_resname()) for ch in model for r in ch if r.id[0] == " ")


def structures(sdir, work):
    """Copies each structure as <code>.pdb.Z (gzip data) and returns the
    codes with their residues."""
    out = []
    for path in sorted(glob.glob(os.path.join(sdir, "*.pdb.gz"))):
        code = os.path.basename(path)[:-len(".pdb.gz")]
        shutil.copy(path, os.path.join(work, code + ".pdb.Z"))
        with gzip.open(path, "rt") as f:
            out.append((code, pdb_residues(f.read())))
    return out


def check_atoms(velk, libs, sdir, work):
    fresh(work)
    entries = structures(sdir, work)
    with open(os.path.join(work, "in.ali"), "w") as f:
        for code, _ in entries:
            f.write(f">P1;{code}\nstructure:{code}:FIRST:@:END:@:::-1.00:-1.00\n*\n\n")
    run_script(velk, libs, work,
               "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all', REMOVE_GAPS = off\n"
               "WRITE_ALIGNMENT FILE = 'out.fasta', ALIGNMENT_FORMAT = 'FASTA'\n")
    ours = [[c, s.rstrip("-")] for c, s in read_fasta(os.path.join(work, "out.fasta"))]
    leftovers = [n for n in os.listdir(work) if n.endswith(".pdb")]
    if leftovers:
        print(f"unpacked copies left behind: {leftovers}")
        return 1
    return compare(ours, [[c, s] for c, s in entries], "atom-file sequences")


def check_clustal(velk, libs, sdir, work):
    from Bio import AlignIO
    fresh(work)
    residues = dict(structures(sdir, work))
    aln = AlignIO.read(glob.glob(os.path.join(sdir, "*.aln"))[0], "clustal")
    theirs = []
    with open(os.path.join(work, "in.ali"), "w") as f:
        for r in aln:
            code = r.id.split(".")[0]
            seq = str(r.seq)
            theirs.append([code, seq])
            f.write(f">P1;{code}\nstructureX:{code}:.:.:.:.:::-1.00:-1.00\n{seq}*\n\n")
    log = run_script(velk, libs, work,
                     "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all', REMOVE_GAPS = off\n"
                     "WRITE_ALIGNMENT FILE = 'out.ali', ALIGNMENT_FORMAT = 'PIR'\n"
                     "WRITE_ALIGNMENT FILE = 'out.fasta', ALIGNMENT_FORMAT = 'FASTA'\n")
    placed = sum(1 for line in open(os.path.join(work, "out.ali")) if line.startswith("structureX:")
                 and line.split(":")[2].strip() not in ("", ".", "FIRST"))
    misplaced = log.count("rdpir___648")
    # An entry whose aligned residues are not those of its atom file cannot
    # be placed; Biopython's parse tells which ones.
    expected = sum(1 for c, s in theirs if s.replace("-", "") in residues.get(c, ""))
    print(f"residue ranges found in the atom files: {placed} of {len(theirs)} "
          f"(Biopython: {expected} entries are substrings of their atom files), message 648: {misplaced}")
    bad = placed != expected or misplaced != len(theirs) - expected
    return compare(read_fasta(os.path.join(work, "out.fasta")), theirs, "clustal alignment") or int(bad)


def main():
    try:
        import Bio  # noqa: F401
    except ImportError:
        print("Biopython not installed: skipped")
        return SKIP
    warnings.simplefilter("ignore")
    mode, velk, libs, arg, work = sys.argv[1:6]
    if not os.path.exists(arg):
        print(f"{arg} not installed: skipped")
        return SKIP
    return {"pir": check_pir, "fasta": check_fasta, "atoms": check_atoms, "clustal": check_clustal}[mode](velk, libs, arg, work)


if __name__ == "__main__":
    sys.exit(main())
