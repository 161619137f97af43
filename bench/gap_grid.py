#!/usr/bin/python3
"""Grid of the default gap penalties of ALIGN (GAP_PENALTIES_1D on the scale
of lib/as1.sim.mat) against structural reference alignments.

Pairs of chains from Debian's structure packages (not the ldh/ and
trypsins/ folders of theseus-examples): the cytochromes c of theseus-examples,
the cysteine-rich TNF receptor domains of t-coffee-examples
(sample_3Dseq1) and the zinc fingers of mustang.  The reference of a pair is
TM-align's alignment; its structurally equivalent pairs are those it marks
with ':' (CA within 5 A after superposition).  Accuracy = the share of those
pairs that an alignment reproduces.  needle (EMBOSS, its defaults) runs on
the same pairs.  Prints the mean accuracy of every grid point, needle's, and
the best point, overall and for the pairs below 40 % identity.
With GRID_MODE=align2d the grid is over ALIGN2D's structure-dependent gap
terms (GAP_PENALTIES_2D, the lines of GRID_2D, one setting of nine values a
line) at GAP_PENALTIES_1D GRID_GO x GRID_GE (default the keyword default):
the first chain of a pair is the template structure, the second its
sequence; ALIGN at the same gap penalties is printed beside.
usage: bench/gap_grid.py [build dir]
"""
import gzip, itertools, os, shutil, subprocess, sys, tempfile

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SRC, 'tests', 'cross'))
from structural_pairs import equivalent_pairs, tmalign_rows  # noqa: E402
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SRC, 'build'))
TC = '/usr/share/doc/t-coffee/examples'
TH = '/usr/share/doc/theseus/examples/cytochromes'
MU = '/usr/share/doc/mustang/examples'
MODE = os.environ.get('GRID_MODE', 'align')
GO = [int(v) for v in os.environ.get('GRID_GO', '-450 -900 -1200 -1500 -1800 -2100 -2400 -3000' if MODE == 'align'
                                     else '-1500').split()]
GE = [int(v) for v in os.environ.get('GRID_GE', '-50 -100 -170 -250 -350' if MODE == 'align' else '-350').split()]
# ALIGN2D's gap terms: helix, strand, buried, straight, CA distance, distance
# offset, exponent, gap diagonal, position weight.
GRID_2D = [l.split() for l in os.environ.get('GRID_2D', '1.0 1.2 1.8 1.2 0.6 8.6 1.2 0.0 0.0').splitlines()
           if l.strip()]


def chains(work):
    """Families as lists of PDB files in the work directory."""
    fams = {}
    crd = [l.split()[2] for l in open(os.path.join(TC, 'sample_3Dseq1.template')) if l.startswith('>')]
    fams['crd'] = crd[:12]
    fams['cytc'] = [f for f in sorted(os.listdir(TH)) if f.endswith('.pdb.gz')]
    fams['znf'] = ['1sp1.pdb', '1sp2.pdb', '3znf.pdb']
    out = {}
    for fam, files in fams.items():
        out[fam] = []
        for f in files:
            src = os.path.join({'crd': TC, 'cytc': TH, 'znf': MU}[fam], f + ('.gz' if fam == 'crd' else ''))
            name = os.path.join(work, fam + '_' + os.path.basename(f).split('.')[0] + '.pdb')
            opener = gzip.open if src.endswith('.gz') else open
            with opener(src, 'rt') as i, open(name, 'w') as o:
                o.write(i.read())
            out[fam].append(name)
    return out


# The reference pairs come from the cross-checks' helper (msa_grid.py takes
# them from here under these names).
tmalign = tmalign_rows
pairs_of = equivalent_pairs


def read_fasta(path):
    rows, cur = {}, None
    for l in open(path):
        l = l.strip()
        if l.startswith('>'):
            cur = l[1:].split()[0].split(';')[-1]
            rows[cur] = ''
        elif cur:
            rows[cur] += l
    return rows


def main():
    work = tempfile.mkdtemp(prefix='velk_gap_grid_')
    try:
        fams = chains(work)
        cases = []
        for fam, files in fams.items():
            for a, b in itertools.combinations(files, 2):
                r1, m, r2 = tmalign(a, b)
                s1, s2 = r1.replace('-', ''), r2.replace('-', '')
                ref = pairs_of(r1, r2, m)
                if len(ref) < 5 or s1 == s2:
                    continue
                ident = sum(x == y and x != '-' for x, y in zip(r1, r2)) / min(len(s1), len(s2))
                cases.append((fam, s1, s2, ref, ident, a))
        os.chdir(work)
        # needle with its defaults.
        needle = []
        for n, (fam, s1, s2, ref, ident, pdb) in enumerate(cases):
            open('a.fa', 'w').write('>a\n' + s1 + '\n')
            open('b.fa', 'w').write('>b\n' + s2 + '\n')
            subprocess.run(['needle', '-asequence', 'a.fa', '-bsequence', 'b.fa', '-auto', '-aformat3', 'fasta',
                            '-outfile', 'n.fa'], capture_output=True, check=True)
            rows = list(read_fasta('n.fa').values())
            needle.append(len(pairs_of(rows[0], rows[1]) & ref) / len(ref))
        # One job per grid point: every pair read, aligned and written.
        with open('pairs.ali', 'w') as f:
            for n, (fam, s1, s2, ref, ident, pdb) in enumerate(cases):
                for k, s in (('a', s1), ('b', s2)):
                    f.write(f'>P1;p{n}{k}\nsequence:p{n}{k}::::::::\n{s}*\n')
        env = dict(os.environ, LIBS_LIB7v7=os.path.join(BUILD, 'velk7v7.libs'))
        # For ALIGN2D the first chain of a pair is its structure.
        with open('pairs2d.ali', 'w') as f:
            for n, (fam, s1, s2, ref, ident, pdb) in enumerate(cases):
                f.write(f'>P1;p{n}a\nstructureX:{os.path.basename(pdb)}:FIRST:@:LAST:@::::\n{s1}*\n')
                f.write(f'>P1;p{n}b\nsequence:p{n}b::::::::\n{s2}*\n')

        def run(points, command):
            """Accuracy per case of every grid point; command(go, ge, point) is the alignment line."""
            results = {}
            for go, ge, point in points:
                with open('grid.top', 'w') as t:
                    for n in range(len(cases)):
                        t.write(f"READ_ALIGNMENT FILE = '{'pairs2d.ali' if 'ALIGN2D' in command(go, ge, point) else 'pairs.ali'}', "
                                f"ALIGN_CODES = 'p{n}a' 'p{n}b', ALIGNMENT_FORMAT = 'PIR'\n"
                                f"{command(go, ge, point)}\n"
                                f"WRITE_ALIGNMENT FILE = 'out{n}.fa', ALIGNMENT_FORMAT = 'FASTA'\n")
                subprocess.run([os.path.join(BUILD, 'velk7v7'), 'grid.top'], env=env, capture_output=True, check=True)
                acc = []
                for n, (fam, s1, s2, ref, ident, pdb) in enumerate(cases):
                    rows = read_fasta(f'out{n}.fa')
                    acc.append(len(pairs_of(rows[f'p{n}a'], rows[f'p{n}b']) & ref) / len(ref))
                results[(go, ge, point)] = acc
            return results

        gaps = list(itertools.product(GO, GE))
        align = run([(go, ge, '') for go, ge in gaps], lambda go, ge, p: f"ALIGN GAP_PENALTIES_1D = {go} {ge}")
        results = align
        if MODE == 'align2d':
            results = run([(go, ge, ' '.join(p)) for go, ge in gaps for p in GRID_2D],
                          lambda go, ge, p: f"ALIGN2D GAP_PENALTIES_1D = {go} {ge}, GAP_PENALTIES_2D = {p}, "
                                            "ATOM_FILES_DIRECTORY = './'")
        low = [k for k, c in enumerate(cases) if c[4] < 0.4]
        mean = lambda v, idx: sum(v[k] for k in idx) / max(len(idx), 1)
        every = list(range(len(cases)))
        print(f'{len(cases)} pairs ({len(low)} below 40 % identity): ' +
              ', '.join(f'{f} {sum(c[0] == f for c in cases)}' for f in fams))
        print('GO      GE     accuracy  below 40 %' + ('  GAP_PENALTIES_2D' if MODE == 'align2d' else ''))
        for (go, ge, point), acc in results.items():
            print(f'{go:6d} {ge:5d}   {mean(acc, every):.3f}     {mean(acc, low):.3f}   {point}')
        if MODE == 'align2d':
            for (go, ge, point), acc in align.items():
                print(f'ALIGN {go} {ge}     {mean(acc, every):.3f}     {mean(acc, low):.3f}')
        print(f'needle (defaults)  {mean(needle, every):.3f}     {mean(needle, low):.3f}')
        best = max(results, key=lambda k: mean(results[k], every))
        print(f'best: GAP_PENALTIES_1D = {best[0]} {best[1]}' + (f', GAP_PENALTIES_2D = {best[2]}' if best[2] else '') +
              f': {mean(results[best], every):.3f}, below 40 % {mean(results[best], low):.3f}')
    finally:
        if not os.environ.get('KEEP'): shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
