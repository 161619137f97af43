#!/usr/bin/python3
"""Topology counts of generated models checked against a count made here.

Reads the residue topology library (top.lib) on its own, builds each
sequence of sequences.ali chain by chain as the library describes it
(residue atoms, bonds and impropers, the default first and last patches of
every chain, angles and dihedrals generated from the bonds), and compares
the counts of segments, residues, atoms, bonds, angles, dihedrals and
impropers with the last summary that velk7v7 writes after generating the
same sequence.

usage: count_topology.py <velk7v7> <libs.lib> <top.lib> <sequences.ali> <work dir>
"""
import os
import re
import subprocess
import sys

ONE = {'A': 'ALA', 'R': 'ARG', 'N': 'ASN', 'D': 'ASP', 'C': 'CYS', 'Q': 'GLN', 'E': 'GLU', 'G': 'GLY',
       'H': 'HSD', 'I': 'ILE', 'L': 'LEU', 'K': 'LYS', 'M': 'MET', 'F': 'PHE', 'P': 'PRO', 'S': 'SER',
       'T': 'THR', 'W': 'TRP', 'Y': 'TYR', 'V': 'VAL'}


def read_library(path):
    entries, default, auto, cur = {}, ['NONE', 'NONE'], set(), None
    for line in open(path):
        w = line.split('!')[0].split()
        if not w or line.startswith('*'):
            continue
        key = w[0].upper()[:4]
        if key in ('RESI', 'PRES'):
            cur = entries.setdefault(w[1], {'atoms': [], 'bonds': [], 'imps': [], 'dele': [],
                                            'patch': list(default)})
        elif key == 'DEFA':
            for k in range(1, len(w) - 1, 2):
                default[0 if w[k].upper().startswith('FIRS') else 1] = w[k + 1]
        elif key == 'AUTO':
            auto.update(x.upper()[:4] for x in w[1:])
        elif cur is None:
            continue
        elif key == 'ATOM':
            cur['atoms'].append(w[1])
        elif key in ('BOND', 'DOUB'):
            cur['bonds'] += [tuple(w[k:k + 2]) for k in range(1, len(w) - 1, 2)]
        elif key in ('IMPR', 'IMPH'):
            cur['imps'] += [tuple(w[k:k + 4]) for k in range(1, len(w) - 3, 4)]
        elif key == 'DELE' and w[1].upper().startswith('ATOM'):
            cur['dele'] += w[2:]
        elif key == 'PATC':
            for k in range(1, len(w) - 1, 2):
                cur['patch'][0 if w[k].upper().startswith('FIRS') else 1] = w[k + 1]
    return entries, auto


def resolve(ref, residues):
    """(residue, name) of a reference against a list of model residues."""
    m = re.match(r'^(\d+):(.*)$', ref)
    pos, rest = (int(m.group(1)), m.group(2)) if m else (1, ref)
    shift = {'-': -1, '+': 1, '#': 2}.get(rest[:1], 0)
    if rest[:1] in '-+#*' and rest:
        rest = rest[1:]
    return residues[pos - 1] + shift, rest


def count(chains, lib, auto):
    atoms = []          # (residue, name), in model order; None once deleted
    index = {}          # (residue, name) -> atom number
    bonds, imps = [], []
    nres = 0

    def features(refs_list, residues, out):
        for refs in refs_list:
            if 'UNDF' in refs:
                continue
            keys = [resolve(r, residues) for r in refs]
            if all(k in index for k in keys):
                out.append(tuple(index[k] for k in keys))

    def patch(name, residue):
        p = lib[name]
        for ref in p['atoms']:
            key = resolve(ref, [residue])
            if key not in index:
                index[key] = len(atoms)
                atoms.append(key)
        features([(b) for b in p['bonds']], [residue], bonds)
        features(p['imps'], [residue], imps)
        for ref in p['dele']:
            key = resolve(ref, [residue])
            if key in index:
                gone = index.pop(key)
                atoms[gone] = None
                bonds[:] = [b for b in bonds if gone not in b]
                imps[:] = [i for i in imps if gone not in i]

    for chain in chains:
        first = nres + 1
        names = [ONE[c] for c in chain]
        for k, name in enumerate(names):
            r = first + k
            for a in lib[name]['atoms']:
                index[(r, a)] = len(atoms)
                atoms.append((r, a))
        nres += len(names)
        for k, name in enumerate(names):
            features(lib[name]['bonds'], [first + k], bonds)
        for k, name in enumerate(names):
            features(lib[name]['imps'], [first + k], imps)
        for end, r in ((0, first), (1, nres)):
            pname = lib[names[r - first]]['patch'][end]
            if pname.upper() != 'NONE':
                patch(pname, r)

    assert len(set(tuple(sorted(b)) for b in bonds)) == len(bonds), 'a bond listed twice'
    neighbours = {}
    for i, j in bonds:
        neighbours.setdefault(i, []).append(j)
        neighbours.setdefault(j, []).append(i)
    deg = {a: len(n) for a, n in neighbours.items()}
    nang = sum(d * (d - 1) // 2 for d in deg.values()) if 'ANGL' in auto else None
    ndih = sum((deg[j] - 1) * (deg[k] - 1) for j, k in bonds) if 'DIHE' in auto else None
    natm = sum(1 for a in atoms if a is not None)
    return [len(chains), nres, natm, len(bonds), nang, ndih, len(imps)]


def read_sequences(path):
    seqs, code, lines, header = {}, None, [], False
    for line in open(path):
        if line.startswith('>P1;'):
            code, lines, header = line[4:].strip(), [], True
        elif code and header:
            header = False
        elif code:
            lines.append(line.strip())
            if line.strip().endswith('*'):
                seqs[code] = ''.join(lines).rstrip('*')
                code = None
    return seqs


def main():
    prog, libs, toplib, ali, work = sys.argv[1:6]
    os.makedirs(work, exist_ok=True)
    lib, auto = read_library(toplib)
    failed = 0
    for code, seq in read_sequences(ali).items():
        expected = count(seq.split('/'), lib, auto)
        script = os.path.join(work, code + '.top')
        with open(script, 'w') as f:
            f.write("READ_TOPOLOGY FILE = '${VELK_LIB}/top.lib'\n"
                    "SET OUTPUT_CONTROL = 1 1 0 1 1\n"
                    f"READ_ALIGNMENT FILE = '{os.path.abspath(ali)}', ALIGN_CODES = '{code}'\n"
                    f"GENERATE_TOPOLOGY SEQUENCE = '{code}'\n")
        env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(os.path.abspath(libs)))
        run = subprocess.run([prog, code + '.top'], cwd=work, env=env, capture_output=True, text=True)
        log = open(os.path.join(work, code + '.log')).read().splitlines()
        got = None
        for k, line in enumerate(log):
            if line.startswith('genseg______>') and k + 2 < len(log):
                got = [int(x) for x in log[k + 2].split()]
        bad = [l for l in log if re.match(r'^\S{6,}[WE]> ', l)]
        if run.returncode != 0 or got != expected or bad:
            failed += 1
            print(f'FAIL {code}: status {run.returncode}, counts {got}, expected {expected}, {bad[:3]}')
        else:
            print(f'ok {code}: {got}')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
