// Reading the project's residue topology library with its topology models
// (command 56), reducing it to the heavy-atom model (command 59) and
// writing it (command 58); reading the force-field parameter library
// (command 57, counting pass then filling pass).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "commands/make_topology_model_module.h"
#include "commands/read_parameters_module.h"
#include "commands/read_topology_module.h"
#include "commands/write_topology_model_module.h"
#include "definitions/atmcls_common.h"
#include "definitions/charmm_constants.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/param_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/restr_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "routines/alloc_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

// The library path is fixed at compile time by the VELK_SOURCE_DIR macro, while the files under it
// are read at run time.
const std::string kLib = std::string(VELK_SOURCE_DIR) + "/lib";

// Messages to /dev/null; residue types and radii as start-up loads them.
void start_up() {
  // The static flag lets every benchmark call this first, whichever of them a filter selects, and
  // still load the shared tables once per process.
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  velk_bench::radii();
}

void read_library() {
  // Both reads use unit 11, one after the other. The residue count NRESRT passed here is the one
  // BM_ReduceToHeavyAtoms hands on to the reduction.
  READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, kLib + "/top.lib", false, TOPOL_COMMON::NRTL, TOPOL_COMMON::NRESRT,
                                      RESIDUES_COMMON::NRESTYP);
  READ_TOPOLOGY_MODULE::RDMODTOP(11, kLib + "/models.lib");
}

void BM_ReadTopologyAndModels(benchmark::State& state) {
  start_up();
  for (auto _ : state) {
    read_library();
    benchmark::DoNotOptimize(TOPOL_COMMON::NATMRT(1));
  }
  // Checked once after the timed loop: any count other than six marks the run as an error, so a
  // failed read is not reported as a fast one.
  if (TOPOL_COMMON::NTOPMOD != 6) state.SkipWithError("topology models not read");
}
BENCHMARK(BM_ReadTopologyAndModels)->Unit(benchmark::kMillisecond);

void BM_ReadParameters(benchmark::State& state) {
  start_up();
  using namespace PARAM_COMMON;
  using namespace RESTR_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  for (auto _ : state) {
    // The order matters: true counts first, then false fills, and one iteration times both passes.
    for (bool counting : {true, false}) {
      READ_PARAMETERS_MODULE::READ_PARAMETERS(
          11, kLib + "/par.lib", false, NBNDPF, BNDPF, FBNDPF, ABNDPF, NANGPF, ANGPF, FANGPF, AANGPF, NDIHPF, DIHPF,
          FDIHPF, IDIHPF, ADIHPF, NIMPPF, IMPPF, FIMPPF, IIMPPF, AIMPPF, EMINAT, RMINAT, EMINAT2, RMINAT2, NMODPF,
          ITMFP, IAMFP, NAMFP, AMFP, IPMFP, NPMFP, PMFP, NACSR, ITACSR, IATT, NATTACNS, INDATT, IPACSR, NPRMACNS,
          PACSR, IARSR, IARSR2, DA::MAXACNS, DA::MATTACNS, DA::MPRMACNS, ATMCLS_COMMON::GRPATM,
          ATMCLS_COMMON::NGRPATM, counting);
      // Runs between the two passes only. The DA:: size arguments are evaluated again for the
      // second call, so the filling pass sees the sizes left here.
      if (counting) ALLOC_ROUTINES::UPDATE_MAXACNS(0, 0, 0, 0);
    }
    benchmark::DoNotOptimize(PARAM_COMMON::NBNDPF);
  }
  if (PARAM_COMMON::NBNDPF == 0) state.SkipWithError("no bond parameters read");
}
BENCHMARK(BM_ReadParameters)->Unit(benchmark::kMillisecond);

void BM_ReduceToHeavyAtoms(benchmark::State& state) {
  start_up();
  for (auto _ : state) {
    // The reduction works on the shared library, so each iteration needs a freshly read one; the
    // pause keeps that reading out of the measured time.
    state.PauseTiming();
    read_library();
    state.ResumeTiming();
    MAKE_TOPOLOGY_MODEL_MODULE::MAKE_TOPOLOGY_MODEL(3, TOPOL_COMMON::NRESRT);
  }
}
BENCHMARK(BM_ReduceToHeavyAtoms)->Unit(benchmark::kMillisecond);

void BM_WriteTopology(benchmark::State& state) {
  start_up();
  // Read once, outside the loop, so only writing is timed. It also replaces a library that
  // BM_ReduceToHeavyAtoms may have left reduced in the same process.
  read_library();
  const std::string out = "/tmp/velk_bench_topology.toplib";
  for (auto _ : state) WRITE_TOPOLOGY_MODEL_MODULE::WRITE_TOPOLOGY_MODEL(14, out, "BENCH");
  // Every iteration writes to the same path, so one removal after the loop is enough.
  std::remove(out.c_str());
}
BENCHMARK(BM_WriteTopology)->Unit(benchmark::kMillisecond);

}  // namespace
