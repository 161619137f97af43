#!/usr/bin/python3
"""zalign at its defaults (residue and superposed-distance features) against
each of the two features alone, on real families from Debian's structure
packages: three aspartic proteases (t-coffee-examples struc1-3) and three
zinc fingers (mustang's examples).

The reference of every pair of members is TM-align's alignment, its
structurally equivalent pairs those it marks with ':'.  SP = the share of
those pairs, over all member pairs, that zalign's alignment puts in one
column.  Prints the SP of each run.  At the defaults the SP of every family
must be at least that of either feature alone at the same gap values, and
at least 0.85.

usage: zalign_defaults_cross.py <velk7v7> <libs.lib> <lib dir> <work dir>
Exit status 77 (skipped) when TM-align or the structures are not installed."""
import gzip
import itertools
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from structural_pairs import equivalent_pairs, tmalign_rows  # noqa: E402

velk, libs, libdir, work = sys.argv[1:5]
TC = '/usr/share/doc/t-coffee/examples'
MU = '/usr/share/doc/mustang/examples'
FAMILIES = {
    'asp': [os.path.join(TC, f'struc{k}.pdb.gz') for k in (1, 2, 3)],
    'znf': [os.path.join(MU, f) for f in ('1sp1.pdb', '1sp2.pdb', '3znf.pdb')],
}
RUNS = [('defaults', ''), ('residue alone', 'FEATURE_WEIGHTS = 1 0 0 0 0 0'),
        ('distance alone', 'FEATURE_WEIGHTS = 0 1 0 0 0 0')]
if not shutil.which('TMalign') or not all(os.path.exists(f) for fs in FAMILIES.values() for f in fs):
    print('TM-align or the structures are not installed')
    sys.exit(77)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)

failures = []
for fam, files in FAMILIES.items():
    codes = []
    for f in files:
        code = fam + '_' + os.path.basename(f).split('.')[0]
        with (gzip.open if f.endswith('.gz') else open)(f, 'rt') as i, open(os.path.join(work, code + '.pdb'), 'w') as o:
            o.write(i.read())
        codes.append(code)
    seqs, ref = {}, {}
    for a, b in itertools.combinations(codes, 2):
        r1, marks, r2 = tmalign_rows(a + '.pdb', b + '.pdb', cwd=work)
        seqs.setdefault(a, r1.replace('-', ''))
        seqs.setdefault(b, r2.replace('-', ''))
        ref[(a, b)] = equivalent_pairs(r1, r2, marks)
    with open(os.path.join(work, fam + '.ali'), 'w') as f:
        for c in codes:
            f.write(f'>P1;{c}\nstructureX:{c}:FIRST:@:END:@::::\n{seqs[c]}*\n')
    sp = {}
    for name, setting in RUNS:
        out = os.path.join(work, 'out.fa')
        if os.path.exists(out):
            os.remove(out)
        with open(os.path.join(work, 'job.top'), 'w') as t:
            t.write(f"READ_ALIGNMENT FILE = '{fam}.ali', ALIGN_CODES = 'all', ATOM_FILES_DIRECTORY = './'\n"
                    f"ZALIGN {setting}\nWRITE_ALIGNMENT FILE = 'out.fa', ALIGNMENT_FORMAT = 'FASTA'\n")
        r = subprocess.run([velk, 'job.top'], cwd=work, env=dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=libdir), capture_output=True)
        if r.returncode != 0 or not os.path.exists(out):
            failures.append(f'{fam} {name}: exit status {r.returncode}, no alignment')
            continue
        rows, cur = {}, None
        for line in open(out):
            line = line.strip()
            if line.startswith('>'):
                cur = line[1:].split(';')[-1]
                rows[cur] = ''
            elif cur:
                rows[cur] += line
        hit = sum(len(equivalent_pairs(rows[a], rows[b]) & p) for (a, b), p in ref.items())
        sp[name] = hit / sum(len(p) for p in ref.values())
        print(f'{fam} {name}: SP {sp[name]:.3f}')
    if len(sp) == len(RUNS):
        best = max(sp['residue alone'], sp['distance alone'])
        if sp['defaults'] < best or sp['defaults'] < 0.85:
            failures.append(f'{fam}: SP at the defaults {sp["defaults"]:.3f}, best single feature {best:.3f}')
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
