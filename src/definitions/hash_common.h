// HASH_COMMON: a bucket hash of atom pairs (atom i, atom j).  Bucket b owns
// entries (b - 1) * 4 + 1 to (b - 1) * 4 + 4 of IENTRY and JENTRY.
#pragma once

#include "support/farray.h"

namespace HASH_COMMON {
inline velk::FArray<int, 1> NENTRIES;        // (NBUCKETS) pairs held by each bucket, at most 4
inline velk::FArray<int, 1> IENTRY, JENTRY;  // (MIJENTRY) first and second atom of each stored pair
inline int MIJENTRY = 1;                     // always 4 * NBUCKETS
}  // namespace HASH_COMMON
