// RESIDUES_COMMON: the residue-type library.  A residue type is an index
// 1..NRESTYP into these tables; the indices of the required types are kept.
#pragma once

#include <string>

#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace RESIDUES_COMMON {
inline int NRESTYP = 0;  // residue types read
inline unsigned LIBRARY_READS = 0;  // times the tables were read; lookups cached from them compare it
inline velk::FArray<std::string, 1> MODRES = velk::fixed1<std::string>(RESIDUES_CONSTANTS::MRESTYP, 1);   // one-letter code
inline velk::FArray<std::string, 1> CHMRES = velk::fixed1<std::string>(RESIDUES_CONSTANTS::MRESTYP, 4);   // topology name
inline velk::FArray<std::string, 1> BRKRES = velk::fixed1<std::string>(RESIDUES_CONSTANTS::MRESTYP, 25);  // model-file names
inline velk::FArray<std::string, 1> EDSM_RES = velk::fixed1<std::string>(5760, 5);  // codes of the matrix lookup
inline int IGAPTYP = 0;  // gap "GAP"
inline std::string GAP1 = " ";
inline int IGLYTYP = 0;  // glycine "GLY"
inline std::string GLY1 = " ";
inline int IWATTYP = 0;  // water "HOH"
inline std::string WAT1 = " ";
inline int ICYSTYP = 0;  // cysteine "CYS"
inline std::string CYS1 = " ";
inline int IPROTYP = 0;  // proline "PRO"
inline std::string PRO1 = " ";
inline int IBRKTYP = 0;  // chain break "BRK"
inline std::string BRK1 = " ";
inline int IBLKTYP = 0;  // block "BLK"
inline std::string BLK1 = " ";
inline int ICYCTYP = 0;  // cystine; no reader sets it
inline std::string CYC1 = " ";
}  // namespace RESIDUES_COMMON
