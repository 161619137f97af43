// Reducing the residue topology library in place to one topology model:
// dropped atoms leave each residue, the remaining charges are rescaled to
// the residue's total charge, and every list entry that names a dropped
// atom leaves the library.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "support/farray.h"

namespace MAKE_TOPOLOGY_MODEL_MODULE {

// Reduces the entries of residue types 1..NRESRT of TOPOL_COMMON to model M
// of TOPOL_COMMON::ATMMOD (1..11).  Messages under "make_topology_model".
void MAKE_TOPOLOGY_MODEL(int M, int NRESRT);

// True when every one of the k names of an entry (residue prefix stripped)
// is among the kept names of the residue, or, for a patch residue, among
// the kept names of residue type 1.
bool BNDIN(const std::vector<std::string>& kept, std::span<const std::string> entry,
           const std::vector<std::string>& kept1, bool patch);

// Keeps, in order, the entries 1..N of list(., ., t) (groups of k names)
// for which BNDIN holds; N becomes their number and kept_at(1..N) their
// former positions.
void RMBND(velk::FArray<std::string, 3>& list, int k, int& N, int t, const std::vector<std::string>& kept,
           const std::vector<std::string>& kept1, bool patch, std::vector<int>& kept_at);

}  // namespace MAKE_TOPOLOGY_MODEL_MODULE
