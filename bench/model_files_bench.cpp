// Reading and writing a PDB file of 5,000 atoms as the read_model and
// write_model commands do: the counting pass, the real read, the PDB write;
// and the READ_MODEL command on real model files, run by the program as a
// script runs it, beside gemmi.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/read_model_module.h"
#include "commands/write_model_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/top_common.h"
#include "routines/alloc_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/fortran_format.h"
#include "support/process.h"
#include "support/units.h"

namespace {

constexpr int kAtoms = 5000, kPerResidue = 8;

struct Arrays {
  std::vector<float> x, y, z, b, q, r;
  std::vector<std::string> atm, res, num, chain;
  std::vector<int> iatmr1, iresatm, irestyp, iress1 = std::vector<int>(60), iress2 = std::vector<int>(60),
                                               iatms2 = std::vector<int>(60);
  std::string header = std::string(80, ' ');
  int natm = 0, nres = 0, nsegm = 0;
  void size(int a, int n) {
    for (auto* v : {&x, &y, &z, &b, &q, &r}) v->assign(a, 0.0f);
    atm.assign(a, "    ");
    iresatm.assign(a, 0);
    res.assign(n, "    ");
    num.assign(n, "     ");
    chain.assign(n, " ");
    iatmr1.assign(n, 0);
    irestyp.assign(n, 0);
  }
};

// A file of 625 residues of 8 atoms in 5 chains of 125 residues, each chain
// ended by a TER record; written once per process.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

const std::string& pdb_file() {
  static TempFile file;
  std::string& path = file.path;
  if (!path.empty()) return path;
  char tmpl[] = "/tmp/velk_bench_XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  path = tmpl;
  std::FILE* f = std::fopen(path.c_str(), "w");
  static const char* names[kPerResidue] = {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " CD ", " CE "};
  for (int i = 0; i < kAtoms; ++i) {
    const int r = i / kPerResidue, c = r / 125;
    std::string l = "ATOM  " + velk::fmt_I(i + 1, 5) + " " + names[i % kPerResidue] + " LYS " +
                    std::string(1, static_cast<char>('A' + c)) + velk::fmt_I(r % 125 + 1, 4) + "    " +
                    velk::fmt_F(0.1 * i, 8, 3) + velk::fmt_F(-0.05 * i, 8, 3) + velk::fmt_F(12.5, 8, 3) +
                    "  1.00 20.00           C";
    std::fprintf(f, "%s\n", l.c_str());
    if ((r + 1) % 125 == 0 && (i + 1) % kPerResidue == 0) std::fprintf(f, "TER\n");
  }
  std::fprintf(f, "END\n");
  std::fclose(f);
  return path;
}

void setup_run() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  // Residue types, as start-up loads them: the reader names every residue.
  velk_bench::residue_types();
}

void read(Arrays& m, const std::string& file, bool counting) {
  const std::vector<std::string> rng{"FIRST", "END  "}, chn{"@", "@"};
  READ_MODEL_MODULE::READ_MODEL(11, file, m.x, m.y, m.z, static_cast<int>(m.x.size()),
                                static_cast<int>(m.res.size()), m.natm, m.nres, m.res, m.num, m.atm, m.iatmr1,
                                m.iresatm, m.q, "PDB", m.irestyp, true, true, true, m.chain, m.header, rng, chn, m.b,
                                m.iress1, m.iress2, 60, m.nsegm, m.iatms2, counting);
}

// Both passes of read_model on a 5,000-atom file.
void BM_ReadPdb5000(benchmark::State& state) {
  setup_run();
  const std::string& file = pdb_file();
  for (auto _ : state) {
    Arrays m;
    m.size(1, 1);
    read(m, file, true);
    m.size(m.natm, m.nres);
    read(m, file, false);
    if (m.natm != kAtoms) state.SkipWithError("wrong atom count");
    benchmark::DoNotOptimize(m.x.data());
  }
  state.SetItemsProcessed(state.iterations() * kAtoms);
}
BENCHMARK(BM_ReadPdb5000)->Unit(benchmark::kMillisecond);

// Writing the same model as a PDB file.
void BM_WritePdb5000(benchmark::State& state) {
  setup_run();
  Arrays m;
  m.size(kAtoms, kAtoms);
  read(m, pdb_file(), false);
  std::vector<int> list(m.natm);
  std::iota(list.begin(), list.end(), 1);
  const std::vector<int> natms{m.natm, 0, 0};
  const std::string out = pdb_file() + ".out";
  for (auto _ : state)
    WRITE_MODEL_MODULE::WRITE_MODEL(14, out, m.x, m.y, m.z, m.natm, m.nres, m.res, m.num, m.atm, m.iresatm, m.q,
                                    "PDB", m.chain, m.b, m.iatms2, m.nsegm, m.r, std::string(80, ' '), list, natms,
                                    false);
  std::remove(out.c_str());
  state.SetItemsProcessed(state.iterations() * kAtoms);
}
BENCHMARK(BM_WritePdb5000)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------
// Real model files read as the read_model command does, beside gemmi.

namespace {

struct RealFile {
  const char* label;
  const char* path;  // a PDB file, or a gzip-packed one (unpacked once)
};

// Public structures of Debian packages: 1tii of pymol-data (one model of
// 5,684 atom records) and 3v2u of t-coffee's examples (15,960).
constexpr RealFile kRealFiles[] = {{"1tii", "/usr/share/pymol/data/demo/1tii.pdb"},
                                   {"3v2u", "/usr/share/doc/t-coffee/examples/3V2U.pdb.gz"}};

// The plain PDB file of a real file, or "" when it is not installed.
std::string plain_file(const RealFile& f) {
  static std::map<std::string, TempFile> unpacked;
  if (::access(f.path, R_OK) != 0) return std::string();
  const std::string p = f.path;
  if (p.size() < 3 || p.compare(p.size() - 3, 3, ".gz") != 0) return p;
  TempFile& t = unpacked[p];
  if (!t.path.empty()) return t.path;
  char tmpl[] = "/tmp/velk_bench_XXXXXX.pdb";  // gemmi knows the format by the extension
  const int fd = mkstemps(tmpl, 4);
  if (fd < 0) return std::string();
  const int rc = velk::process::run({"gzip", "-dc", p}, fd);
  close(fd);
  t.path = tmpl;
  return rc == 0 ? t.path : std::string();
}

// Timings of one read taken this many times on each side; the minimum and
// the median of the samples are compared, so that a busy host (another
// process taking the core for part of one read) does not move the ratio.
constexpr int kSamples = 41;

// gemmi's processor times [s] for one read of the file (read_structure, one
// warm-up read, then kSamples reads each timed on its own, in its own
// process): minimum and median; empty without gemmi.  Processor time on
// both sides keeps the ratio fair on a busy host.
std::vector<double> gemmi_seconds(const std::string& file) {
  static const std::string code =
      "import sys, time\n"
      "try:\n"
      "    import gemmi\n"
      "except ImportError:\n"
      "    sys.exit(0)\n"
      "gemmi.read_structure(sys.argv[1])\n"
      "s = []\n"
      "for _ in range(" + std::to_string(kSamples) + "):\n"
      "    t = time.process_time()\n"
      "    gemmi.read_structure(sys.argv[1])\n"
      "    s.append(time.process_time() - t)\n"
      "s.sort()\n"
      "print(s[0], s[len(s) // 2])\n";
  std::vector<double> v = velk_bench::python_numbers(code.c_str(), file);
  if (v.size() != 2) v.clear();
  return v;
}

#ifdef VELK_MAIN_PROGRAM
// Runs of the program per script, and READ_MODEL commands in the reading
// script.
constexpr int kRuns = 9;
constexpr int kReads = 50;

// The READ_MODEL command as a script pays for it (the counting pass, the
// sizing, the reading pass, pseudo atoms, atom classes, the selection and
// the dihedral table): the processor time of a run of the program whose
// script reads the file kReads times, less that of a run of an empty
// script, per read; kRuns runs of each, the minimum and the median (the
// least run less the least empty run, the median run less the median empty
// run: the least of the differences would favour a run whose empty partner
// happened to be slow, and can go below zero).
// gemmi's read_structure beside it (its own minimum and median per read in
// one Python process); below 1 the command is faster than gemmi.  Also the
// first read of a run (a run of one read less the empty run: it pays for
// the model arrays' first sizing) against gemmi's read, and the whole
// process on each side (the program reading the file once against Python
// importing gemmi and reading it once).
void BM_ReadModelRealFile(benchmark::State& state, const RealFile* f) {
  namespace fs = std::filesystem;
  const std::string file = plain_file(*f);
  if (file.empty()) {
    state.SkipWithError("file not installed");
    return;
  }
  char dir[] = "/tmp/velk_read_model_XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path work(dir);
  {
    std::ofstream empty(work / "empty.top"), reads(work / "reads.top"), one(work / "one.top");
    empty << "# nothing\n";
    for (int k = 0; k < kReads; ++k) reads << "READ_MODEL FILE = '" << file << "'\n";
    one << "READ_MODEL FILE = '" << file << "'\n";
  }
  setenv("LIBS_LIB7v7", VELK_SOURCE_DIR "/lib/libs.lib", 1);
  setenv("VELK_LIB", VELK_SOURCE_DIR "/lib", 1);
  const fs::path here = fs::current_path();
  fs::current_path(work);
  const int devnull = open("/dev/null", O_WRONLY);
  auto run_process = [&](const std::vector<std::string>& argv) {
    const double t0 = velk_bench::children_cpu_seconds();
    if (velk::process::run(argv, devnull) != 0) return -1.0;
    return velk_bench::children_cpu_seconds() - t0;
  };
  auto run = [&](const char* script) { return run_process({VELK_MAIN_PROGRAM, script}); };
  // The whole process on each side: the program on a script of one read,
  // Python importing gemmi and reading the file once.
  const std::vector<std::string> gemmi_process{
      "/usr/bin/python3", "-c", "import sys, gemmi; gemmi.read_structure(sys.argv[1])", file};
  std::vector<double> bases, withs, ones, whole, gemmi_whole;
  bool failed = false, gemmi_ran = true;
  for (auto _ : state) {
    run("reads.top");  // the file into the page cache
    for (int i = 0; i < kRuns && !failed; ++i) {
      const double base = run("empty.top"), with = run("reads.top"), one = run("one.top");
      failed = base < 0.0 || with < 0.0 || one < 0.0;
      bases.push_back(base);
      withs.push_back(with);
      ones.push_back(one);
      whole.push_back(one);
      const double peer = gemmi_ran ? run_process(gemmi_process) : -1.0;
      gemmi_ran = peer > 0.0;
      if (gemmi_ran) gemmi_whole.push_back(peer);
    }
  }
  close(devnull);
  fs::current_path(here);
  fs::remove_all(work);
  if (failed || bases.empty()) {
    state.SkipWithError("the program failed");
    return;
  }
  auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  const double ours_min = (least(withs) - least(bases)) / kReads;
  const double ours_med = (velk_bench::median(withs) - velk_bench::median(bases)) / kReads;
  const double first_min = least(ones) - least(bases), first_med = velk_bench::median(ones) - velk_bench::median(bases);
  state.counters["min_ms"] = ours_min * 1e3;
  state.counters["median_ms"] = ours_med * 1e3;
  const std::vector<double> peer = gemmi_seconds(file);
  if (!peer.empty() && peer[0] > 0.0) {
    state.counters["gemmi_min_ms"] = peer[0] * 1e3;
    state.counters["gemmi_median_ms"] = peer[1] * 1e3;
    state.counters["ours/gemmi_min"] = ours_min / peer[0];
    state.counters["ours/gemmi_median"] = ours_med / peer[1];
    state.counters["first_read_ms"] = first_med * 1e3;
    state.counters["first ours/gemmi_min"] = first_min / peer[0];
    state.counters["first ours/gemmi_median"] = first_med / peer[1];
  }
  if (gemmi_ran && !gemmi_whole.empty()) {
    const double w_min = *std::min_element(whole.begin(), whole.end()), w_med = velk_bench::median(whole);
    const double g_min = *std::min_element(gemmi_whole.begin(), gemmi_whole.end());
    const double g_med = velk_bench::median(gemmi_whole);
    state.counters["whole_ms"] = w_med * 1e3;
    state.counters["gemmi_whole_ms"] = g_med * 1e3;
    state.counters["whole ours/gemmi_min"] = w_min / g_min;
    state.counters["whole ours/gemmi_median"] = w_med / g_med;
  }
}
BENCHMARK_CAPTURE(BM_ReadModelRealFile, 1tii, &kRealFiles[0])->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ReadModelRealFile, 3v2u, &kRealFiles[1])->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace
