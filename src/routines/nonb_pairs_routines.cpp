// NONB_PAIRS_ROUTINES: the dynamic non-bonded pair list, its rebuild rule
// and the five search routines (double loop, cell sorting with a heapsort of
// the atoms by cell, single atom, selected x selected, selected x all).
#include "routines/nonb_pairs_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"

namespace NONB_PAIRS_ROUTINES {

namespace {

// Everything the acceptance of one candidate pair reads, and the list it
// writes; one per search.
struct Search {
  std::span<const float> X, Y, Z;
  std::span<const int> IRESATM, IATTYP, NENTRIES, IENTRY, JENTRY, ISS;
  int NSS, NRANG1, NRANG2, NBUCKETS, MAXBCK, M;
  CovalentDistFn RESTEST;
  float c, c2;
  std::span<int> IAPAIRS, NATNGH;
  int MPAIRS;
  int& NPAIRS;
  std::string_view tag;
  long long found = 0;  // pairs accepted, listed or not (the list may be full)

  bool defined(int i) const {
    return ALGEBRA_ROUTINES::DEFINED_R(X[i - 1]) && ALGEBRA_ROUTINES::DEFINED_R(Y[i - 1]) &&
           ALGEBRA_ROUTINES::DEFINED_R(Z[i - 1]);
  }

  // Lists (i, j) when it passes every test and the list has room.
  void consider(int i, int j) {
    consider(i, j, X[i - 1] - X[j - 1], Y[i - 1] - Y[j - 1], Z[i - 1] - Z[j - 1]);
  }
  // The same with the coordinate differences of the two atoms given.
  void consider(int i, int j, float dx, float dy, float dz) {
    // Distance first: the per-axis tests reject nearly every candidate.
    if (!(std::fabs(dx) < c) || !(std::fabs(dy) < c) || !(std::fabs(dz) < c)) return;
    if (!(dx * dx + dy * dy + dz * dz < c2)) return;
    if (!RESTEST(IRESATM[i - 1], IRESATM[j - 1], NRANG1, NRANG2, ISS, NSS)) return;
    const int lo = std::min(i, j), hi = std::max(i, j);
    if (!RESTRAINT_ROUTINES::GETHASH(lo, hi, IATTYP, IRESATM, 0, NENTRIES, IENTRY, JENTRY, 0, NBUCKETS, MAXBCK, M))
      return;
    // Atoms without a position (all at -999) would pass the distance test.
    if (!defined(i) || !defined(j)) return;
    // A full list still counts the pairs, so that the count needed is known.
    ++found;
    if (NPAIRS >= MPAIRS) return;
    ++NPAIRS;
    IAPAIRS[2 * NPAIRS - 2] = i;
    IAPAIRS[2 * NPAIRS - 1] = j;
    ++NATNGH[i - 1];
    ++NATNGH[j - 1];
  }
};

// Residue r + d kept within 1..NRES (d may be huge, as the default span).
int res_clamp(int r, int d, int NRES) {
  const std::int64_t v = static_cast<std::int64_t>(r) + d;
  return static_cast<int>(std::clamp<std::int64_t>(v, 1, std::max(NRES, 1)));
}

void reset_all(std::span<int> NATNGH, int NATM) { std::fill_n(NATNGH.begin(), NATM, 0); }

void PAIR1(Search& s, int NATM, std::span<const int> IATMR1, int NRES) {
  reset_all(s.NATNGH, NATM);
  if (NRES < 1) return;
  for (int i = 1; i <= NATM - 1; ++i) {
    const int r = s.IRESATM[i - 1];
    const int first = std::max(i + 1, IATMR1[res_clamp(r, s.NRANG1, NRES) - 1]);
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, res_clamp(r, s.NRANG2, NRES));
    for (int j = first; j <= last; ++j)
      s.consider(i, j);
  }
}

void PAIR2(Search& s, int NATM) {
  reset_all(s.NATNGH, NATM);
  if (NATM < 2 || !(s.c > 0.0f)) return;
  float cell = s.c, xmin = 0, ymin = 0, zmin = 0;
  int nx = 0, ny = 0, nz = 0, ncell = 0;
  GETDIM(s.X, s.Y, s.Z, NATM, xmin, ymin, zmin, nx, ny, nz, ncell, cell);
  if (ncell < 1) return;
  // Work arrays of this call only.
  std::vector<int> first(ncell), last(ncell), key(NATM), idx(NATM);
  GETCELLS(s.X, s.Y, s.Z, NATM, xmin, ymin, zmin, nx, ny, cell, key, ncell);
  HEAPSRT(NATM, key, idx);
  INTERVALS(nx, ny, nz, first, last, ncell, key, NATM);
  // Coordinates in sorted order: the atoms of one cell lie side by side.
  std::vector<float> sx(NATM), sy(NATM), sz(NATM);
  for (int k = 0; k < NATM; ++k) {
    sx[k] = s.X[idx[k] - 1];
    sy[k] = s.Y[idx[k] - 1];
    sz[k] = s.Z[idx[k] - 1];
  }
  const int nxy = nx * ny;
  std::vector<int> near;  // positions in the sorted order within the shell
  for (int k = 1; k <= NATM; ++k) {
    if (key[k - 1] < 1) continue;
    const int i = idx[k - 1];
    const float xi = sx[k - 1], yi = sy[k - 1], zi = sz[k - 1];
    const int q = key[k - 1] - 1;
    const int iz = q / nxy, iy = (q % nxy) / nx, ix = q % nx;
    // Neighbour cells along x have consecutive numbers, so their atoms form
    // one run of the sorted order: one scan per (y, z) row of cells.
    const int x0 = std::max(ix - 1, 0), x1 = std::min(ix + 1, nx - 1);
    for (int cy = std::max(iy - 1, 0); cy <= std::min(iy + 1, ny - 1); ++cy)
      for (int cz = std::max(iz - 1, 0); cz <= std::min(iz + 1, nz - 1); ++cz) {
        int lo = NATM + 1, hi = 0;
        for (int c = x0 + nx * cy + nxy * cz, e = x1 + nx * cy + nxy * cz; c <= e; ++c)
          if (first[c] <= last[c]) lo = std::min(lo, first[c]), hi = std::max(hi, last[c]);
        if (lo > hi) continue;
        // The squared distance first, without a branch per atom: each
        // position is written at the end of the list and kept by moving the
        // end past it (below c^2 implies each axis below c).
        near.resize(static_cast<std::size_t>(hi - lo + 1));
        std::size_t kept = 0;
        for (int p = lo; p <= hi; ++p) {
          const float dx = xi - sx[p - 1], dy = yi - sy[p - 1], dz = zi - sz[p - 1];
          near[kept] = p;
          kept += dx * dx + dy * dy + dz * dz < s.c2 ? 1 : 0;
        }
        for (std::size_t n = 0; n < kept; ++n) {
          const int p = near[n], j = idx[p - 1];
          if (j > i) s.consider(i, j, xi - sx[p - 1], yi - sy[p - 1], zi - sz[p - 1]);
        }
      }
  }
}

void PAIR3(Search& s, int NATM, std::span<const int> IATMR1, int NRES, std::span<const int> INDATS, int NATMS) {
  reset_all(s.NATNGH, NATM);
  if (NATMS < 1 || NRES < 1) return;
  const int k = INDATS[0];
  const int r = s.IRESATM[k - 1];
  // Residues before the atom's own window side, then after it.
  const int lo1 = IATMR1[res_clamp(r, -s.NRANG2, NRES) - 1];
  const int hi1 = std::min(ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, res_clamp(r, -s.NRANG1, NRES)), k - 1);
  for (int j = lo1; j <= hi1; ++j) s.consider(k, j);
  const int lo2 = std::max(k + 1, IATMR1[res_clamp(r, s.NRANG1, NRES) - 1]);
  const int hi2 = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, res_clamp(r, s.NRANG2, NRES));
  for (int j = lo2; j <= hi2; ++j) s.consider(k, j);
}

void PAIR4(Search& s, std::span<const int> INDATS, int NATMS) {
  for (int a = 1; a <= NATMS; ++a) s.NATNGH[INDATS[a - 1] - 1] = 0;
  for (int a = 1; a <= NATMS - 1; ++a)
    for (int b = a + 1; b <= NATMS; ++b)
      s.consider(INDATS[a - 1], INDATS[b - 1]);
}

// True when every atom with all three coordinates defined has them finite:
// then a cell grid holds every atom that can pass the distance test.
bool placed_atoms_finite(const Search& s, int NATM) {
  for (int i = 1; i <= NATM; ++i)
    if (s.defined(i) && !(std::isfinite(s.X[i - 1]) && std::isfinite(s.Y[i - 1]) && std::isfinite(s.Z[i - 1])))
      return false;
  return true;
}

// Selected x all.  Each selected atom's partners are taken from the cells
// around it and tried in ascending order, which lists the same pairs in the
// same order as trying every atom: an atom outside the neighbouring cells
// fails the distance test, and an atom without a position or with a
// coordinate that is not finite never passes it.  A model with an infinite
// coordinate (no grid without a message) takes the plain double loop.
void PAIR5(Search& s, int NATM, std::span<const bool> PICK, std::span<const int> INDATS, int NATMS) {
  reset_all(s.NATNGH, NATM);
  if (NATMS < 1 || !(s.c > 0.0f)) return;
  if (!placed_atoms_finite(s, NATM)) {
    for (int a = 1; a <= NATMS; ++a) {
      const int i = INDATS[a - 1];
      for (int j = 1; j <= NATM; ++j)
        if (SELPAIR(i, j, PICK, 0)) s.consider(i, j);
    }
    return;
  }
  const CellGrid grid(s.X, s.Y, s.Z, NATM, s.c);
  std::vector<int> near;
  for (int a = 1; a <= NATMS; ++a) {
    const int i = INDATS[a - 1];
    if (!s.defined(i)) continue;
    near.clear();
    // Only the candidates within the shell are kept for sorting: the
    // grid's test is a little wider than the shell (its arithmetic may round
    // otherwise), and consider makes the exact tests, so that the pairs
    // listed and their order stay as they were.
    grid.NEAR_WITHIN(s.X[i - 1], s.Y[i - 1], s.Z[i - 1], s.c2 * 1.001f + 1e-6f, near);
    std::erase_if(near, [&](int j) { return !SELPAIR(i, j, PICK, 0); });
    std::sort(near.begin(), near.end());
    for (int j : near) s.consider(i, j);
  }
}

}  // namespace

std::string_view pair_routine_text(int IPAIR) {
  static constexpr std::string_view texts[] = {
      "1, NATM x NATM double loop",         "2, NATM x NATM cell sorting",
      "3, 1 x NATM_SEL single loop",        "4, NATM_SEL x NATM_SEL double loop",
      "5, NATM_SEL x NATM double loop",     "6, nothing (NATMS=1 & NONBONDED_SEL_ATOMS>1)"};
  return IPAIR >= 1 && IPAIR <= 6 ? texts[IPAIR - 1] : std::string_view{};
}

bool DOUPDDYN(bool DYNAMIC_PAIRS, float SHIFTTOT, float UPDATE_DYNAMIC) {
  return DYNAMIC_PAIRS && SHIFTTOT > UPDATE_DYNAMIC;
}

void GETPAIRS(std::span<int> ITER, int, bool DYNAMIC_PAIRS, float& SHIFTTOT, float UPDATE_DYNAMIC, int IPAIR,
              std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
              std::span<const int> IRESATM, std::span<const int> IATMR1, int NRES, std::span<const bool> PICK,
              int NRANG1, int NRANG2, float CONTACT_SHELL, std::span<int> IAPAIRS, int& NPAIRS,
              std::span<const int> INDATS, int NATMS, std::span<const int> ISS, int NSS, std::span<int> NATNGH,
              std::span<const int> IATTYP, std::span<const int> NENTRIES, std::span<const int> IENTRY,
              std::span<const int> JENTRY, int MIJENTRY, int MPAIRS, bool COVALENT_CYS, int NBUCKETS, int MAXBCK,
              int M, int* PAIRS_NEEDED) {
  if (DOUPDDYN(DYNAMIC_PAIRS, SHIFTTOT, UPDATE_DYNAMIC)) {
    UPDDYN(SHIFTTOT, IPAIR, X, Y, Z, NATM, IRESATM, IATMR1, NRES, PICK, NRANG1, NRANG2, CONTACT_SHELL, IAPAIRS,
           NPAIRS, INDATS, NATMS, ISS, NSS, NATNGH, IATTYP, NENTRIES, IENTRY, JENTRY, MIJENTRY, COVALENT_CYS, MPAIRS,
           NBUCKETS, MAXBCK, M, PAIRS_NEEDED);
    if (!IO_ROUTINES::RECOVER(0)) ++ITER[3];
  } else {
    if (PAIRS_NEEDED != nullptr) *PAIRS_NEEDED = 0;
    ++ITER[2];
  }
}

void UPDDYN(float& SHIFTTOT, int IPAIR, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, std::span<const int> IRESATM, std::span<const int> IATMR1, int NRES,
            std::span<const bool> PICK, int NRANG1, int NRANG2, float CONTACT_SHELL, std::span<int> IAPAIRS,
            int& NPAIRS, std::span<const int> INDATS, int NATMS, std::span<const int> ISS, int NSS,
            std::span<int> NATNGH, std::span<const int> IATTYP, std::span<const int> NENTRIES,
            std::span<const int> IENTRY, std::span<const int> JENTRY, int MIJENTRY, bool COVALENT_CYS, int MPAIRS,
            int NBUCKETS, int MAXBCK, int M, int* PAIRS_NEEDED) {
  SHIFTTOT = 0.0f;
  const CovalentDistFn test =
      COVALENT_CYS ? RESTRAINT_ROUTINES::COVALENT_DIST_SS : RESTRAINT_ROUTINES::COVALENT_DIST_PEPT;
  PAIRS(IPAIR, X, Y, Z, NATM, IATMR1, NRES, PICK, NRANG1, NRANG2, CONTACT_SHELL, IAPAIRS, MPAIRS, NPAIRS, NATMS,
        INDATS, test, ISS, NSS, NATNGH, IATTYP, IRESATM, NENTRIES, IENTRY, JENTRY, MIJENTRY, NBUCKETS, MAXBCK, M,
        PAIRS_NEEDED);
}

void PAIRS(int IPAIR, std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
           std::span<const int> IATMR1, int NRES, std::span<const bool> PICK, int NRANG1, int NRANG2,
           float CONTACT_SHELL, std::span<int> IAPAIRS, int MPAIRS, int& NPAIRS, int NATMS,
           std::span<const int> INDATS, CovalentDistFn RESTEST, std::span<const int> ISS, int NSS,
           std::span<int> NATNGH, std::span<const int> IATTYP, std::span<const int> IRESATM,
           std::span<const int> NENTRIES, std::span<const int> IENTRY, std::span<const int> JENTRY, int,
           int NBUCKETS, int MAXBCK, int M, int* PAIRS_NEEDED) {
  if (IPAIR < 1 || IPAIR > 6) {
    IO_ROUTINES::WRTMSG(235, "pairs", {.I1 = IPAIR});
    return;
  }
  static constexpr std::string_view tags[] = {"pair1", "pair2", "pair3", "pair4", "pair5", "pairs"};
  NPAIRS = 0;
  if (IPAIR == 6) return;
  Search s{X,       Y,       Z,      IRESATM,  IATTYP, NENTRIES, IENTRY,
           JENTRY,  ISS,     NSS,    NRANG1,   NRANG2, NBUCKETS, MAXBCK,
           M,       RESTEST, CONTACT_SHELL,    CONTACT_SHELL * CONTACT_SHELL,
           IAPAIRS, NATNGH,  MPAIRS, NPAIRS,   tags[IPAIR - 1]};
  switch (IPAIR) {
    case 1: PAIR1(s, NATM, IATMR1, NRES); break;
    case 2: PAIR2(s, NATM); break;
    case 3: PAIR3(s, NATM, IATMR1, NRES, INDATS, NATMS); break;
    case 4: PAIR4(s, INDATS, NATMS); break;
    case 5: PAIR5(s, NATM, PICK, INDATS, NATMS); break;
  }
  // Pairs beyond the capacity were counted, not listed: the caller that can
  // grow the list gets the count; otherwise message 223 names it.
  const int needed = static_cast<int>(std::min<long long>(s.found, std::numeric_limits<int>::max()));
  if (PAIRS_NEEDED != nullptr) *PAIRS_NEEDED = needed;
  else if (s.found > MPAIRS) IO_ROUTINES::WRTMSG(223, s.tag, {.I1 = needed, .I2 = MPAIRS, .S1 = "MPAIRS"});
}

int IPAIRTYP(int NATM, int NATMS, int NRES, int NRANG2, int NLOGN_USE, int NONBONDED_SEL_ATOMS,
             float CONTACT_SHELL) {
  if (NATMS == 1 && NONBONDED_SEL_ATOMS > 1) return 6;
  if (NATMS == 0) return 6;
  if (NATMS != NATM) return NONBONDED_SEL_ATOMS == 2 ? 4 : 5;
  if (CONTACT_SHELL >= 8.0f) return 1;
  return std::min(NRES, NRANG2) > NLOGN_USE ? 2 : 1;
}

void GETDIM(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N, float& XMIN,
            float& YMIN, float& ZMIN, int& NX, int& NY, int& NZ, int& NCELL, float& CELL) {
  using ALGEBRA_ROUTINES::DEFINED_R;
  float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
  float hi[3] = {-lo[0], -lo[1], -lo[2]};
  int used = 0;
  for (int i = 0; i < N; ++i) {
    if (!DEFINED_R(X[i]) || !DEFINED_R(Y[i]) || !DEFINED_R(Z[i])) continue;
    const float v[3] = {X[i], Y[i], Z[i]};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], v[a]);
      hi[a] = std::max(hi[a], v[a]);
    }
    ++used;
  }
  NX = NY = NZ = NCELL = 0;
  XMIN = YMIN = ZMIN = 0.0f;
  if (used == 0 || !(CELL > 0.0f)) return;
  // An infinite coordinate gives a box of no size: no cell count.
  if (!CHECK_ROUTINES::CHK_XYZ_FINITE(X, Y, Z, N, "getdim")) return;
  // The grid is bounded: a far stray atom enlarges the cells, not the grid.
  const double limit = std::max(4096.0, 8.0 * N);
  for (;;) {
    double count = 1.0;
    int n[3];
    for (int a = 0; a < 3; ++a) {
      const double mn = lo[a] - 0.1 * CELL, mx = hi[a] + 0.1 * CELL;
      const double cells = std::round((mx - mn) / CELL) + 1.0;
      count *= cells;
      n[a] = cells > 2e9 ? 0 : static_cast<int>(cells);
    }
    if (count <= limit && n[0] > 0 && n[1] > 0 && n[2] > 0) {
      XMIN = lo[0] - 0.1f * CELL;
      YMIN = lo[1] - 0.1f * CELL;
      ZMIN = lo[2] - 0.1f * CELL;
      NX = n[0];
      NY = n[1];
      NZ = n[2];
      NCELL = NX * NY * NZ;
      return;
    }
    CELL *= static_cast<float>(std::max(1.25, std::cbrt(count / limit)));
  }
}

void GETCELLS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N, float XMIN,
              float YMIN, float ZMIN, int NX, int NY, float CELL, std::span<int> ICELL, int NCELL) {
  using ALGEBRA_ROUTINES::DEFINED_R;
  for (int i = 0; i < N; ++i) {
    if (!DEFINED_R(X[i]) || !DEFINED_R(Y[i]) || !DEFINED_R(Z[i])) {
      ICELL[i] = 0;
      continue;
    }
    const double ix = std::trunc((X[i] - XMIN) / CELL);
    const double iy = std::trunc((Y[i] - YMIN) / CELL);
    const double iz = std::trunc((Z[i] - ZMIN) / CELL);
    const double c = ix + static_cast<double>(NX) * iy + static_cast<double>(NX) * NY * iz + 1.0;
    if (c > NCELL || c < 1.0) {
      IO_ROUTINES::WRTMSG(247, "getcells");
      ICELL[i] = 0;
      continue;
    }
    ICELL[i] = static_cast<int>(c);
  }
}

void HEAPSRT(int N, std::span<int> KEY, std::span<int> IDX) {
  for (int k = 1; k <= N; ++k) IDX[k - 1] = k;
  if (N < 2) return;
  // 1-based views of the two arrays.
  auto key = [&](int k) -> int& { return KEY[k - 1]; };
  auto idx = [&](int k) -> int& { return IDX[k - 1]; };
  int l = N / 2 + 1, ir = N;
  for (;;) {
    int tk, ti;
    if (l > 1) {
      --l;
      tk = key(l);
      ti = idx(l);
    } else {
      tk = key(ir);
      ti = idx(ir);
      key(ir) = key(1);
      idx(ir) = idx(1);
      if (--ir == 1) {
        key(1) = tk;
        idx(1) = ti;
        return;
      }
    }
    int i = l, j = 2 * l;
    while (j <= ir) {
      if (j < ir && key(j) < key(j + 1)) ++j;
      if (tk < key(j)) {
        key(i) = key(j);
        idx(i) = idx(j);
        i = j;
        j += j;
      } else {
        break;
      }
    }
    key(i) = tk;
    idx(i) = ti;
  }
}

void INTERVALS(int, int, int, std::span<int> FIRST, std::span<int> LAST, int NCELL, std::span<const int> KEY,
               int N) {
  std::fill_n(FIRST.begin(), NCELL, 2);
  std::fill_n(LAST.begin(), NCELL, 1);
  int prev = 0;
  for (int k = 1; k <= N; ++k) {
    const int c = KEY[k - 1];
    if (c < 1 || c > NCELL) continue;
    if (c != prev) {
      if (prev >= 1) LAST[prev - 1] = k - 1;
      FIRST[c - 1] = k;
      prev = c;
    }
  }
  if (prev >= 1) LAST[prev - 1] = N;
}

CellGrid::CellGrid(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N,
                   float distance) {
  // A small margin over the distance: a point on the border of its cell
  // still finds every neighbour in the next cell, whatever the rounding.
  cell_ = std::max(distance, 0.0f) * 1.001f + 0.01f;
  if (N < 1 || !std::isfinite(cell_)) return;
  GETDIM(X, Y, Z, N, xmin_, ymin_, zmin_, nx_, ny_, nz_, ncell_, cell_);
  if (ncell_ < 1) return;
  std::vector<int> key(static_cast<std::size_t>(N));
  GETCELLS(X, Y, Z, N, xmin_, ymin_, zmin_, nx_, ny_, cell_, key, ncell_);
  // The points by cell in one counting pass (each cell's points in
  // ascending order): NEAR promises no order within a cell, so the linear
  // sort serves where the pair search's heapsort would cost N log N.
  first_.assign(static_cast<std::size_t>(ncell_), 0);
  last_.assign(static_cast<std::size_t>(ncell_), 0);
  for (int k = 0; k < N; ++k)
    if (key[static_cast<std::size_t>(k)] >= 1) ++last_[static_cast<std::size_t>(key[static_cast<std::size_t>(k)] - 1)];
  // first_(c) and last_(c): positions (1-based) of cell c in idx_, an empty
  // cell 2 and 1 as INTERVALS gives it.
  int placed = 0;
  for (int c = 0; c < ncell_; ++c) {
    const int count = last_[static_cast<std::size_t>(c)];
    first_[static_cast<std::size_t>(c)] = count > 0 ? placed + 1 : 2;
    last_[static_cast<std::size_t>(c)] = count > 0 ? placed + count : 1;
    placed += count;
  }
  idx_.assign(static_cast<std::size_t>(placed), 0);
  std::vector<int> next(first_);
  for (int k = 0; k < N; ++k) {
    const int c = key[static_cast<std::size_t>(k)];
    if (c < 1) continue;
    int& slot = next[static_cast<std::size_t>(c - 1)];
    idx_[static_cast<std::size_t>(slot - 1)] = k + 1;
    ++slot;
  }
  px_.resize(idx_.size());
  py_.resize(idx_.size());
  pz_.resize(idx_.size());
  for (std::size_t p = 0; p < idx_.size(); ++p) {
    const auto k = static_cast<std::size_t>(idx_[p] - 1);
    px_[p] = X[k];
    py_[p] = Y[k];
    pz_[p] = Z[k];
  }
}

void CellGrid::NEAR_WITHIN(float x, float y, float z, float d2, std::vector<int>& out) const {
  int lo[3], hi[3];
  if (!window(x, y, z, lo, hi)) return;
  for (int cz = lo[2]; cz <= hi[2]; ++cz)
    for (int cy = lo[1]; cy <= hi[1]; ++cy) {
      // The cells of a row along x hold one run of positions; each point
      // is written at the end of `out` and kept by moving the end past it.
      const int c0 = lo[0] + nx_ * cy + nx_ * ny_ * cz, c1 = hi[0] + nx_ * cy + nx_ * ny_ * cz;
      int from = std::numeric_limits<int>::max(), to = 0;
      for (int c = c0; c <= c1; ++c)
        if (first_[static_cast<std::size_t>(c)] <= last_[static_cast<std::size_t>(c)]) {
          from = std::min(from, first_[static_cast<std::size_t>(c)] - 1);
          to = std::max(to, last_[static_cast<std::size_t>(c)]);
        }
      if (from >= to) continue;
      std::size_t kept = out.size();
      out.resize(kept + static_cast<std::size_t>(to - from));
      for (int p = from; p < to; ++p) {
        const auto q = static_cast<std::size_t>(p);
        const float dx = x - px_[q], dy = y - py_[q], dz = z - pz_[q];
        out[kept] = idx_[q];
        kept += dx * dx + dy * dy + dz * dz < d2 ? 1 : 0;
      }
      out.resize(kept);
    }
}

bool SELPAIR(int I, int J, std::span<const bool> PICK, int) { return !PICK[J - 1] || I < J; }

}  // namespace NONB_PAIRS_ROUTINES
