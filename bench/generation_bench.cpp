// Topology generation of one chain (hen lysozyme, once and four times in a
// row) with its end patches, and one disulfide patch on the generated model.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/read_topology_module.h"
#include "definitions/charmm_constants.h"
#include "definitions/model_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/patch_module.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

using velk_bench::kLysozyme;

void start_up() { velk_bench::topology_library(); }

// Each one-letter code of the sequence becomes a residue name through CHR2CRM. The 129 letters
// give 129 names for one copy and 516 for four, joined into a single chain with no break between
// the copies.
std::vector<std::string> names_of(int copies) {
  std::vector<std::string> names;
  for (int k = 0; k < copies; ++k)
    for (char c : kLysozyme) names.push_back(ATOM_RESIDUE_ROUTINES::CHR2CRM(std::string(1, c)));
  return names;
}

void generate(const std::vector<std::string>& names) {
  // The disulfide count starts from zero for each new chain, so the check after the patch loop
  // sees just the last iteration's patch.
  MODEL_COMMON::NSS = 0;
  PATCH_MODULE::GENSEG(6, false, true, {}, 0, static_cast<int>(names.size()), names, 1);
}

void BM_GenerateChain(benchmark::State& state) {
  start_up();
  const std::vector<std::string> names = names_of(static_cast<int>(state.range(0)));
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, static_cast<int>(names.size()), 0, 1.0f, 1, {});
  for (auto _ : state) generate(names);
  state.counters["atoms"] = MODEL_COMMON::NATM;
}
BENCHMARK(BM_GenerateChain)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_DisulfidePatch(benchmark::State& state) {
  start_up();
  const std::vector<std::string> names = names_of(1);
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, static_cast<int>(names.size()), 0, 1.0f, 1, {});
  // Residue numbers from 1: letters 6 and 127 of the sequence are both C, the two cysteines to be
  // joined.
  const int pair[2] = {6, 127};
  for (auto _ : state) {
    // The patch alters the model, so each iteration needs a newly generated chain; its generation
    // stays out of the timing.
    state.PauseTiming();
    generate(names);
    state.ResumeTiming();
    PATCH_MODULE::PATCH(6, pair, "DISU", 1);
  }
  // Tested once after the loop, on the model the last iteration left.
  if (MODEL_COMMON::NSS != 1) state.SkipWithError("disulfide not patched");
}
BENCHMARK(BM_DisulfidePatch)->Unit(benchmark::kMillisecond);

}  // namespace
