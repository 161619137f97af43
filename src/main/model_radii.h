// Radii of the current model's atoms for the commands that measure its
// surface or volume: each atom's radius type (its topology name within its
// residue type, looked up among the radius library's types) and the radius
// table of one radius set of the library.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "definitions/model_common.h"
#include "definitions/radii_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"

namespace velk::frame {

struct ModelRadii {
  std::vector<int> type;     // per atom, 0 when the atom has none
  std::vector<float> table;  // radius of set `set` times factor, by type; empty for a set not loaded
};

// An atom whose type lies outside the table (no type, or a set the library
// does not hold) is measured with radius 0; such atoms are reported once
// (message 965 from tag).
inline ModelRadii model_radii(int natm, int set, float factor, std::string_view tag) {
  namespace M = MODEL_COMMON;
  namespace R = RADII_COMMON;
  ModelRadii out;
  out.type.assign(static_cast<std::size_t>(std::max(natm, 0)), 0);
  bool warned = false;
  for (int a = 1; a <= natm; ++a) {
    const int r = M::IRESATM(a);
    const int irestyp = (r >= 1 && r <= M::NRES) ? M::IRESTYP(r) : 0;
    ATOM_RESIDUE_ROUTINES::IUP2CRM(M::ATMNAM(a), irestyp, warned, out.type[static_cast<std::size_t>(a - 1)]);
  }
  const int ntyp = std::clamp(R::NVDWTYP, 0, R::VDWCNT.extent(1));
  if (set >= 1 && set <= R::NVDWMOD && set <= R::VDWCNT.extent(2))
    for (int t = 1; t <= ntyp; ++t) out.table.push_back(R::VDWCNT(t, set) * factor);
  const int n = static_cast<int>(out.table.size());
  const auto without = std::count_if(out.type.begin(), out.type.end(), [n](int t) { return t < 1 || t > n; });
  if (without > 0) IO_ROUTINES::WRTMSG(965, tag, {.I1 = static_cast<int>(without), .I2 = set});
  return out;
}

}  // namespace velk::frame
