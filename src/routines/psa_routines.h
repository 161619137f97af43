// Solvent accessibility by the slice method of Lee and Richards: the contact
// or accessible-surface area of every atom, and per-residue sums over all
// atoms, the non-polar and polar side chain, the whole side chain and the
// main chain, each with its percentage of the residue type's reference area.
//
// Arrays are spans over the caller's elements, element k of the system being
// a[k-1].  The residue records are ten reals per residue stored one residue
// after the other: value p of residue i is RESACC[(i-1)*10 + p-1].
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace PSA_ROUTINES {

// Limits of the surface computation; exceeding one ends the run (message 761
// with the limit's name).  The cube partition itself has no limit: it holds
// only the occupied cubes.
inline constexpr int MAXATOMSCUBE = 100;
inline constexpr int MAXINTERSECT = 2000;

// Defaults taken for a probe radius or an integration step given as 0.
inline constexpr float DEFAULT_PROBE = 1.4f;
inline constexpr float DEFAULT_STEP = 0.05f;

// IACCTYP 1 contact area, 2 accessible-surface area.  PROBE and STEP of 0
// are replaced by their defaults (written back).  An atom whose radius type
// is outside 1..RADTAB.size() gets radius 0 and area 0.
void PSA(int IACCTYP, float& PROBE, float& STEP, std::span<const float> X, std::span<const float> Y,
         std::span<const float> Z, int NATM, int NRES, std::span<const int> IATMR1, std::span<const int> IRADTYP,
         std::span<const int> IRESTYP, std::span<const std::string> ATMNAM, int NAMLEN, std::span<const float> RADTAB,
         int NRADTYP, std::span<float> RADII, std::span<float> AREA, std::span<float> RESACC);

// Contact area (on the van der Waals sphere) of every atom.
void CNCTAREA(float& STEP, float& PROBE, std::span<const float> X, std::span<const float> Y,
              std::span<const float> Z, std::span<const float> RADII, int NATM, std::span<float> AREA);

// Contact areas to accessible-surface areas, in place.
void CNTACC(std::span<float> AREA, int NATM, std::span<const float> RADII, float PROBE);

// Per-residue sums and percentages of the atomic areas.
void RESAREA(int IACCTYP, std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NAMLEN, int NRES,
             int NATM, std::span<const float> AREA, std::span<const int> IRESTYP, std::span<float> RESACC);

// Position of the name in the main-chain list "N C O", 0 if absent.
int IMNCHF(std::string_view name, int namlen);
// Position of the name in the polar side-chain list, 0 if absent.
int IPOLSDCH(std::string_view name, int namlen);
// 100 value / reference, 0 for a reference not above 1e-6.
float PERCENTAGE(float value, float reference);
// Sorts values(1..n) ascending; tags(k) is the position the k-th sorted value
// had before sorting.
void SORTAG(std::span<float> values, int n, std::span<int> tags);

// The residue accessibility file (.psa), a plot data table of the ten
// record values per residue; opened on IOUNIT, written whole and closed.
// A non-blank chain identifier is joined to the residue name by a ":" in
// column 18 (ALA:B), so that every residue line has the three text words
// that the column line declares, whatever the chains.
void WRPSA(int IOUNIT, std::string_view FNAME, std::span<const float> RESACC, int NRES,
           std::span<const std::string> RESNUM, std::span<const std::string> RESNAM, float PROBE, float STEP,
           int IACCTYP, std::span<const std::string> CHAIN);
// The atomic accessibility file (.sol): PDB-like atom lines with the radius
// and the area in columns 57-64 and 65-72.
void WRSOL(int IOUNIT, std::string_view FNAME, std::span<const std::string> RESNUM,
           std::span<const std::string> RESNAM, int NRES, std::span<const std::string> ATMNAM, int NATM,
           std::span<const int> IRESATM, std::span<const std::string> CHAIN, std::span<const float> AREA,
           std::span<const float> RADII, std::span<const float> X, std::span<const float> Y,
           std::span<const float> Z, float PROBE, float STEP, int IACCTYP);

}  // namespace PSA_ROUTINES
