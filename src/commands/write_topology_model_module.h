// Writing the residue topology library held in memory (after
// MAKE_TOPOLOGY_MODEL, the library reduced to a topology model) as a
// residue topology file that READ_TOPOLOGY reads again.
#pragma once

#include <string>
#include <string_view>

#include "support/farray.h"

namespace WRITE_TOPOLOGY_MODEL_MODULE {

// Writes TOPOL_COMMON on unit to fname (replacing the file): header lines
// naming the banner, MASS lines of the radii library's atom types with a
// mass, the fixed DECL, DEFA and AUTO lines, then one block per residue
// type 1..NRESRT that has an entry.
void WRITE_TOPOLOGY_MODEL(int unit, std::string_view fname, std::string_view banner);

// Writes entries 1..N of list(., ., t) (groups of k names) under the
// record keyword, 12 / k entries a line; nothing for N = 0.
void WRRTLN(int unit, std::string_view keyword, const velk::FArray<std::string, 3>& list, int k, int N, int t);

}  // namespace WRITE_TOPOLOGY_MODEL_MODULE
