// Command front-end 86 PRINCIPAL_COMPONENTS: the distance matrix file and
// the coordinates file named (default names built when they hold DEFAULT)
// and the embedding in two dimensions.
#include <string>

#include "commands/principal_components_module.h"
#include "main/top_frame.h"
#include "routines/io_routines.h"

namespace TOP_ACT2_ROUTINES {

void ACT86() {
  using velk::frame::ivar;
  using velk::frame::svar;
  std::string in = svar(48), out = svar(12);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".G", ivar(2), ivar(3), in, svar(17));
  velk::frame::set_svar(48, in, "act86");
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".dat", ivar(2), ivar(3), out, svar(17));
  velk::frame::set_svar(12, out, "act86");
  PRINCIPAL_COMPONENTS_MODULE::PRINCIPAL_COMPONENTS(11, 6, 14, svar(48), svar(12), 2);
}

}  // namespace TOP_ACT2_ROUTINES
