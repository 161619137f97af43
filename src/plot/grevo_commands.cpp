// The command table of grevo: the front-end of every command code 31 to
// 100.  A code whose front-end is not part of this version ends the run
// with a message naming its command word; codes 37, 68 and 76 to 100 do
// nothing but count as executed.
#include <array>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/molecule_module.h"
#include "plot/table_routines.h"
#include "plot/world_module.h"

namespace GREVO_ACT_ROUTINES {

namespace {

using FrontEnd = void (*)();

void empty() {}

// Front-ends by code; an entry left empty is a command not built yet.
constexpr std::array<FrontEnd, 101> table() {
  std::array<FrontEnd, 101> t{};
  t[33] = TABLE_ROUTINES::ACT33;
  t[35] = WORLD_MODULE::ACT35;
  t[59] = TABLE_ROUTINES::ACT59;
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
