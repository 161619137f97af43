// write_profile: the current profile to a text or binary profile file, and
// the residue-range check that every profile file routine makes.
#pragma once

#include <string_view>

#include "definitions/profile_common.h"

namespace WRITE_PROFILE_MODULE {

// The most positions and sequences the text form carries: a line holds
// 16384 characters, 108 of them before the residues; the counts have six
// columns and the sequence numbers five.
inline constexpr int MAX_TEXT_POSITIONS = 16384 - 108;
inline constexpr int MAX_TEXT_SEQUENCES = 99999;

// Message 652 under `tag` when a cell of PROFILE(1..NPOS, 1..NSEQ) is below
// 1 or above the gap type; true when every cell is in range.
bool check_residue_range(const velk::ProfileRef& p, std::string_view tag);

// Text form unless the format keyword holds the word "binary" (any case).
// The header values (iterations, gap values, offset, matrix file) are the
// keyword values as they stand.
void WRITE_PROFILE(int unit, std::string_view fname, const velk::ProfileRef& p, int niter, float gap1, float gap2,
                   float offset, std::string_view format, std::string_view rrfile);
void WRITE_PROFILE_TEXT(int unit, std::string_view fname, const velk::ProfileRef& p, int niter, float gap1,
                        float gap2, float offset, std::string_view rrfile);
void WRITE_PROFILE_BINARY(int unit, std::string_view fname, const velk::ProfileRef& p, int niter, float gap1,
                          float gap2, float offset, std::string_view rrfile);

}  // namespace WRITE_PROFILE_MODULE
