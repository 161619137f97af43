// TOPOL_COMMON: the residue topology library, one entry per residue type
// (the index of RESIDUES_COMMON).  Atom references in bonds, angles,
// dihedrals, impropers, internal coordinates and deletions are 7-character
// texts (an atom name that may carry a residue prefix).
#pragma once

#include <string>

#include "definitions/charmm_constants.h"
#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace TOPOL_COMMON {
namespace detail {
constexpr int NT = RESIDUES_CONSTANTS::MRESTYP;
constexpr int NA = RESIDUES_CONSTANTS::MAPRES;
constexpr int NC = RESIDUES_CONSTANTS::MCNSRES;
}  // namespace detail

inline int NRESRT = 0;  // entries read
inline int NRTL = 0;
inline velk::FArray<bool, 1> INRT = velk::fixed1<bool>(detail::NT);            // type has an entry
inline velk::FArray<std::string, 1> RESRT = velk::fixed1<std::string>(detail::NT, 4);  // entry name as read
inline velk::FArray<bool, 1> PATCHR = velk::fixed1<bool>(detail::NT);          // entry is a patch
inline velk::FArray<std::string, 2> PTCHRT = velk::fixed2<std::string>(2, detail::NT, 4);  // default end patches
inline velk::FArray<float, 1> TCHGRT = velk::fixed1<float>(detail::NT);        // total charge
inline velk::FArray<float, 1> AMRT = velk::fixed1<float>(CHARMM_CONSTANTS::MATTYP);  // mass of each atom type
inline bool AUTANG = false;  // generate angles from the bonds
inline bool AUTDIH = false;  // generate dihedrals from the bonds

inline velk::FArray<int, 1> NATMRT = velk::fixed1<int>(detail::NT);
// Atom k of the entry of residue type t: its atom type name (a type of the
// radii library), its partial charge [e] and its atom name.
inline velk::FArray<std::string, 2> ATRESRT = velk::fixed2<std::string>(detail::NA, detail::NT, 4);
inline velk::FArray<float, 2> ACRESRT = velk::fixed2<float>(detail::NA, detail::NT);
inline velk::FArray<std::string, 2> ATIUPRT = velk::fixed2<std::string>(detail::NA, detail::NT, 4);

inline velk::FArray<int, 1> NBNDRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> BNDRT = velk::fixed3<std::string>(2, detail::NC, detail::NT, 7);
inline velk::FArray<int, 1> NANGRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> ANGRT = velk::fixed3<std::string>(3, detail::NC, detail::NT, 7);
inline velk::FArray<int, 1> NDIHRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> DIHRT = velk::fixed3<std::string>(4, detail::NC, detail::NT, 7);
inline velk::FArray<int, 1> NIMPRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> IMPRT = velk::fixed3<std::string>(4, detail::NC, detail::NT, 7);
inline velk::FArray<int, 1> NICRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> ICART = velk::fixed3<std::string>(4, detail::NC, detail::NT, 7);
// Two bond lengths, two angles and a dihedral, in the order of an
// INTCR_COMMON row.
inline velk::FArray<float, 3> RICRT = velk::fixed3<float>(5, detail::NC, detail::NT);

inline velk::FArray<int, 1> NDELART = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 2> DELART = velk::fixed2<std::string>(detail::NA, detail::NT, 4);
inline velk::FArray<int, 1> NDELBRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> DELBRT = velk::fixed3<std::string>(2, detail::NC, detail::NT, 7);
inline velk::FArray<int, 1> NDELGRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> DELGRT = velk::fixed3<std::string>(3, detail::NC, detail::NT, 7);
inline velk::FArray<int, 1> NDELDRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> DELDRT = velk::fixed3<std::string>(4, detail::NC, detail::NT, 7);
inline velk::FArray<int, 1> NDELIRT = velk::fixed1<int>(detail::NT);
inline velk::FArray<std::string, 3> DELIRT = velk::fixed3<std::string>(4, detail::NC, detail::NT, 7);

inline int NTOPMOD = 0;  // topology models, at most 11
// The topology model the library has been reduced to since it was last
// read (0: none): a reduced library cannot be reduced again by position.
inline int MODEL_MADE = 0;
// Atom names of each entry under each model, "####" for a dropped atom.
inline velk::FArray<std::string, 3> ATMMOD =
    velk::fixed3<std::string>(detail::NA, detail::NT, CHARMM_CONSTANTS::MAXMOD, 4);
}  // namespace TOPOL_COMMON
