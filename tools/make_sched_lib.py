#!/usr/bin/python3
"""Writes lib/sched.lib, the schedule library of the make-schedule command.

Each section is a protocol of optimisation steps: a method (1 conjugate
gradients, 3 molecular dynamics), the largest residue span of the dynamic
non-bonded pairs, and one scale factor per physical restraint group (the 35
groups of lib/feats.lib).  The protocols follow the usual variable target
function idea: the covalent geometry first, the other restraints brought in
as the span grows, the soft-sphere overlap term last.

Usage: /usr/bin/python3 tools/make_sched_lib.py LIBDIR
"""
import os
import sys

CMD = "# Made by: /usr/bin/python3 tools/make_sched_lib.py lib"
NGROUP = 35
STEREO = (1, 2, 3, 4)            # bond, angle, dihedral, improper
DYNAMIC = (5, 6, 7, 31, 32)      # soft sphere, Lennard-Jones, Coulomb, statistical, solvent
SPHERE = 5


def factors(stereo, others, sphere, dynamic_other=0.0):
    f = []
    for g in range(1, NGROUP + 1):
        if g in STEREO:
            f.append(stereo)
        elif g == SPHERE:
            f.append(sphere)
        elif g in DYNAMIC:
            f.append(dynamic_other)
        else:
            f.append(others)
    return f


def table(steps):
    out = ["#" + "MTH".rjust(4) + "NRNG".rjust(5) + "".join(str(g).rjust(6) for g in range(1, NGROUP + 1)),
           "-" * (6 * NGROUP + 11)]
    for k, (method, span, f) in enumerate(steps, 1):
        out.append(str(k).rjust(2) + str(method).rjust(3) + str(span).rjust(5) + " " +
                   "".join("%6.3f" % v for v in f))
    return out


def section(final, title, steps):
    return ["#SCHEDULE %2d  %s" % (final, title)] + table(steps)


def main():
    libdir = sys.argv[1] if len(sys.argv) > 1 else "lib"
    # Section 1: grow the span from neighbours to the whole chain; the
    # other restraints rise from 0.1 to full weight; the soft-sphere term
    # comes in only once the span reaches 15 residues.
    spans = [2, 4, 6, 8, 10, 15, 20, 30, 50, 80, 120, 200, 9999]
    others = [0.1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.0, 1.0]
    sphere = [0.0, 0.0, 0.0, 0.0, 0.0, 0.01, 0.05, 0.1, 0.2, 0.5, 0.7, 1.0, 1.0]
    s1 = [(1, n, factors(1.0, o, s)) for n, o, s in zip(spans, others, sphere)]
    s1[-2:] = [(1, n, factors(1.0, 1.0, 1.0, 1.0)) for n in spans[-2:]]
    # Section 2: the same idea in four steps for quick runs.
    s2 = [(1, 5, factors(1.0, 0.2, 0.0)), (1, 20, factors(1.0, 0.5, 0.0)),
          (1, 60, factors(1.0, 1.0, 0.1)), (1, 9999, factors(1.0, 1.0, 1.0, 1.0))]
    # Section 3: refinement: everything at full weight, conjugate gradients,
    # molecular dynamics, conjugate gradients.
    full = factors(1.0, 1.0, 1.0, 1.0)
    s3 = [(1, 9999, full), (3, 9999, full), (1, 9999, full)]
    lines = [CMD,
             "# Schedule library: sections opened by '#SCHEDULE', columns 11-12 the number",
             "# of final steps kept when the schedule is cut to a short model.",
             "# Section 1: standard, 13 steps; section 2: quick, 4 steps; section 3: refinement."]
    lines += section(2, "standard: stereochemistry first, span grown, soft sphere late", s1)
    lines += section(1, "quick: four steps", s2)
    lines += section(0, "refinement: all groups at full weight", s3)
    with open(os.path.join(libdir, "sched.lib"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
