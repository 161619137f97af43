// READ_SCHEDULE_MODULE: reads an optimisation schedule file.
//
// Schedule file: header lines, a rule line beginning with "-", then one line
// per step: step number (not used), method, largest residue span, and the
// scale factors of the physical restraint groups 1, 2, ..., read as
// blank-separated numbers (up to 512 characters a line).  The table ends at
// the end of the file or at a line beginning with "#".  Lines before the
// rule are not read; blank lines in the table are skipped.
//
// SCALN(LD, MAXSCH) and NRANGN(2, MAXSCH) are spans stored by columns.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace READ_SCHEDULE_MODULE {

// Opens FNAME ("OLD") on unit IU, reads its step table, multiplies the
// factors of groups 1..NGROUP of every step by FACT(g), and closes it.
void READ_SCHEDULE(int IU, std::string_view FNAME, int MAXSCH, int& NSCH, std::span<float> SCALN, int LD,
                   std::span<int> NRANGN, std::span<int> IMETHN, int NGROUP, std::span<const float> FACT);

// Reads the step table from the open unit IU: message 221 without a rule
// line and 773 for a rule line without step lines (NSCH unchanged in both),
// 223 for more than MAXSCH steps (no more stored), 222 for a step with
// fewer than NGROUP factors (the rest 1.0).  True when a step table was
// read.
bool RDSCH_IO(int IU, int MAXSCH, int& NSCH, std::span<float> SCALN, int LD, std::span<int> NRANGN,
              std::span<int> IMETHN, int NGROUP);

// RDSCH_IO over any line source: next(line) returns 0 for a line, else
// the end (-1) or a read error (1).
bool read_step_table(const std::function<int(std::string&)>& next, int MAXSCH, int& NSCH, std::span<float> SCALN,
                     int LD, std::span<int> NRANGN, std::span<int> IMETHN, int NGROUP);

// SCALN(g, k) *= FACT(g) for g = 1..NGROUP, k = 1..NSCH.
void scale_groups(int NSCH, std::span<float> SCALN, int LD, int NGROUP, std::span<const float> FACT);

}  // namespace READ_SCHEDULE_MODULE
