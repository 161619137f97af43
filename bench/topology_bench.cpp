// Reading the project's residue topology library with its topology models
// (command 56), reducing it to the heavy-atom model (command 59) and
// writing it (command 58).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "commands/make_topology_model_module.h"
#include "commands/read_topology_module.h"
#include "commands/write_topology_model_module.h"
#include "definitions/charmm_constants.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

const std::string kLib = std::string(VELK_SOURCE_DIR) + "/lib";

// Messages to /dev/null; residue types and radii as start-up loads them.
void start_up() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  velk_bench::radii();
}

void read_library() {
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
  if (TOPOL_COMMON::NTOPMOD != 6) state.SkipWithError("topology models not read");
}
BENCHMARK(BM_ReadTopologyAndModels)->Unit(benchmark::kMillisecond);

void BM_ReduceToHeavyAtoms(benchmark::State& state) {
  start_up();
  for (auto _ : state) {
    state.PauseTiming();
    read_library();
    state.ResumeTiming();
    MAKE_TOPOLOGY_MODEL_MODULE::MAKE_TOPOLOGY_MODEL(3, TOPOL_COMMON::NRESRT);
  }
}
BENCHMARK(BM_ReduceToHeavyAtoms)->Unit(benchmark::kMillisecond);

void BM_WriteTopology(benchmark::State& state) {
  start_up();
  read_library();
  const std::string out = "/tmp/velk_bench_topology.toplib";
  for (auto _ : state) WRITE_TOPOLOGY_MODEL_MODULE::WRITE_TOPOLOGY_MODEL(14, out, "BENCH");
  std::remove(out.c_str());
}
BENCHMARK(BM_WriteTopology)->Unit(benchmark::kMillisecond);

}  // namespace
