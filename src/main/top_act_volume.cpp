// Command front-end 117 VOLUME: radius types of the model's atoms, the radii
// of the chosen set, the picture file name (root + ".cav"), then the brick
// count of protein and cavity volume.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/volume_module.h"
#include "definitions/model_common.h"
#include "definitions/radii_common.h"
#include "definitions/topol_common.h"
#include "definitions/types.h"
#include "main/model_views.h"
#include "main/top_frame.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT2_ROUTINES {

void ACT117() {
  namespace M = MODEL_COMMON;
  using velk::frame::ivar;
  using velk::frame::lvar;
  using velk::frame::rvar;
  using velk::frame::svar;
  const int natm = M::X.allocated() ? std::min(M::NATM, M::X.extent()) : 0;
  if (TOPOL_COMMON::NRESRT == 0) IO_ROUTINES::WRTMSG(637, "act85");

  // Radius type of every atom, each unknown name reported at most once.
  std::vector<int> radtyp(static_cast<std::size_t>(natm), 0);
  bool warned = false;
  for (int a = 1; a <= natm; ++a) {
    const int r = M::IRESATM(a);
    const int irestyp = (r >= 1 && r <= M::NRES) ? M::IRESTYP(r) : 0;
    ATOM_RESIDUE_ROUTINES::IUP2CRM(M::ATMNAM(a), irestyp, warned, radtyp[static_cast<std::size_t>(a - 1)]);
  }

  // Radii of the chosen set, unscaled; a set the library does not hold
  // gives none.  Atoms left without a radius are counted as points of
  // radius 0, reported once.
  const int set = ivar(40);
  const int ntyp = std::clamp(RADII_COMMON::NVDWTYP, 0, RADII_COMMON::VDWCNT.extent(1));
  const bool set_loaded = set >= 1 && set <= RADII_COMMON::NVDWMOD && set <= RADII_COMMON::VDWCNT.extent(2);
  std::vector<float> radtab(static_cast<std::size_t>(set_loaded ? ntyp : 0));
  for (int t = 1; t <= static_cast<int>(radtab.size()); ++t) radtab[static_cast<std::size_t>(t - 1)] = RADII_COMMON::VDWCNT(t, set);
  const int without = static_cast<int>(std::count_if(radtyp.begin(), radtyp.end(), [&](int t) {
    return t < 1 || t > static_cast<int>(radtab.size());
  }));
  if (without > 0) IO_ROUTINES::WRTMSG(965, "act117", {.I1 = without, .I2 = set});

  std::string picture(TYPES_CONSTANTS::LENSTRVAL + 4, ' ');
  STRING_ROUTINES::CONCAT(svar(12), ".cav", picture);
  VOLUME_MODULE::VOLUME(6, 14, velk::trimmed(picture), svar(38), rvar(91), ivar(83), rvar(47),
                        velk::frame::all(M::X), velk::frame::all(M::Y), velk::frame::all(M::Z), natm, radtyp, radtab,
                        ntyp, lvar(87));
}

}  // namespace TOP_ACT2_ROUTINES
