// Message writer (interim: writes the number and tag until the message
// library reader exists).
#include "routines/io_routines.h"

#include <algorithm>
#include <string>

#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace IO_ROUTINES {

namespace {
int g_error_status = 0;
int g_stop_on_error = 1;
}  // namespace

void WRTMSG(int number, std::string_view tag, const MsgArgs& args) {
  std::string t(tag.substr(0, std::min<std::size_t>(tag.size(), 7)));
  t.resize(7, '_');
  std::string num = velk::fmt_I(number, 4);
  std::replace(num.begin(), num.end(), ' ', '_');
  velk::units::write_line(6, t + num + "E> message " + std::to_string(number));
  // Without the library every message counts as an error.
  RECOVER(args.stop ? std::min(*args.stop, 1) : 1);
}

bool RECOVER(int stop) {
  g_error_status = std::max(g_error_status, stop);
  if (g_error_status >= g_stop_on_error) velk::end_run(1);
  return g_error_status > 0;
}

bool WRT_LEVEL(int level) { return level >= 1 && level <= 5; }

bool WRT_MSG(int number) { return true; }

}  // namespace IO_ROUTINES
