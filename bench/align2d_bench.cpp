// Speed of align2d: a 300-residue target sequence aligned to 1 and 5
// template structures of 300 residues with the default longest gap (20)
// and band (100), the whole command (structures read, secondary structure,
// accessibility and curvature made, gap function, dynamic programming) and
// the command with the structure data already in memory; and the gap
// function alone, built incrementally, beside the same values rebuilt span
// by span (cubic in length); and the dynamic programming of align2d and of
// zalign's structure joins at 100 to 600 residues with the default cap of
// 20, timed with and without the check that names a gap the cap cut (the
// "ratio" column: with / without).  The templates are 300-residue windows of
// chain A of 2XHE (python-biopython-doc); skipped when it is not installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "routines/compare_routines_dp.h"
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

// One pair of chains for the cap check: a template of n residues (a chain
// of 3.8 A steps, random sequence, its gap function) and a target made of
// it with a quarter of its residues changed, a 25-residue insertion
// (longer than the cap) and a few residues left out; the score matrix as
// align2d makes it (similarities, higher is better) or as zalign's
// structure join makes it (C-alpha distances after superposition, lower is
// better).
struct CapProblem {
  int n1 = 0, n2 = 0;
  std::vector<float> M, G;
};

CapProblem cap_problem(int n, bool distances) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::uniform_int_distribution<int> aa(0, 19);
  // The template: coordinates, sequence, profile.
  std::vector<float> x(n), y(n), z(n);
  std::vector<int> seq(n);
  float px = 0, py = 0, pz = 0;
  for (int p = 0; p < n; ++p) {
    const float th = 6.2831853f * u(rng), ph = std::acos(2.0f * u(rng) - 1.0f);
    px += 3.8f * std::sin(ph) * std::cos(th), py += 3.8f * std::sin(ph) * std::sin(th), pz += 3.8f * std::cos(ph);
    x[p] = px, y[p] = py, z[p] = pz, seq[p] = aa(rng);
  }
  // The target: template residue (or -1 for an inserted one) of each position.
  std::vector<int> from;
  for (int p = 0; p < n; ++p) {
    if (p % 47 == 30) continue;
    if (p == n / 2)
      for (int k = 0; k < 25; ++k) from.push_back(-1);
    from.push_back(p);
  }
  CapProblem c;
  c.n1 = n;
  c.n2 = static_cast<int>(from.size());
  c.M.resize(static_cast<std::size_t>(c.n1) * c.n2);
  for (int j = 0; j < c.n2; ++j) {
    const int r = from[static_cast<std::size_t>(j)];
    const int t = r >= 0 && u(rng) > 0.25f ? seq[r] : aa(rng);
    const float tx = r >= 0 ? x[r] + u(rng) - 0.5f : px + 10 * u(rng), ty = r >= 0 ? y[r] + u(rng) - 0.5f : py,
                tz = r >= 0 ? z[r] + u(rng) - 0.5f : pz;
    for (int i = 0; i < c.n1; ++i) {
      float& m = c.M[static_cast<std::size_t>(j) * c.n1 + i];
      if (distances) {
        m = std::sqrt((x[i] - tx) * (x[i] - tx) + (y[i] - ty) * (y[i] - ty) + (z[i] - tz) * (z[i] - tz));
      } else {
        m = seq[i] == t ? 500.0f : -50.0f - 100.0f * u(rng);
      }
    }
  }
  // The gap function of the template.
  velk::FArray<int, 2> IALN, IDSTA1;
  velk::FArray<float, 2> PROF, X, Y, Z, G;
  IALN.resize2(1, n, 1, 1, false);
  IDSTA1.resize2(1, n, 1, 1, false);
  for (auto* a : {&X, &Y, &Z}) a->resize2(1, n, 1, 1, false);
  PROF.resize2(1, n, 1, 4, false);
  G.resize2(0, n + 1, 0, n + 1, false);
  for (int p = 1; p <= n; ++p) {
    IALN(p, 1) = IDSTA1(p, 1) = p;
    X(p, 1) = x[p - 1], Y(p, 1) = y[p - 1], Z(p, 1) = z[p - 1];
    for (int k = 1; k <= 4; ++k) PROF(p, k) = u(rng);
  }
  const bool accepts[1] = {true};
  const std::vector<float> W(static_cast<std::size_t>(n), 0.0f);
  ALIGN2D_MODULE::GAP_FUNCTION(n, 1, IALN, accepts, IDSTA1, X, Y, Z, PROF, W, kParams, G);
  c.G.resize(static_cast<std::size_t>(n + 2) * (n + 2));
  for (int i = 0; i <= n + 1; ++i)
    for (int i0 = 0; i0 <= n + 1; ++i0) c.G[static_cast<std::size_t>(i) * (n + 2) + i0] = G(i0, i);
  return c;
}

// Arguments: command (0 align2d, 1 zalign), residues.  The time reported is
// the alignment with the check; "ratio" is that time over the time of the
// same alignment without the check, both summed over all iterations.
void BM_CapCheck(benchmark::State& state) {
  velk_bench::quiet_messages();
  const bool zalign = state.range(0) != 0;
  const CapProblem c = cap_problem(static_cast<int>(state.range(1)), zalign);
  const int maxaln = c.n1 + c.n2 + 2;
  std::vector<int> IA(static_cast<std::size_t>(maxaln)), IB(static_cast<std::size_t>(maxaln));
  // align2d: gap opening -450 (the gap function's weight), extension -50,
  // similarities; zalign's structure join: 0 and 1.75 on distances.
  const float WG = zalign ? 0.0f : -450.0f, GE = zalign ? 1.75f : -50.0f, S = zalign ? 1.0f : -1.0f;
  auto align = [&](bool check) {
    COMPARE_ROUTINES::SET_CAP_CHECK(check);
    float score = 0.0f;
    int naln = 0, overhang = 0;
    const auto t0 = std::chrono::steady_clock::now();
    COMPARE_ROUTINES::ALIGN_VARGP(c.M, c.n1, c.n2, WG, GE, 0.0f, score, IA, IB, naln, maxaln, 100, S, overhang, false,
                                  0.0f, c.G, 20, 1, 0.0f, true);
    benchmark::DoNotOptimize(score);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double with = 0.0, without = 0.0;
  for (auto _ : state) {
    const double w = align(true);
    without += align(false);
    with += w;
    state.SetIterationTime(w);
  }
  COMPARE_ROUTINES::SET_CAP_CHECK(true);
  state.counters["ratio"] = without > 0.0 ? with / without : 0.0;
}

}  // namespace

BENCHMARK(BM_CapCheck)
    ->ArgNames({"zalign", "residues"})
    ->ArgsProduct({{0, 1}, {100, 200, 400, 600}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Align2d)
    ->ArgNames({"templates", "read"})
    ->Args({1, 1})
    ->Args({5, 1})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFunctionSpanBySpan)->Unit(benchmark::kMillisecond);
