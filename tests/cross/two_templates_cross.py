#!/usr/bin/python3
"""The two-template example against the same job on each template alone.

  two_templates_cross.py <velk7v7> <libraries file> <examples dir> <workdir>

examples/model_cytc_2tpl.top models the cytochrome c of PDB 1M60 from
d1crj and d1lfma (alignment cytc_2tpl.ali); the same script with
TEMPLATE_CODES naming one template makes the two single-template
models.  Each job must end with status 0 and no error
line.  The two-template job's starting model (before optimisation) must
lie on its first template (C-alpha RMS of the aligned positions below
2 A): averaging templates that lie in frames of their own gives a shape
that is no template's.  Against the target's real structure (ASTRAL
d1m60a_ of theseus-examples, skipped with status 77 when it or gemmi or
TM-align is missing) the two-template model's TM-score (TM-align,
normalised by the native) and C-alpha lDDT must be at least the better
single-template model's, less 0.005: the spread that the optimisation
itself gives to one model (measured with other protocols on these jobs).
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from model_job_cross import NATIVE, SKIP, ca_lddt, fail, run_job, tm_score, write_ca  # noqa: E402

JOB = "model_cytc_2tpl"
ALI = "cytc_2tpl.ali"
CODES = "TEMPLATE_CODES = 'd1crj' 'd1lfma'"
NOISE = 0.005
DATA = [JOB + ".top", ALI, "d1crj.pdb", "d1lfma.pdb"]


def single_template_job(examples, stage, template):
    """The example's script on one template, its outputs named
    cytc_<template>, written with the job's data files into stage."""
    text = open(os.path.join(examples, JOB + ".top")).read()
    if CODES not in text:
        fail("%s.top no longer reads %s" % (JOB, CODES))
    text = text.replace(CODES, "TEMPLATE_CODES = '%s'" % template).replace(
        "MODEL_NAME = 'cytc_2t'", "MODEL_NAME = 'cytc_%s'" % template)
    os.makedirs(stage, exist_ok=True)
    for name in DATA[1:]:
        shutil.copy(os.path.join(examples, name), stage)
    with open(os.path.join(stage, "single_%s.top" % template), "w") as f:
        f.write(text)


def ca_positions(gemmi, path):
    """C-alpha positions of the first chain, copied (the structure is freed
    on return)."""
    st = gemmi.read_structure(path)
    return [gemmi.Position(*r["CA"][0].pos.tolist()) for r in st[0][0] if r.find_atom("CA", "*")]


def main():
    velk, libs, examples, work = (os.path.abspath(a) for a in sys.argv[1:5])
    run_job(velk, libs, examples, work, JOB, "cytc_2t", DATA, ["cytc_2t.ini.pdb"])
    models = {"both": os.path.join(work, "cytc_2t.cif")}
    stage = work + "_scripts"
    for t in ("d1crj", "d1lfma"):
        single_template_job(examples, stage, t)
        run_job(velk, libs, stage, work + "_" + t, "single_" + t, "cytc_" + t, ["single_%s.top" % t] + DATA[1:])
        models[t] = os.path.join(work + "_" + t, "cytc_%s.cif" % t)
    try:
        import gemmi
    except ImportError:
        print("gemmi is not installed: model checks skipped")
        return SKIP

    # The starting model lies on the first template, not between frames.
    start = gemmi.read_pdb(os.path.join(work, "cytc_2t.ini.pdb"), max_line_length=72)
    tpl = gemmi.read_pdb(os.path.join(examples, "d1crj.pdb"), max_line_length=72)
    entries = {}
    for block in open(os.path.join(examples, ALI)).read().split(">P1;")[1:]:
        lines = block.splitlines()
        entries[lines[0].strip()] = "".join(lines[2:]).split("*")[0]
    s_res = [r for r in start[0][0] if r.find_atom("CA", "*")]
    t_res = [r for r in tpl[0][0] if r.find_atom("CA", "*")]
    it = ig = 0
    sq, n = 0.0, 0
    for ct, cg in zip(entries["d1crj"], entries["cytc_target"]):
        if ct != "-" and cg != "-":
            sq += s_res[ig]["CA"][0].pos.dist(t_res[it]["CA"][0].pos) ** 2
            n += 1
        it += ct != "-"
        ig += cg != "-"
    rms = (sq / n) ** 0.5
    print("starting model on its first template: C-alpha RMS %.3f A over %d positions" % (rms, n))
    if rms > 2.0:
        fail("the two-template starting model lies %.2f A from its first template" % rms)

    tmalign = shutil.which("TMalign")
    if not os.path.exists(NATIVE) or tmalign is None:
        print("native structure or TM-align not installed: comparison with the native skipped")
        return SKIP
    native = ca_positions(gemmi, NATIVE)
    names = ["ALA"] * len(native)
    native_pdb = os.path.join(work, "native_ca.pdb")
    write_ca(native_pdb, native, names)
    scores = {}
    for key, path in models.items():
        ca = ca_positions(gemmi, path)
        if len(ca) != len(native):
            fail("%s: %d C-alpha atoms for %d native residues" % (path, len(ca), len(native)))
        pdb = os.path.join(work, "model_%s_ca.pdb" % key)
        write_ca(pdb, ca, names)
        scores[key] = (tm_score(tmalign, pdb, native_pdb), ca_lddt(ca, native))
        print("%-6s TM-score %.4f  C-alpha lDDT %.4f" % ((key,) + scores[key]))
    for k, what in ((0, "TM-score"), (1, "C-alpha lDDT")):
        best = max(scores["d1crj"][k], scores["d1lfma"][k])
        if scores["both"][k] < best - NOISE:
            fail("two-template %s %.4f below the better single template's %.4f" % (what, scores["both"][k], best))
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
