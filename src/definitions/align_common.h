// ALIGN_COMMON: the current alignment (entries, per-entry fields, the
// position-by-entry tables and the comment lines).
#pragma once

#include <string>

#include "definitions/alignment_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"

namespace ALIGN_COMMON {
inline int NALN = 0;        // alignment length (positions)
// True when no alignment is loaded.  The commands test it as a flag, so it
// is kept as a logical rather than an entry count.
inline bool NOALN = true;
inline int NCOMMENT = 0;    // comment lines kept, at most MCOMMENT
inline velk::FArray<std::string, 1> COMMENT = velk::fixed1<std::string>(ALIGNMENT_CONSTANTS::MCOMMENT, 80);
inline std::string ALNRDWHAT = velk::fit("@", 80);  // what the readers kept about the last read

// Per entry (MAXSEQ).
inline velk::FArray<bool, 1> CODEIN;             // code was asked for in the last read
inline velk::FArray<std::string, 1> NAME{80};
inline velk::FArray<std::string, 1> PROTTYP{80};  // "sequence", "structure", "structureX", ...
inline velk::FArray<std::string, 1> SOURCE{80};
inline velk::FArray<std::string, 1> ATMFULL{256};  // full name of the entry's atom file
inline velk::FArray<std::string, 2> RANGE{5};      // (2, MAXSEQ) first and last residue number
inline velk::FArray<std::string, 2> ALNCHN{1};     // (2, MAXSEQ) their chain identifiers
inline velk::FArray<float, 1> RESOL, RFACTR;       // -1.0 when not given
inline velk::FArray<int, 1> NRESN;                 // residues of the entry
inline velk::FArray<int, 1> NSEGMN;                // segments of the entry
inline velk::FArray<std::string, 2> SEGIDN{20};    // (60, MAXSEQ) segment identifiers
inline velk::FArray<int, 2> IRESS1N, IRESS2N;      // (60, MAXSEQ) first and last residue of each segment

// Per position and entry (MAXRES, MAXSEQ).
inline velk::FArray<int, 2> IALN;      // residue at each position, 0 for a gap
inline velk::FArray<int, 2> INVALN;    // position of each residue
inline velk::FArray<int, 2> IRESTYPN;  // residue type of each residue
inline velk::FArray<std::string, 2> CALN{1};   // one-letter codes, "-" for a gap
inline velk::FArray<std::string, 2> CCALN{1};  // second table of the same shape

inline velk::FArray<float, 2> PROF;    // (MAXRES, 4) profile values per position
inline velk::FArray<float, 1> ALNACC;  // (MAXRES) estimated accuracy of each position
inline velk::FArray<float, 2> GAPDST;  // (0:MAXRES+1, 0:MAXRES+1)
}  // namespace ALIGN_COMMON
