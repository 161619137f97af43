// Command front-end 117 VOLUME: radius types of the model's atoms, the radii
// of the chosen set, the picture file name (root + ".cav"), then the brick
// count of protein and cavity volume.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/volume_module.h"
#include "definitions/model_common.h"
#include "definitions/topol_common.h"
#include "definitions/types.h"
#include "main/model_radii.h"
#include "main/model_views.h"
#include "main/top_frame.h"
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

  // Radii of the chosen set, unscaled: the command applies RADII_FACTOR.
  const auto radii = velk::frame::model_radii(natm, ivar(40), 1.0f, "act117");

  std::string picture(TYPES_CONSTANTS::LENSTRVAL + 4, ' ');
  STRING_ROUTINES::CONCAT(svar(12), ".cav", picture);
  VOLUME_MODULE::VOLUME(6, 14, velk::trimmed(picture), svar(38), rvar(91), ivar(83), rvar(47),
                        velk::frame::all(M::X), velk::frame::all(M::Y), velk::frame::all(M::Z), natm, radii.type, radii.table,
                        static_cast<int>(radii.table.size()), lvar(87));
}

}  // namespace TOP_ACT2_ROUTINES
