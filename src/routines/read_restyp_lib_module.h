// Reader of the residue-type library into RESIDUES_COMMON.
//
// The library is a text file of 80-column records.  A record starting with
// "#" is a comment; every other record, blank ones included, defines the
// next residue type as "text|names|code|topology name|comment": the
// blank-separated PDB names (25 columns, left-adjusted), the one-letter code
// and the four-character topology name.
#pragma once

#include <string_view>

namespace READ_RESTYP_LIB_MODULE {

// Reads the library named fname on the given unit, replacing the residue
// types loaded before, and sets the indices of the required types GAP, GLY,
// HOH, CYS, PRO, BRK and BLK.
void READ_RESTYP_LIB(int unit, std::string_view fname);

}  // namespace READ_RESTYP_LIB_MODULE
