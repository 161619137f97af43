// NONB_PAIRS_ROUTINES: the dynamic non-bonded pair list (RESTR_COMMON
// IAPAIRS/NPAIRS): the rule that decides when it is stale, the choice of a
// search routine, and the five searches (double loop, cell sorting, one
// atom against its residue window, selected x selected, selected x all).
//
// A pair (i, j) is listed when its residue separation passes RESTEST, the
// excluded-pair hash lets it interact, both atoms have defined coordinates,
// and |dx|, |dy|, |dz| and the distance are all strictly below the contact
// shell.  Arrays are spans with the system's 1-based indices: X(i) is
// X[i-1]; IAPAIRS(2, MPAIRS) and ISS(2, NSS) are stored by columns.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "routines/restraint_routines.h"

namespace NONB_PAIRS_ROUTINES {

using RESTRAINT_ROUTINES::CovalentDistFn;

// Report texts of the search routines 1..6 (the run report prints them).
std::string_view pair_routine_text(int IPAIR);

// True when the list is wanted and the atoms have moved more than
// UPDATE_DYNAMIC since the last rebuild (strictly).
bool DOUPDDYN(bool DYNAMIC_PAIRS, float SHIFTTOT, float UPDATE_DYNAMIC);

// The once-per-evaluation entry: rebuilds the list when DOUPDDYN holds and
// counts the rebuild in ITER(4) (unless an error status is pending), else
// counts a kept list in ITER(3).  The second argument is not read.
// PAIRS_NEEDED as for PAIRS (0 when the list is kept).
void GETPAIRS(std::span<int> ITER, int, bool DYNAMIC_PAIRS, float& SHIFTTOT, float UPDATE_DYNAMIC, int IPAIR,
              std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
              std::span<const int> IRESATM, std::span<const int> IATMR1, int NRES, std::span<const bool> PICK,
              int NRANG1, int NRANG2, float CONTACT_SHELL, std::span<int> IAPAIRS, int& NPAIRS,
              std::span<const int> INDATS, int NATMS, std::span<const int> ISS, int NSS, std::span<int> NATNGH,
              std::span<const int> IATTYP, std::span<const int> NENTRIES, std::span<const int> IENTRY,
              std::span<const int> JENTRY, int MIJENTRY, int MPAIRS, bool COVALENT_CYS, int NBUCKETS, int MAXBCK,
              int M, int* PAIRS_NEEDED = nullptr);

// Unconditional rebuild: SHIFTTOT := 0, the residue-separation test chosen
// by COVALENT_CYS (disulfide bridges shorten the separation), then PAIRS.
void UPDDYN(float& SHIFTTOT, int IPAIR, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, std::span<const int> IRESATM, std::span<const int> IATMR1, int NRES,
            std::span<const bool> PICK, int NRANG1, int NRANG2, float CONTACT_SHELL, std::span<int> IAPAIRS,
            int& NPAIRS, std::span<const int> INDATS, int NATMS, std::span<const int> ISS, int NSS,
            std::span<int> NATNGH, std::span<const int> IATTYP, std::span<const int> NENTRIES,
            std::span<const int> IENTRY, std::span<const int> JENTRY, int MIJENTRY, bool COVALENT_CYS, int MPAIRS,
            int NBUCKETS, int MAXBCK, int M, int* PAIRS_NEEDED = nullptr);

// Runs search routine IPAIR (1..6); message 235 for another number, the
// list then unchanged.  NATNGH(i) counts the listed pairs of atom i.  A full
// list (NPAIRS = MPAIRS) stores no more pairs but goes on counting them:
// with PAIRS_NEEDED given, *PAIRS_NEEDED := the pairs found (more than
// MPAIRS when the list is short, and the caller grows it and searches
// again); without, message 223 with the pairs found and MPAIRS.
void PAIRS(int IPAIR, std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
           std::span<const int> IATMR1, int NRES, std::span<const bool> PICK, int NRANG1, int NRANG2,
           float CONTACT_SHELL, std::span<int> IAPAIRS, int MPAIRS, int& NPAIRS, int NATMS,
           std::span<const int> INDATS, CovalentDistFn RESTEST, std::span<const int> ISS, int NSS,
           std::span<int> NATNGH, std::span<const int> IATTYP, std::span<const int> IRESATM,
           std::span<const int> NENTRIES, std::span<const int> IENTRY, std::span<const int> JENTRY, int MIJENTRY,
           int NBUCKETS, int MAXBCK, int M, int* PAIRS_NEEDED = nullptr);

// The search routine for a run: 6 (nothing) for no selected atom or one
// with NONBONDED_SEL_ATOMS > 1; 4 or 5 when not all atoms are selected
// (NONBONDED_SEL_ATOMS = 2 or not); the cell search 2 for all atoms, a
// shell below 8 A and min(NRES, NRANG2) > NLOGN_USE; else the double loop 1.
int IPAIRTYP(int NATM, int NATMS, int NRES, int NRANG2, int NLOGN_USE, int NONBONDED_SEL_ATOMS,
             float CONTACT_SHELL);

// Cell routines of the cell search.  GETDIM takes the box of the atoms with
// defined coordinates, widened by 0.1 CELL on each side, and its cell
// counts; when the grid would exceed max(4096, 8 N) cells the cell edge CELL
// is enlarged until it does not (a larger edge still finds every pair, so a
// stray atom costs time, never memory).  NCELL is 0 without defined atoms.
void GETDIM(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N, float& XMIN,
            float& YMIN, float& ZMIN, int& NX, int& NY, int& NZ, int& NCELL, float& CELL);
// The cell number (1..NCELL) of each atom; 0 for an atom without defined
// coordinates, which takes no part.  A number beyond NCELL: message 247,
// and that atom takes no part either.
void GETCELLS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N, float XMIN,
              float YMIN, float ZMIN, int NX, int NY, float CELL, std::span<int> ICELL, int NCELL);
// Heapsort of KEY(1..N) in ascending order; IDX := 1..N moved along.
void HEAPSRT(int N, std::span<int> KEY, std::span<int> IDX);
// FIRST(c)..LAST(c): the positions of cell c in the sorted KEY(1..N); an
// empty cell has FIRST = 2, LAST = 1.  Keys outside 1..NCELL are skipped.
void INTERVALS(int NX, int NY, int NZ, std::span<int> FIRST, std::span<int> LAST, int NCELL,
               std::span<const int> KEY, int N);

// Points sorted into the cells of a grid (GETDIM, GETCELLS, then a
// counting sort by cell) whose edge is at least the distance asked for, so that every
// point closer than that distance to a position lies in the 27 cells
// around it.  Points without defined coordinates are left out.  NEAR calls
// visit(k) for each point k (1..N, the order given) of those cells, cell
// by cell and within a cell in ascending k; the caller tests the distance
// itself, with the arithmetic it owns.  NEAR_WITHIN appends to `out` the
// points of those cells whose squared distance from the position is below
// `d2`, in the same order, reading the coordinates from the grid's own copy
// in cell order without a branch per point: a caller that needs its own
// arithmetic's verdict gives a `d2` a little above its bound and tests
// the few points listed again.
class CellGrid {
 public:
  CellGrid(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N, float distance);
  template <class Visit>
  void NEAR(float x, float y, float z, Visit&& visit) const {
    int lo[3], hi[3];
    if (!window(x, y, z, lo, hi)) return;
    for (int cz = lo[2]; cz <= hi[2]; ++cz)
      for (int cy = lo[1]; cy <= hi[1]; ++cy) {
        // Cells along x are numbered on, so their points form one run.
        const int c0 = lo[0] + nx_ * cy + nx_ * ny_ * cz, c1 = hi[0] + nx_ * cy + nx_ * ny_ * cz;
        for (int c = c0; c <= c1; ++c)
          for (int p = first_[c]; p <= last_[c]; ++p) visit(idx_[p - 1]);
      }
  }
  void NEAR_WITHIN(float x, float y, float z, float d2, std::vector<int>& out) const;

 private:
  // The cells lo..hi along each axis around a position, false when none is
  // near it: a position outside the grid (or not finite) may still touch
  // its border cells; one beyond them has no point near it.
  bool window(float x, float y, float z, int lo[3], int hi[3]) const {
    if (ncell_ < 1) return false;
    const float v[3] = {x, y, z}, mn[3] = {xmin_, ymin_, zmin_};
    const int n[3] = {nx_, ny_, nz_};
    for (int a = 0; a < 3; ++a) {
      const double c = std::floor((static_cast<double>(v[a]) - mn[a]) / cell_);
      if (!(c >= -1.0 && c <= n[a])) return false;
      lo[a] = std::max(static_cast<int>(c) - 1, 0);
      hi[a] = std::min(static_cast<int>(c) + 1, n[a] - 1);
    }
    return true;
  }

  float xmin_ = 0, ymin_ = 0, zmin_ = 0, cell_ = 0;
  int nx_ = 0, ny_ = 0, nz_ = 0, ncell_ = 0;
  std::vector<int> first_, last_, idx_;
  std::vector<float> px_, py_, pz_;  // the points' coordinates in idx_'s order
};

// The candidate rule of the selected x all search: J not selected, or I < J.
bool SELPAIR(int I, int J, std::span<const bool> PICK, int);

}  // namespace NONB_PAIRS_ROUTINES
