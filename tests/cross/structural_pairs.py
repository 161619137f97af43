"""TM-align's structurally equivalent residue pairs, the reference of the
alignment cross-checks and of the alignment benchmarks in bench/."""
import subprocess


def tmalign_rows(a, b, cwd=None):
    """TM-align's alignment of structures a and b as three rows, in its own
    order: a's row, the marker row (':' for a structurally equivalent pair),
    b's row."""
    out = subprocess.run(['TMalign', a, b], cwd=cwd, capture_output=True, text=True).stdout.splitlines()
    k = next(i for i, l in enumerate(out) if l.startswith('(":"'))
    return out[k + 1], out[k + 2], out[k + 3]


def equivalent_pairs(r1, r2, marks=None):
    """Residue index pairs (0-based) of two aligned rows; with a marker row,
    only the pairs it marks with ':'."""
    i = j = 0
    got = set()
    for p, (x, y) in enumerate(zip(r1, r2)):
        if x != '-' and y != '-' and (marks is None or marks[p] == ':'):
            got.add((i, j))
        i += x != '-'
        j += y != '-'
    return got
