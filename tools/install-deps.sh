#!/usr/bin/env bash
# Installs what the build and the tests need when it is missing (Debian).
set -u
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/eigen3/Eigen/Dense ] || need+=(libeigen3-dev)  # cross-check of the matrix routines
command -v gzip >/dev/null 2>&1 || need+=(gzip)
# Independent structure readers for the model-file cross-checks.
/usr/bin/python3 -c 'import gemmi' >/dev/null 2>&1 || need+=(python3-gemmi)
/usr/bin/python3 -c 'import Bio.PDB' >/dev/null 2>&1 || need+=(python3-biopython)
# SciPy: the natural cubic splines that the spline restraints are checked against.
/usr/bin/python3 -c 'import scipy.interpolate' >/dev/null 2>&1 || need+=(python3-scipy)
# Independent tools of the structure-data cross-checks.
command -v freesasa >/dev/null 2>&1 || need+=(freesasa)
command -v mkdssp >/dev/null 2>&1 || need+=(dssp)
# Whole protein chains for the structure-data cross-checks.
[ -d /usr/share/doc/python-biopython-doc/Tests/PDB ] || need+=(python-biopython-doc)
[ -d /usr/share/pymol/data/demo ] || need+=(pymol-data)
# Structures the main-chain and side-chain libraries are counted from (tools/make_*_libs.py)
# and the model benchmark's Ramachandran reference.
[ -d /usr/share/raster3d/examples ] || need+=(raster3d)
# Real alignment files and structures of the alignment cross-checks.
[ -f /usr/share/EMBOSS/test/data/prot.nbrf ] || need+=(emboss-test)
[ -f /usr/share/doc/t-coffee/examples/b11.fa ] || need+=(t-coffee-examples)
[ -d /usr/share/doc/theseus/examples/cytochromes ] || need+=(theseus-examples)
# Peer aligners of the alignment-core cross-checks and benchmark.
command -v needle >/dev/null 2>&1 || need+=(emboss)
# Structural aligner and related structures of the align2d cross-check.
command -v TMalign >/dev/null 2>&1 || need+=(tm-align)
[ -f /usr/share/doc/mustang/examples/1sp1.pdb ] || need+=(mustang)
# R's hclust: the dendrogram cross-check and benchmark peer.
command -v Rscript >/dev/null 2>&1 || need+=(r-base-core)
# Compiler cache: repeated builds (the test and the sanitizer build of CI)
# compile only what changed.
command -v ccache >/dev/null 2>&1 || need+=(ccache)
# clang with libFuzzer: CI's short run of the fuzz targets (g++ stays the
# default compiler).
command -v clang++ >/dev/null 2>&1 || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
# GNU time: the start-up benchmark reads the run's resident size from it.
[ -x /usr/bin/time ] || need+=(time)
# Ghostscript: the plotting program's tests render every PostScript and EPS
# file they write.
command -v gs >/dev/null 2>&1 || need+=(ghostscript)
# NumPy: classical scaling that the principal coordinates are checked against.
/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1 || need+=(python3-numpy)
# psiblast and makeblastdb: the peer of the build_profile cross-check.
command -v psiblast >/dev/null 2>&1 || need+=(ncbi-blast+)
# Peers of the sequence search and grouping cross-checks: ssearch36 and cd-hit.
command -v ssearch36 >/dev/null 2>&1 || need+=(fasta3)
command -v cd-hit >/dev/null 2>&1 || need+=(cd-hit)
# User-mode emulation of other x86-64 processors: the check that the
# default build runs without AVX2 and AVX-512 and writes the same model.
command -v qemu-x86_64 >/dev/null 2>&1 || need+=(qemu-user)
# Snakemake: the runner of the many-targets example and its test.
command -v snakemake >/dev/null 2>&1 || need+=(snakemake)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    apt-get update -qq >/dev/null 2>&1 || true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null 2>&1 || echo "could not install: ${need[*]}" >&2
  else
    echo "missing packages: ${need[*]} (install them with apt-get)" >&2
  fi
fi
exit 0
