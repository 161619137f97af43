// Structure file lookup: the structure entry list (IPDBNAM) and the search
// of an entry code's atom file (PDBNAM).  Members of IO_ROUTINES kept in a
// file of their own.
#pragma once

#include <string>
#include <string_view>

#include "support/farray.h"

namespace IO_ROUTINES {

// The structure-file extensions tried after the plain code.
inline constexpr std::string_view PDB_EXTENSIONS = " :.atm:.pdb:.ent:.crd";

// Reads the structure entry list fname on unit: with counting true, n :=
// the number of entry lines (comment lines starting with "#" and blank lines
// are not entries); otherwise the file names go to PDBFIL(1..n) (128
// characters) and their entry codes to PDBLST(1..n) (5 characters).  A list
// that cannot be opened gives n = 0.
void IPDBNAM(int unit, const std::string& fname, int& n, velk::FArray<std::string, 1>& PDBFIL,
             velk::FArray<std::string, 1>& PDBLST, bool counting);

// The atom file of an entry code: first searched along the directory list
// with the structure-file extensions, then looked up in the structure entry
// list (PDBNAM_COMMON).  notfound: 0 found by the search, -1 found through
// the list, 1 not found (message 217 with the stop value; fullname is then
// "file-not-found").
void PDBNAM(std::string_view dirs, std::string_view code, std::string& fullname, int& notfound, bool& compressed,
            int stop, int trace);

}  // namespace IO_ROUTINES
