// Fixed sizes of the restraint store and the restraint feature catalogue.
#pragma once

namespace RESTRAINT_CONSTANTS {
constexpr int MAXEXCL = 100;  // excluded atom pairs
constexpr int MMTHCNS = 10;   // mathematical forms in the catalogue
constexpr int MFEATS = 12;    // feature types in the catalogue
constexpr int MPHYCNS = 35;   // physical restraint groups

// Fixed inner size without a name of its own in messages.
constexpr int NCSRDESC = 7;   // fields of a restraint descriptor
}  // namespace RESTRAINT_CONSTANTS
