// WRITE_SCHEDULE_MODULE: writes the optimisation schedule in the form the
// schedule reader reads: a header ("#", " MTH", " NRNG", then the group
// numbers in I6 fields), a rule of 6 NGROUP + 11 "-", and one line per step
// (I2 step, I3 method, I5 largest span, 1X, the NGROUP factors in F6.3).  A
// factor that F6.3 would change (more decimals, 100 or more) is written
// with all its significant digits after a blank, so the file always reads
// back to the same schedule.
#pragma once

#include <span>
#include <string_view>

namespace WRITE_SCHEDULE_MODULE {

// Writes steps 1..NSCH to FNAME ("UNKNOWN") on unit IU.  MAXSCH is not read.
void WRITE_SCHEDULE(int IU, std::string_view FNAME, int MAXSCH, int NSCH, std::span<const float> SCALN, int LD,
                    std::span<const int> NRANGN, std::span<const int> IMETHN, int NGROUP);

}  // namespace WRITE_SCHEDULE_MODULE
