#!/usr/bin/python3
"""ALIGN3D beside TM-align on pairs of real chains (the families of
bench/gap_grid.py: cytochromes c, cysteine-rich TNF receptor domains, zinc
fingers), each started from no alignment with the keyword defaults.  The TM-score of our
alignment is TM-align's own score of it (TMalign -I, superposition
optimised for that fixed alignment), the mean of its two normalisations;
TM-align's is the same mean for its own alignment.  Prints both means, the
worst pair of each, the processor times of the two whole runs and the
ratios.
usage: bench/align3d_tmalign.py [build dir]
"""
import itertools, os, re, resource, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gap_grid import BUILD, chains, read_fasta  # noqa: E402


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def tm_scores(text):
    v = [float(x) for x in re.findall(r'^TM-score= ([0-9.]+)', text, re.M)]
    return sum(v[:2]) / 2 if len(v) >= 2 else 0.0


def main():
    work = tempfile.mkdtemp(prefix='velk_align3d_bench_')
    try:
        fams = chains(work)
        os.chdir(work)
        pairs = [(a, b) for files in fams.values() for a, b in itertools.combinations(files, 2)]
        pairs = [p for p in pairs if 'cytc' not in p[0]] + [p for p in pairs if 'cytc' in p[0]][:10]
        # Keywords to try beside the defaults, e.g. ", ALIGN3D_REPEAT = OFF".
        extra = os.environ.get('ALIGN3D_KEYWORDS', '')
        with open('job.top', 'w') as t:
            for n, (a, b) in enumerate(pairs):
                t.write(f"ALIGN3D ALIGN_CODES = 'a{n}' 'b{n}', ATOM_FILES = '{os.path.basename(a)}' "
                        f"'{os.path.basename(b)}', ATOM_FILES_DIRECTORY = './'{extra}\n"
                        f"WRITE_ALIGNMENT FILE = 'out{n}.fa', ALIGNMENT_FORMAT = 'FASTA'\n"
                        "DELETE_ALIGNMENT\n")
        env = dict(os.environ, LIBS_LIB7v7=os.path.join(BUILD, 'velk7v7.libs'))
        t0 = child_cpu()
        subprocess.run([os.path.join(BUILD, 'velk7v7'), 'job.top'], env=env, capture_output=True, check=True)
        ours_time = child_cpu() - t0
        peer, ours = [], []
        t0 = child_cpu()
        for a, b in pairs:
            peer.append(tm_scores(subprocess.run(['TMalign', a, b], capture_output=True, text=True).stdout))
        peer_time = child_cpu() - t0
        for n, (a, b) in enumerate(pairs):
            rows = list(read_fasta(f'out{n}.fa').values())
            with open('ours.fa', 'w') as f:
                f.write(f'>a\n{rows[0]}\n>b\n{rows[1]}\n')
            ours.append(tm_scores(subprocess.run(['TMalign', a, b, '-I', 'ours.fa'], capture_output=True,
                                                 text=True).stdout))
        mean = lambda v: sum(v) / len(v)
        for n, (a, b) in enumerate(pairs):
            if ours[n] < peer[n] - 0.1:
                print(f'  {os.path.basename(a)} {os.path.basename(b)}: ALIGN3D {ours[n]:.3f}, TM-align {peer[n]:.3f}')
        print(f'{len(pairs)} pairs: mean TM-score ALIGN3D {mean(ours):.4f} (worst {min(ours):.3f}), '
              f'TM-align {mean(peer):.4f} (worst {min(peer):.3f}); ratio {mean(ours) / mean(peer):.3f}')
        print(f'processor time: ALIGN3D {ours_time:.2f} s, TM-align {peer_time:.2f} s; '
              f'ratio {ours_time / max(peer_time, 1e-3):.2f}')
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
