// The structural framework of the structure-alignment commands: an average
// structure of the alignment's entries over chosen positions, one point per
// framework residue, held as one more entry column K of the alignment and
// structure tables; the listing of the structurally conserved regions; and
// the suffix replacement that names the superposed coordinate files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"

namespace COMPARE_ROUTINES {

// Position tests of the framework: every entry 1..m has a residue at
// position i (true for m <= 0), or at least one has (false for m <= 0).
bool ALLHERE(int i, const velk::FArray<int, 2>& IALN, int MAXRES, int m);
bool ONEHERE(int i, const velk::FArray<int, 2>& IALN, int MAXRES, int m);
using PositionTest = bool (*)(int, const velk::FArray<int, 2>&, int, int);

// Builds the framework in column K from entries 1..m: one framework residue
// per position passing the test, at the mean of the entries' representative
// atoms (IDSTA1); residues without any atom are interpolated from their
// neighbours (326) or placed at the origin (325).  Positions beyond the
// atom columns' room are left out (223).
void MKFRW(velk::FArray<float, 2>& XN, velk::FArray<float, 2>& YN, velk::FArray<float, 2>& ZN, int MAXATM, int K,
           velk::FArray<int, 2>& IALN, velk::FArray<int, 2>& INVALN, int NALN, int MAXRES,
           velk::FArray<int, 1>& NRESN, velk::FArray<int, 2>& IDSTA1, int m, PositionTest test);

// True when framework residue k opens a run of consecutive positions.
bool FRWBRK(const velk::FArray<int, 2>& INVALN, int K, int k);

// The listing of the structurally conserved regions on unit u: every
// framework residue with the mean and spread of the entries' distances to
// it, a conservation mark and each entry's residue.
void WRVERTALN(int u, int m, int MAXRES, const velk::FArray<int, 1>& NRESN, int K, const velk::FArray<int, 2>& INVALN,
               const velk::FArray<int, 2>& IALN, const velk::FArray<float, 2>& XN, const velk::FArray<float, 2>& YN,
               const velk::FArray<float, 2>& ZN, std::span<const std::string> codes,
               const velk::FArray<std::string, 2>& CALN, const velk::FArray<std::string, 2>& RESNUMN,
               const velk::FArray<int, 2>& IDSTA1, int MAXATM);

// result := name without the old suffix at its end (exact, case-sensitive)
// followed by the new suffix, trailing blanks dropped (leading blanks of
// the name stay).
void EDIT_FILE_EXTENSION(std::string_view name, std::string_view old_suffix, std::string_view new_suffix,
                         std::string& result);

}  // namespace COMPARE_ROUTINES
