// Building missing atoms of a generated all-atom chain (hen lysozyme) from
// internal coordinates: the whole chain from scratch and the side chains
// beyond CB; interpolation along sticks of a long chain with gaps; the
// weighted pair-group clustering of 64 entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/build_model_module.h"
#include "commands/dendrogram_module.h"
#include "commands/read_parameters_module.h"
#include "commands/read_topology_module.h"
#include "definitions/atmcls_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/intcr_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/residues_common.h"
#include "definitions/restr_common.h"
#include "definitions/topol_common.h"
#include "random_chain.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/patch_module.h"
#include "support/fixed_text.h"

namespace {

namespace M = MODEL_COMMON;
namespace IC = INTCR_COMMON;
namespace PA = PARAM_COMMON;

// The two literals join into one string; start_up turns it letter by letter into residue names, so
// its length sets the size of the generated chain.
const std::string kLysozyme =
    "KVFGRCELAAAMKRHGLDNYRGYSLGNWVCAAKFESNFNTQATNRNTDGSTDYGILQINSRWWCNDGRTPGSRNLCNIPCSALLSSDITASVNCAKKIVSDGNGMN"
    "AWVAWRNRCKGTDVQAWIRGCRL";

// Passes par.lib through the reader in one of two modes: with counting true for the first pass,
// with false for the real read. Both passes share the same global arrays and counters, so start_up
// has to size and clear them in between.
void parameters(bool counting) {
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  using namespace PARAM_COMMON;
  using namespace RESTR_COMMON;
  READ_PARAMETERS_MODULE::READ_PARAMETERS(
      11, velk_bench::kLib + "/par.lib", false, NBNDPF, BNDPF, FBNDPF, ABNDPF, NANGPF, ANGPF, FANGPF, AANGPF, NDIHPF,
      DIHPF, FDIHPF, IDIHPF, ADIHPF, NIMPPF, IMPPF, FIMPPF, IIMPPF, AIMPPF, EMINAT, RMINAT, EMINAT2, RMINAT2, NMODPF,
      ITMFP, IAMFP, NAMFP, AMFP, IPMFP, NPMFP, PMFP, NACSR, ITACSR, IATT, NATTACNS, INDATT, IPACSR, NPRMACNS, PACSR,
      IARSR, IARSR2, DA::MAXACNS, DA::MATTACNS, DA::MPRMACNS, ATMCLS_COMMON::GRPATM, ATMCLS_COMMON::NGRPATM, counting);
}

// The generated chain, its coordinates built once from scratch.
void start_up() {
  // Several benchmarks call this, and the library may enter each of them more than once while it
  // settles the iteration count; the flag lets only the first call do the work.
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  velk_bench::radii();
  READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, velk_bench::kLib + "/top.lib", false, TOPOL_COMMON::NRTL,
                                      TOPOL_COMMON::NRESRT, RESIDUES_COMMON::NRESTYP);
  parameters(true);
  ALLOC_ROUTINES::UPDATE_MAXACNS(0, 0, 0, 0);
  // Both passes get these same counters, so they are cleared to let the reading pass start from
  // zero.
  RESTR_COMMON::NACSR = RESTR_COMMON::NATTACNS = RESTR_COMMON::NPRMACNS = 0;
  parameters(false);
  std::vector<std::string> names;
  for (char c : kLysozyme) names.push_back(ATOM_RESIDUE_ROUTINES::CHR2CRM(std::string(1, c)));
  // Room for all the residues has to exist before GENSEG generates the segment from the names.
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, static_cast<int>(names.size()), 0, 1.0f, 1, {});
  M::NSS = 0;
  PATCH_MODULE::GENSEG(6, false, true, {}, 0, static_cast<int>(names.size()), names, 1);
}

// Works in place on the global model, so the coordinates stay there for longest_bond and for the
// next call. The seed is a fresh local set to -1 on each call, which gives every iteration the
// same starting seed.
void build(bool scratch) {
  int seed = -1;
  BUILD_MODEL_MODULE::BUILD_MODEL(scratch, seed, M::NSEGM, all(M::IATMR1), all(M::IRESS1), M::NRES, M::NATM,
                                  all(M::IRESS2), all(M::X), all(M::Y), all(M::Z), all(IC::IAR), all(IC::JAR),
                                  all(IC::KAR), IC::LENIC, all(IC::LAR), all(IC::B1IC), all(IC::B2IC), all(IC::T1IC),
                                  all(IC::T2IC), all(IC::TAR), all(IC::PIC), all(PA::BNDPF), PA::NBNDPF,
                                  all(PA::ABNDPF), all(PA::ANGPF), PA::NANGPF, all(PA::AANGPF), all(M::IATTYP));
}

// The longest bond of the model: a chain built from its table has none
// beyond 2 A.
double longest_bond() {
  // An atom left at the -999 marker shows up here: bonded to one at x = 10 it gives a length of at
  // least 1009, far over the 2 A limit. With no bonds the result is 0, which passes.
  double worst = 0.0;
  // Bonds and atoms are numbered from 1, hence the inclusive bound.
  for (int b = 1; b <= MKILST_COMMON::NBND; ++b) {
    const int i = MKILST_COMMON::IATB(1, b), j = MKILST_COMMON::IATB(2, b);
    const double dx = M::X(i) - M::X(j), dy = M::Y(i) - M::Y(j), dz = M::Z(i) - M::Z(j);
    worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return worst;
}

void BM_BuildChainFromScratch(benchmark::State& state) {
  start_up();
  for (auto _ : state) build(true);
  state.counters["atoms"] = M::NATM;
  // Checked after the loop, so it costs no measured time and sees the coordinates of the last
  // iteration.
  if (longest_bond() > 2.0) state.SkipWithError("a bond longer than 2 A: atoms were not built from the table");
}
BENCHMARK(BM_BuildChainFromScratch)->Unit(benchmark::kMillisecond);

void BM_BuildSideChains(benchmark::State& state) {
  start_up();
  // The full build gives the backbone and CB positions that the loop keeps and builds from.
  build(true);
  std::vector<int> side;
  for (int a = 1; a <= M::NATM; ++a) {
    const std::string n(velk::trimmed(M::ATMNAM(a)));
    // The choice is by name alone, so an atom outside these five names counts as side chain even
    // if it ends the backbone.
    if (n != "N" && n != "CA" && n != "C" && n != "O" && n != "CB") side.push_back(a);
  }
  for (auto _ : state) {
    // The marker goes into x only; y and z keep their old values. It must be set again in each
    // iteration, since the previous build filled these atoms in. This small loop is part of the
    // measured time.
    for (int a : side) M::X(a) = -999.0f;
    build(false);
  }
  state.counters["built"] = static_cast<double>(side.size());
  if (longest_bond() > 2.0) state.SkipWithError("a bond longer than 2 A: atoms were not built from the table");
}
BENCHMARK(BM_BuildSideChains)->Unit(benchmark::kMillisecond);

void BM_Interpolation(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(7);
  std::vector<float> x0, y0, z0;
  velk_bench::random_chain(n, rng, x0, y0, z0);
  // Runs of 1 to 9 missing atoms between placed stretches.
  std::uniform_int_distribution<int> run(1, 9);
  // Gaps start at 10, 30, 50 and so on. The longest one from 10 covers 10 to 18, so at least 11
  // placed atoms come before the next, and both chain ends stay placed.
  for (int a = 10; a < n - 10; a += 20)
    for (int k = 0, m = run(rng); k < m; ++k) x0[static_cast<std::size_t>(a + k)] = -999.0f;
  for (auto _ : state) {
    // The gaps are filled in these copies, so x0 keeps its markers for the next iteration; the
    // copying is timed too.
    std::vector<float> x = x0, y = y0, z = z0;
    int seed = -3;
    BUILD_MODEL_MODULE::BUILD_INTERPOLATION(false, seed, x, y, z, n, BUILD_MODEL_MODULE::TWO_STICKS);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_Interpolation)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_WeightedPairGroups(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.1f, 10.0f);
  std::vector<float> d0(static_cast<std::size_t>(n * n), 0.0f);
  // Fills a symmetric matrix with a zero diagonal, one draw per pair. With n = 64 the pair (1, 2)
  // goes to elements 129 and 66.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      d0[static_cast<std::size_t>(i + n * j)] = d0[static_cast<std::size_t>(j + n * i)] = u(rng);
  std::vector<int> p(static_cast<std::size_t>(2 * n)), sizes(static_cast<std::size_t>(n)),
      members(static_cast<std::size_t>(n * n));
  std::vector<float> l(static_cast<std::size_t>(n)), dmin(static_cast<std::size_t>(n));
  for (auto _ : state) {
    // Each iteration clusters its own copy, so all of them start from the same distances.
    std::vector<float> d = d0;
    DENDROGRAM_MODULE::WPGA(d, n, n, p, l, dmin);
    int nc = 0;
    // Needs the l and p that WPGA has just filled, so it has to come second. The cut of 5.0 lies
    // inside the 0.1 to 10 range of the drawn distances.
    DENDROGRAM_MODULE::SIZE_CLUSTERS(n, 5.0f, nc, sizes, members, l, p);
    benchmark::DoNotOptimize(nc);
  }
}
BENCHMARK(BM_WeightedPairGroups)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
