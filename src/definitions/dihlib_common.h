// DIHLIB_COMMON: the residue dihedral library (atoms, optima and classes of
// each dihedral type of each residue type).
#pragma once

#include <string>

#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace DIHLIB_COMMON {
namespace detail {
constexpr int ND = RESIDUES_CONSTANTS::MDIHTYP;
constexpr int NO = RESIDUES_CONSTANTS::MDIHOPT;
constexpr int NT = RESIDUES_CONSTANTS::MRESTYP;
}  // namespace detail

inline int NDIHT = 0;  // dihedral types in use
inline velk::FArray<std::string, 1> DIHNAM = velk::fixed1<std::string>(detail::ND, 4);
inline velk::FArray<int, 1> NDIHLIB = velk::fixed1<int>(detail::NT);  // dihedral types of each residue type
inline velk::FArray<std::string, 3> DIHLIB = velk::fixed3<std::string>(4, detail::ND, detail::NT, 4);
inline velk::FArray<int, 2> NDIHOPT = velk::fixed2<int>(detail::ND, detail::NT);  // optima, at most 4
inline velk::FArray<float, 3> ADIHLIB = velk::fixed3<float>(detail::NO, detail::ND, detail::NT);  // angle
inline velk::FArray<float, 3> WDIHLIB = velk::fixed3<float>(detail::NO, detail::ND, detail::NT);  // weight
inline velk::FArray<float, 3> SDIHLIB = velk::fixed3<float>(detail::NO, detail::ND, detail::NT);  // spread
// (2, 4, 9, 150) in column order, held as (2, 4, 9 * 150): the lower (1)
// and upper (2) bound of class o of dihedral d of residue type t is
// DIHCLS(b, o, d + 9 * (t - 1)).
inline velk::FArray<float, 3> DIHCLS = velk::fixed3<float>(2, detail::NO, detail::ND * detail::NT);
inline int NDIHC = 0;  // the largest number of classes
inline std::string DIHFNAM = velk::blank_field(256);
}  // namespace DIHLIB_COMMON
