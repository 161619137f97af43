#!/usr/bin/python3
"""Cross-checks of sequence_search and seqfilter on real globins (the 630
chains of Debian's emboss-test, hmm/globins630.fa; chains holding letters
other than the 20 standard residues are left out).

  sequence_search_cross.py <velk7v7> <libraries file> <workdir> [sequence set]

1. Local scores: the first chain against the next 150 by sequence_search
   with BLOSUM62, opening -11 and extension -1 (a gap of L residues costs
   11 + L).  Every SCORE of seqsearch.dat must equal Biopython's optimal
   local score under the same matrix (its first gap residue costs 12, each
   further one 1) and, when ssearch36 (Debian's fasta3) is installed, its
   s-w opt score with -f -11 -g -1.
2. Two searches with the same random seed write byte-identical
   seqsearch.dat files.
3. When cd-hit (Debian's cd-hit) is installed: seqfilter groups of the
   first 200 chains at 90 % and 40 % identity beside cd-hit's clusters at
   the same identities.  The pairs of chains put together are compared both
   ways (the share of seqfilter's pairs that cd-hit also joins, and the
   reverse); each share must reach its floor.
Exit status 77 when Biopython or the sequence set is missing.
"""
import filecmp
import os
import shutil
import subprocess
import sys

SKIP = 77
DEFAULT_SET = "/usr/share/EMBOSS/test/data/hmm/globins630.fa"
STANDARD = set("ACDEFGHIKLMNPQRSTVWY")
N_SEARCH = 150
N_FILTER = 200
# Floors of the pair agreement with cd-hit, set below the shares measured
# on this set (90 %: 0.861 of seqfilter's pairs joined by cd-hit, 0.883 of
# cd-hit's by seqfilter; 40 %: 0.729 and 0.994).  Both group greedily from
# seeds, cd-hit taking the longest chains first and seqfilter the store
# order, so neither share reaches 1.
FLOORS = {90: (0.80, 0.80), 40: (0.65, 0.90)}


def read_fasta(path):
    chains, name = [], None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith(">"):
                name = line[1:].split()[0] if line[1:].split() else "x"
                chains.append([name, ""])
            elif name is not None:
                chains[-1][1] += line.upper()
    return [(n, s) for n, s in chains if s and set(s) <= STANDARD]


def write_pir(path, entries):
    with open(path, "w") as f:
        for code, seq in entries:
            f.write(">P1;%s\nsequence:%s::::::::\n" % (code, code))
            for i in range(0, len(seq), 60):
                f.write(seq[i:i + 60] + "\n")
            f.write("*\n")


def run_velk(prog, libs, work, script, name):
    with open(os.path.join(work, name + ".top"), "w") as f:
        f.write(script)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
    run = subprocess.run([prog, name + ".top"], cwd=work, env=env, capture_output=True, text=True)
    if run.returncode != 0:
        print("velk7v7 failed on %s: %d" % (name, run.returncode))
        with open(os.path.join(work, name + ".log")) as f:
            print(f.read()[-3000:])
        return False
    return True


def table_scores(path):
    """SCORE of each row of seqsearch.dat, by the code in CODE_2."""
    scores = {}
    with open(path) as f:
        for line in f:
            scores[line[16:23].strip()] = float(line[49:58])
    return scores


def ssearch_scores(work, target, entries):
    """s-w opt scores of ssearch36 for the target against every entry."""
    with open(os.path.join(work, "q.fa"), "w") as f:
        f.write(">q\n%s\n" % target)
    with open(os.path.join(work, "lib.fa"), "w") as f:
        for code, seq in entries:
            f.write(">%s\n%s\n" % (code, seq))
    run = subprocess.run(["ssearch36", "-q", "-s", "BL62", "-f", "-11", "-g", "-1", "-E", "1e9", "-b",
                          str(len(entries) + 10), "-d", "0", "-z", "-1", "q.fa", "lib.fa"],
                         cwd=work, capture_output=True, text=True)
    scores, inside = {}, False
    for line in run.stdout.splitlines():
        if line.startswith("The best scores are"):
            inside = True
        elif inside and not line.strip():
            break
        elif inside:
            words = line.split()
            scores[words[0]] = float(words[-1])
    return scores


def same_group_pairs(groups):
    pairs = set()
    for g in groups:
        g = sorted(set(g))
        for i in range(len(g)):
            for j in range(i + 1, len(g)):
                pairs.add((g[i], g[j]))
    return pairs


def seqfilter_groups(path):
    groups = []
    with open(path) as f:
        for line in f:
            if ":" in line:
                groups.append(line.split(":", 1)[1].split())
    return groups


def cdhit_groups(path):
    groups = []
    with open(path) as f:
        for line in f:
            if line.startswith(">Cluster"):
                groups.append([])
            elif ">" in line:
                groups[-1].append(line.split(">", 1)[1].split("...")[0])
    return groups


def main():
    prog, libs, work = (os.path.abspath(a) for a in sys.argv[1:4])
    source = sys.argv[4] if len(sys.argv) > 4 else DEFAULT_SET
    try:
        from Bio.Align import PairwiseAligner, substitution_matrices
    except ImportError:
        print("Biopython not installed: skipped")
        return SKIP
    if not os.path.exists(source):
        print("sequence set %s not installed: skipped" % source)
        return SKIP
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    chains = read_fasta(source)
    entries = [("c%03d" % (k + 1), s) for k, (_, s) in enumerate(chains)]
    bad = 0

    # 1-2. Local scores and the repeated seeded search.
    target, db = entries[0][1], entries[1:N_SEARCH + 1]
    write_pir(os.path.join(work, "target.chn"), [("TARGET", target)])
    write_pir(os.path.join(work, "db.pir"), db)
    search = ("READ_SEQUENCE_DB SEQ_DATABASE_FILE = 'db.pir', SEQ_DATABASE_FORMAT = 'PIR', CHAINS_LIST = 'all'\n"
              "SEQUENCE_SEARCH FILE = 'target.chn', ALIGN_CODES = 'TARGET', RR_FILE = '$(LIB)/blosum62.mat', "
              "GAP_PENALTIES_1D = -11 -1, MATRIX_OFFSET = 0, LOCAL_ALIGNMENT = ON, N_TOP_CHAINS = 1000, "
              "N_RANDOMIZATIONS = %d, RAND_SEED = -777, WRITE_SEQSEARCH = ON, SIGNIF_CUTOFF = 4 0\n"
              "SYSTEM COMMAND = 'mv seqsearch.dat %s'\n")
    script = search % (0, "scores.dat") + search % (8, "seeded1.dat") + search % (8, "seeded2.dat")
    if not run_velk(prog, libs, work, script, "search"):
        return 1
    ours = table_scores(os.path.join(work, "scores.dat"))
    aligner = PairwiseAligner(mode="local", substitution_matrix=substitution_matrices.load("BLOSUM62"),
                              open_gap_score=-12, extend_gap_score=-1)
    peers = {"Biopython": {code: aligner.score(target, seq) for code, seq in db}}
    if shutil.which("ssearch36"):
        peers["ssearch36"] = ssearch_scores(work, target, db)
    else:
        print("ssearch36 not installed: its comparison is skipped")
    for peer, theirs in peers.items():
        differ = [c for c, _ in db if c not in ours or c not in theirs or ours[c] != theirs[c]]
        print("local scores against %s: %d chains, %d equal" % (peer, len(db), len(db) - len(differ)))
        for c in differ[:5]:
            print("  %s: here %s, %s %s" % (c, ours.get(c), peer, theirs.get(c)))
        bad += bool(differ)
    same = filecmp.cmp(os.path.join(work, "seeded1.dat"), os.path.join(work, "seeded2.dat"), shallow=False)
    print("two runs with one seed: seqsearch.dat %s" % ("identical" if same else "DIFFERENT"))
    bad += not same

    # 3. Groups beside cd-hit.
    if not shutil.which("cd-hit"):
        print("cd-hit not installed: the group comparison is skipped")
        return 1 if bad else 0
    subset = entries[:N_FILTER]
    write_pir(os.path.join(work, "set.pir"), subset)
    with open(os.path.join(work, "set.fa"), "w") as f:
        for code, seq in subset:
            f.write(">%s\n%s\n" % (code, seq))
    for cut, word in ((90, 5), (40, 2)):
        script = ("READ_SEQUENCE_DB SEQ_DATABASE_FILE = 'set.pir', SEQ_DATABASE_FORMAT = 'PIR', CHAINS_LIST = 'all'\n"
                  "SEQFILTER RR_FILE = '$(LIB)/blosum62.mat', GAP_PENALTIES_1D = -11 -1, MATRIX_OFFSET = 0, "
                  "SEQ_IDENTITY_CUT = %d, SEQ_LENGTH_CUT = 1000, SEQ_COVERAGE_CUT = 1000, "
                  "GROUP_FILE = 'f%d.grp', REPRESENTATIVES_FILE = 'f%d.rep'\n" % (cut, cut, cut))
        if not run_velk(prog, libs, work, script, "filter%d" % cut):
            return 1
        run = subprocess.run(["cd-hit", "-i", "set.fa", "-o", "cd%d" % cut, "-c", "%.2f" % (cut / 100.0), "-n",
                              str(word), "-d", "0", "-T", "1", "-M", "0"], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            print("cd-hit failed at %d %%: %s" % (cut, run.stderr[-500:]))
            return 1
        ours = seqfilter_groups(os.path.join(work, "f%d.grp" % cut))
        theirs = cdhit_groups(os.path.join(work, "cd%d.clstr" % cut))
        a, b = same_group_pairs(ours), same_group_pairs(theirs)
        confirmed = len(a & b) / len(a) if a else 1.0
        found = len(a & b) / len(b) if b else 1.0
        print("%d %% identity: seqfilter %d groups (%d pairs), cd-hit %d clusters (%d pairs); "
              "seqfilter pairs cd-hit joins %.3f, cd-hit pairs seqfilter joins %.3f"
              % (cut, len(ours), len(a), len(theirs), len(b), confirmed, found))
        if confirmed < FLOORS[cut][0] or found < FLOORS[cut][1]:
            print("  below the floors %.2f / %.2f" % FLOORS[cut])
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
