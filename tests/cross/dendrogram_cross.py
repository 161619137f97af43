#!/usr/bin/python3
"""Cross-check of the dendrogram command's merge levels against R's hclust.

  dendrogram_cross.py <velk7v7> <libraries file> <workdir>

Random symmetric matrices of 3 to 30 entries with distinct distances (no
ties) are written as distance matrix files; one script runs the dendrogram
command on each, and the levels printed on the tree's entry rows (F10.4)
must equal the merge heights of R's hclust(method = "mcquitty") on the same
matrix to 1e-3, as sorted lists.  Exit status 77 when Rscript is not
installed.
"""
import os
import random
import shutil
import subprocess
import sys

SKIP = 77
TOLERANCE = 1e-3


def write_matrix(path, m):
    with open(path, "w") as f:
        f.write("%4d\n" % len(m))
        for i, row in enumerate(m):
            f.write(("e%d" % (i + 1)).ljust(10) + "".join("%8.2f" % v for v in row) + "\n")


def random_matrix(rng, n):
    # Distances on a 0.01 grid, all different, so that no tie decides a merge.
    values = rng.sample(range(100, 10000), n * (n - 1) // 2)
    m = [[0.0] * n for _ in range(n)]
    k = 0
    for i in range(n):
        for j in range(i + 1, n):
            m[i][j] = m[j][i] = values[k] / 100.0
            k += 1
    return m


def tree_levels(log):
    """Levels of the entry rows of each tree, in the order the trees come."""
    trees, current = [], None
    for line in log.splitlines():
        if line.startswith("Weighted pair-group average clustering"):
            current = []
            trees.append(current)
        elif current is not None and len(line) == 89 and line[:6] == "      ":
            current.append(float(line[79:]))
    return trees


def main():
    prog, libs, work = sys.argv[1:4]
    if shutil.which("Rscript") is None:
        print("Rscript not installed: skipped")
        return SKIP
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rng = random.Random(20261213)
    sizes = [3, 4, 5, 7, 10, 15, 20, 25, 30, 30]
    names = []
    for k, n in enumerate(sizes):
        name = "m%02d.mat" % k
        write_matrix(os.path.join(work, name), random_matrix(rng, n))
        names.append(name)
    with open(os.path.join(work, "tree.top"), "w") as f:
        for name in names:
            f.write("DENDROGRAM MATRIX_FILE = '%s', CLUSTER_CUT = -1\n" % name)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs))
    run = subprocess.run([prog, "tree.top"], cwd=work, env=env, capture_output=True, text=True)
    if run.returncode != 0:
        print("velk7v7 failed:", run.returncode)
        return 1
    with open(os.path.join(work, "tree.log")) as f:
        ours = tree_levels(f.read())
    r_code = ("for (f in commandArgs(TRUE)) { m <- as.matrix(read.table(f, skip = 1, row.names = 1)); "
              "cat(sprintf('%.4f', sort(hclust(as.dist(m), method = 'mcquitty')$height)), '\\n') }")
    r = subprocess.run(["Rscript", "-e", r_code] + names, cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        print("Rscript failed:", r.stderr)
        return 1
    theirs = [[float(x) for x in line.split()] for line in r.stdout.splitlines() if line.strip()]
    if len(ours) != len(sizes) or len(theirs) != len(sizes):
        print("trees read: ours %d, R %d, expected %d" % (len(ours), len(theirs), len(sizes)))
        return 1
    worst, bad = 0.0, 0
    for n, a, b in zip(sizes, ours, theirs):
        a = sorted(a)
        if len(a) != n - 1 or len(b) != n - 1:
            print("size %d: %d levels here, %d in R" % (n, len(a), len(b)))
            bad += 1
            continue
        d = max(abs(x - y) for x, y in zip(a, b))
        worst = max(worst, d)
        if d > TOLERANCE:
            print("size %d: largest level difference %.5f" % (n, d))
            bad += 1
    print("matrices %d, levels compared %d, largest difference %.5f"
          % (len(sizes), sum(n - 1 for n in sizes), worst))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
