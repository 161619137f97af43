// Shared body of the restraint-file fuzz targets: a small model of two
// residues (for the atom identifiers of the user layout), the input read as
// read_restraints does it (counting pass, store sized from the counts,
// reading pass), then the store's invariants checked: every count within
// its capacity and every stored atom index a model or pseudo atom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/read_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "fuzz_harness.h"
#include "restraint_model.h"
#include "routines/alloc_routines.h"

namespace velk_fuzz {

inline void clear_restraints() {
  RESTR_COMMON::NCSR = RESTR_COMMON::NICSR = RESTR_COMMON::NATMCNS = RESTR_COMMON::NPRMCNS = 0;
  RESTR_COMMON::NEXCL = PSEUDO_COMMON::NPSEUDO = PSEUDO_COMMON::NPSDATM = 0;
}

// A broken invariant is a finding: abort, so that libFuzzer keeps the input.
inline void check_store() {
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  using namespace RESTR_COMMON;
  using namespace PSEUDO_COMMON;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "restraint store invariant broken: %s (NCSR %d, MAXCNS %d, NATMCNS %d, MATMCNS %d)\n", what,
                 NCSR, DA::MAXCNS, NATMCNS, DA::MATMCNS);
    std::abort();
  };
  if (NCSR < 0 || NCSR > DA::MAXCNS) fail("NCSR beyond MAXCNS");
  if (NICSR < 0 || NICSR > DA::MAXCNS) fail("NICSR beyond MAXCNS");
  if (NATMCNS < 0 || NATMCNS > DA::MATMCNS) fail("NATMCNS beyond MATMCNS");
  if (NPRMCNS < 0 || NPRMCNS > DA::MPRMCNS) fail("NPRMCNS beyond MPRMCNS");
  if (NEXCL < 0 || NEXCL > RESTRAINT_CONSTANTS::MAXEXCL) fail("NEXCL beyond MAXEXCL");
  if (NPSEUDO < 0 || NPSEUDO > MOST_CONSTANTS::MAXPSD) fail("NPSEUDO beyond MAXPSD");
  if (NPSDATM < 0 || NPSDATM > MOST_CONSTANTS::MAXPSDATM) fail("NPSDATM beyond MAXPSDATM");
  const int natm = MODEL_COMMON::NATM, top = natm + MOST_CONSTANTS::MAXPSD;
  for (int k = 1; k <= NCSR; ++k) {
    const int n = ITCSR(5, k), first = IATM(k);
    if (n < 0 || (n > 0 && (first < 1 || first + n - 1 > NATMCNS))) fail("atom run outside INDATM");
    for (int i = 0; i < n; ++i)
      if (INDATM(first + i) < 1 || INDATM(first + i) > top) fail("restraint atom index invalid");
    const int p = ITCSR(6, k), pfirst = IPCSR(k);
    if (p < 0 || (p > 0 && (pfirst < 1 || pfirst + p - 1 > NPRMCNS))) fail("parameter run outside PCSR");
  }
  for (int i = 1; i <= NICSR; ++i)
    if (INDCSR(i) < 1 || INDCSR(i) > NCSR) fail("selected restraint outside the store");
  for (int k = 1; k <= NPSEUDO; ++k) {
    if (NPSDEF(k) < 0 || IPSD(k) < 1 || IPSD(k) + NPSDEF(k) - 1 > NPSDATM) fail("pseudo atom definition run");
    for (int i = 0; i < NPSDEF(k); ++i)
      if (INDPSD(IPSD(k) + i) < 1 || INDPSD(IPSD(k) + i) > top) fail("defining atom index invalid");
  }
}

// The input behind the given first line, read as the front-end reads it.
inline void read_restraint_input(const std::uint8_t* data, std::size_t size, const std::string& first_line) {
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  std::string text = first_line + "\n";
  text.append(reinterpret_cast<const char*>(data), size);
  const std::string file =
      input_file(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "fuzz.rsr");
  // A read that ends the run (an error at the stop level) would have ended
  // the program there: only a completed read leaves a store to check.
  bool completed = false;
  guarded([&] {
    velk_test::two_residue_model();
    clear_restraints();
    READ_RESTRAINTS_MODULE::RsrCounts need;
    READ_RESTRAINTS_MODULE::READ_RESTRAINTS(11, file, false, true, &need);
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
    RESTR_COMMON::NCSR = 0;
    if (need.atoms > DA::MATMCNS) {
      DA::MATMCNS = need.atoms;
      ALLOC_ROUTINES::AMATMCNS(0, DA::MATMCNS, RESTR_COMMON::INDATM);
    }
    if (need.parameters > DA::MPRMCNS) {
      DA::MPRMCNS = need.parameters;
      ALLOC_ROUTINES::AMPRMCNS(0, DA::MPRMCNS, RESTR_COMMON::PCSR);
    }
    READ_RESTRAINTS_MODULE::READ_RESTRAINTS(11, file, false, false);
    completed = true;
  });
  if (completed) check_store();
}

}  // namespace velk_fuzz
