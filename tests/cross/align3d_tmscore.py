#!/usr/bin/python3
"""align3d with the keyword defaults on small divergent domains beside
TM-align.  For every pair of the given structures align3d runs from no
alignment; TM-align scores that alignment (TMalign -I: the superposition
best for the fixed alignment, TM-score the mean of its two normalisations)
and its own.  align3d must reach TM-align's mean within 1 %, and no pair may
fall more than 0.1 below TM-align's.

usage: align3d_tmscore.py <velk7v7> <libs.lib> <lib dir> <work dir> <pdb> <pdb> [<pdb> ...]
Exit status 77 (skipped) without TMalign or with fewer than two structures."""
import itertools
import os
import re
import shutil
import subprocess
import sys

velk, libs, libdir, work = sys.argv[1:5]
pdbs = [p for p in sys.argv[5:] if os.path.exists(p)]
tmalign = shutil.which("TMalign")
if len(pdbs) < 2 or not tmalign:
    print("TMalign or the structures not installed: skipped")
    sys.exit(77)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
for p in pdbs:
    shutil.copy(p, work)
names = [os.path.splitext(os.path.basename(p))[0] for p in pdbs]
pairs = list(itertools.combinations(names, 2))
with open(os.path.join(work, "job.top"), "w") as t:
    for n, (a, b) in enumerate(pairs):
        t.write(f"ALIGN3D ALIGN_CODES = '{a}' '{b}', ATOM_FILES = '{a}' '{b}', ATOM_FILES_DIRECTORY = './'\n"
                f"WRITE_ALIGNMENT FILE = 'out{n}.fa', ALIGNMENT_FORMAT = 'FASTA'\n"
                "DELETE_ALIGNMENT\n")
env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=libdir)
r = subprocess.run([velk, "job.top"], cwd=work, env=env, capture_output=True, text=True)
if r.returncode != 0:
    print("align3d job failed:", r.returncode)
    sys.exit(1)


def tm(args):
    out = subprocess.run([tmalign] + args, cwd=work, capture_output=True, text=True).stdout
    v = [float(x) for x in re.findall(r"^TM-score= ([0-9.]+)", out, re.M)]
    return sum(v[:2]) / 2 if len(v) >= 2 else 0.0


def rows(path):
    seqs, name = {}, None
    for line in open(path):
        line = line.strip()
        if line.startswith(">"):
            name = line[1:]
            seqs[name] = ""
        elif name:
            seqs[name] += line
    return list(seqs.values())


ours, peer, bad = [], [], 0
for n, (a, b) in enumerate(pairs):
    ra, rb = rows(os.path.join(work, f"out{n}.fa"))
    with open(os.path.join(work, "ours.fa"), "w") as f:
        f.write(f">a\n{ra}\n>b\n{rb}\n")
    ours.append(tm([a + ".pdb", b + ".pdb", "-I", "ours.fa"]))
    peer.append(tm([a + ".pdb", b + ".pdb"]))
    if ours[-1] < peer[-1] - 0.1:
        print(f"{a} {b}: align3d {ours[-1]:.3f}, TM-align {peer[-1]:.3f}")
        bad += 1
mo, mp = sum(ours) / len(ours), sum(peer) / len(peer)
print(f"{len(pairs)} pairs: mean TM-score align3d {mo:.4f}, TM-align {mp:.4f}")
sys.exit(0 if mo >= 0.99 * mp and bad == 0 else 1)
