// Statistical tables: loading a restraint kind's table (ini file, bin
// library, table file, check) and looking up the class probabilities of one
// template residue (feature indices, then one table position per class).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "definitions/align_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/residues_constants.h"
#include "routines/alloc_routines.h"
#include "routines/mdt_routines.h"
#include "support/fixed_text.h"

namespace {

namespace T = MDT_MDT_COMMON;

void load_libraries() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  RDLIB_ROUTINES::RDRESGRP(11, velk_bench::kLib + "/resgrp.lib", RESGRP_COMMON::RESGRP, RESIDUES_CONSTANTS::MRESGRP,
                           RESIDUES_CONSTANTS::MRESCLS, RESGRP_COMMON::NRESGRP, RESGRP_COMMON::NRESCLS);
  RDLIB_ROUTINES::RDWILMOT(11, velk_bench::kLib + "/mnchdef.lib", T::IWILMOT, T::NMNCH2, T::MNCHCLS,
                           RESIDUES_CONSTANTS::MWRESTYP);
  T::INIFILE = velk::fit(velk_bench::kLib + "/mdt.ini", 256);
}

bool load_table(const std::string& word) {
  return MDT_ROUTINES::INITUSEMDT(11, velk_bench::kLib + "/mdt_" + word + ".mdt", velk_bench::kLib + "/mdt_bins.lib",
                                  "CA", "CA", 1);
}

// The main-chain class table (the largest shipped, 7,260 values).
void BM_MdtLoadTable(benchmark::State& state) {
  load_libraries();
  for (auto _ : state) benchmark::DoNotOptimize(load_table("mnch"));
}
BENCHMARK(BM_MdtLoadTable)->Unit(benchmark::kMillisecond);

// Class probabilities of every residue of a 1,000-residue template against
// the model: the feature indices and one table value per class.
void BM_MdtLookupPerResidue(benchmark::State& state) {
  load_libraries();
  load_table("mnch");
  constexpr int n = 1000;
  namespace AL = ALIGN_COMMON;
  namespace M = MDT_DAT_COMMON;
  ALLOC_ROUTINES::AMAXSEQ(0, 2, n, 10);
  ALLOC_ROUTINES::AMAXRES(0, n, 2, 9, 4, 50);
  AL::NALN = n;
  for (int e = 1; e <= 2; ++e) {
    AL::NRESN(e) = n;
    for (int r = 1; r <= n; ++r) {
      AL::IALN(r, e) = r;
      AL::IRESTYPN(r, e) = 1 + r % 20;
      M::IMNCHW(r, e) = 1 + r % 5;
    }
  }
  M::IGLBSIM(1, 2) = 4;
  std::vector<int> ind(16, 0);
  double sum = 0.0;
  for (auto _ : state) {
    for (int r = 1; r <= n; ++r) {
      int status = 0;
      MDT_ROUTINES::INDICES(status, T::NFEAT - 1, T::IFEAT, ind, {.IP1 = 1, .IP2 = 2, .IR1 = r, .IR2 = r, .IPOS = r},
                            2, 1);
      for (int c = T::I1MDT(T::NFEAT); c <= T::I2MDT(T::NFEAT); c += T::IDMDT(T::NFEAT)) {
        ind[static_cast<std::size_t>(T::NFEAT - 1)] = c;
        sum += T::RMDT(MDT_ROUTINES::INDMDT(ind, T::NPRODP, T::NFEAT, T::INDI, T::I1MDT, T::IDMDT));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MdtLookupPerResidue)->Unit(benchmark::kMicrosecond);

}  // namespace
