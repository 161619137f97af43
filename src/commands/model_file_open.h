// Opening of model coordinate files and the date-time text of their
// headers, shared by the model-file readers and writers.
#pragma once

#include <string>
#include <string_view>

#include "routines/io_routines.h"

namespace model_file {

// OPENF4 on a model file: status word "OLD" (read) or "UNKNOWN" (write),
// sequential formatted access, message mode 3, stop value 1.  Returns the
// open status code (0 opened); compressed is true when a plain copy of
// "<name>.Z" was unpacked for this open.
inline int open_file(int unit, std::string_view name, std::string_view status, bool& compressed) {
  int ios = 0;
  IO_ROUTINES::OPENF4(unit, name, status, "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios;
}

// DATTIM as a 24-character text.
inline std::string dattim() {
  std::string t(24, ' ');
  IO_ROUTINES::DATTIM(t);
  return t;
}

}  // namespace model_file
