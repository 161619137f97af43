// Command front-ends of the alignment editing and checking commands:
// sequence_to_ali (81), compare_alignments (88), check_alignment (95),
// color_aln_model (97), expand_alignment (100) and edit_alignment (119).
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/check_alignment_module.h"
#include "commands/color_aln_model_module.h"
#include "commands/compare_alignments_module.h"
#include "commands/edit_alignment_module.h"
#include "commands/expand_alignment_module.h"
#include "commands/sequence_to_ali_module.h"
#include "definitions/align2_common.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/top_velk_keywords.h"

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::strvar;
using velk::frame::svalues;
using velk::frame::svar;

int entries(int k) { return static_cast<int>(svalues(k).size()); }

}  // namespace

namespace TOP_ACT2_ROUTINES {

// sequence_to_ali: the model as entry n of the alignment (logical 49
// appends) or as its only entry.
void ACT81() {
  SEQUENCE_TO_ALI_MODULE::SEQUENCE_TO_ALI(strvar(36), strvar(37), lvar(49), DYNAMIC_ALLOCATION_COMMON::MAXSEQ);
}

// compare_alignments: the current alignment against the second one.
void ACT88() {
  using namespace ALIGN_COMMON;
  using namespace ALIGN2_COMMON;
  const int n = std::min(entries(36), NRESN.extent()), n2 = std::min(entries(60), NRESN2.extent());
  COMPARE_ALIGNMENTS_MODULE::COMPARE_ALIGNMENTS(6, n, n2, all(NRESN), all(NRESN2), all(IRESTYPN), all(IRESTYPN2), NALN2,
                                                all(IALN2), NALN, all(IALN), all(INVALN), all(INVALN2), IALN.extent(1),
                                                IALN2.extent(1));
}

// check_alignment: templates 1..n-1 against each other and the target n.
void ACT95() {
  CHECK_ALIGNMENT_MODULE::CHECK_ALIGNMENT(11, 6, std::min(entries(36), ALIGN_COMMON::IALN.extent(2)), svalues(37),
                                          svar(67));
}

// color_aln_model: B factors of the model by its alignment to a template.
void ACT97() {
  using namespace ALIGN_COMMON;
  namespace M = MODEL_COMMON;
  // Tables that do not hold the model cannot describe it.
  if (M::NRES > std::min({IRESTYPN.extent(1), static_cast<int>(M::IRESTYP.size())}) ||
      M::NATM > static_cast<int>(M::BISO.size()) || IALN.extent(2) < 2)
    return;
  COLOR_ALN_MODEL_MODULE::COLOR_ALN_MODEL(entries(36), NOALN, all(NRESN), M::NRES, all(M::IRESTYP), all(IRESTYPN),
                                          all(IALN), all(INVALN), NALN, all(M::IATMR1), M::NATM, all(M::BISO),
                                          IALN.extent(1));
}

// expand_alignment: model entries numbered by integer 76 (i1 i2 j1 j2 o).
void ACT100() {
  const int i1 = ivar(76, 1), i2 = ivar(76, 2), j1 = ivar(76, 3), j2 = ivar(76, 4), o = ivar(76, 5);
  long long need = entries(36) + static_cast<long long>(i2 - i1 + 1) * (j2 - j1 + 1) - o;
  need = std::clamp<long long>(std::max<long long>(need, ivar(87)), 0, 1000000);
  ALLOC_ROUTINES::UPDATE_MAXSEQ(ivar(6, 5), static_cast<int>(need));
  EXPAND_ALIGNMENT_MODULE::EXPAND_ALIGNMENT(strvar(36), strvar(37), i1, i2, j1, j2, o, svar(4), svar(6), svar(17),
                                            DYNAMIC_ALLOCATION_COMMON::MAXSEQ);
  TOP_VELK_ROUTINES::UPDCOD(ALLOC_ROUTINES::GETDIM1STRVARS(strvar(36)), 1);
}

// edit_alignment: entries of string 87 cut to the stretch the entries of
// string 88 cover (integer 89 of them, margin integer 60).
void ACT119() {
  int coverage = ivar(89);
  const std::vector<std::string> edit(svalues(87).begin(), svalues(87).end()),
      ref(svalues(88).begin(), svalues(88).end());
  EDIT_ALIGNMENT_MODULE::EDIT_ALIGNMENT(11, svalues(36), svalues(37), edit, ref, coverage, ivar(60), svar(67),
                                        lvar(45), lvar(46), lvar(47));
  if (coverage != ivar(89)) velk::frame::set_ivar(89, coverage, "act119");
}

}  // namespace TOP_ACT2_ROUTINES
