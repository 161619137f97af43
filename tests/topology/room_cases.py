#!/usr/bin/python3
"""Topologies of every size fit: generated sequences of 200 to 2,000 residues.

Each case writes its own alignment of random sequences (fixed seed) and a
script that generates the target's topology, then checks that the job ends
normally, that no limit was reported exceeded (message 223), and that the
counts of the last summary equal the count made from top.lib on its own
(count_topology.py).  The cases cover a long target aligned with few gaps,
a sequence-only entry, two chains, a segment added to a model that holds
one (all with their default end patches), a model built and written,
and targets of 1,030 and 2,000
residues.

usage: room_cases.py <velk7v7> <libs.lib> <top.lib> <work dir>
"""
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import count_topology  # noqa: E402

AMINO = 'ACDEFGHIKLMNPQRSTVWY'


def sequence(rng, n):
    return ''.join(rng.choice(AMINO) for _ in range(n))


def gapped(rng, seq, gaps):
    """The sequence with `gaps` single-residue gaps at random positions."""
    s = list(seq)
    for p in sorted(rng.sample(range(1, len(s) - 1), gaps), reverse=True):
        s.insert(p, '-')
    return ''.join(s)


def entry(code, text):
    return f'>P1;{code}\nsequence:{code}:::::::-1.00:-1.00\n{text}*\n\n'


def cases(rng):
    """(name, alignment text, script body, chains of the model in order)."""
    out = []
    # A 323-residue target aligned with a longer sequence, few gap columns.
    t = sequence(rng, 323)
    # It is also built from internal coordinates and written.
    out.append(('target323', entry('other', sequence(rng, 327)) + entry('target', gapped(rng, t, 4)),
                "GENERATE_TOPOLOGY SEQUENCE = 'target'\n"
                "READ_PARAMETERS FILE = '${VELK_LIB}/par.lib'\n"
                "BUILD_MODEL\nWRITE_MODEL FILE = 'target323.pdb'\n", [t]))
    # A sequence-only entry of 200 residues, alone in its alignment.
    s = sequence(rng, 200)
    out.append(('sequence200', entry('target', s), "GENERATE_TOPOLOGY SEQUENCE = 'target'\n", [s]))
    # Two chains of 104 residues in one entry.
    a, b = sequence(rng, 104), sequence(rng, 104)
    out.append(('chains2x104', entry('target', a + '/' + b), "GENERATE_TOPOLOGY SEQUENCE = 'target'\n", [a, b]))
    # A segment added to a model that already holds one.
    a, b = sequence(rng, 180), sequence(rng, 180)
    out.append(('added_segment', entry('first', a) + entry('second', b),
                "GENERATE_TOPOLOGY SEQUENCE = 'first'\n"
                "GENERATE_TOPOLOGY SEQUENCE = 'second', ADD_SEGMENT = ON\n", [a, b]))
    # Long targets.
    for n in (1030, 2000):
        s = sequence(rng, n)
        out.append((f'target{n}', entry('target', s), "GENERATE_TOPOLOGY SEQUENCE = 'target'\n", [s]))
    return out


def run(prog, libs, work, name, ali, body):
    with open(os.path.join(work, name + '.ali'), 'w') as f:
        f.write(ali)
    codes = ' '.join(f"'{c}'" for c in re.findall(r'^>P1;(\S+)', ali, re.M))
    with open(os.path.join(work, name + '.top'), 'w') as f:
        f.write("READ_TOPOLOGY FILE = '${VELK_LIB}/top.lib'\n"
                "SET OUTPUT_CONTROL = 1 1 0 1 1\n"
                f"READ_ALIGNMENT FILE = '{name}.ali', ALIGN_CODES = {codes}\n" + body)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(os.path.abspath(libs)))
    done = subprocess.run([prog, name + '.top'], cwd=work, env=env, capture_output=True, text=True)
    return done.returncode, open(os.path.join(work, name + '.log')).read().splitlines()


def last_counts(log):
    got = None
    for k, line in enumerate(log):
        if line.startswith('genseg______>') and k + 2 < len(log):
            got = [int(x) for x in log[k + 2].split()]
    return got


def main():
    prog, libs, toplib, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    lib, auto = count_topology.read_library(toplib)
    failed = 0
    for name, ali, body, chains in cases(random.Random(57)):
        status, log = run(prog, libs, work, name, ali, body)
        expected = count_topology.count(chains, lib, auto)
        got = last_counts(log)
        limits = [l for l in log if re.match(r'^\S{7}_?223E> ', l)]
        model = os.path.join(work, name + '.pdb')
        if os.path.exists(model):
            written = sum(1 for l in open(model) if l.startswith('ATOM'))
            if written != expected[2]:
                limits.append(f'{written} atoms written')
        if status != 0 or limits or got != expected:
            failed += 1
            print(f'FAIL {name}: status {status}, counts {got}, expected {expected}, {limits[:2]}')
        else:
            print(f'ok {name}: {got}')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
