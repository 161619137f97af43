#!/usr/bin/python3
"""The example modelling job on a target whose template leaves a long run of
residues uncovered inside the chain: the kept model must have sound geometry.

  long_gap_cross.py <velk7v7> <libraries file> <examples dir> <workdir>

Target: the beta chain of haemoglobin (PDB 2HHB, emboss-test), template: its
alpha chain, aligned by TM-align; the template's residues aligned to target
residues 20 to 125 are cut out of the template file and the alignment, so
that 106 consecutive target residues have no template.  The job is
examples/model_cytc.top with only its file names and codes changed, as a
user runs it on a pair of their own.  It must end with status 0, and the
model (read by gemmi) must have:
  - no main-chain bond (N-CA, CA-C, C-O, CA-CB, and C-N of consecutive
    residues) more than 0.15 A off its ideal length (Engh and Huber);
  - no D residue (CA of every residue but glycine, CB of Ile and Thr);
  - no two heavy atoms of different residues closer than 2.2 A, the
    peptide bond's neighbourhood (C, O, CA of a residue with N, CA, CD of
    the next) and disulfide SG-SG apart.
Whatever the geometry, a model with heavy violations of bonds or angles
must not leave silently: when bonds are off, the job's last ENERGY writes
its warning (message 790).  The log's lines on the starts are checked as
for the example job (model_job_cross.check_start_lines): one per start,
the model written naming the last start kept, and the warning only from
the last ENERGY.
Exit status 77 (skipped) when gemmi, TM-align or the structure file is
missing.
"""
import os
import re
import shutil
import subprocess
import sys

from model_job_cross import check_start_lines

SKIP = 77
HBB = "/usr/share/EMBOSS/test/data/structure/2hhb.ent"
CUT = (20, 125)
IDEAL = {("N", "CA"): 1.458, ("CA", "C"): 1.525, ("C", "O"): 1.231, ("CA", "CB"): 1.530}
PEPTIDE, BOND_TOL, CLASH = 1.329, 0.15, 2.2


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def cut_rows(row_t, row_g, a, b):
    """The alignment rows without the template residues aligned to target
    residues a..b (and the template's insertions among them); returns the
    new rows and the 0-based indices of the template residues cut."""
    it = ig = 0
    cut, nt, ng = [], [], []
    for ct, cg in zip(row_t, row_g):
        if cg != "-":
            ig += 1
        if ct != "-":
            it += 1
            if a <= ig <= b and not (cg == "-" and ig == b):
                cut.append(it - 1)
                ct = "-"
        if ct != "-" or cg != "-":
            nt.append(ct)
            ng.append(cg)
    return "".join(nt), "".join(ng), cut


def job_script(examples):
    text = open(os.path.join(examples, "model_cytc.top")).read()
    for old, new in (("'cytc.ali'", "'pair.ali'"), ("TEMPLATE_CODES = 'd1crj'", "TEMPLATE_CODES = 'tpl'"),
                     ("TARGET_CODE = 'cytc_target'", "TARGET_CODE = 'target'"),
                     ("MODEL_NAME = 'cytc_target'", "MODEL_NAME = 'model'")):
        if old not in text:
            fail("examples/model_cytc.top no longer holds " + old)
        text = text.replace(old, new)
    return text


def bonds_off(res):
    off = []
    for i, r in enumerate(res):
        for (a, b), d0 in IDEAL.items():
            x, y = r.find_atom(a, "*"), r.find_atom(b, "*")
            if x and y and abs(x.pos.dist(y.pos) - d0) > BOND_TOL:
                off.append("%s%d %s-%s %.2f" % (r.name, r.seqid.num, a, b, x.pos.dist(y.pos)))
        if i + 1 < len(res):
            c, n = r.find_atom("C", "*"), res[i + 1].find_atom("N", "*")
            if c and n and abs(c.pos.dist(n.pos) - PEPTIDE) > BOND_TOL:
                off.append("%s%d C-N %.2f" % (r.name, r.seqid.num, c.pos.dist(n.pos)))
    return off


def clashes(gemmi, st):
    model = st[0]
    ns = gemmi.NeighborSearch(model, st.cell, 5).populate()
    found = []
    for ch in model:
        for r in ch:
            for a in r:
                for m in ns.find_atoms(a.pos, "\0", radius=CLASH):
                    cra = m.to_cra(model)
                    step = cra.residue.seqid.num - r.seqid.num
                    if step <= 0 or a.pos.dist(cra.atom.pos) >= CLASH:
                        continue
                    if step == 1 and a.name in ("C", "O", "CA") and cra.atom.name in ("N", "CA", "CD"):
                        continue
                    if a.name == "SG" and cra.atom.name == "SG":
                        continue
                    found.append("%s%d %s - %s%d %s %.2f" % (r.name, r.seqid.num, a.name, cra.residue.name,
                                                          cra.residue.seqid.num, cra.atom.name,
                                                          a.pos.dist(cra.atom.pos)))
    return found


def main():
    velk, libs, examples, work = (os.path.abspath(a) for a in sys.argv[1:5])
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    try:
        import gemmi
    except ImportError:
        print("gemmi is not installed: skipped")
        return SKIP
    from model_job_cross import inverted_residues, read_chain
    tmalign = shutil.which("TMalign")
    if tmalign is None or not os.path.exists(HBB):
        print("TM-align or %s is not installed: skipped" % HBB)
        return SKIP
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    native, tpl = read_chain(HBB, "B"), read_chain(HBB, "A")
    native.write_pdb(os.path.join(work, "native.pdb"))
    tpl.write_pdb(os.path.join(work, "tpl_whole.pdb"))
    out = subprocess.run([tmalign, os.path.join(work, "tpl_whole.pdb"), os.path.join(work, "native.pdb")],
                         capture_output=True, text=True, check=True).stdout.rstrip("\n").splitlines()
    row_t, row_g, cut = cut_rows(out[-3], out[-1], *CUT)
    ch = tpl[0][0]
    for k in sorted(cut, reverse=True):
        del ch[k]
    for k, r in enumerate(ch):
        r.seqid = gemmi.SeqId(k + 1, " ")
    tpl.write_pdb(os.path.join(work, "tpl.pdb"))
    run = longest = 0
    for ct, cg in zip(row_t, row_g):
        if cg != "-":
            run = run + 1 if ct == "-" else 0
            longest = max(longest, run)
    if longest < 100:
        fail("the cut template leaves only %d consecutive target residues uncovered" % longest)
    with open(os.path.join(work, "pair.ali"), "w") as f:
        f.write(">P1;tpl\nstructureX:tpl:FIRST:@:END:@::::\n%s*\n" % row_t)
        f.write(">P1;target\nsequence:target:::::::0.00: 0.00\n%s*\n" % row_g)
    with open(os.path.join(work, "job.top"), "w") as f:
        f.write(job_script(examples))
    env = {k: v for k, v in os.environ.items() if k not in ("VELK_LIB", "LIBS_LIB7v7")}
    env["LIBS_LIB7v7"] = libs
    p = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True, timeout=1200)
    log = open(os.path.join(work, "job.log")).read() if os.path.exists(os.path.join(work, "job.log")) else ""
    if p.returncode != 0:
        fail("exit status %d\n%s\n%s" % (p.returncode, p.stderr, log[-3000:]))
    check_start_lines("job", log)
    cpu = re.findall(r"Total CPU time \[seconds\]\s*:\s*([0-9.]+)", log)
    print("%d target residues, %d consecutive without template; job CPU time %s s" % (
        len(row_g.replace("-", "")), longest, cpu[-1] if cpu else "?"))

    st = gemmi.read_pdb(os.path.join(work, "model.pdb"), max_line_length=72)
    st.remove_hydrogens()
    res = [r for c in st[0] for r in c]
    off = bonds_off(res)
    d = inverted_residues(os.path.join(work, "model.cif"))
    cl = clashes(gemmi, st)
    print("main-chain bonds off by more than %.2f A: %d; D residues: %d; heavy-atom clashes under %.1f A: %d" % (
        BOND_TOL, len(off), len(d), CLASH, len(cl)))
    # The last ENERGY of the job is the one of the kept model.
    last_energy = log[log.rfind(">> ENERGY;"):]
    warned = "790W>" in last_energy
    if off and not warned:
        fail("bonds are off and the job's last ENERGY does not say so: " + "; ".join(off[:5]))
    if off:
        fail("main-chain bonds off: " + "; ".join(off[:8]))
    if d:
        fail("D residues: %s" % d)
    if cl:
        fail("clashes: " + "; ".join(cl[:8]))
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
