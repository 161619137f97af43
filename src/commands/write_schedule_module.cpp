// WRITE_SCHEDULE_MODULE: the schedule-file writer.
#include "commands/write_schedule_module.h"

#include <cstdio>
#include <string>

#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace WRITE_SCHEDULE_MODULE {

namespace {

// F6.3, or every significant digit when F6.3 would not read back as v.
std::string factor_field(float v) {
  // The fixed field is parsed back and kept only when it gives exactly v: 0.5 stays " 0.500",
  // while 0.0005 cannot survive three decimals and becomes " 0.000500000024".
  std::string f = velk::fmt_F(v, 6, 3);
  double back = 0.0;
  const std::size_t first = f.find_first_not_of(' ');
  if (first != std::string::npos && velk::parse_real(std::string_view(f).substr(first), back) &&
      static_cast<float>(back) == v)
    return f;
  // Nine significant digits identify a float exactly. The blank is needed because this form can be
  // wider than six characters and would otherwise run into the factor before it.
  char buf[32];
  std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
  return buf;
}

}  // namespace

void WRITE_SCHEDULE(int IU, std::string_view FNAME, int, int NSCH, std::span<const float> SCALN, int LD,
                    std::span<const int> NRANGN, std::span<const int> IMETHN, int NGROUP) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IU, FNAME, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  std::string head = '#' + velk::fmt_A("MTH", 4) + velk::fmt_A("NRNG", 5);
  for (int g = 1; g <= NGROUP; ++g) head += velk::fmt_I(g, 6);
  velk::units::write_line(IU, head);
  // A step line takes 2 + 3 + 5 + 1 = 11 characters before its six-character factors, hence the
  // rule's length.
  velk::units::write_line(IU, std::string(static_cast<std::size_t>(6 * NGROUP + 11), '-'));
  for (int k = 1; k <= NSCH; ++k) {
    // NRANGN holds two values a step; index 2k-1 is the second.
    std::string l = velk::fmt_I(k, 2) + velk::fmt_I(IMETHN[k - 1], 3) + velk::fmt_I(NRANGN[2 * k - 1], 5) + " ";
    for (int g = 1; g <= NGROUP; ++g) l += factor_field(SCALN[static_cast<std::size_t>(k - 1) * LD + g - 1]);
    velk::units::write_line(IU, l);
  }
  velk::units::close(IU);
}

}  // namespace WRITE_SCHEDULE_MODULE
