// Front-ends of the sequence alignment commands: align (73), malign (80)
// and align_consensus (89).  Each reads its keywords by type and index,
// resolves the residue-residue matrix file where the command takes one,
// grows the residue limit and calls the command routine on the current
// alignment; the corrected block size and overhang are written back.
#include <string>

#include "commands/align_consensus_module.h"
#include "commands/align_module.h"
#include "commands/malign_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/top_common.h"
#include "main/top_act_align.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/compare_routines_dp.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace {

using velk::frame::ivar;
using velk::frame::rvar;
using velk::frame::svar;

bool lvar(int k) {
  auto& t = TOP_COMMON::VARS.LOGS;
  if (k < 1 || k > t.N || k > t.DAT.ubound()) return false;
  return ALLOC_ROUTINES::GET1LOGVARS(t.DAT(k), 1);
}

// Number of values of string variable k (the entries of the alignment for
// variable 36).
int string_count(int k) {
  auto& t = TOP_COMMON::VARS.STRS;
  if (k < 1 || k > t.N || k > t.DAT.ubound()) return 0;
  return t.DAT(k).NVAL;
}

// Positions of the current alignment at which an entry of first..last has
// a residue: the length of that block once its empty positions are gone.
int block_length(int first, int last) {
  using namespace ALIGN_COMMON;
  int n = 0;
  for (int i = 1; i <= NALN; ++i)
    for (int k = first; k <= last; ++k)
      if (IALN(i, k) > 0) {
        ++n;
        break;
      }
  return n;
}

// The first pairwise step aligns entries 1..block with the next entries
// (all the others, or only the next one when every step adds one entry):
// its dynamic-programming matrix must fit before the tables grow for it,
// so that a job far too large ends at once with its lengths (message 828)
// instead of after minutes of growing tables.
bool first_step_fits(int block, bool next_only, const char* tag) {
  const int nseq = string_count(36);
  if (nseq < 2 || (next_only && block >= nseq)) return true;
  if (ALIGN_COMMON::NALN > ALIGN_COMMON::IALN.extent(1) || nseq > ALIGN_COMMON::IALN.extent(2)) return true;
  const int b = block >= 1 && block < nseq ? block : 1;
  return COMPARE_ROUTINES::DP_ROOM(block_length(1, b), block_length(b + 1, next_only ? b + 1 : nseq), tag);
}

}  // namespace

namespace velk::frame {

// The residue-residue matrix file of string variable 63: the default name
// when it holds DEFAULT, then the first file found along the directories of
// string variable 5 as given or with ".mat" appended; the path found
// replaces the variable's value.
std::string residue_matrix_file(const char* tag) {
  std::string name = svar(63);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".A", ivar(2), ivar(3), name, svar(17));
  int notfound = 0;
  bool compressed = false;
  const std::string path = IO_ROUTINES::FULLFN(svar(5), velk::trimmed(name), ":.mat", notfound, compressed, 1, 0);
  auto& t = TOP_COMMON::VARS.STRS;
  if (63 <= t.N && 63 <= t.DAT.ubound()) ALLOC_ROUTINES::SET1STRVARS(t.DAT(63), 1, path, tag);
  return path;
}

}  // namespace velk::frame

namespace TOP_ACT1_ROUTINES {

void ACT73() {
  const std::string rrfile = velk::frame::residue_matrix_file("act73");
  if (!first_step_fits(ivar(54), false, "act73")) return;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, 2.0f);
  using namespace ALIGN_COMMON;
  int block = ivar(54), overhang = ivar(60);
  ALIGN_MODULE::ALIGN(6, 11, 14, NALN, IALN, string_count(36), IRESTYPN, CCALN, INVALN, CALN, NOALN, rrfile,
                      ivar(58), overhang, ivar(46), lvar(44), rvar(32), block, rvar(73, 1), rvar(73, 2), 0.0f,
                      DYNAMIC_ALLOCATION_COMMON::MAXRES, DYNAMIC_ALLOCATION_COMMON::MAXSEQ, svar(73), lvar(72),
                      lvar(76), svar(79), svar(80), ivar(68), rvar(83), lvar(80), rvar(84), svar(95));
  velk::frame::set_ivar(54, block, "act73");
  velk::frame::set_ivar(60, overhang, "act73");
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

void ACT80() {
  const std::string rrfile = velk::frame::residue_matrix_file("act80");
  if (!first_step_fits(ivar(54), true, "act80")) return;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, 2.0f);
  using namespace ALIGN_COMMON;
  int block = ivar(54), overhang = ivar(60);
  MALIGN_MODULE::MALIGN(11, 6, rrfile, IALN, string_count(36), NALN, NRESN, IRESTYPN, CCALN, INVALN, CALN, NOALN,
                        ivar(58), overhang, lvar(44), rvar(32), block, rvar(73, 1), rvar(73, 2), 21,
                        DYNAMIC_ALLOCATION_COMMON::MAXRES, DYNAMIC_ALLOCATION_COMMON::MAXSEQ, [](int needed) {
                          ALLOC_ROUTINES::GROW_MAXRES(ivar(6, 5), needed);
                          return DYNAMIC_ALLOCATION_COMMON::MAXRES;
                        });
  velk::frame::set_ivar(54, block, "act80");
  velk::frame::set_ivar(60, overhang, "act80");
}

void ACT89() {
  if (!first_step_fits(ivar(54), false, "act89")) return;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, 2.0f);
  using namespace ALIGN_COMMON;
  int block = ivar(54);
  ALIGN_CONSENSUS_MODULE::ALIGN_CONSENSUS(6, 11, 14, NALN, IALN, string_count(36), ALNACC, CCALN, INVALN, CALN,
                                          IRESTYPN, NOALN, DYNAMIC_ALLOCATION_COMMON::MAXRES,
                                          DYNAMIC_ALLOCATION_COMMON::MAXSEQ, block, rvar(73, 1), rvar(73, 2), ivar(46),
                                          TOP_COMMON::LIBDIR, lvar(72), lvar(76), svar(79), svar(80), lvar(80),
                                          rvar(84), svar(95));
  velk::frame::set_ivar(54, block, "act89");
}

}  // namespace TOP_ACT2_ROUTINES
