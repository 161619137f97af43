// Residue numbers and chain identifiers copied from a second model through
// the alignment (entry 1 the second model, entry 2 the model).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace TRANSFER_RES_NUMB_MODULE {

// IALN and CALN are (MAXRES, *) by columns.  Without an alignment (NOALN)
// the two atom-name lists are compared and residue k is paired with residue
// k for k up to min(NRES, NRES2) (IALN and NALN are set so).  A model
// residue aligned to a gap takes the number of the residue before it with
// the insertion code advanced ("   1 " and message 341 for the first
// residue); equal numbers afterwards give message 342.
void TRANSFER_RES_NUMB(int iu, std::span<int> IALN, std::span<const std::string> CALN, int& NALN, int MAXRES,
                       std::string_view code1, std::string_view code2, int NATM, int NRES, int NATM2, int NRES2,
                       std::span<const std::string> ATMNAM, std::span<const std::string> ATM2NAM,
                       std::span<const int> IRESTYP, std::span<const int> KRESTYP, std::span<std::string> RESNUM,
                       std::span<const std::string> RES2NUM, bool NOALN, std::span<std::string> CHAIN,
                       std::span<const std::string> CHAIN2);

}  // namespace TRANSFER_RES_NUMB_MODULE
