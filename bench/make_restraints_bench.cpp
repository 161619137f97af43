// make_restraints on a 300-residue model (lysozyme's sequence repeated,
// about 4,700 atoms with hydrogens): STEREO from the shipped topology and
// parameter libraries, and SPHERE over every atom with a 4 A contact shell
// on coordinates spread at protein density (0.1 atoms per cubic angstrom).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/make_restraints_module.h"
#include "commands/read_parameters_module.h"
#include "commands/read_topology_module.h"
#include "definitions/atmcls_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/topol_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/patch_module.h"

namespace {

namespace M = MODEL_COMMON;
namespace R = RESTR_COMMON;

using velk_bench::kLysozyme;

void model_of_300_residues() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::topology_library();
  {
    using namespace DIHLIB_COMMON;
    RDLIB_ROUTINES::RDRDIH(11, velk_bench::kLib + "/resdih.lib", false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB,
                           NDIHOPT, WDIHLIB, ADIHLIB, SDIHLIB, DIHCLS, RESIDUES_CONSTANTS::MRESTYP,
                           RESIDUES_CONSTANTS::MDIHTYP, RESIDUES_CONSTANTS::MDIHOPT);
  }
  {
    using namespace PARAM_COMMON;
    using namespace RESTR_COMMON;
    namespace DA = DYNAMIC_ALLOCATION_COMMON;
    for (bool counting : {true, false}) {
      READ_PARAMETERS_MODULE::READ_PARAMETERS(
          11, velk_bench::kLib + "/par.lib", false, NBNDPF, BNDPF, FBNDPF, ABNDPF, NANGPF, ANGPF, FANGPF, AANGPF,
          NDIHPF, DIHPF, FDIHPF, IDIHPF, ADIHPF, NIMPPF, IMPPF, FIMPPF, IIMPPF, AIMPPF, EMINAT, RMINAT, EMINAT2,
          RMINAT2, NMODPF, ITMFP, IAMFP, NAMFP, AMFP, IPMFP, NPMFP, PMFP, NACSR, ITACSR, IATT, NATTACNS, INDATT,
          IPACSR, NPRMACNS, PACSR, IARSR, IARSR2, DA::MAXACNS, DA::MATTACNS, DA::MPRMACNS, ATMCLS_COMMON::GRPATM,
          ATMCLS_COMMON::NGRPATM, counting);
      if (counting) ALLOC_ROUTINES::UPDATE_MAXACNS(0, 0, 0, 0);
    }
  }
  R::NPHYCNS = RESTRAINT_CONSTANTS::MPHYCNS;
  R::NRANG1 = 0;
  R::NRANG2 = 99999;
  std::vector<std::string> names;
  for (int k = 0; names.size() < 300; ++k)
    names.push_back(ATOM_RESIDUE_ROUTINES::CHR2CRM(std::string(1, kLysozyme[k % kLysozyme.size()])));
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 310, 0, 1.0f, 1, {});
  PATCH_MODULE::GENSEG(6, false, true, {}, 0, static_cast<int>(names.size()), names, 1);
  PATCH_MODULE::index_dihedrals();
  M::NATMP = M::NATM;
  // Every atom selected, placed at random in a box of protein density.
  const float side = std::cbrt(M::NATM / 0.1f);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, side);
  M::NATMS(1) = M::NATM;
  for (int i = 1; i <= M::NATM; ++i) {
    M::INDATS(i, 1) = i;
    M::PICATM(i, 1) = true;
    M::X(i) = u(rng);
    M::Y(i) = u(rng);
    M::Z(i) = u(rng);
  }
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
}

void run(benchmark::State& state, const char* word) {
  model_of_300_residues();
  MAKE_RESTRAINTS_MODULE::Settings s;
  s.called54 = s.called56 = s.called57 = true;
  s.kind = word;
  for (auto _ : state) MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  state.counters["atoms"] = M::NATM;
  state.counters["restraints"] = R::NCSR;
}

void BM_MakeRestraintsStereo(benchmark::State& state) { run(state, "STEREO"); }
BENCHMARK(BM_MakeRestraintsStereo)->Unit(benchmark::kMillisecond);

void BM_MakeRestraintsSphere(benchmark::State& state) { run(state, "SPHERE"); }
BENCHMARK(BM_MakeRestraintsSphere)->Unit(benchmark::kMillisecond);

void BM_MakeRestraintsCoulomb(benchmark::State& state) { run(state, "COULOMB"); }
BENCHMARK(BM_MakeRestraintsCoulomb)->Unit(benchmark::kMillisecond);

}  // namespace
