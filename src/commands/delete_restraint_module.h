// DELETE_RESTRAINT_MODULE: removes from the selected restraints those that
// act on exactly the atoms given by identifiers.
#pragma once

#include <span>
#include <string>

namespace DELETE_RESTRAINT_MODULE {

// Resolves the n identifiers (message 442 and nothing changed when one names
// no atom), then zeroes every selected restraint whose atoms are, as a
// multiset, exactly the given atoms.  With compact, the zero entries are
// removed and message 441 reports the number removed (stop value stop).
void DELETE_RESTRAINT(int NCSR, std::span<const int> ITCSR, int LD, std::span<int> INDCSR, int& NICSR,
                      std::span<const int> INDATM, std::span<const int> IATM, int NATMCNS,
                      std::span<const std::string> ids, int n, int stop, bool compact,
                      std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES,
                      std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM);

}  // namespace DELETE_RESTRAINT_MODULE
