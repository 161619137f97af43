// New segment identifiers and consecutive residue numbers per segment.
#include "commands/rename_segments_module.h"

#include <algorithm>

#include "definitions/types.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace RENAME_SEGMENTS_MODULE {

// Checks the identifier count first, because the loop relies on the padded list, then walks each
// segment's residues IRESS1..IRESS2. The padding is done in the caller's ids and remains after the
// return.
void RENAME_SEGMENTS(int NSEGM, std::vector<std::string>& ids, std::span<std::string> SEGID,
                     std::span<const int> IRESS1, std::span<const int> IRESS2, std::span<std::string> RESNUM,
                     std::span<std::string> CHAIN, int mvsprm, std::span<const int> starts, int NRES) {
  // 1-2. The identifiers against the segments.
  if (NSEGM > mvsprm) IO_ROUTINES::WRTMSG(223, "rename_segments", {.I1 = NSEGM, .I2 = mvsprm, .S1 = "MVSPRM"});
  const int given = static_cast<int>(ids.size());
  if (given < NSEGM) {
    IO_ROUTINES::WRTMSG(615, "rename_segments", {.I1 = given, .I2 = NSEGM});
    // The outer max keeps the list from shrinking: 3 given, NSEGM = 5 and mvsprm = 2 leave 3
    // entries, not 2.
    ids.resize(static_cast<std::size_t>(std::max(given, std::min(NSEGM, mvsprm))),
               std::string(TYPES_CONSTANTS::LENSTRVAL, ' '));
  } else if (given > NSEGM) {
    IO_ROUTINES::WRTMSG(616, "rename_segments", {.I1 = given, .I2 = NSEGM});
  }

  // 3. Identifiers, numbers and chains segment by segment.
  const int nstart = static_cast<int>(starts.size());
  for (int s = 1; s <= NSEGM; ++s) {
    // When NSEGM exceeds mvsprm the list can still be too short; the remaining segments get an
    // empty identifier.
    const std::string id = s <= static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(s - 1)] : std::string();
    velk::assign_field(SEGID[static_cast<std::size_t>(s - 1)], id);
    const int first = IRESS1[static_cast<std::size_t>(s - 1)];
    const int last = std::min(IRESS2[static_cast<std::size_t>(s - 1)], NRES);
    // The bounds test must come first, since starts may hold fewer entries than there are
    // segments.
    const bool given_start = s <= nstart && ALGEBRA_ROUTINES::DEFINED_I(starts[static_cast<std::size_t>(s - 1)]);
    const int b = given_start ? starts[static_cast<std::size_t>(s - 1)] : first;
    const std::string chain(1, velk::ch(id, 1));
    // Numbers count from first even when the loop begins later: first = 0 and b = 10 give residue
    // 1 the number 11.
    for (int i = std::max(first, 1); i <= last; ++i) {
      // With first = 11 and b = 5, residue 13 gets 7, written in four columns plus a blank.
      velk::assign_field(RESNUM[static_cast<std::size_t>(i - 1)], velk::fmt_I(b + (i - first), 4) + " ");
      velk::assign_field(CHAIN[static_cast<std::size_t>(i - 1)], chain);
    }
  }
}

}  // namespace RENAME_SEGMENTS_MODULE
