// COLOR_ALN_MODEL_MODULE: B factors 0, 1 or 2 from the model's alignment
// to one template.
#include "commands/color_aln_model_module.h"

#include <algorithm>

#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"

namespace COLOR_ALN_MODEL_MODULE {

void COLOR_ALN_MODEL(int nentries, bool NOALN, std::span<const int> NRESN, int NRES, std::span<const int> IRESTYP,
                     std::span<const int> IRESTYPN, std::span<const int> IALN, std::span<const int> INVALN, int NALN,
                     std::span<const int> IATMR1, int NATM, std::span<float> BISO, int MAXRES) {
  constexpr std::string_view tag = "color_aln_model";
  if (NOALN || nentries != 2) IO_ROUTINES::WRTMSG(345, tag);
  // Without a template column, or with a model that entry 1 does not
  // describe, there is nothing to mark by.
  if (nentries < 2) return;
  if (NRESN[0] != NRES) {
    IO_ROUTINES::WRTMSG(346, tag, {.I1 = NRES, .I2 = NRESN[0]});
    return;
  }
  for (int r = 1; r <= NRES; ++r)
    if (IRESTYP[static_cast<std::size_t>(r - 1)] != IRESTYPN[static_cast<std::size_t>(r - 1)])
      IO_ROUTINES::WRTMSG(347, tag, {.I1 = r, .I2 = IRESTYP[static_cast<std::size_t>(r - 1)],
                                     .I3 = IRESTYPN[static_cast<std::size_t>(r - 1)]});

  auto aln = [&](int p, int e) { return IALN[static_cast<std::size_t>(p - 1) + static_cast<std::size_t>(MAXRES) * (e - 1)]; };
  for (int r = 1; r <= NRES; ++r) {
    const int p = INVALN[static_cast<std::size_t>(r - 1)];
    if (p < 1 || p > NALN) continue;  // a residue the alignment does not place
    float t = aln(p, 2) <= 0 ? 2.0f : 0.0f;
    if (p + 1 <= NALN && aln(p + 1, 1) == 0) t = 1.0f;
    if (p - 1 >= 2 && aln(p - 1, 1) == 0) t = 1.0f;
    const int a2 = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, r);
    for (int a = std::max(IATMR1[static_cast<std::size_t>(r - 1)], 1); a <= std::min(a2, NATM); ++a)
      BISO[static_cast<std::size_t>(a - 1)] = t;
  }
}

}  // namespace COLOR_ALN_MODEL_MODULE
