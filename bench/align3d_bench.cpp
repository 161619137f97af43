// align3d (the whole program on a script, start-up included) beside TM-align
// on the same structure pairs, one process per alignment for both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

#ifdef VELK_MAIN_PROGRAM
namespace {

struct PairFiles {
  std::string a, b;
};

// One side of a pair: an atom file (plain or gzip-compressed) and the chain
// taken from it (' ' for every chain).
struct Side {
  std::string path;
  char chain;
};

// Pairs of different proteins.  Pair 0: yeast iso-1 cytochrome c (1CRJ,
// 108 residues) with the cytochrome c of 2PCB (chain B, 104); pair 1: two
// zinc fingers (whole files); pair 2: 1CRJ with the cytochrome c of 1LFM
// (chain A, 103); pair 3: chain B of 2XHE against the light chain of the
// Fab 1A0Q (211 residues), two different folds of that size.  Pairs 0 to
// 2 are homologues.
const std::vector<std::pair<Side, Side>> kSources = {
    {{VELK_SOURCE_DIR "/examples/d1crj.pdb", ' '}, {VELK_SOURCE_DIR "/examples/d2pcbb.pdb", ' '}},
    {{"/usr/share/doc/mustang/examples/1sp1.pdb", ' '}, {"/usr/share/doc/mustang/examples/1sp2.pdb", ' '}},
    {{VELK_SOURCE_DIR "/examples/d1crj.pdb", ' '}, {VELK_SOURCE_DIR "/examples/d1lfma.pdb", ' '}},
    {{"/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz", 'B'},
     {"/usr/share/freesasa/test-data/1a0q.pdb", 'L'}}};

std::filesystem::path work_dir() {
  static const auto d = std::filesystem::temp_directory_path() / ("velk_align3d_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// The ATOM records of the first model of a file (chain ' ' keeps every
// chain); a compressed file is unpacked by gzip into the work directory.
std::vector<std::string> atom_lines(const std::string& path, char chain) {
  std::string plain = path;
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
    plain = (work_dir() / "unpacked.pdb").string();
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = velk::process::run({"gzip", "-dc", path}, fd);
    ::close(fd);
    if (rc != 0) return {};
  }
  std::ifstream in(plain);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("ENDMDL", 0) == 0) break;
    if (l.rfind("ATOM", 0) != 0 || l.size() < 54 || (chain != ' ' && l[21] != chain)) continue;
    out.push_back(l);
  }
  return out;
}

// The two files of pair k in the work directory (empty when not installed).
PairFiles pair_files(int k) {
  const auto& [sa, sb] = kSources[static_cast<std::size_t>(k)];
  if (!std::filesystem::exists(sa.path) || !std::filesystem::exists(sb.path)) return {};
  const auto d = work_dir();
  const std::string a = (d / ('p' + std::to_string(k) + "a.pdb")).string();
  const std::string b = (d / ('p' + std::to_string(k) + "b.pdb")).string();
  const std::vector<std::string> la = atom_lines(sa.path, sa.chain), lb = atom_lines(sb.path, sb.chain);
  if (la.empty() || lb.empty()) return {};
  std::ofstream oa(a), ob(b);
  for (const auto& l : la) oa << l << "\n";
  for (const auto& l : lb) ob << l << "\n";
  return {a, b};
}

std::map<int, double> g_align3d_seconds;

void BM_Align3dPair(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const PairFiles p = pair_files(k);
  if (p.a.empty()) {
    state.SkipWithError("structures not installed");
    return;
  }
  const auto d = work_dir();
  const std::string script = (d / ("pair" + std::to_string(k) + ".top")).string();
  std::ofstream(script) << "ALIGN3D ALIGN_CODES = 'p" << k << "a' 'p" << k << "b', ATOM_FILES = 'p" << k << "a' 'p"
                        << k << "b', ATOM_FILES_DIRECTORY = '" << d.string() << "/'\n";
  setenv("LIBS_LIB7v7", VELK_SOURCE_DIR "/lib/libs.lib", 1);
  setenv("VELK_LIB", VELK_SOURCE_DIR "/lib", 1);
  const int devnull = ::open("/dev/null", O_WRONLY);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (velk::process::run({VELK_MAIN_PROGRAM, script}, devnull) != 0) state.SkipWithError("the run failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ::close(devnull);
  g_align3d_seconds[k] = seconds / static_cast<double>(std::max<long>(1, state.iterations()));
}

void BM_TMalignPair(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const PairFiles p = pair_files(k);
  if (p.a.empty() || !std::filesystem::exists("/usr/bin/TMalign")) {
    state.SkipWithError("TM-align or the structures not installed");
    return;
  }
  const int devnull = ::open("/dev/null", O_WRONLY);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (velk::process::run({"/usr/bin/TMalign", p.a, p.b}, devnull) != 0) state.SkipWithError("TM-align failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ::close(devnull);
  const double tm = seconds / static_cast<double>(std::max<long>(1, state.iterations()));
  // How many times longer align3d takes than TM-align on the same pair.
  if (g_align3d_seconds.count(k) && tm > 0) state.counters["align3d/TMalign"] = g_align3d_seconds[k] / tm;
}

}  // namespace

BENCHMARK(BM_Align3dPair)->ArgName("pair")->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TMalignPair)->ArgName("pair")->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif
