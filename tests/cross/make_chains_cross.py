#!/usr/bin/python3
"""Cross-check of the chain files against gemmi: every chain of the first
model (its ATOM residues, in file order) must have one chain file whose
sequence equals gemmi's one-letter sequence of those residues, and no other
chain file may be written.

usage: make_chains_cross.py <make_chains_dump> <pdb file> <work dir>
Exit status 77 (skipped) when gemmi is not installed."""
import os
import shutil
import subprocess
import sys

try:
    import gemmi
except ImportError:
    print("gemmi is not installed: skipped")
    sys.exit(77)

dump, pdb, work = sys.argv[1:4]
dump = os.path.abspath(dump)
work = os.path.join(work, os.path.basename(pdb))
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
# A one-letter code keeps every chain name within the log line's 7 columns.
shutil.copy(pdb, os.path.join(work, "x.pdb"))
out = subprocess.run([dump, "x.pdb"], check=True, capture_output=True, text=True, cwd=work).stdout

# Our chains: the names of the log lines, in order, and each file's sequence.
ours = []
for line in out.splitlines():
    if not line.startswith("make_chain> writing chain:"):
        continue
    name = line[len("make_chain> writing chain: "):][:7].strip()
    with open(os.path.join(work, name + ".chn")) as f:
        lines = f.read().splitlines()
    header = lines[3].split(":")
    seq = "".join(lines[4:]).rstrip("*")
    ours.append((header[3].strip(), seq))

# gemmi's chains: runs of ATOM residues of one chain name, in file order.
st = gemmi.read_structure(pdb)
theirs = []
for ch in st[0]:
    seq = ""
    for r in ch:
        if r.het_flag != "A":
            continue
        info = gemmi.find_tabulated_residue(r.name)
        seq += info.one_letter_code.upper() if info and info.one_letter_code.strip() else "X"
    if seq:
        theirs.append((ch.name.strip(), seq))

files = sorted(f for f in os.listdir(work) if f.endswith(".chn"))
print(f"{os.path.basename(pdb)}: {len(ours)} chain files, gemmi {len(theirs)} chains, "
      f"{sum(len(s) for _, s in theirs)} residues")
failures = []
if len(files) != len(ours):
    failures.append(f"{len(files)} files written, {len(ours)} logged")
if [c for c, _ in ours] != [c for c, _ in theirs]:
    failures.append(f"chains {[c for c, _ in ours]} against {[c for c, _ in theirs]}")
for (c, a), (_, b) in zip(ours, theirs):
    if a != b:
        failures.append(f"chain {c}:\n  ours  {a}\n  gemmi {b}")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
