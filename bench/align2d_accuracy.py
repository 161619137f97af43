#!/usr/bin/python3
"""ALIGN2D's alignment of a target sequence to one template structure,
scored against the structure-based alignment, beside mafft --localpair and
clustalo on the same two sequences.

  align2d_accuracy.py [build dir]

The pairs are those of model_promod3.py (its base, hard and long tables),
pairs of its families at 20-35 % sequence identity, and pairs whose template
lacks a loop (residues cut out of the template's chain, numbers kept, so
that the chain is broken there as in a structure with unobserved residues).
For each pair the target's and the template's chains are read as
model_promod3.py reads them; TM-align superposes the template on the true
target structure, and its pairs closer than 5 A (":") are the reference.
Each alignment is scored by the fraction of reference pairs it makes
exactly and the fraction whose target residue it puts on a template
residue at most 4 positions from the reference one.

ALIGN2D runs as the example examples/model_cytc_align2d.top runs it: the
example's lines up to its first WRITE_ALIGNMENT, with the names of the
pair's files and codes.  Further rows run the same lines with one more
setting on the ALIGN2D line (VARIANTS below; ALIGN2D_EXTRA=<setting>
adds one, several separated by ";"), and "alone" runs ALIGN2D without the libraries read before it.
PAIRS=a,b limits the run to those pairs; KEEP_WORK=1 keeps the work
directory.  Exit status 77 when TM-align, mafft, clustalo or gemmi is
missing.

MODELS=1 also builds two models of each pair and scores them against the
true target structure (TM-score, GDT-HA, lDDT as model_promod3.py scores
them): ours by the example job itself (examples/model_cytc_align2d.top
with the pair's names: ALIGN2D on the two sequences, then the modelling
protocol on its alignment), and promod3's `build-model` (without -t) on
mafft's alignment of the same sequences (the mafft column's).  Exit
status 77 when promod3 is missing.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import model_promod3 as mp  # noqa: E402  (exits 77 without gemmi)

EXAMPLE = os.path.join(SRC, "examples", "model_cytc_align2d.top")
TC, EMB = mp.TC, mp.EMB
# Pairs of the benchmark's families at 20-35 % identity that its tables do
# not hold (identity over TM-align's pairs of the two chains).
LOW_ID = [
    ("cyclase_c1_c2", EMB + "pdb/1cs4.ent", "A", EMB + "pdb/1cs4.ent", "B"),
    ("cyclase_c2_1fx2", EMB + "pdb/1cs4.ent", "B", EMB + "pdb/1fx2.ent", "A"),
    ("asp_struc3_struc1", TC + "struc3.pdb.gz", None, TC + "struc1.pdb.gz", None),
    ("asp_struc1_struc2", TC + "struc1.pdb.gz", None, TC + "struc2.pdb.gz", None),
    ("tnfr_1ext_3ij2", TC + "1EXT2.pdb.gz", None, TC + "3IJ22.pdb.gz", None),
]
# Templates with an unobserved loop: (name, target, chain, template, chain,
# template residues cut out (first, last), numbered 1..n as read).
LOOPS = [
    ("cytc_1m60_1u74_loop", mp.CYT + "d1m60a_.pdb.gz", None, mp.CYT + "d1u74d_.pdb.gz", None, (40, 54)),
    ("hb_beta_alpha_loop", EMB + "2hhb.ent", "B", EMB + "2hhb.ent", "A", (45, 57)),
    ("cyclase_c2_c1_loop", EMB + "pdb/1cs4.ent", "B", EMB + "pdb/1cs4.ent", "A", (90, 120)),
    ("asp_struc1_struc3_loop", TC + "struc1.pdb.gz", None, TC + "struc3.pdb.gz", None, (200, 255)),
    ("asp_struc2_struc1_loop", TC + "struc2.pdb.gz", None, TC + "struc1.pdb.gz", None, (60, 90)),
]
# Chains of the tables above that are kept for evaluation (30 % identity or
# more to a chain of the evaluation sets, lib/README.md, resdih.lib): their
# pairs are left out here.
EVALUATION = ("2HEY2.pdb.gz", "3znf.pdb", "1sp2.pdb")
# Settings added to the example's ALIGN2D line, one row each.
VARIANTS = ["MAX_GAP_LENGTH = 999", "MAX_GAP_LENGTH = 999, GAP_PENALTIES_1D = -1000 -150"]
THREE = {"ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q", "GLU": "E", "GLY": "G",
         "HIS": "H", "ILE": "I", "LEU": "L", "LYS": "K", "MET": "M", "PHE": "F", "PRO": "P", "SER": "S",
         "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V"}
SHIFT = 4
TIMES = {}  # wall seconds of each ALIGN2D job, by row


def sequence(st):
    return "".join(THREE[r.name] for r in st[0][0])


def align2d_lines(extra=None, alone=False):
    """The example's lines up to its first WRITE_ALIGNMENT, its names set
    for pair.ali with codes 'tpl' and 'target' (the names the modelling
    protocol declares are declared here); extra: one more setting on
    ALIGN2D; alone: without the lines before the names are set."""
    names = [(r"TEMPLATE_CODES = (?:'[^']*' *)+", "TEMPLATE_CODES = 'tpl' "),
             (r"TARGET_CODE = '[^']*'", "TARGET_CODE = 'target'"),
             (r"SEQUENCE_FILE = '[^']*'", "SEQUENCE_FILE = 'pair.ali'")]
    lines = []
    for line in open(EXAMPLE).read().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        for old, new in names:
            line = re.sub(old, new, line)
        if line.startswith("WRITE_ALIGNMENT"):
            lines.append("WRITE_ALIGNMENT FILE = 'out.ali'")
            break
        if line.split()[0] == "ALIGN2D" and extra:
            line += (", " if len(line.split()) > 1 else " ") + extra
        lines.append(line)
    else:
        sys.exit("%s: no WRITE_ALIGNMENT" % EXAMPLE)
    if alone:
        first = next(i for i, line in enumerate(lines) if line.startswith(("SET ATOM", "DEFINE_STRING", "SET ")))
        lines = lines[first:]
    lines.insert(0, "DEFINE_STRING VARIABLES = ALIGNMENT_FILE TEMPLATE_CODES TARGET_CODE MODEL_NAME")
    return "\n".join(lines) + "\n"


def read_pir(path):
    rows, code, buf, skip = {}, None, [], False
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith(">P1;"):
            code, buf, skip = line[4:].strip(), [], True
        elif code and skip:
            skip = False
        elif code:
            buf.append(line.strip())
            if line.strip().endswith("*"):
                rows[code] = "".join(buf)[:-1]
                code = None
    return rows


def read_fasta(text):
    rows, name = {}, None
    for line in text.splitlines():
        if line.startswith(">"):
            name = line[1:].split()[0]
            rows[name] = ""
        elif name:
            rows[name] += line.strip()
    return rows


def pairs_of(trow, grow):
    """Target residue index -> template residue index (both from 0)."""
    out, a, b = {}, 0, 0
    for x, y in zip(trow, grow):
        if x != "-" and y != "-":
            out[b] = a
        a += x != "-"
        b += y != "-"
    return out


def reference(d):
    """TM-align's pairs closer than 5 A: (template index, target index)."""
    res = subprocess.run(["TMalign", "tpl.pdb", "native.pdb"], cwd=d, capture_output=True, text=True, check=True)
    lines = res.stdout.rstrip("\n").splitlines()
    trow, marks, grow = lines[-3], lines[-2], lines[-1]
    ref, a, b = [], 0, 0
    for x, m, y in zip(trow, marks, grow):
        if x != "-" and y != "-" and m == ":":
            ref.append((a, b))
        a += x != "-"
        b += y != "-"
    ident = [x == y for x, y in zip(trow, grow) if x != "-" and y != "-"]
    return ref, sum(ident) / max(len(ident), 1)


def score(ref, trow, grow, tseq, gseq):
    if trow.replace("-", "") != tseq or grow.replace("-", "") != gseq:
        return None
    got = pairs_of(trow, grow)
    exact = sum(got.get(b) == a for a, b in ref)
    near = sum(got.get(b) is not None and abs(got[b] - a) <= SHIFT for a, b in ref)
    return exact / len(ref), near / len(ref)


def flank_distance(tpl, cut):
    """C-alpha distance (A) of the residues beside a cut."""
    ch = tpl[0][0]
    before = [r for r in ch if r.seqid.num < cut[0]]
    after = [r for r in ch if r.seqid.num > cut[1]]
    if not before or not after:
        return None
    return before[-1]["CA"][0].pos.dist(after[0]["CA"][0].pos)


def run_align2d(d, velk, env, tag, top):
    sub = os.path.join(d, tag)
    os.makedirs(sub)
    for f in ("pair.ali", "tpl.pdb"):
        shutil.copy(os.path.join(d, f), sub)
    with open(os.path.join(sub, "job.top"), "w") as f:
        f.write(top)
    start = time.monotonic()
    subprocess.run([velk, "job.top"], cwd=sub, env=env, capture_output=True)
    TIMES.setdefault(tag, []).append(time.monotonic() - start)
    log = open(os.path.join(sub, "job.log")).read() if os.path.exists(os.path.join(sub, "job.log")) else ""
    cut = re.findall(r"\(cap, residues of the gap it cut[^:]*:\s+\d+\s+(\d+)", log)
    if not os.path.exists(os.path.join(sub, "out.ali")):
        return None, cut
    rows = read_pir(os.path.join(sub, "out.ali"))
    return (rows.get("tpl"), rows.get("target")), cut


def example_job():
    """The example job with the pair's names: seqs.ali (the unaligned
    sequences, codes 'tpl' and 'target'), its alignment written to
    pair.ali, the model model.*."""
    text, count = re.subn(r"SEQUENCE_FILE = '[^']*'", "SEQUENCE_FILE = 'seqs.ali'",
                          mp.job_script(EXAMPLE, ["tpl"]))
    if count != 1:
        sys.exit("%s: not one SEQUENCE_FILE of the sequences" % EXAMPLE)
    return text


def build_models(d, runner, prows, n):
    """Our model by the example job and promod3's (without -t) on prows,
    mafft's (template, target) rows; scores of both against native.pdb."""
    tmalign = shutil.which("TMalign")
    native = os.path.join(d, "native.pdb")
    native_ca = mp.ca_array(mp.gemmi.read_structure(native), n)
    out = {}
    for tool in ("ours", "promod3"):
        sub = os.path.join(d, "model_" + tool)
        os.makedirs(sub)
        shutil.copy(os.path.join(d, "tpl.pdb"), sub)
        start = time.monotonic()
        if tool == "ours":
            shutil.copy(os.path.join(d, "pair.ali"), os.path.join(sub, "seqs.ali"))
            with open(os.path.join(sub, "job.top"), "w") as f:
                f.write(example_job())
            rc = runner.ours(sub)[0]
            path = os.path.join(sub, "model.pdb")
        else:
            if not prows:
                out[tool] = None
                continue
            mp.write_job(sub, ["tpl"], list(prows), "")
            rc = runner.peer(sub, "peer.pdb", termini=False)[0]
            path = os.path.join(sub, "peer.pdb")
        took = time.monotonic() - start
        if not os.path.exists(path):
            out[tool] = None
            continue
        st = mp.gemmi.read_structure(path)
        st.remove_hydrogens()
        out[tool] = {"st": rc, "s": took, "tm": mp.tm_score(tmalign, path, native),
                     "gdt": mp.gdt_ha(mp.ca_array(st, n), native_ca), "lddt": mp.lddt(path, native)}
    return out


def run_pair(entry, work, velk, env, configs, runner=None):
    name, tfile, tch, pfile, pch = entry[:5]
    cut = entry[5] if len(entry) > 5 else None
    target_cut = entry[6] if len(entry) > 6 else None
    if not (os.path.exists(tfile) and os.path.exists(pfile)):
        return None
    d = os.path.join(work, name)
    os.makedirs(d)
    nat, tpl = mp.read_chain(tfile, tch), mp.read_chain(pfile, pch)
    flank = None
    if cut:
        flank = flank_distance(tpl, cut)
        mp.cut_residues(tpl, *cut)
    if target_cut:
        mp.renumber(mp.cut_residues(nat, *target_cut))
    nat.write_pdb(os.path.join(d, "native.pdb"))
    tpl.write_pdb(os.path.join(d, "tpl.pdb"))
    tseq, gseq = sequence(tpl), sequence(nat)
    ref, ident = reference(d)
    with open(os.path.join(d, "pair.ali"), "w") as f:
        f.write(">P1;tpl\nstructureX:tpl:FIRST:@:END:@::::\n%s*\n" % tseq)
        f.write(">P1;target\nsequence:target:::::::0.00: 0.00\n%s*\n" % gseq)
    with open(os.path.join(d, "pair.fa"), "w") as f:
        f.write(">tpl\n%s\n>target\n%s\n" % (tseq, gseq))
    row = {"name": name, "n": len(gseq), "id": ident, "flank": flank, "scores": {}, "cut": {}}
    for tag, top in configs:
        rows, capped = run_align2d(d, velk, env, tag, top)
        row["scores"][tag] = score(ref, rows[0], rows[1], tseq, gseq) if rows and rows[0] and rows[1] else None
        row["cut"][tag] = capped
    prows = None
    for tag, cmd in (("mafft", ["mafft", "--localpair", "--maxiterate", "1000", "--quiet", "pair.fa"]),
                     ("clustalo", ["clustalo", "-i", "pair.fa", "--outfmt=fa"])):
        res = subprocess.run(cmd, cwd=d, capture_output=True, text=True)
        rows = read_fasta(res.stdout)
        row["scores"][tag] = score(ref, rows["tpl"], rows["target"], tseq, gseq) if "tpl" in rows else None
        if tag == "mafft" and row["scores"][tag] is not None:
            # mafft writes lower case; a column of two gaps carries nothing
            cols = [(a, b) for a, b in zip(rows["tpl"].upper(), rows["target"].upper()) if a != "-" or b != "-"]
            prows = ("".join(a for a, _ in cols), "".join(b for _, b in cols))
    if runner:
        row["models"] = build_models(d, runner, prows, len(gseq))
    return row


def report_models(kept):
    """Per pair and mean TM-score, GDT-HA and lDDT of both models."""
    print("\nmodels against the true target structure: ours = the example job (ALIGN2D, then the protocol),")
    print("promod3 = build-model without -t on mafft's alignment; cells: status TM GDT-HA lDDT seconds")
    print("%-24s %-30s %s" % ("pair", "ours", "promod3"))
    sums = {"ours": [], "promod3": []}
    for row in kept:
        cells = []
        for tool in ("ours", "promod3"):
            t = row["models"].get(tool)
            if t is None:
                cells.append("%-30s" % "no model")
                continue
            sums[tool].append(t)
            cells.append("%-30s" % ("%3d %.3f %.3f %.3f %6.1f" % (t["st"], t["tm"], t["gdt"], t["lddt"], t["s"])))
        print("%-24s %s" % (row["name"], " ".join(cells)))
    for tool, ts in sums.items():
        if ts:
            print("  mean %-8s over %d pairs: TM %.3f  GDT-HA %.3f  lDDT %.3f" % (
                tool, len(ts), sum(t["tm"] for t in ts) / len(ts), sum(t["gdt"] for t in ts) / len(ts),
                sum(t["lddt"] for t in ts) / len(ts)))


def main():
    build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(SRC, "build")
    for tool in ("TMalign", "mafft", "clustalo"):
        if shutil.which(tool) is None:
            print("%s is not installed: skipped" % tool)
            return 77
    velk = os.path.join(build, "velk7v7")
    env = dict(os.environ, LIBS_LIB7v7=os.path.join(build, "velk7v7.libs"))
    runner = None
    if os.environ.get("MODELS"):
        # every core allowed: the jobs run side by side as JOBS says
        runner = mp.Runner(build, "0-%d" % (os.cpu_count() - 1))
        if runner.promod is None:
            print("promod3 is not installed: skipped")
            return 77
    variants = VARIANTS + [v.strip() for v in os.environ.get("ALIGN2D_EXTRA", "").split(";") if v.strip()]
    configs = [("example", align2d_lines())] + [("v%d" % k, align2d_lines(v)) for k, v in enumerate(variants)]
    configs.append(("alone", align2d_lines(alone=True)))
    labels = {"example": "ALIGN2D as the example runs it", "alone": "ALIGN2D alone (no libraries read before)",
              "mafft": "mafft --localpair --maxiterate 1000", "clustalo": "clustalo"}
    labels.update({"v%d" % k: "the example's ALIGN2D with %s" % v for k, v in enumerate(variants)})
    order = [c for c, _ in configs] + ["mafft", "clustalo"]
    entries = [(e, "base") for e in mp.PAIRS] + [(e, "hard") for e in mp.HARD] + [(e, "long") for e in mp.LONG]
    entries += [(e, "low-id") for e in LOW_ID] + [(e, "loop") for e in LOOPS]
    entries = [e for e in entries if not any(f.endswith(EVALUATION) for f in (e[0][1], e[0][3]))]
    only = os.environ.get("PAIRS")
    if only:
        entries = [e for e in entries if e[0][0] in only.split(",")]
    work = tempfile.mkdtemp(prefix="velk_align2d_bench_")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "3"))) as pool:
            rows = list(pool.map(lambda e: run_pair(e[0], work, velk, env, configs, runner), entries))
    finally:
        if os.environ.get("KEEP_WORK"):
            print("work directory kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("columns: exact / within %d positions, fraction of TM-align's pairs under 5 A" % SHIFT)
    for c in order:
        print("  %-9s %s" % (c, labels[c]))
    print("%-24s %-6s %4s %4s %5s  %s" % ("pair", "group", "n", "id%", "flank",
                                          "  ".join("%-11s" % c for c in order)))
    kept = []
    for (e, group), row in zip(entries, rows):
        if row is None:
            print("%-24s structure files not installed, left out" % e[0])
            continue
        kept.append(row)
        cells = []
        for c in order:
            s = row["scores"].get(c)
            cells.append("%-11s" % ("failed" if s is None else "%.3f %.3f" % s))
        flank = "%5.1f" % row["flank"] if row["flank"] else "    -"
        print("%-24s %-6s %4d %4.0f %s  %s" % (row["name"], group, row["n"], 100 * row["id"], flank, "  ".join(cells)))
        for c, cut in row["cut"].items():
            if cut:
                print("%-24s   %s: the gap cap cut a gap of %s residues" % ("", c, ", ".join(cut)))
    print("\nmeans over %d pairs:" % len(kept))
    mafft = [r["scores"]["mafft"] for r in kept]
    for c in order:
        got = [r["scores"].get(c) or (0.0, 0.0) for r in kept]
        ex = sum(g[0] for g in got) / len(got)
        nr = sum(g[1] for g in got) / len(got)
        worst = min(g[0] - (m or (0.0, 0.0))[0] for g, m in zip(got, mafft))
        t = TIMES.get(c)
        took = "; job %.1f s mean, %.1f s longest" % (sum(t) / len(t), max(t)) if t else ""
        print("  %-9s exact %.3f  within %d %.3f  worst pair against mafft (exact) %+.3f%s" % (
            c, ex, SHIFT, nr, worst, took))
    if runner:
        report_models(kept)
    return 0


if __name__ == "__main__":
    sys.exit(main())
