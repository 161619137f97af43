// Random displacement or placement of the selected atoms.
#include "commands/randomize_xyz_module.h"

#include <algorithm>

#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/ranlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace {

// Aromatic and histidine side chains keep their ring geometry only under
// small shifts, so their atoms move at most 0.5 angstrom.
bool ring_residue(std::string_view name) {
  const std::string_view n = velk::trimmed(name);
  if (n.empty()) return false;
  for (std::string_view w : {"TYR", "PHE", "TRP", "HIS", "HSD", "HSE", "HSP"})
    if (n == w) return true;
  return false;
}

}  // namespace

namespace RANDOMIZE_XYZ_MODULE {

void RANDOMIZE_XYZ(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, std::span<const int> IND,
                   int nsel, float d, int& seed, std::span<const std::string> RESNAM, int NRES,
                   std::span<const int> IRESATM) {
  using RANLIB_ROUTINES::RAN3;
  if (ALGEBRA_ROUTINES::ZERO_R(d)) {
    IO_ROUTINES::WRTMSG(499, "randomize_xyz");
    return;
  }
  IO_ROUTINES::WRTMSG(498, "randomize_xyz", {.I1 = NATM, .I2 = nsel, .I3 = seed, .R1 = d});
  if (d < 0.0f) {
    IO_ROUTINES::WRTMSG(497, "randomize_xyz");
    for (int k = 0; k < nsel; ++k) {
      const std::size_t i = static_cast<std::size_t>(IND[k] - 1);
      X[i] = (RAN3(seed) - 0.5f) * 2.0f * d;
      Y[i] = (RAN3(seed) - 0.5f) * 2.0f * d;
      Z[i] = (RAN3(seed) - 0.5f) * 2.0f * d;
    }
    return;
  }
  IO_ROUTINES::WRTMSG(496, "randomize_xyz");
  for (int k = 0; k < nsel; ++k) {
    const int i = IND[k];
    // An atom without coordinates has nothing to shift: moving the -999
    // marker would make it a position.
    if (ALGEBRA_ROUTINES::UNDEFINED_R(X[static_cast<std::size_t>(i - 1)])) continue;
    const int r = IRESATM[static_cast<std::size_t>(i - 1)];
    const bool ring = r >= 1 && r <= NRES && ring_residue(RESNAM[static_cast<std::size_t>(r - 1)]);
    const float e = ring ? std::min(d, 0.5f) : d;
    X[static_cast<std::size_t>(i - 1)] += (RAN3(seed) - 0.5f) * 2.0f * e;
    Y[static_cast<std::size_t>(i - 1)] += (RAN3(seed) - 0.5f) * 2.0f * e;
    Z[static_cast<std::size_t>(i - 1)] += (RAN3(seed) - 0.5f) * 2.0f * e;
  }
}

}  // namespace RANDOMIZE_XYZ_MODULE
