// Stand-ins for services of other modules used by the structure-derived data
// routines; see structdata_pending.h.
#include "routines/structdata_pending.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace structdata_pending {

namespace {

// Drops blanks at both ends, not only the left. Text of blanks alone gives an empty view, so
// callers test for that before reading the first character.
std::string_view left_adjusted(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}
}  // namespace

std::string atmdef(std::string_view code, std::string_view dirs, int fatal) {
  int notfound = 0;
  bool compressed = false;
  const std::string full =
      IO_ROUTINES::FULLFN(dirs, velk::trimmed(code), ":.pdb:.ent", notfound, compressed, fatal, 0);
  // When no file was found the trimmed code itself is returned, fitted to the same 256 characters
  // as a found name.
  return velk::fit(notfound == 0 ? std::string_view(full) : velk::trimmed(code), 256);
}

int iup2crm(std::string_view atmnam, std::span<const std::string> VDWATM, int NVDWTYP) {
  std::string_view n = left_adjusted(atmnam);
  while (!n.empty() && n[0] >= '0' && n[0] <= '9') n.remove_prefix(1);
  if (n.empty()) return 0;
  for (int t = 1; t <= NVDWTYP; ++t) {
    const std::string_view v = left_adjusted(VDWATM[t - 1]);
    // Only first letters are compared, so the order of VDWATM decides between types sharing one.
    // Numbers start at 1, leaving 0 for no match.
    if (!v.empty() && v[0] == n[0]) return t;
  }
  return 0;
}

}  // namespace structdata_pending
