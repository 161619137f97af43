// Command front-ends of the sequence comparison commands: sequence_comparison
// (78), dendrogram (99) and segment_matching (103).  Each reads its keywords by type and index and
// calls its command routine on the shared alignment and model.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/dendrogram_module.h"
#include "commands/segment_matching_module.h"
#include "commands/sequence_comparison_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/model_common.h"
#include "main/model_views.h"
#include "main/top_act_align.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "definitions/types.h"

namespace {

using velk::frame::all;
using velk::frame::ivalues;
using velk::frame::ivar;
using velk::frame::rvar;
using velk::frame::strvar;
using velk::frame::svalues;
using velk::frame::svar;

// Output file name of string variable k: the default name with the default
// identifier defid when it holds DEFAULT, the output directory in front;
// the completed name replaces the variable's first value.
std::string output_file(int k, const char* defid, std::string_view tag) {
  std::string name = velk::fit(svar(k), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), defid, ivar(2), ivar(3), name, svar(17));
  IO_ROUTINES::PREFIX(svar(18), name);
  name = velk::fit(name, TYPES_CONSTANTS::LENSTRVAL);
  velk::frame::set_svar(k, name, tag);
  return std::string(velk::trimmed(name));
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

// sequence_comparison: pair scores, variability file and B factors.
void ACT78() {
  const std::string tag = "act78";
  const std::string rrfile = velk::frame::residue_matrix_file(tag.c_str());
  const std::string cmpfile = output_file(48, ".M", tag);
  const std::string varfile = output_file(35, ".V", tag);
  using namespace ALIGN_COMMON;
  namespace M = MODEL_COMMON;
  const std::span<const std::string> codes = svalues(36);
  const int maxres = IALN.allocated() ? IALN.extent(1) : 0;
  const int n = std::min({static_cast<int>(codes.size()), IALN.allocated() ? IALN.extent(2) : 0,
                          NRESN.allocated() ? NRESN.extent() : 0});
  SEQUENCE_COMPARISON_MODULE::SEQUENCE_COMPARISON(
      11, 14, 6, velk::trimmed(rrfile), n, codes, all(RESOL), all(IRESTYPN), all(NRESN), all(IALN),
      std::min(NALN, maxres), all(M::BISO), all(M::IATMR1), M::NRES, M::NATM, 150, cmpfile, varfile, ivar(53),
      maxres);
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

// dendrogram: the tree of the distance matrix file of string variable 48.
void ACT99() { DENDROGRAM_MODULE::DENDROGRAM(11, 6, velk::trimmed(svar(48)), rvar(72)); }

// segment_matching: block 1 segments placed on block 2; room for the loops
// of both blocks one after the other.
void ACT103() {
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, 2.0f);
  using namespace ALIGN_COMMON;
  const std::span<const std::string> codes = svalues(36);
  const int maxres = IALN.allocated() ? IALN.extent(1) : 0;
  const int n = std::min({static_cast<int>(codes.size()), IALN.allocated() ? IALN.extent(2) : 0,
                          NRESN.allocated() ? NRESN.extent() : 0});
  const std::vector<int> loops = ivalues(70), shifts = ivalues(71), ngrow = ivalues(74), cgrow = ivalues(75);
  const std::vector<std::string> atmcodes(svalues(37).begin(), svalues(37).end());
  std::vector<std::string> atm = atmcodes;
  atm.resize(static_cast<std::size_t>(std::max(n, 0)), std::string(TYPES_CONSTANTS::LENSTRVAL, ' '));
  SEGMENT_MATCHING_MODULE::SEGMENT_MATCHING(
      11, 14, 6, velk::trimmed(svar(63)), velk::trimmed(svar(12)), all(IRESTYPN), maxres, n, ivar(54),
      MDT_DAT_COMMON::RRWGHT, 150, all(INVALN), all(NRESN), all(IALN), std::min(NALN, maxres), loops,
      static_cast<int>(loops.size()), shifts, static_cast<int>(shifts.size()), all(CALN), codes, all(PROTTYP), atm,
      all(NAME), all(SOURCE), all(RANGE), all(ALNCHN), all(RESOL), all(RFACTR), all(COMMENT), NCOMMENT, svar(18),
      svar(4), svar(6), svar(17), rvar(77), ivar(72), ngrow, static_cast<int>(ngrow.size()), cgrow,
      static_cast<int>(cgrow.size()));
}

}  // namespace TOP_ACT2_ROUTINES
