// Start-up of the shared state: the first allocation of the growable
// arrays, the data libraries and the defaults that the first command of a
// script takes for granted.
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace TOP_VELK_ROUTINES {

void TOPINIT() {
  // First allocation of all growable shared arrays at their start limits.
  ALLOC_ROUTINES::INIALLOC(velk::frame::ivar(6, 5));

  // The starting schedule has one step.
  velk::frame::set_ivar(42, 1, "topini");
}

}  // namespace TOP_VELK_ROUTINES
