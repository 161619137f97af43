#!/usr/bin/env python3
"""Writes examples/seqdb.ali, the sequence database of the search example,
from public files of Debian packages: the cytochrome c atom files of
theseus-examples (all but d1m60a_, the modelling target's own structure;
the sequence read from the alpha-carbon records), the five globins of
tests/scripts/globins.ali and the domain sequences of emboss-test's
swsmall.fasta.

usage: tools/make_example_seqdb.py > examples/seqdb.ali
"""
import glob
import gzip
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CYT = '/usr/share/doc/theseus/examples/cytochromes'
SWSMALL = '/usr/share/EMBOSS/test/data/structure/swsmall.fasta'
THREE = {'ALA': 'A', 'ARG': 'R', 'ASN': 'N', 'ASP': 'D', 'CYS': 'C', 'GLN': 'Q', 'GLU': 'E',
         'GLY': 'G', 'HIS': 'H', 'ILE': 'I', 'LEU': 'L', 'LYS': 'K', 'MET': 'M', 'PHE': 'F',
         'PRO': 'P', 'SER': 'S', 'THR': 'T', 'TRP': 'W', 'TYR': 'Y', 'VAL': 'V'}


def main():
    entries = []
    for f in sorted(glob.glob(CYT + '/d*.pdb.gz')):
        code = os.path.basename(f).split('.')[0].rstrip('_')
        if code == 'd1m60a':
            continue
        seq, seen = [], set()
        for line in gzip.open(f, 'rt'):
            if line.startswith('ATOM') and line[12:16] == ' CA ':
                key = (line[21], line[22:27])
                if key not in seen:
                    seen.add(key)
                    seq.append(THREE.get(line[17:20], 'X'))
        entries.append((code, ''.join(seq)))
    text = open(os.path.join(HERE, '..', 'tests', 'scripts', 'globins.ali')).read()
    for m in re.finditer(r'>P1;(\S+)\n[^\n]*\n([^*]*)\*', text):
        entries.append((m.group(1), re.sub(r'\s', '', m.group(2))))
    name, seqs, order = None, {}, []
    for line in open(SWSMALL):
        if line.startswith('>'):
            fields = line[1:].strip().split('^')
            name = f'{fields[0]}_{fields[2]}'
            order.append(name)
            seqs[name] = ''
        else:
            seqs[name] += line.strip()
    entries += [(n, seqs[n]) for n in order]
    codes = [c for c, _ in entries]
    assert len(codes) == len(set(codes)), 'codes must be unique'
    out = sys.stdout
    out.write('C; Sequence database of the search example: nine cytochromes c (from\n'
              'C; their atom files), five globins and 143 unrelated domains.  See README.md.\n'
              'C; Written by: tools/make_example_seqdb.py > examples/seqdb.ali\n\n')
    for code, seq in entries:
        out.write(f'>P1;{code}\nsequence:{code}:::::::0.00: 0.00\n')
        for i in range(0, len(seq), 75):
            out.write(seq[i:i + 75] + '\n')
        out.write('*\n\n')


if __name__ == '__main__':
    main()
