// align3d (the whole program on a script, start-up included) beside TM-align
// on the same structure pairs, one process per alignment for both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
// taken from it, or an empty path for a turned copy of the other side.
struct Side {
  std::string path;
  char chain;
};

// Pair 0: chain A of the enterotoxin (186 residues) with a turned copy;
// pair 1: two zinc fingers (whole files); pair 2: chain B of 2XHE (220
// residues) with a turned copy; pair 3: chain B of 2XHE against the light
// chain of the Fab 1A0Q (211 residues), two different folds of that size.
const std::vector<std::pair<Side, Side>> kSources = {
    {{"/usr/share/pymol/data/demo/1tii.pdb", 'A'}, {"", 'A'}},
    {{"/usr/share/doc/mustang/examples/1sp1.pdb", ' '}, {"/usr/share/doc/mustang/examples/1sp2.pdb", ' '}},
    {{"/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz", 'B'}, {"", 'B'}},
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
  if (!std::filesystem::exists(sa.path) || (!sb.path.empty() && !std::filesystem::exists(sb.path))) return {};
  const auto d = work_dir();
  const std::string a = (d / ("p" + std::to_string(k) + "a.pdb")).string();
  const std::string b = (d / ("p" + std::to_string(k) + "b.pdb")).string();
  const std::vector<std::string> la = atom_lines(sa.path, sa.chain);
  std::ofstream oa(a), ob(b);
  for (const auto& l : la) oa << l << "\n";
  if (sb.path.empty()) {
    for (const auto& l : la) {
      const double x = std::stod(l.substr(30, 8)), y = std::stod(l.substr(38, 8)), z = std::stod(l.substr(46, 8));
      char xyz[32];
      std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", -y + 5.0, x - 3.0, z + 1.0);
      ob << l.substr(0, 30) << xyz << l.substr(54) << "\n";
    }
  } else {
    for (const auto& l : atom_lines(sb.path, sb.chain)) ob << l << "\n";
  }
  if (la.empty()) return {};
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
