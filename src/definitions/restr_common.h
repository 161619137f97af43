// RESTR_COMMON: the restraint store (descriptors, atom and parameter runs,
// the selected restraints), the atom-type restraints of the parameter
// library, excluded pairs, the dynamic non-bonded pair list and the
// restraint feature catalogue.
#pragma once

#include <string>

#include "definitions/restraint_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace RESTR_COMMON {
inline int NCSR = 0;                 // restraints stored
inline velk::FArray<int, 2> ITCSR;   // (7, MAXCNS) descriptor of each restraint
inline velk::FArray<int, 1> IATM;    // (MAXCNS) first atom of each restraint in INDATM
inline velk::FArray<int, 1> INDATM;  // (MATMCNS) atom indices of all restraints
inline int NATMCNS = 0;              // entries of INDATM in use
inline velk::FArray<int, 1> IPCSR;   // (MAXCNS) first parameter of each restraint in PCSR
inline velk::FArray<float, 1> PCSR;  // (MPRMCNS) parameters of all restraints
inline int NPRMCNS = 0;              // entries of PCSR in use
inline velk::FArray<int, 1> INDCSR;  // (MAXCNS) selected restraints
inline int NICSR = 0;                // entries of INDCSR in use

inline int NACSR = 0;                 // atom-type restraints stored
inline velk::FArray<int, 2> ITACSR;   // (7, MAXACNS) their descriptors
inline velk::FArray<int, 1> IATT;     // (MAXACNS) first atom type of each in INDATT
inline velk::FArray<int, 1> INDATT;   // (MATTACNS) atom types of all atom-type restraints
inline int NATTACNS = 0;
inline velk::FArray<int, 1> IPACSR;   // (MAXACNS) first parameter of each in PACSR
inline velk::FArray<float, 1> PACSR;  // (MPRMACNS) their parameters
inline int NPRMACNS = 0;
inline velk::FArray<int, 1> IARSR;    // (MGRPATM) atom-type restraint of each atom-class group
inline velk::FArray<int, 2> IARSR2;   // (MGRPATM, MGRPATM) of each pair of groups

inline int NEXCL = 0;  // excluded atom pairs, at most MAXEXCL
inline velk::FArray<int, 2> IEXCL = velk::fixed2<int>(2, RESTRAINT_CONSTANTS::MAXEXCL);

inline int NPAIRS = 0;                // pairs of the dynamic non-bonded list
inline velk::FArray<int, 2> IAPAIRS;  // (2, MPAIRS) the two atoms of each pair

inline int NRANG1 = 0;  // lower residue span of the restraints in force
inline int NRANG2 = 0;  // upper residue span of the restraints in force

inline int NMTHCNS = 0;  // mathematical forms in the catalogue, at most MMTHCNS
inline int NFEATS = 0;   // feature types in the catalogue, at most MFEATS
inline int NPHYCNS = 0;  // physical restraint groups, at most MPHYCNS
inline velk::FArray<std::string, 1> CSRNAM = velk::fixed1<std::string>(RESTRAINT_CONSTANTS::MPHYCNS, 40);
}  // namespace RESTR_COMMON
