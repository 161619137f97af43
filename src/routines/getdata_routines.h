// Structure-derived data of one structure: secondary structure from the CA
// geometry (.ssm file), main-chain curvature, and residue neighbours (.ngh
// file).
//
// Arrays are spans over the caller's elements, element k of the system being
// a[k-1]; arrays of more dimensions are stored by columns:
//   DSTSS (MDIM, MDIM, NSSTYP): ideal distance (i, j) of type U at
//     [(i-1) + MDIM*((j-1) + MDIM*(U-1))];
//   SSCUT (6, NSSTYP): cut-off k of type U at [(k-1) + 6*(U-1)];
//   P (3, LDP, NSSTYP): fit measure m at CA position k for type U at
//     [(m-1) + 3*((k-1) + LDP*(U-1))];
//   INEIGH (MAXN, NRES): neighbour k of residue i at [(k-1) + MAXN*(i-1)].
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace GETDATA_ROUTINES {

// Secondary-structure codes.
inline constexpr int SS_NONE = 0;
inline constexpr int SS_STRAND = 1;
inline constexpr int SS_HELIX = 2;
inline constexpr int SS_TERMINUS = -1;
inline constexpr int SS_KINK = -2;

// Curvature of residues where none is computed (degrees).
inline constexpr float CURV_DEFAULT = 40.0f;

// Assigns a code to every residue from its CA atoms against the library's
// ideal segments; P receives the fit measures, ICARES the CA position of
// each residue (0 without CA).
void DEFSS(std::span<int> ISS, int NRES, std::span<const float> DSTSS, std::span<const float> SSCUT,
           std::span<const int> ITYPSS, int NSSTYP, std::span<const int> NRESSS, std::span<const float> X,
           std::span<const float> Y, std::span<const float> Z, std::span<const int> IRESATM,
           std::span<const std::string> ATMNAM, int NAMLEN, int NATM, std::span<float> P, int LDP, int MDIM,
           int ISTRAND, std::span<int> ICARES);
// Residue i belongs to an element of code c.
bool SSTYP(std::span<const int> ISS, int i, int NRES, int c);
// Residue i ends an element of code c.
bool ENDSEG(std::span<const int> ISS, int i, int NRES, int c);
// Writes the .ssm file.
void WRSS(int IOUNIT, std::string_view FNAME, std::span<const int> ISS, int NRES, std::span<const std::string> RESNUM,
          std::span<const std::string> RESNAM, std::span<const float> P, int NSSTYP, std::span<const int> ICARES,
          int ISTRAND, int IHELIX, int LDP);

// Main-chain curvature (degrees) from least-squares lines through the CAs
// of residues i..i+3 and i+3..i+6.
void DEFMCC(std::span<float> CURV, int NRES, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NAMLEN,
            int NATM);

// Residues with an atom within the contact distance of a residue's atoms.
void NEIGHS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NRES, int NATM,
            std::span<const int> IATMR1, float CUT, std::span<int> NEIGH, std::span<int> INEIGH, int MAXN,
            bool SDCH);
// Writes the .ngh file.
void WRNGH(int IOUNIT, std::string_view FNAME, std::span<const int> NEIGH, std::span<const int> INEIGH,
           std::span<const std::string> RESNUM, std::span<const std::string> RESNAM, int NRES, int MAXN, bool SDCH,
           float CUT);

}  // namespace GETDATA_ROUTINES
