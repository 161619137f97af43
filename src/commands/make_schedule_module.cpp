// MAKE_SCHEDULE_MODULE: one section of the schedule library, cut by model
// length with its final steps kept.
#include "commands/make_schedule_module.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/read_schedule_module.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace MAKE_SCHEDULE_MODULE {

void MAKE_SCHEDULE(int IU, std::string_view FNAME, int ISECT, int MAXSCH, int& NSCH, std::span<float> SCALN, int LD,
                   std::span<int> NRANGN, std::span<int> IMETHN, int NGROUP, int NRES, std::span<const float> FACT) {
  // The lines of section ISECT, up to the next section.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IU, FNAME, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  std::vector<std::string> section;
  int nsect = 0, nfinal = 0;
  bool inside = false;
  std::string line;
  while (velk::units::read_line(IU, line) == 0) {
    if (line.size() > 16384) line.resize(16384);
    const bool opens = line.compare(0, 9, "#SCHEDULE") == 0;
    if (inside) {
      if (opens) break;
      section.push_back(line);
    } else if (opens && ++nsect == ISECT) {
      int ierr = 0;
      STRING_ROUTINES::STR_I(velk::cols(line, 11, 12), nfinal, ierr);
      if (ierr != 0) nfinal = 0;
      inside = true;
    }
  }
  velk::units::close(IU);
  IO_ROUTINES::UNPREPFIL(FNAME, compressed);
  if (!inside) {
    IO_ROUTINES::WRTMSG(1000, "make_schedule", {.I1 = ISECT, .I2 = nsect, .S1 = velk::trimmed(FNAME)});
    return;
  }

  // The section's table into a copy, so that a bad section changes nothing.
  std::vector<float> scaln(SCALN.begin(), SCALN.end());
  std::vector<int> nrangn(NRANGN.begin(), NRANGN.end()), imethn(IMETHN.begin(), IMETHN.end());
  std::size_t next_line = 0;
  auto next = [&](std::string& l) {
    if (next_line >= section.size()) return -1;
    l = section[next_line++];
    return 0;
  };
  int L = 0;
  if (!READ_SCHEDULE_MODULE::read_step_table(next, MAXSCH, L, scaln, LD, nrangn, imethn, NGROUP)) return;

  // Cut by model length; a span of 9999 never cuts.
  int nsch = L;
  for (int k = 1; k <= L; ++k) {
    const int span = nrangn[2 * (k - 1) + 1];
    if (span != 9999 && span > NRES) {
      nsch = k;
      break;
    }
  }

  // The factors of the section's final steps, taken from the table
  // as read (a cut by fewer than F steps would otherwise copy a step that
  // was already overwritten).
  const std::vector<float> table = scaln;
  for (int m = 0; m < nfinal; ++m) {
    const int to = nsch - m, from = L - m;
    if (to <= 2 || from < 1) break;
    std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(from - 1) * LD, NGROUP,
                scaln.begin() + static_cast<std::ptrdiff_t>(to - 1) * LD);
  }

  // The group weights.
  READ_SCHEDULE_MODULE::scale_groups(nsch, scaln, LD, NGROUP, FACT);
  std::copy(scaln.begin(), scaln.end(), SCALN.begin());
  std::copy(nrangn.begin(), nrangn.end(), NRANGN.begin());
  std::copy(imethn.begin(), imethn.end(), IMETHN.begin());
  NSCH = nsch;
}

}  // namespace MAKE_SCHEDULE_MODULE
