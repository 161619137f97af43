#!/usr/bin/python3
"""Second reader of the shipped statistical tables.  Reads the table list
and each table file on its own (the text layout: feature list, bins in use,
values one per line), addresses a bin vector as the file defines it (the
last feature slowest), and compares with the program's dump of every bin
vector: position and value.  Agreement is measured both ways: every dumped
cell matches the file, and every value of the file is dumped once.

Usage: mdt_cross.py MDT_DUMP LIBDIR
"""
import os
import subprocess
import sys


def read_table(path):
    feats, ranges, values = [], [], []
    with open(path) as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        l = lines[i]
        if l.rstrip() == "  #  FEATURE NBINS NAME":
            i += 1
            while i < len(lines) and lines[i][:6].strip():
                feats.append(int(lines[i][6:12]))
                i += 1
            continue
        if l.rstrip() == "  # ISTART   IEND  ISTEP  NBINS":
            for k in range(len(feats)):
                w = lines[i + 1 + k].replace(",", " ").split()
                ranges.append((int(w[1]), int(w[2]), int(w[3])))
            i += len(feats)
        elif "MDT TABLE START:" in l:
            n = int(l[16:25])
            values = [float(x.split()[0]) for x in lines[i + 1:i + 1 + n]]
            i += n
        i += 1
    return feats, ranges, values


def position(bins, ranges):
    p, stride = 0, 1
    for b, (first, last, step) in zip(bins, ranges):
        p += (b - first) // step * stride
        stride *= (last - first) // step + 1
    return p + 1


def main():
    dump, lib = sys.argv[1], sys.argv[2]
    tables = []
    with open(os.path.join(lib, "mdt.lib")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            tables.append(line.split()[2].replace("${VELK_LIB}", lib))
    out = subprocess.run([dump], capture_output=True, text=True, check=True).stdout.split("\n")
    seen = {k: set() for k in range(1, len(tables) + 1)}
    read = {k: read_table(tables[k - 1]) for k in seen}
    lines = bad = 0
    for line in out:
        if not line.startswith("CELL "):
            continue
        w = line.split()[1:]
        k = int(w[0])
        feats, ranges, values = read[k]
        bins = [int(x) for x in w[1:1 + len(feats)]]
        p, v = int(w[1 + len(feats)]), float(w[2 + len(feats)])
        lines += 1
        q = position(bins, ranges)
        if p != q or abs(values[q - 1] - v) > 1e-6:
            bad += 1
            if bad <= 10:
                print("kind %d bins %s: program %d %g, file %d %g" % (k, bins, p, v, q, values[q - 1]))
        seen[k].add(q)
    missed = sum(len(read[k][2]) - len(seen[k]) for k in seen)
    total = sum(len(read[k][2]) for k in seen)
    print("tables %d, values %d, dumped cells %d, disagreeing %d, values never addressed %d"
          % (len(tables), total, lines, bad, missed))
    sys.exit(0 if bad == 0 and missed == 0 and lines == total and len(tables) == 9 else 1)


if __name__ == "__main__":
    main()
