#!/usr/bin/python3
"""The align2d example job with one template and with several.

  align2d_templates_cross.py <velk7v7> <libraries file> <examples dir> <workdir>

examples/model_cytc_align2d.top aligns the target's sequence to its
templates' structures (cytc_seqs.ali: the sequences unaligned, as a user
gives them) and models it.  A user adapts it by its codes alone:

  - Its alignment stage (the script up to the protocol's INCLUDE) with its
    one template writes the same alignment as align2d run on the template
    and the target read together (the road before several templates were
    taken), with no warning or error line.
  - With two templates, in either order, the stage ends with status 0 and
    no warning or error line, and the alignment it writes places the two
    templates' residues against each other as their structures do (the
    d1crj/d1lfma pairs of cytc_2tpl.ali, taken from a structure-based
    alignment): at least 95% of those pairs, and the target against each
    template as cytc_2tpl.ali does for at least 90% (a template left
    unaligned behind the block, as read, keeps few or none).
  - The whole job with two templates (d1crj first) ends with status 0,
    no error line, and its model, against the target's real structure
    (ASTRAL d1m60a_ of theseus-examples; skipped with status 77 when it,
    gemmi or TMscore is missing), has a TM-score and GDT-HA at least those
    of the two-template example's model on the aligned cytc_2tpl.ali
    (model_cytc_2tpl.top) less MARGIN, and at least FLOORS.  Measured:
    0.912 / 0.692 on this road, 0.913 / 0.692 for the example; the one
    template d1crj alone gives 0.912 / 0.673, and d1crj left unaligned
    behind d1lfma 0.907 / 0.678 (the identity weighting of the templates
    hides most of that fault from the model: the alignment check above is
    the sharp one).
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from model_job_cross import NATIVE, SKIP, fail, run_job, write_ca  # noqa: E402

JOB = "model_cytc_align2d"
CODES = "TEMPLATE_CODES = 'd1crj'"
INCLUDE = "INCLUDE INCLUDE_FILE"
DATA = [JOB + ".top", "cytc_seqs.ali", "d1crj.pdb", "d1lfma.pdb"]
MARGIN = 0.01
FLOORS = {"TM-score": 0.90, "GDT-HA": 0.67}
PAIR_SHARE = {"templates": 0.95, "target": 0.90}


def job_text(examples, templates, stage_only):
    """The example with its template codes replaced; cut before the
    protocol when only its alignment stage is wanted."""
    text = open(os.path.join(examples, JOB + ".top")).read()
    if CODES not in text or INCLUDE not in text:
        fail("%s.top no longer reads %s and includes the protocol" % (JOB, CODES))
    text = text.replace(CODES, "TEMPLATE_CODES = " + " ".join("'%s'" % t for t in templates))
    if not stage_only:
        return text
    # The names the job sets are the protocol's, defined by its include.
    return "DEFINE_STRING VARIABLES = ALIGNMENT_FILE TEMPLATE_CODES TARGET_CODE MODEL_NAME\n" + text[:text.index(INCLUDE)]


def run(velk, libs, work, name, text, data):
    """The script in a fresh directory with its data; its exit status and log."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for path in data:
        shutil.copy(path, work)
    with open(os.path.join(work, name + ".top"), "w") as f:
        f.write(text)
    env = {k: v for k, v in os.environ.items() if k not in ("VELK_LIB", "LIBS_LIB7v7")}
    env["LIBS_LIB7v7"] = libs
    p = subprocess.run([velk, name + ".top"], cwd=work, env=env, capture_output=True, text=True, timeout=600)
    log_path = os.path.join(work, name + ".log")
    log = open(log_path).read() if os.path.exists(log_path) else ""
    return p.returncode, log


def read_pir(path):
    entries = {}
    for block in open(path).read().split(">P1;")[1:]:
        lines = block.splitlines()
        entries[lines[0].strip()] = "".join(lines[2:]).split("*")[0]
    return entries


def pairs(rows, a, b):
    """The residue pairs (index in a, index in b) an alignment puts in one column."""
    out, ia, ib = set(), 0, 0
    for ca, cb in zip(rows[a], rows[b]):
        if ca != "-" and cb != "-":
            out.add((ia, ib))
        ia += ca != "-"
        ib += cb != "-"
    return out


def check_stage(velk, libs, examples, work, templates):
    """The alignment stage with these templates: clean, and its alignment
    the structures' own for the templates and close to it for the target."""
    data = [os.path.join(examples, n) for n in DATA[1:]]
    status, log = run(velk, libs, work, "stage", job_text(examples, templates, True), data)
    bad = [l for l in log.splitlines() if re.match(r"^[a-z_0-9]+[EW]>", l)]
    if status != 0 or bad:
        fail("%s: exit status %d, warning or error lines: %s" % (templates, status, bad[:10]))
    made = read_pir(os.path.join(work, "cytc_align2d.ali"))
    truth = read_pir(os.path.join(examples, "cytc_2tpl.ali"))
    checks = [("templates", "d1crj", "d1lfma")] + [("target", t, "cytc_target") for t in templates]
    for kind, a, b in checks:
        want = pairs(truth, a, b)
        share = len(pairs(made, a, b) & want) / len(want)
        print("%s: %s/%s pairs as in cytc_2tpl.ali: %.3f" % (" ".join(templates), a, b, share))
        if share < PAIR_SHARE[kind]:
            fail("%s: the alignment written keeps %.3f of the %s/%s pairs (at least %.2f)" % (
                templates, share, a, b, PAIR_SHARE[kind]))


def check_one_template(velk, libs, examples, work):
    """One template: the alignment of align2d on the template and the
    target read together, with the example's own settings."""
    data = [os.path.join(examples, n) for n in DATA[1:3]]
    status, log = run(velk, libs, work, "stage", job_text(examples, ["d1crj"], True), data)
    bad = [l for l in log.splitlines() if re.match(r"^[a-z_0-9]+[EW]>", l)]
    if status != 0 or bad:
        fail("one template: exit status %d, warning or error lines: %s" % (status, bad[:10]))
    text = job_text(examples, ["d1crj"], True)
    # The job's settings, up to its first routine or reading.
    start = min(text.find(w) % (len(text) + 1) for w in ("\nSUBROUTINE ROUTINE", "\nREAD_ALIGNMENT"))
    plain = text[:start] + "\n" + (
        "READ_ALIGNMENT FILE = 'cytc_seqs.ali', ALIGN_CODES = TEMPLATE_CODES TARGET_CODE\n"
        "ALIGN2D MAX_GAP_LENGTH = 999, GAP_PENALTIES_1D = -1000 -150\n"
        "WRITE_ALIGNMENT FILE = ALIGNMENT_FILE\n")
    status, _ = run(velk, libs, work + "_plain", "plain", plain, data)
    if status != 0:
        fail("one template, align2d on both entries: exit status %d" % status)
    made = open(os.path.join(work, "cytc_align2d.ali")).read()
    want = open(os.path.join(work + "_plain", "cytc_align2d.ali")).read()
    if made != want:
        fail("one template: the alignment written differs from align2d's on both entries read together")
    print("one template: the alignment of align2d on both entries, no warning")


def scores(tmscore, gemmi, model, native_pdb, work, key):
    st = gemmi.read_structure(model)
    ca = [gemmi.Position(*r["CA"][0].pos.tolist()) for r in st[0][0] if r.find_atom("CA", "*")]
    pdb = os.path.join(work, "model_%s_ca.pdb" % key)
    write_ca(pdb, ca, ["ALA"] * len(ca))
    out = subprocess.run([tmscore, pdb, native_pdb], capture_output=True, text=True, check=True).stdout
    tm = re.search(r"^TM-score\s*=\s*([0-9.]+)", out, re.M)
    ha = re.search(r"^GDT-HA-score\s*=\s*([0-9.]+)", out, re.M)
    if not tm or not ha:
        fail("no TM-score or GDT-HA in TMscore's output:\n" + out[-1500:])
    return {"TM-score": float(tm.group(1)), "GDT-HA": float(ha.group(1))}


def main():
    velk, libs, examples, work = (os.path.abspath(a) for a in sys.argv[1:5])
    check_one_template(velk, libs, examples, work + "_one")
    for templates in (["d1crj", "d1lfma"], ["d1lfma", "d1crj"]):
        check_stage(velk, libs, examples, work + "_" + "_".join(templates), templates)

    # The whole job on two templates, and the two-template example beside it.
    data = [os.path.join(examples, n) for n in DATA[1:]]
    status, log = run(velk, libs, work, JOB, job_text(examples, ["d1crj", "d1lfma"], False), data)
    errors = [l for l in log.splitlines() if re.match(r"^[a-z_0-9]+E>", l)]
    if status != 0 or errors:
        fail("two templates: exit status %d, error lines: %s" % (status, errors[:10]))
    run_job(velk, libs, examples, work + "_2tpl", "model_cytc_2tpl", "cytc_2t",
            ["model_cytc_2tpl.top", "cytc_2tpl.ali", "d1crj.pdb", "d1lfma.pdb"])
    try:
        import gemmi
    except ImportError:
        print("gemmi is not installed: model checks skipped")
        return SKIP
    tmscore = shutil.which("TMscore")
    if not os.path.exists(NATIVE) or tmscore is None:
        print("native structure or TMscore not installed: comparison with the native skipped")
        return SKIP
    st = gemmi.read_structure(NATIVE)
    native = [gemmi.Position(*r["CA"][0].pos.tolist()) for r in st[0][0] if r.find_atom("CA", "*")]
    native_pdb = os.path.join(work, "native_ca.pdb")
    write_ca(native_pdb, native, ["ALA"] * len(native))
    road = scores(tmscore, gemmi, os.path.join(work, "cytc_a2d.cif"), native_pdb, work, "align2d")
    example = scores(tmscore, gemmi, os.path.join(work + "_2tpl", "cytc_2t.cif"), native_pdb, work, "2tpl")
    for what in FLOORS:
        print("%s: align2d road %.4f, two-template example %.4f" % (what, road[what], example[what]))
        if road[what] < max(FLOORS[what], example[what] - MARGIN):
            fail("two templates through align2d: %s %.4f (floor %.2f, example %.4f)" % (
                what, road[what], FLOORS[what], example[what]))
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
