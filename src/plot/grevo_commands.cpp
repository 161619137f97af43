// The command table of grevo: the front-end of every command code 31 to
// 100.  A code whose front-end is not part of this version ends the run
// with a message naming its command word; codes 37, 68 and 76 to 100 do
// nothing but count as executed.
#include <array>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "plot/axes_module.h"
#include "plot/caption_module.h"
#include "plot/array_routines.h"
#include "plot/density_routines.h"
#include "plot/fit_routines.h"
#include "plot/grevo_frame.h"
#include "plot/page_routines.h"
#include "plot/smooth_routines.h"
#include "plot/table_columns.h"
#include "plot/molecule_module.h"
#include "plot/table_routines.h"
#include "plot/world_module.h"
#include "plot/xy_plot_module.h"

namespace GREVO_ACT_ROUTINES {

namespace {

using FrontEnd = void (*)();

void empty() {}

// Front-ends by code; an entry left empty is a command not built yet.
constexpr std::array<FrontEnd, 101> table() {
  std::array<FrontEnd, 101> t{};
  t[31] = XY_PLOT_MODULE::ACT31;
  t[32] = XY_PLOT_MODULE::ACT32;
  t[33] = TABLE_ROUTINES::ACT33;
  t[34] = CAPTION_MODULE::ACT34;
  t[35] = WORLD_MODULE::ACT35;
  t[44] = AXES_MODULE::ACT44;
  t[45] = CAPTION_MODULE::ACT45;
  t[59] = TABLE_ROUTINES::ACT59;
  t[60] = CAPTION_MODULE::ACT60;
  t[61] = CAPTION_MODULE::ACT61;
  t[62] = CAPTION_MODULE::ACT62;
  t[65] = XY_PLOT_MODULE::ACT65;
  t[36] = ARRAY_ROUTINES::ACT36;
  t[38] = PAGE_ROUTINES::ACT38;
  t[39] = PAGE_ROUTINES::ACT39;
  t[40] = PAGE_ROUTINES::ACT40;
  t[41] = PAGE_ROUTINES::ACT41;
  t[42] = PAGE_ROUTINES::ACT42;
  t[43] = TABLE_COLUMNS::ACT43;
  t[46] = DENSITY_ROUTINES::ACT46;
  t[47] = DENSITY_ROUTINES::ACT47;
  t[53] = FIT_ROUTINES::ACT53;
  t[55] = ARRAY_ROUTINES::ACT55;
  t[63] = TABLE_COLUMNS::ACT63;
  t[66] = PAGE_ROUTINES::ACT66;
  t[67] = SMOOTH_ROUTINES::ACT67;
  t[69] = DENSITY_ROUTINES::ACT69;
  t[70] = ARRAY_ROUTINES::ACT70;
  t[72] = FIT_ROUTINES::ACT72;
  t[73] = ARRAY_ROUTINES::ACT73;
  t[74] = ARRAY_ROUTINES::ACT74;
  t[75] = TABLE_COLUMNS::ACT75;
  t[48] = MOLECULE_MODULE::ACT48;
  t[49] = MOLECULE_MODULE::ACT49;
  t[50] = MOLECULE_MODULE::ACT50;
  t[51] = MOLECULE_MODULE::ACT51;
  t[52] = MOLECULE_MODULE::ACT52;
  t[54] = MOLECULE_MODULE::ACT54;
  t[56] = MOLECULE_MODULE::ACT56;
  t[57] = MOLECULE_MODULE::ACT57;
  t[58] = MOLECULE_MODULE::ACT58;
  t[64] = MOLECULE_MODULE::ACT64;
  t[71] = MOLECULE_MODULE::ACT71;
  // Codes that only count as executed (the dispatcher marks every command).
  t[37] = t[68] = empty;
  for (int n = 76; n <= 100; ++n) t[static_cast<std::size_t>(n)] = empty;
  return t;
}

constexpr std::array<FrontEnd, 101> FRONT_ENDS = table();

}  // namespace

void DISPATCH(int n) {
  if (n < 31 || n > 100 || !FRONT_ENDS[static_cast<std::size_t>(n)]) TOP_ROUTINES::command_not_built(n);
  FRONT_ENDS[static_cast<std::size_t>(n)]();
}

}  // namespace GREVO_ACT_ROUTINES
