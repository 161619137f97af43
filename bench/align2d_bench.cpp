// Speed of align2d: a 300-residue target sequence aligned to 1 and 5
// template structures of 300 residues with the default longest gap (20)
// and band (100), the whole command (structures read, secondary structure,
// accessibility and curvature made, gap function, dynamic programming) and
// the command with the structure data already in memory; and the gap
// function alone, built incrementally, beside the same values rebuilt span
// by span (cubic in length).  The templates are 300-residue windows of
// chain A of 2XHE (python-biopython-doc); skipped when it is not installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/align2d_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/sstruc_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/getdata_routines.h"
#include "support/fixed_text.h"
#include "support/process.h"

namespace {

constexpr int kLength = 300;
const std::string kSource = "/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz";

struct Templates {
  std::string dir;
  std::vector<std::string> files, sequences;
  std::string target;
  bool ok = false;
};

// Five windows of chain A written as their own files, with their sequences;
// the target is the first window's sequence with every third residue
// changed and four residues left out.
const Templates& templates() {
  static Templates t = [] {
    Templates t;
    if (!std::filesystem::exists(kSource)) return t;
    t.dir = (std::filesystem::temp_directory_path() / ("align2d_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(t.dir);
    const std::string plain = t.dir + "/2xhe.pdb";
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int status = velk::process::run({"gzip", "-dc", kSource}, fd);
    ::close(fd);
    if (status != 0) return t;
    static const std::map<std::string, char> one = {
        {"ALA", 'A'}, {"ARG", 'R'}, {"ASN", 'N'}, {"ASP", 'D'}, {"CYS", 'C'}, {"GLN", 'Q'}, {"GLU", 'E'},
        {"GLY", 'G'}, {"HIS", 'H'}, {"ILE", 'I'}, {"LEU", 'L'}, {"LYS", 'K'}, {"MET", 'M'}, {"PHE", 'F'},
        {"PRO", 'P'}, {"SER", 'S'}, {"THR", 'T'}, {"TRP", 'W'}, {"TYR", 'Y'}, {"VAL", 'V'}};
    // Residues of chain A in file order: their records and one-letter codes.
    std::vector<std::vector<std::string>> residues;
    std::string codes, last;
    std::ifstream in(plain);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("ENDMDL", 0) == 0) break;
      if (l.rfind("ATOM  ", 0) != 0 || l.size() < 54 || l[21] != 'A' || !one.count(l.substr(17, 3))) continue;
      if (l[16] != ' ' && l[16] != 'A') continue;
      const std::string key = l.substr(22, 5);
      if (key != last) {
        residues.emplace_back();
        codes += one.at(l.substr(17, 3));
        last = key;
      }
      residues.back().push_back(l.substr(0, 16) + " " + l.substr(17));
    }
    for (int w = 0; w < 5; ++w) {
      const int first = 50 * w;
      if (first + kLength > static_cast<int>(residues.size())) return t;
      const std::string name = "w" + std::to_string(w + 1);
      std::ofstream out(t.dir + "/" + name + ".pdb");
      for (int r = first; r < first + kLength; ++r)
        for (const auto& rec : residues[static_cast<std::size_t>(r)]) out << rec << "\n";
      out << "END\n";
      t.files.push_back(name);
      t.sequences.push_back(codes.substr(static_cast<std::size_t>(first), kLength));
    }
    const std::string aa = "ACDEFGHIKLMNPQRSTVWY";
    for (int r = 0; r < kLength; ++r) {
      if (r % 75 == 40) continue;
      t.target += r % 3 == 0 ? aa[static_cast<std::size_t>(r * 7) % aa.size()] : t.sequences[0][r];
    }
    t.ok = true;
    return t;
  }();
  return t;
}

void start_up_libraries() {
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  velk_bench::radii();
  static bool done = false;
  if (done) return;
  done = true;
  using namespace SSTRUC_COMMON;
  RDLIB_ROUTINES::RDSSLIB(11, velk_bench::kLib + "/sstruc.lib", DSTSS, RESIDUES_CONSTANTS::MSSRES,
                          RESIDUES_CONSTANTS::MSSTYP, ITYPSS, NSSTYP, NRESSS, SSCUT);
}

TYPES::STRVARS values(const std::vector<std::string>& v) {
  TYPES::STRVARS s;
  s.VAL = velk::FArray<std::string, 1>(TYPES_CONSTANTS::LENSTRVAL);
  s.VAL.resize1(1, static_cast<int>(v.size()) + 2, false);
  for (std::size_t k = 0; k < v.size(); ++k) s.VAL(static_cast<int>(k) + 1) = velk::fit(v[k], TYPES_CONSTANTS::LENSTRVAL);
  s.NVAL = static_cast<int>(v.size());
  return s;
}

// The unaligned entries (templates, then the target) in ALIGN_COMMON; with
// `forget` the structure data are read and made again.
void load(int ntemplates, bool forget) {
  const Templates& t = templates();
  namespace AL = ALIGN_COMMON;
  const int nseq = ntemplates + 1;
  AL::IALN.fill(0);
  std::vector<std::string> full(8, std::string(256, ' ')), range(16, "     "), chains(16, " ");
  for (int s = 1; s <= nseq; ++s) {
    const std::string& seq = s <= ntemplates ? t.sequences[static_cast<std::size_t>(s - 1)] : t.target;
    AL::PROTTYP(s) = velk::fit(s <= ntemplates ? "structureX" : "sequence", 80);
    AL::RANGE(1, s) = velk::fit("FIRST", 5), AL::RANGE(2, s) = velk::fit("LAST", 5);
    AL::ALNCHN(1, s) = "@", AL::ALNCHN(2, s) = "@";
    if (forget)
      for (int k = 1; k <= 6; ++k) GETDATA_ROUTINES::SETMEM(k, s, 0, full, range, chains);
    AL::NRESN(s) = static_cast<int>(seq.size());
    for (int r = 1; r <= AL::NRESN(s); ++r) {
      const std::string c(1, seq[static_cast<std::size_t>(r - 1)]);
      AL::IALN(r, s) = r;
      AL::INVALN(r, s) = r;
      AL::CALN(r, s) = c;
      AL::CCALN(r, s) = c;
      AL::IRESTYPN(r, s) = ATOM_RESIDUE_ROUTINES::ICHR2INT(c);
    }
  }
  AL::NALN = kLength;
  AL::NOALN = false;
}

void BM_Align2d(benchmark::State& state) {
  const Templates& t = templates();
  if (!t.ok) {
    state.SkipWithError("2XHE of python-biopython-doc not installed");
    return;
  }
  start_up_libraries();
  const int ntemplates = static_cast<int>(state.range(0));
  const bool forget = state.range(1) != 0;
  ALLOC_ROUTINES::UPDATE_MAXSEQ(0, ntemplates + 3);
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 2 * kLength + 60, 0, 2.0f, 3, ALLOC_ROUTINES::PairShellKeywords{});
  std::vector<std::string> codes, atoms;
  for (int k = 0; k < ntemplates; ++k) codes.push_back(t.files[static_cast<std::size_t>(k)]);
  atoms = codes;
  codes.push_back("target");
  atoms.push_back("target");
  ALIGN2D_MODULE::Keywords kw;
  kw.rrfile = velk_bench::kLib + "/as1.sim.mat";
  kw.comparison_type = "BLOCK";
  kw.directories = t.dir;
  kw.gap2d = {0.35f, 1.2f, 0.9f, 1.2f, 0.6f, 8.6f, 1.2f, 0.0f, 0.0f};
  kw.block = ntemplates;
  load(ntemplates, true);
  for (auto _ : state) {
    state.PauseTiming();
    load(ntemplates, forget);
    auto c = values(codes), a = values(atoms);
    state.ResumeTiming();
    ALIGN2D_MODULE::ALIGN2D(11, 14, 6, c, a, kw);
  }
  state.counters["length"] = ALIGN_COMMON::NALN;
}

// The gap function of one 300-position template block: incremental, and the
// definition's span-by-span minima and means for comparison.
struct Block {
  velk::FArray<int, 2> IALN, IDSTA1;
  velk::FArray<float, 2> PROF, X, Y, Z, G;
  std::vector<float> W = std::vector<float>(kLength, 0.0f);
  Block() {
    IALN.resize2(1, kLength, 1, 1, false);
    IDSTA1.resize2(1, kLength, 1, 1, false);
    for (auto* a : {&X, &Y, &Z}) a->resize2(1, kLength, 1, 1, false);
    PROF.resize2(1, kLength, 1, 4, false);
    G.resize2(0, kLength + 1, 0, kLength + 1, false);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int p = 1; p <= kLength; ++p) {
      IALN(p, 1) = IDSTA1(p, 1) = p;
      X(p, 1) = 40 * u(rng), Y(p, 1) = 40 * u(rng), Z(p, 1) = 40 * u(rng);
      for (int k = 1; k <= 4; ++k) PROF(p, k) = u(rng);
    }
  }
};

const ALIGN2D_MODULE::GapParameters kParams = {0.35f, 1.2f, 0.9f, 1.2f, 0.6f, 8.6f, 1.2f, 0.0f, 0.0f};

void BM_GapFunction(benchmark::State& state) {
  Block b;
  const bool accepts[1] = {true};
  for (auto _ : state) {
    ALIGN2D_MODULE::GAP_FUNCTION(kLength, 1, b.IALN, accepts, b.IDSTA1, b.X, b.Y, b.Z, b.PROF, b.W, kParams, b.G);
    benchmark::DoNotOptimize(b.G(1, kLength));
  }
}

void BM_GapFunctionSpanBySpan(benchmark::State& state) {
  Block b;
  const ALIGN2D_MODULE::GapParameters& r = kParams;
  for (auto _ : state) {
    for (int p = 1; p <= kLength; ++p)
      for (int q = p; q <= kLength; ++q) {
        float h = 2, e = 2, bs = 0, ss = 0, ws = 0;
        for (int t = p; t <= q; ++t) {
          h = std::min(h, b.PROF(t, 1)), e = std::min(e, b.PROF(t, 2));
          bs += b.PROF(t, 3), ss += b.PROF(t, 4), ws += b.W[static_cast<std::size_t>(t - 1)];
        }
        const float dx = b.X(p, 1) - b.X(q, 1), dy = b.Y(p, 1) - b.Y(q, 1), dz = b.Z(p, 1) - b.Z(q, 1);
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float m = static_cast<float>(q - p + 1);
        b.G(p, q) = 1.0f + r[0] * h + r[1] * e + r[2] * (bs / m) + r[3] * (ss / m) +
                    r[4] * std::pow(std::max(d - r[5], 0.0f), r[6]) + r[8] * (ws / m);
      }
    benchmark::DoNotOptimize(b.G(1, kLength));
  }
}

}  // namespace

BENCHMARK(BM_Align2d)
    ->ArgNames({"templates", "read"})
    ->Args({1, 1})
    ->Args({5, 1})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFunctionSpanBySpan)->Unit(benchmark::kMillisecond);
