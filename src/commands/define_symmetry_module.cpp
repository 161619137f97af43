// DEFINE_SYMMETRY_MODULE: symmetry pairs from selection sets 2 and 3.
#include "commands/define_symmetry_module.h"

#include <algorithm>

#include "routines/io_routines.h"

namespace DEFINE_SYMMETRY_MODULE {

// Appends to pair and segment tables whose fill is carried from call to call in NSEGSYM and
// NATMSYM. A segment is stored only as the number of its first pair, so it is opened before its
// pairs are written.
void DEFINE_SYMMETRY(int NATMS2, int NATMS3, int& NSEGSYM, int& NATMSYM, std::span<int> ISEGSYM,
                     std::span<int> IATSYM1, std::span<const int> INDATS2, std::span<const int> INDATS3,
                     std::span<int> IATSYM2, std::span<float> WGHSYM, bool add, bool continue_segment, float weight,
                     int MSEGSYM) {
  constexpr std::string_view tag = "define_symmetry";
  if (NATMS2 != NATMS3) IO_ROUTINES::WRTMSG(595, tag, {.I1 = NATMS2, .I2 = NATMS3});
  if (!add) NSEGSYM = NATMSYM = 0;

  const int segcap = std::min(MSEGSYM, static_cast<int>(ISEGSYM.size()));
  if (!continue_segment) {
    if (NSEGSYM + 1 > segcap) {
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = NSEGSYM + 1, .I2 = segcap, .S1 = "MSEGSYM"});
      IO_ROUTINES::WRTMSG(645, tag, {.I1 = NSEGSYM, .I2 = NATMSYM});
      // Leaving before the pair loop keeps the new pairs from falling into the previous segment.
      return;
    }
    // The start is 1-based: with 10 pairs stored, the new segment begins at pair 11.
    ISEGSYM[static_cast<std::size_t>(NSEGSYM++)] = NATMSYM + 1;
  }
  // Continuing when no segment exists, as after add false, opens segment 1 at pair 1.
  if (NSEGSYM < 1 && segcap >= 1) {
    NSEGSYM = 1;
    ISEGSYM[0] = 1;
  }

  // Only the common part of the two lists has partners.
  const int npairs = std::min({NATMS2, NATMS3, static_cast<int>(INDATS2.size()), static_cast<int>(INDATS3.size())});
  const int cap = static_cast<int>(std::min({IATSYM1.size(), IATSYM2.size(), WGHSYM.size()}));
  for (int i = 1; i <= npairs; ++i) {
    if (NATMSYM + 1 > cap) {
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = NATMSYM + 1, .I2 = cap, .S1 = "MAXATM"});
      // Pairs already stored stay, and the counts reported below include them.
      break;
    }
    const auto n = static_cast<std::size_t>(NATMSYM++);
    IATSYM1[n] = INDATS2[static_cast<std::size_t>(i - 1)];
    IATSYM2[n] = INDATS3[static_cast<std::size_t>(i - 1)];
    WGHSYM[n] = weight;
  }
  IO_ROUTINES::WRTMSG(645, tag, {.I1 = NSEGSYM, .I2 = NATMSYM});
}

}  // namespace DEFINE_SYMMETRY_MODULE
