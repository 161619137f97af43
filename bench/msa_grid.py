#!/usr/bin/python3
"""Sum-of-pairs score (SP) of MALIGN against structural references, over a
grid of its gap penalties (GAP_PENALTIES_1D on the scale of lib/as1.sim.mat),
beside clustalo and mafft at their defaults.

Families from Debian's structure packages (not the ldh/ and trypsins/
folders of theseus-examples): three aspartic proteases (t-coffee-examples
struc1-3), the zinc fingers of mustang, the cytochromes c of
theseus-examples and the cysteine-rich TNF receptor domains of
t-coffee-examples (sample_3Dseq1).  The reference of every pair of members
is TM-align's alignment, its structurally equivalent pairs those it marks
with ':'.  SP of a family = the share of the reference pairs, over all
member pairs, that the multiple alignment puts in one column.  Prints the SP
of every family and their mean for every grid point, the peers', and the
best point.
With MODE=zalign, ZALIGN instead: at its defaults on the structures and on
the sequences alone, then on the structures the residue feature alone, the
superposed-distance feature alone and both (WEIGHTS, the first two
FEATURE_WEIGHTS of each run, comma-separated), at the default gaps and over
the grid of FEATURE_GAP_PENALTIES (ZALIGN's own gap values; with the residue
feature on, larger values are cheaper gaps).
usage: bench/msa_grid.py [build dir]
  GRID_GO, GRID_GE: the grid (blank-separated values); MODE; WEIGHTS
"""
import gzip, itertools, os, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gap_grid import TC, TH, MU, tmalign, pairs_of, read_fasta  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                        os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'build'))
MODE = os.environ.get('MODE', 'malign')
GRID = {'malign': ('-900 -1200 -1500 -1800 -2400 -3000 -4000', '-50 -100 -170 -250 -350 -500'),
        'zalign': ('0 500 1000 1500 2000', '1000 1200 1400 1600')}[MODE]
GO = [int(v) for v in os.environ.get('GRID_GO', GRID[0]).split()]
GE = [int(v) for v in os.environ.get('GRID_GE', GRID[1]).split()]
WEIGHTS = os.environ.get('WEIGHTS', '1 0,0 1,1 1,2 1,3 1').split(',')


def families(work):
    """Family name -> list of (code, PDB file in the work directory)."""
    crd = [l.split()[2] for l in open(os.path.join(TC, 'sample_3Dseq1.template')) if l.startswith('>')][:10]
    src = {
        'asp': [os.path.join(TC, f'struc{k}.pdb.gz') for k in (1, 2, 3)],
        'znf': [os.path.join(MU, f) for f in ('1sp1.pdb', '1sp2.pdb', '3znf.pdb')],
        'cytc': [os.path.join(TH, f) for f in sorted(os.listdir(TH)) if f.endswith('.pdb.gz')],
        'crd': [os.path.join(TC, f + '.gz') for f in crd],
    }
    out = {}
    for fam, files in src.items():
        out[fam] = []
        for f in files:
            code = fam + '_' + os.path.basename(f).split('.')[0].lower()
            name = os.path.join(work, code + '.pdb')
            opener = gzip.open if f.endswith('.gz') else open
            with opener(f, 'rt') as i, open(name, 'w') as o:
                o.write(i.read())
            out[fam].append((code, name))
    return out


def references(fams):
    """Family -> (sequences by code, reference pairs by code pair)."""
    refs = {}
    for fam, members in fams.items():
        seqs, ref = {}, {}
        for (ca, fa), (cb, fb) in itertools.combinations(members, 2):
            r1, m, r2 = tmalign(fa, fb)
            seqs.setdefault(ca, r1.replace('-', ''))
            seqs.setdefault(cb, r2.replace('-', ''))
            ref[(ca, cb)] = pairs_of(r1, r2, m)
        refs[fam] = (seqs, ref)
    return refs


def sp(rows, ref):
    """Share of the reference pairs that the rows (code -> aligned row) hold."""
    hit = total = 0
    for (a, b), pairs in ref.items():
        hit += len(pairs_of(rows[a], rows[b]) & pairs)
        total += len(pairs)
    return hit / max(total, 1)


def main():
    work = tempfile.mkdtemp(prefix='velk_msa_grid_')
    try:
        fams = families(work)
        refs = references(fams)
        os.chdir(work)
        for fam, (seqs, ref) in refs.items():
            with open(fam + '.fa', 'w') as f:
                for c, s in seqs.items():
                    f.write(f'>{c}\n{s}\n')
            with open(fam + '_sequence.ali', 'w') as f:
                for c, s in seqs.items():
                    f.write(f'>P1;{c}\nsequence:{c}::::::::\n{s}*\n')
            with open(fam + '_structure.ali', 'w') as f:
                for c, s in seqs.items():
                    f.write(f'>P1;{c}\nstructureX:{c}:FIRST:@:END:@::::\n{s}*\n')
        peers = {}
        for fam in refs:
            if shutil.which('clustalo'):
                subprocess.run(['clustalo', '-i', fam + '.fa', '-o', 'p.fa', '--force', '--threads=1'], check=True)
                peers.setdefault('clustalo', {})[fam] = sp(read_fasta('p.fa'), refs[fam][1])
            if shutil.which('mafft'):
                with open('p.fa', 'w') as o:
                    subprocess.run(['mafft', '--quiet', '--thread', '1', fam + '.fa'], stdout=o, check=True)
                peers.setdefault('mafft', {})[fam] = sp(read_fasta('p.fa'), refs[fam][1])
        env = dict(os.environ, LIBS_LIB7v7=os.path.join(BUILD, 'velk7v7.libs'))

        def ours(command, setting, kind='sequence'):
            """SP per family of the command with the keyword setting; the
            entries are sequences, or structures read from their files."""
            with open('grid.top', 'w') as t:
                for fam in refs:
                    t.write(f"READ_ALIGNMENT FILE = '{fam}_{kind}.ali', ALIGN_CODES = 'all', ALIGNMENT_FORMAT = 'PIR', "
                            f"ATOM_FILES_DIRECTORY = '{work}'\n"
                            f"{command} {setting}\n"
                            f"WRITE_ALIGNMENT FILE = 'out_{fam}.fa', ALIGNMENT_FORMAT = 'FASTA'\n")
            for fam in refs:
                if os.path.exists(f'out_{fam}.fa'): os.remove(f'out_{fam}.fa')
            # A run that stops (exit status 1) scores 0 from the family it stopped at.
            subprocess.run([os.path.join(BUILD, 'velk7v7'), 'grid.top'], env=env, capture_output=True)
            return {fam: sp(read_fasta(f'out_{fam}.fa'), refs[fam][1]) if os.path.exists(f'out_{fam}.fa') else 0.0
                    for fam in refs}

        mean = lambda d: sum(d.values()) / len(d)
        line = lambda label, d: print(f'{label:34s}' + ''.join(f'{d[f]:7.3f}' for f in refs) + f'{mean(d):8.3f}',
                                      flush=True)
        print(', '.join(f'{fam} {len(seqs)} members' for fam, (seqs, ref) in refs.items()))
        print(f'{"":34s}' + ''.join(f'{f:>7s}' for f in refs) + '    mean')
        for name, d in peers.items():
            line(name + ' (defaults)', d)
        grid = list(itertools.product(GO, GE))
        if MODE == 'malign':
            line('MALIGN (defaults)', ours('MALIGN', ''))
            results = {}
            for go, ge in grid:
                results[(go, ge)] = ours('MALIGN', f'GAP_PENALTIES_1D = {go} {ge}')
                line(f'MALIGN {go} {ge}', results[(go, ge)])
            best = max(results, key=lambda k: mean(results[k]))
            print(f'best: GAP_PENALTIES_1D = {best[0]} {best[1]}: {mean(results[best]):.3f}')
            return
        # ZALIGN at its defaults (on the structures, and on the sequences
        # alone: no distance feature then); then each feature alone and both,
        # at the default gaps and over the grid.
        line('ZALIGN (defaults)', ours('ZALIGN', '', 'structure'))
        line('ZALIGN (defaults), sequences', ours('ZALIGN', '', 'sequence'))
        for weights in WEIGHTS:
            setting = f'FEATURE_WEIGHTS = {weights} 0 0 0 0'
            line(f'ZALIGN {weights} (default gaps)', ours('ZALIGN', setting, 'structure'))
            results = {}
            for go, ge in grid:
                results[(go, ge)] = ours('ZALIGN', f'{setting}, FEATURE_GAP_PENALTIES = {go} {ge}', 'structure')
                line(f'ZALIGN {weights} {go} {ge}', results[(go, ge)])
            best = max(results, key=lambda k: mean(results[k]))
            print(f'best for weights {weights}: FEATURE_GAP_PENALTIES = {best[0]} {best[1]}: {mean(results[best]):.3f}')
    finally:
        if not os.environ.get('KEEP'): shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
