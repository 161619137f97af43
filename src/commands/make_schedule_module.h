// MAKE_SCHEDULE_MODULE: builds the optimisation schedule from one section of
// the schedule library, cut to the length of the model.
//
// Schedule library: sections opened by a line whose first 9 characters are
// "#SCHEDULE" and whose columns 11-12 hold F, the number of final steps
// kept after a cut; each section holds its own header lines, a rule line
// beginning with "-" and step lines in the schedule-file form, up to the next
// line beginning with "#" (or the end of the file).
#pragma once

#include <span>
#include <string_view>

namespace MAKE_SCHEDULE_MODULE {

// Section ISECT of the library FNAME (unit IU) for a model of NRES residues:
// the steps up to the first whose largest span (not 9999) exceeds NRES;
// the factors of the section's last F steps replace those of the last F
// steps kept (steps 1 and 2 are never replaced); then every factor of
// groups 1..NGROUP is multiplied by FACT(g).  A library without that
// section (message 1000) or a section without a step table (message 221)
// leaves the schedule as it was.
void MAKE_SCHEDULE(int IU, std::string_view FNAME, int ISECT, int MAXSCH, int& NSCH, std::span<float> SCALN, int LD,
                   std::span<int> NRANGN, std::span<int> IMETHN, int NGROUP, int NRES, std::span<const float> FACT);

}  // namespace MAKE_SCHEDULE_MODULE
