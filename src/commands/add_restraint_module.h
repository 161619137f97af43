// ADD_RESTRAINT_MODULE: adds one restraint, excluded atom pair or pseudo
// atom from numbers and atom identifiers given by a script.
#pragma once

#include <span>
#include <string>

namespace ADD_RESTRAINT_MODULE {

// The kind of item a list of numbers describes: an excluded pair (first
// number rounds to 0), a pseudo atom (exactly three numbers), a restraint
// (7 descriptor fields and as many parameters as the sixth says), or none.
enum class Kind { none, pair, pseudo, restraint };
Kind item_kind(std::span<const float> values, int nvalues);

// Adds the item to RESTR_COMMON (restraint store, selected restraints,
// excluded pairs) or PSEUDO_COMMON, resolving the identifiers against
// MODEL_COMMON.  An item is stored whole or not at all: an identifier that
// names no atom, a count of identifiers that differs from the item's atom
// count, a restraint its form or feature would misread, and a full table
// each leave the store as it was, with their message.
void ADD_RESTRAINT(std::span<const std::string> ids, int nids, std::span<const float> values, int nvalues);

}  // namespace ADD_RESTRAINT_MODULE
