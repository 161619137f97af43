// CHECK_ALIGNMENT_MODULE: lists the suspicious places of a target-template
// alignment: aligned CA atoms of two templates far apart after the two are
// superposed, and consecutive target residues whose aligned template
// residues have CA atoms far apart.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace CHECK_ALIGNMENT_MODULE {

// Entries 1..NSEQ-1 of the current alignment are templates (read into the
// template structure store, MDT_DAT_COMMON, on `unit`), entry NSEQ the
// target.  IDSTA1 receives each template residue's CA atom.  The
// superpositions fit copies: the store's coordinates are not moved.  With
// fewer than two entries the command stops after message 336.
void CHECK_ALIGNMENT(int unit, int log, int NSEQ, std::span<const std::string> atmcodes, std::string_view dirs);

}  // namespace CHECK_ALIGNMENT_MODULE
