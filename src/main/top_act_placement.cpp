// Command front-ends that move the model's atoms: 60 ROTATE_MODEL,
// 76 ORIENT_MODEL, 68 RANDOMIZE_XYZ and 101 UNBUILD_MODEL.
#include <algorithm>
#include <span>

#include "commands/orient_model_module.h"
#include "commands/randomize_xyz_module.h"
#include "commands/rotate_model_module.h"
#include "commands/unbuild_model_module.h"
#include "definitions/model_common.h"
#include "definitions/top_common.h"
#include "main/model_views.h"
#include "main/top_frame.h"
#include "routines/io_routines.h"

namespace {

using velk::frame::ivar;
using velk::frame::rvar;
using velk::frame::all;
using velk::frame::first_selection;

constexpr int kLogUnit = 6;

}  // namespace

namespace TOP_ACT1_ROUTINES {

// ROTATE_MODEL: translation, matrix and axis rotation of every atom, the
// pseudo atoms included.
void ACT60() {
  namespace M = MODEL_COMMON;
  if (!TOP_COMMON::CALLED(34) && !TOP_COMMON::CALLED(53)) IO_ROUTINES::WRTMSG(586, "act60");
  float t[3], m[9], axis[3];
  for (int i = 1; i <= 3; ++i) t[i - 1] = rvar(36, i);
  for (int i = 1; i <= 9; ++i) m[i - 1] = rvar(50, i);
  for (int i = 1; i <= 3; ++i) axis[i - 1] = rvar(67, i);
  const int n = M::X.allocated() ? std::min(M::NATMP, M::X.extent()) : 0;
  ROTATE_MODEL_MODULE::ROTATE_MODEL(all(M::X), all(M::Y), all(M::Z), n, t, m, axis, rvar(66));
}

// ORIENT_MODEL: the real atoms on their principal axes of inertia.
void ACT76() {
  namespace M = MODEL_COMMON;
  const int n = M::X.allocated() ? std::min(M::NATM, M::X.extent()) : 0;
  ORIENT_MODEL_MODULE::ORIENT_MODEL(kLogUnit, all(M::X), all(M::Y), all(M::Z), n);
}

// RANDOMIZE_XYZ: the selected atoms shaken or thrown into a cube; the seed
// goes back to its keyword (1 after a restart of the generator).
void ACT68() {
  namespace M = MODEL_COMMON;
  int seed = ivar(37);
  const auto sel = first_selection();
  RANDOMIZE_XYZ_MODULE::RANDOMIZE_XYZ(all(M::X), all(M::Y), all(M::Z), M::NATM, sel, static_cast<int>(sel.size()),
                                      rvar(43), seed, all(M::RESNAM), M::NRES, all(M::IRESATM));
  velk::frame::set_ivar(37, seed, "act68");
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

// UNBUILD_MODEL: the selected atoms lose their coordinates.
void ACT101() {
  namespace M = MODEL_COMMON;
  const auto sel = first_selection();
  UNBUILD_MODEL_MODULE::UNBUILD_MODEL(M::NATM, static_cast<int>(sel.size()), sel, all(M::X), all(M::Y), all(M::Z));
}

}  // namespace TOP_ACT2_ROUTINES
