// Reading a sequence database of 100,000 chains (lengths 50 to 500, fixed
// seed) as read_sequence_db does: FASTA text in its counting and storing
// passes, and the binary file written from the same store; Biopython's
// SeqIO parse of the same FASTA file runs beside it when installed, in
// turns with ours, several times (least and median ratio).  Also
// the integer local alignment of seqfilter in cells per second, its vector
// fill beside its cell-by-cell reference and Biopython's PairwiseAligner.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/read_sequence_db_module.h"
#include "commands/seqfilter_module.h"
#include "commands/write_sequence_db_module.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/process.h"

namespace {

constexpr int kChains = 100000;

struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

std::string temp_name(const char* stem) {
  std::string t = std::string("/tmp/") + stem + "_XXXXXX";
  const int fd = mkstemp(t.data());
  if (fd >= 0) close(fd);
  return t;
}

const std::string& fasta_file() {
  static TempFile file;
  if (!file.path.empty()) return file.path;
  file.path = temp_name("velk_bench_db");
  std::FILE* f = std::fopen(file.path.c_str(), "w");
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> len(50, 500), aa(0, 19);
  const char* letters = "ACDEFGHIKLMNPQRSTVWY";
  for (int c = 1; c <= kChains; ++c) {
    std::fprintf(f, ">chain%06d generated\n", c);
    const int n = len(rng);
    std::string s;
    for (int i = 0; i < n; ++i) s += letters[aa(rng)];
    for (int i = 0; i < n; i += 60) std::fprintf(f, "%s\n", s.substr(static_cast<std::size_t>(i), 60).c_str());
  }
  std::fclose(f);
  return file.path;
}

struct Store {
  int MAXCHN = 1, MRESDB = 1, NRESDB = 0;
  TYPES::STRVARS CODEP;
  velk::FArray<float, 1> RESOLDB;
  velk::FArray<std::string, 1> PROTTYPDB{1};
  velk::FArray<std::int8_t, 1> SEQDB;
  velk::FArray<int, 1> ISEQDB, NSEQDB;
  void read(const std::string& file, const std::string& format) {
    READ_SEQUENCE_DB_MODULE::READ_SEQUENCE_DB(11, 13, 17, 0, "all", file, format, MAXCHN, CODEP, RESOLDB, PROTTYPDB,
                                              SEQDB, ISEQDB, NSEQDB, NRESDB, MRESDB, false, 1, 100000);
  }
};

void setup_once() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  velk::units::open(17, "/dev/null", velk::units::Access::Write);  // the summary lines
}


// Biopython's processor time [s] for one parse of the file, or negative.
double biopython_seconds(const std::string& file) {
  static const char* code =
      "import sys, time\n"
      "try:\n"
      "    from Bio import SeqIO\n"
      "except ImportError:\n"
      "    print(-1); sys.exit(0)\n"
      "t = time.process_time()\n"
      "n = sum(len(r.seq) for r in SeqIO.parse(sys.argv[1], 'fasta'))\n"
      "print(time.process_time() - t)\n";
  return velk_bench::python_seconds(code, file);
}

// Processor time [s] of one FASTA read in a child process, or negative.
double fresh_read_seconds(const std::string& file) {
  int fds[2];
  if (pipe(fds) != 0) return -1.0;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1.0;
  }
  if (pid == 0) {
    close(fds[0]);
    Store s;
    const double t0 = velk_bench::cpu_seconds();
    s.read(file, "FASTA");
    const double t = velk_bench::cpu_seconds() - t0;
    const ssize_t put = write(fds[1], &t, sizeof t);
    _exit(put == static_cast<ssize_t>(sizeof t) ? 0 : 1);
  }
  close(fds[1]);
  double t = -1.0;
  if (read(fds[0], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) t = -1.0;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1.0;
}

void BM_ReadSequenceDbFasta(benchmark::State& state) {
  setup_once();
  const std::string& file = fasta_file();
  Store s;
  double total = 0.0;
  for (auto _ : state) {
    const double t0 = velk_bench::cpu_seconds();
    s.read(file, "FASTA");
    total += velk_bench::cpu_seconds() - t0;
    benchmark::DoNotOptimize(s.SEQDB.data());
  }
  state.counters["chains"] = ALLOC_ROUTINES::GETDIM1STRVARS(s.CODEP);
  state.counters["residues"] = s.NRESDB;
  state.counters["ours_ms"] = total / static_cast<double>(state.iterations()) * 1e3;
  // Ours beside Biopython, taken in turns on the same file: the least and
  // the median ratio of the repeats (single figures drift with the load).
  // Each of our reads runs in a child process of its own, so that it gets
  // its memory from the system as a command's first read does (a read after
  // a read in one process reuses pages already mapped), as the peer's does.
  constexpr int kRepeats = 5;
  std::vector<double> ratios;
  double best_peer = 0.0;
  for (int r = 0; r < kRepeats; ++r) {
    const double ours = fresh_read_seconds(file);
    const double peer = biopython_seconds(file);
    if (ours <= 0.0 || peer <= 0.0) break;
    best_peer = r == 0 ? peer : std::min(best_peer, peer);
    ratios.push_back(ours / peer);
  }
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    state.counters["biopython_ms"] = best_peer * 1e3;
    state.counters["ours/biopython_min"] = ratios.front();
    state.counters["ours/biopython_median"] = ratios[ratios.size() / 2];
  }
}
BENCHMARK(BM_ReadSequenceDbFasta)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadSequenceDbBinary(benchmark::State& state) {
  setup_once();
  Store s;
  s.read(fasta_file(), "FASTA");
  static TempFile bin{temp_name("velk_bench_bin")};
  std::vector<std::string> codes;
  for (int i = 1; i <= ALLOC_ROUTINES::GETDIM1STRVARS(s.CODEP); ++i)
    codes.push_back(ALLOC_ROUTINES::GET1STRVARS(s.CODEP, i));
  WRITE_SEQUENCE_DB_MODULE::WRITE_SEQUENCE_DB(11, 17, "all", bin.path, "BINARY", static_cast<int>(codes.size()), codes,
                                              s.RESOLDB, s.PROTTYPDB, s.SEQDB, s.ISEQDB, s.NSEQDB, s.MRESDB);
  Store r;
  for (auto _ : state) {
    r.read(bin.path, "BINARY");
    benchmark::DoNotOptimize(r.SEQDB.data());
  }
  state.counters["chains"] = ALLOC_ROUTINES::GETDIM1STRVARS(r.CODEP);
}
BENCHMARK(BM_ReadSequenceDbBinary)->Unit(benchmark::kMillisecond);

// Biopython's PairwiseAligner on the same pair, scores and gap costs
// (a gap of k residues costs 10 + k): cells per processor second of its
// score-only local alignment and of the first traced local alignment, or
// negative when Biopython is absent.
std::pair<double, double> biopython_local_cells(const std::vector<std::int8_t>& a, const std::vector<std::int8_t>& b) {
  static const char* code =
      "import sys, time\n"
      "try:\n"
      "    from Bio import Align\n"
      "except ImportError:\n"
      "    print(-1, -1); sys.exit(0)\n"
      "x, y = open(sys.argv[1]).read().split()\n"
      "al = Align.PairwiseAligner(mode='local', match_score=5, mismatch_score=-1,\n"
      "                           open_gap_score=-11, extend_gap_score=-1)\n"
      "cells = len(x) * len(y)\n"
      "def rate(f):\n"
      "    n, t = 0, time.process_time()\n"
      "    while time.process_time() - t < 1.0:\n"
      "        f(); n += 1\n"
      "    return n * cells / (time.process_time() - t)\n"
      "print(rate(lambda: al.score(x, y)), rate(lambda: al.align(x, y)[0]))\n";
  char tmpl[] = "/tmp/velk_bench_pair_XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) return {-1.0, -1.0};
  close(fd);
  {
    const char* letters = "ACDEFGHIKLMNPQRSTVWY";
    std::ofstream out(tmpl);
    for (auto x : a) out << letters[x - 1];
    out << "\n";
    for (auto x : b) out << letters[x - 1];
    out << "\n";
  }
  char outname[] = "/tmp/velk_bench_rate_XXXXXX";
  const int ofd = mkstemp(outname);
  double score_rate = -1.0, align_rate = -1.0;
  if (ofd >= 0) {
    if (velk::process::run({"/usr/bin/python3", "-c", code, tmpl}, ofd) == 0) {
      std::ifstream in(outname);
      if (!(in >> score_rate >> align_rate)) score_rate = align_rate = -1.0;
    }
    close(ofd);
    std::remove(outname);
  }
  std::remove(tmpl);
  return {score_rate, align_rate};
}

// One local alignment of two random chains (state.range(0) residues each)
// with traceback, by the vector fill (range(1) 1) or the cell-by-cell
// reference (0); Biopython's rates beside the vector fill.
void BM_LocalAlignmentCells(benchmark::State& state) {
  setup_once();
  const int L = static_cast<int>(state.range(0));
  const bool vector = state.range(1) != 0;
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> aa(1, 20);
  std::vector<std::int8_t> a(static_cast<std::size_t>(L)), b(a.size());
  for (auto& x : a) x = static_cast<std::int8_t>(aa(rng));
  for (auto& x : b) x = static_cast<std::int8_t>(aa(rng));
  velk::FArray<int, 2> S;
  S.resize2(1, 21, 1, 21, false);
  for (int j = 1; j <= 21; ++j)
    for (int i = 1; i <= 21; ++i) S(i, j) = i == j ? 5 : -1;
  std::vector<int> A1(2 * a.size()), A2(A1.size());
  double cpu = 0.0;
  for (auto _ : state) {
    int score = 0, n = 0;
    const double t0 = velk_bench::cpu_seconds();
    if (vector)
      SEQFILTER_MODULE::ALIGN_LINGP_SW(S, 21, 0, -10, -1, a, b, L, L, score, A1, A2, n, 2 * L, true);
    else
      SEQFILTER_MODULE::align_lingp_sw_cells(S, 21, 0, -10, -1, a, b, L, L, score, A1, A2, n, 2 * L, true);
    cpu += velk_bench::cpu_seconds() - t0;
    benchmark::DoNotOptimize(score);
  }
  const double cells = static_cast<double>(L) * L * static_cast<double>(state.iterations());
  state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
  const double ours = cells / std::max(cpu, 1e-9);
  state.counters["cpu_cells/s"] = ours;
  if (vector) {
    const auto [score_rate, align_rate] = biopython_local_cells(a, b);
    if (align_rate > 0.0) {
      state.counters["biopython_score_cells/s"] = score_rate;
      state.counters["biopython_align_cells/s"] = align_rate;
      state.counters["ours/biopython_align"] = ours / align_rate;
      state.counters["ours/biopython_score"] = ours / score_rate;
    }
  }
}
BENCHMARK(BM_LocalAlignmentCells)
    ->Args({400, 1})
    ->Args({400, 0})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
