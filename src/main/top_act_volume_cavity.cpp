// Command front-end 118 VOLUME_CAVITY: radius types of the model's atoms, the
// radii of the chosen set, the cavity file name (root + ".cav") and the
// settings, then the cavity volume count with gap closure.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "commands/volume_cavity_module.h"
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

void ACT118() {
  namespace M = MODEL_COMMON;
  using velk::frame::ivar;
  using velk::frame::lvar;
  using velk::frame::rvar;
  using velk::frame::svar;
  const int natm = M::X.allocated() ? std::min(M::NATM, M::X.extent()) : 0;
  if (TOPOL_COMMON::NRESRT == 0) IO_ROUTINES::WRTMSG(637, "act85");

  // Radii of the chosen set, unscaled: the command applies RADII_FACTOR.
  const auto radii = velk::frame::model_radii(natm, ivar(40), 1.0f, "act118");

  // Labels of the atoms for the pseudo-atom listing of the cavity file.
  std::vector<std::string_view> name, resnam, resnum;
  for (int a = 1; a <= natm; ++a) {
    const int r = M::IRESATM(a);
    const bool ok = r >= 1 && r <= M::NRES && r <= M::RESNAM.extent();
    name.push_back(velk::trimmed(M::ATMNAM(a)));
    resnam.push_back(ok ? velk::trimmed(M::RESNAM(r)) : std::string_view{});
    resnum.push_back(ok ? velk::trimmed(M::RESNUM(r)) : std::string_view{});
  }

  std::string file(TYPES_CONSTANTS::LENSTRVAL + 4, ' ');
  STRING_ROUTINES::CONCAT(svar(12), ".cav", file);
  VOLUME_CAVITY_MODULE::Settings s;
  s.GRID_UNIT = rvar(91);
  s.NUMBER_OF_STEPS = ivar(83);
  s.PROBE_RADIUS = rvar(81);
  s.RADII_FACTOR = rvar(47);
  s.SHORT_CUTOFF = rvar(93);
  s.LONG_CUTOFF = rvar(94);
  s.MIN_CLUSTER = rvar(97);
  s.LINK = rvar(98);
  s.ORIENT = lvar(87);
  s.SHELL = lvar(91);
  VOLUME_CAVITY_MODULE::VOLUME_CAVITY(6, 14, velk::trimmed(file), svar(38), s, velk::frame::all(M::X),
                                      velk::frame::all(M::Y), velk::frame::all(M::Z), natm, radii.type, radii.table,
                                      {name, resnam, resnum});
}

}  // namespace TOP_ACT2_ROUTINES
