// MDT_DAT_COMMON: the structures of the alignment's template entries with
// the data derived from them, the neighbour settings and the
// residue-residue score matrix.
#pragma once

#include <string>

#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace MDT_DAT_COMMON {
// Per entry (MAXSEQ).
inline velk::FArray<int, 1> NATMN;     // atoms of each entry's structure
inline velk::FArray<int, 1> IRESOL;    // resolution class
inline velk::FArray<int, 1> IACONT;    // per-entry integer of the statistical tables
inline velk::FArray<bool, 1> ACCEPTS;  // accepted by the statistical-table selection
inline int NSEQACC = 0;                // accepted entries

// Per atom and entry (MAXATM, MAXSEQ).
inline velk::FArray<float, 2> XN, YN, ZN, BISON;
inline velk::FArray<std::string, 2> ATMNAMN{4};
inline velk::FArray<int, 2> IRESATMN;
inline velk::FArray<int, 3> INDATS2N;  // (2, MAXATM, MAXSEQ)

// Per residue and entry (MAXRES, MAXSEQ).
inline velk::FArray<std::string, 2> RESNUMN{5};
inline velk::FArray<std::string, 2> RESNAMN{4};
inline velk::FArray<std::string, 2> CHAINN{1};
inline velk::FArray<int, 2> IATMR1N;        // first atom of each residue
inline velk::FArray<float, 2> ACC;          // residue accessibility
inline velk::FArray<int, 2> NEIGH;          // neighbours of each residue
inline velk::FArray<int, 3> INEIGH;         // (50, MAXRES, MAXSEQ) the neighbour residues
inline velk::FArray<float, 3> DIH;          // (MAXRES, 9, MAXSEQ) dihedral angles
inline velk::FArray<int, 3> IDIH;           // (MAXRES, 9, MAXSEQ) binned dihedral angles
inline velk::FArray<int, 3> IDIHC;          // (MAXRES, 9, MAXSEQ) dihedral classes
inline velk::FArray<int, 2> ISSTRUC;        // secondary-structure code
inline velk::FArray<int, 2> IMNCHW;         // main-chain class
inline velk::FArray<float, 2> CURVN;        // main-chain curvature
inline velk::FArray<int, 2> IDSTA1, IDSTA2;  // atoms that stand for the residue in distances

// Per pair of entries (MAXSEQ, MAXSEQ).
inline velk::FArray<int, 2> IGLBSIM;       // global similarity as a count
inline velk::FArray<float, 2> FRACTGLSIM;  // global similarity as a fraction

inline float DISTNGH = 6.0f;   // distance cut-off for residue neighbours
inline bool SDCHNGH = false;   // neighbours by side-chain atoms only
inline int IUSRSYM = 1;        // setting of the statistical tables
inline velk::FArray<float, 2> RRWGHT =
    velk::fixed2<float>(RESIDUES_CONSTANTS::MRESTYP, RESIDUES_CONSTANTS::MRESTYP);  // residue-residue scores
inline std::string RRFIL = velk::blank_field(256);
}  // namespace MDT_DAT_COMMON
