// READ_SCHEDULE_MODULE: the schedule-file reader (step tables after a rule
// line, numbers separated by blanks).
#include "commands/read_schedule_module.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace READ_SCHEDULE_MODULE {

bool read_step_table(const std::function<int(std::string&)>& next, int MAXSCH, int& NSCH, std::span<float> SCALN,
                     int LD, std::span<int> NRANGN, std::span<int> IMETHN, int NGROUP) {
  std::string line;
  // Skip to the rule line.
  for (;;) {
    if (next(line) != 0) {
      IO_ROUTINES::WRTMSG(221, "rdsch_io");
      return false;
    }
    if (!line.empty() && line[0] == '-') break;
  }
  // One step per line up to the end or a "#" line.  The
  // steps are read into a copy first: a table that cannot be read (no step
  // line, or a field that is not a number) leaves the schedule as it was.
  const int kept = NSCH;
  std::vector<float> scaln(SCALN.begin(), SCALN.end());
  std::vector<int> nrangn(NRANGN.begin(), NRANGN.end()), imethn(IMETHN.begin(), IMETHN.end());
  int nsch = 0;
  std::vector<float> v(LD + 3);
  bool full = false;
  while (next(line) == 0) {
    if (!line.empty() && line[0] == '#') break;
    if (line.size() > 512) line.resize(512);
    // Every line is a step, a blank one too: it is short of every number
    // and so reported (222) with its factors at 1.0.
    if (full) continue;
    if (nsch + 1 > MAXSCH) {
      IO_ROUTINES::WRTMSG(223, "rdsch_io", {.I1 = nsch + 1, .I2 = MAXSCH, .S1 = "MAXSCH"});
      full = true;
      continue;
    }
    ++nsch;
    int n = 0, ierr = 0;
    STRING_ROUTINES::STR_RN2(line, v, LD + 3, n, ierr);
    const std::size_t k = static_cast<std::size_t>(nsch - 1);
    // A line too short for a method or a span keeps conjugate gradients
    // and a span that never cuts; a word that is not a number, or a method
    // or span that is no integer, makes the step unreadable.
    int method = 1, span = 9999;
    if (ierr > 0 || (n >= 2 && !velk::nearest_int(v[1], method)) || (n >= 3 && !velk::nearest_int(v[2], span))) {
      IO_ROUTINES::WRTMSG(788, "rdsch_io", {.I1 = nsch, .S1 = velk::trimmed(line)});
      NSCH = kept;
      return false;
    }
    imethn[k] = method;
    nrangn[2 * k] = 0;
    nrangn[2 * k + 1] = span;
    const int nf = std::max(n - 3, 0);
    for (int g = 1; g <= nf; ++g) scaln[k * LD + g - 1] = v[g + 2];
    if (nf < NGROUP) {
      IO_ROUTINES::WRTMSG(222, "rdsch", {.I1 = nsch});
      for (int g = nf + 1; g <= NGROUP; ++g) scaln[k * LD + g - 1] = 1.0f;
    }
  }
  // A rule line without a step line is no schedule: every user of the
  // schedule reads step 1 or later, so the previous one stays.
  if (nsch == 0) {
    IO_ROUTINES::WRTMSG(773, "rdsch_io");
    NSCH = kept;
    return false;
  }
  NSCH = nsch;
  std::copy(scaln.begin(), scaln.end(), SCALN.begin());
  std::copy(nrangn.begin(), nrangn.end(), NRANGN.begin());
  std::copy(imethn.begin(), imethn.end(), IMETHN.begin());
  return true;
}

bool RDSCH_IO(int IU, int MAXSCH, int& NSCH, std::span<float> SCALN, int LD, std::span<int> NRANGN,
              std::span<int> IMETHN, int NGROUP) {
  return read_step_table([IU](std::string& l) { return velk::units::read_line(IU, l); }, MAXSCH, NSCH, SCALN, LD, NRANGN,
                  IMETHN, NGROUP);
}

void scale_groups(int NSCH, std::span<float> SCALN, int LD, int NGROUP, std::span<const float> FACT) {
  const int ng = std::min<int>(NGROUP, static_cast<int>(FACT.size()));
  for (int k = 1; k <= NSCH; ++k)
    for (int g = 1; g <= ng; ++g) SCALN[static_cast<std::size_t>(k - 1) * LD + g - 1] *= FACT[g - 1];
}

void READ_SCHEDULE(int IU, std::string_view FNAME, int MAXSCH, int& NSCH, std::span<float> SCALN, int LD,
                   std::span<int> NRANGN, std::span<int> IMETHN, int NGROUP, std::span<const float> FACT) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IU, FNAME, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  // A file without a step table leaves the schedule as it was, unscaled.
  if (RDSCH_IO(IU, MAXSCH, NSCH, SCALN, LD, NRANGN, IMETHN, NGROUP)) scale_groups(NSCH, SCALN, LD, NGROUP, FACT);
  velk::units::close(IU);
  IO_ROUTINES::UNPREPFIL(FNAME, compressed);
}

}  // namespace READ_SCHEDULE_MODULE
