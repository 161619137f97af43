// Reading the residue topology library (a residue topology file of the
// CHARMM force field: MASS, DEFA, AUTO, RESI, PRES, ATOM, BOND, ANGL, DIHE,
// IMPR, IC, PATC, DELE and END records) into TOPOL_COMMON, and the topology
// model library (RESI/PRES and ATOM lines, one entry per model) into
// TOPOL_COMMON::ATMMOD.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"

namespace READ_TOPOLOGY_MODULE {

// Reads the residue topology file fname on unit into TOPOL_COMMON.  Unless
// append is true and a library has been read before, the library is first
// started afresh (NRTL = 1, NRESRT = NRESTYP, every entry emptied, default
// patches "NONE"); masses and the AUTO switches stay.  Entries are stored
// at the index of their residue type in RESIDUES_COMMON.  A file that does
// not open leaves the library as it was.  Messages under "read_topology".
void READ_TOPOLOGY(int unit, std::string_view fname, bool append, int& NRTL, int& NRESRT, int NRESTYP);

// One list record: the words after the first of words(1..nw) (nw - 1 words,
// 20 characters each) are stored in groups of k, each word cut to 7
// characters, into list(1..k, N+1..) of residue type t; N grows by the
// number of groups stored.  Words that do not make a whole group are
// reported (message 244) and ignored; groups beyond the limit are reported
// (message 223) and not stored.
void RDRTLINE(std::span<const std::string> words, int nw, int k, int& N, velk::FArray<std::string, 3>& list, int t,
              int limit);

// Reads the topology model library fname on unit into ATMMOD and NTOPMOD of
// TOPOL_COMMON.  Every entry is first set to the atom's type name, so an
// atom that the file does not mention stays in every model.  The file must
// exist.  Messages under "rdmodtop".
void RDMODTOP(int unit, std::string_view fname);

}  // namespace READ_TOPOLOGY_MODULE
