// Naming of symmetric side-chain atom pairs by the IUPAC rule: where a ring,
// carboxylate or guanidino group is named against its geometry, the data of
// the two atoms of each pair are exchanged (the names stay in place).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace IUPAC_MODEL_MODULE {

// For PHE and TYR (chi2), ASP (chi2), GLU (chi3) and ARG (CD-NE-CZ-NH1):
// when the deciding dihedral lies beyond +-90 degrees the pairs are
// exchanged (messages 483, 485, 486, 487; 484 when the dihedral is still
// beyond 90 degrees afterwards).  Ring and amino hydrogens are exchanged at
// topology settings of 2 or less (397 for rings otherwise); carboxylate
// oxygens at every setting.  A residue whose deciding dihedral is undefined
// (atoms or coordinates missing) is left alone.  IDIHRES is (4, ndih, *).
void IUPAC_MODEL(int setting, int NRES, std::span<const std::string> RESNAM, std::span<float> X,
                 std::span<float> Y, std::span<float> Z, int NATM, std::span<const int> IDIHRES,
                 std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM,
                 std::span<const int> IATMR1, std::span<float> VX, std::span<float> VY, std::span<float> VZ,
                 std::span<float> BISO, std::span<float> RADII, std::span<float> CHARGE, int ndih);

// Exchanges the nine per-atom values of atoms a and b of residue i; nothing
// when either is absent.
void SWAP_DIHEDRAL(std::string_view a, std::string_view b, int i, std::span<const std::string> ATMNAM,
                   std::span<const int> IATMR1, int NRES, int NATM, std::span<float> X, std::span<float> Y,
                   std::span<float> Z, std::span<float> VX, std::span<float> VY, std::span<float> VZ,
                   std::span<float> BISO, std::span<float> RADII, std::span<float> CHARGE);

// Exchanges entries i and j (1-based) of each of the nine per-atom arrays;
// an array too short for either index is left alone.
void SWAPATM(int i, int j, std::span<float> X, std::span<float> Y, std::span<float> Z, std::span<float> VX,
             std::span<float> VY, std::span<float> VZ, std::span<float> BISO, std::span<float> RADII,
             std::span<float> CHARGE);

}  // namespace IUPAC_MODEL_MODULE
