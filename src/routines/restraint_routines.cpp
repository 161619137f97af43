// RESTRAINT_ROUTINES: the restraint store, force-constant conversions,
// residue-separation tests, Lennard-Jones tables, list utilities and the
// excluded-atom-pair hash (bucket of a pair: ((j - i) M + j) mod N + 1).
#include "routines/restraint_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "routines/check_routines.h"
#include "routines/io_routines.h"

namespace RESTRAINT_ROUTINES {

namespace {

// Index into a column-stored (LD, *) array of field f of column i.
inline std::size_t at(int LD, int f, int i) {
  return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(LD) + static_cast<std::size_t>(f - 1);
}

// The n means of a multiple-Gaussian parameter vector start after the n
// weights; the index of the first strict extreme (smallest when less).
template <typename Better>
int extreme_mean(std::span<const float> PRM, int first, int n, Better better) {
  int best = 1;
  for (int k = 2; k <= n; ++k)
    if (better(PRM[first + k - 2], PRM[first + best - 2])) best = k;
  return best;
}

}  // namespace

// ---------------------------------------------------------------------------
// The store

bool ADDONE(int& NCSR, int& NATMCNS, int& NPRMCNS, std::span<int> ITCSR, std::span<int> INDATM, std::span<int> IATM,
            std::span<float> PCSR, std::span<int> IPCSR, int MAXCNS, int MATMCNS, int MPRMCNS, std::span<int> INDCSR,
            int& NICSR, int LD, std::span<const int> ATOMS, int NATOMS, std::span<const float> PRM, int NPRM,
            int IFORM, int NMOD, int IFEAT, int IGROUP, int NPHYCNS) {
  constexpr std::string_view tag = "addone";
  // Capacity: one more restraint, its atoms and its parameters.
  if (!CHECK_ROUTINES::CHK_RSR_SPACE(NCSR, 1, MAXCNS, NPRMCNS, NPRM, MPRMCNS, NATMCNS, NATOMS, MATMCNS, tag))
    return false;
  // The selection holds at most one entry per descriptor slot.
  if (NICSR + 1 > MAXCNS) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = NICSR + 1, .I2 = MAXCNS, .S1 = "MAXCNS"});
    return false;
  }
  // A restraint that its form or feature would misread is never stored.
  if (!CHECK_ROUTINES::CHK_RSR_SHAPE(IFORM, NMOD, IFEAT, IGROUP, NATOMS, PRM, NPRM, NPHYCNS, tag)) return false;

  // Select the new restraint.
  ++NCSR;
  ++NICSR;
  INDCSR[NICSR - 1] = NCSR;
  // Atoms after the used part of INDATM.
  IATM[NCSR - 1] = NATMCNS + 1;
  std::copy_n(ATOMS.begin(), NATOMS, INDATM.begin() + NATMCNS);
  NATMCNS += NATOMS;
  // Parameters after the used part of PCSR.
  IPCSR[NCSR - 1] = NPRMCNS + 1;
  std::copy_n(PRM.begin(), NPRM, PCSR.begin() + NPRMCNS);
  NPRMCNS += NPRM;
  // Descriptor.
  const int fields[7] = {IFORM, NMOD, IFEAT, IGROUP, NATOMS, NPRM, 0};
  for (int f = 1; f <= 7 && f <= LD; ++f) ITCSR[at(LD, f, NCSR)] = fields[f - 1];
  return true;
}

void RMRSRS(std::span<int> LIST, int& N) {
  int kept = 0;
  for (int k = 0; k < N; ++k)
    if (LIST[k] > 0) LIST[kept++] = LIST[k];
  N = kept;
}

float RWGHT1(int I, int K, std::span<const float> PCSR, std::span<const int> IPCSR, int, int) {
  return PCSR[IPCSR[I - 1] + K - 2];
}

float RMEAN1(int I, int K, std::span<const float> PCSR, std::span<const int> IPCSR, std::span<const int> ITCSR, int,
             int LD, int) {
  const int n = ITCSR[at(LD, 2, I)];
  return PCSR[IPCSR[I - 1] + n + K - 2];
}

float RSTDV1(int I, int K, std::span<const float> PCSR, std::span<const int> IPCSR, std::span<const int> ITCSR, int,
             int LD, int) {
  const int n = ITCSR[at(LD, 2, I)];
  return PCSR[IPCSR[I - 1] + 2 * n + K - 2];
}

int IMING1(int I, std::span<const int> ITCSR, std::span<const int> IPCSR, std::span<const float> PCSR, int, int LD,
           int) {
  const int n = ITCSR[at(LD, 2, I)];
  if (n <= 1) return 1;
  return extreme_mean(PCSR, IPCSR[I - 1] + n, n, std::less<float>());
}

int IMAXG1(int I, std::span<const int> ITCSR, std::span<const int> IPCSR, std::span<const float> PCSR, int, int LD,
           int) {
  const int n = ITCSR[at(LD, 2, I)];
  if (n <= 1) return 1;
  return extreme_mean(PCSR, IPCSR[I - 1] + n, n, std::greater<float>());
}

int IMING2(std::span<const float> PRM, int NPRM) {
  const int n = NPRM / 3;
  if (n < 2) return 1;
  return extreme_mean(PRM, n + 1, n, std::less<float>());
}

int IMAXG2(std::span<const float> PRM, int NPRM) {
  const int n = NPRM / 3;
  if (n < 2) return 1;
  return extreme_mean(PRM, n + 1, n, std::greater<float>());
}

float RMING1(std::span<const float> PRM, int NPRM) {
  const int n = NPRM / 3;
  return PRM[n + IMING2(PRM, NPRM) - 1];
}

float RMAXG1(std::span<const float> PRM, int NPRM) {
  const int n = NPRM / 3;
  return PRM[n + IMAXG2(PRM, NPRM) - 1];
}

int NUMBFEAT(int IFEAT) { return IFEAT == 4 ? 2 : 1; }

// ---------------------------------------------------------------------------
// Force constants and standard deviations

float FOR2ST(float k) {
  if (k < 1e-6f) {
    IO_ROUTINES::WRTMSG(438, "for2st", {.R1 = k});
    return 1e10f;
  }
  return FORCE_TO_SD / std::sqrt(k);
}

float ST2FOR(float s) {
  if (s < 1e-6f) {
    IO_ROUTINES::WRTMSG(437, "st2for", {.R1 = s});
    return 1e-10f;
  }
  const float q = FORCE_TO_SD / s;
  return q * q;
}

// ---------------------------------------------------------------------------
// Residue separations

bool COVALENT_DIST_PEPT(int r1, int r2, int nmin, int nmax, std::span<const int>, int) {
  const int d = std::abs(r1 - r2);
  return nmin <= d && d <= nmax;
}

bool COVALENT_DIST_SS(int r1, int r2, int nmin, int nmax, std::span<const int> ISS, int NSS) {
  int m = std::abs(r1 - r2);
  if (m < nmin) return false;
  for (int k = 1; k <= NSS; ++k) {
    const int s1 = ISS[2 * k - 2], s2 = ISS[2 * k - 1];
    // The path through the bridge counts the bridge itself as one step.
    const int dk = std::min(std::abs(r1 - s1) + std::abs(r2 - s2), std::abs(r1 - s2) + std::abs(r2 - s1)) + 1;
    if (dk < nmin) return false;
    m = std::min(m, dk);
  }
  return m <= nmax;
}

bool COVALENT_DIST_PEPT2(int r1, int r2, bool signed_diff, int nmin, int nmax) {
  const int d = signed_diff ? r1 - r2 : std::abs(r1 - r2);
  return nmin <= d && d <= nmax;
}

// ---------------------------------------------------------------------------
// Lennard-Jones tables

void LNRDCRM(float scale, std::span<const float> EMIN, std::span<const float> RMIN, std::span<float> A,
             std::span<float> B, int N) {
  constexpr float sixth_root_of_two = 1.122462f;
  for (int i = 1; i <= N; ++i) {
    for (int j = i; j <= N; ++j) {
      for (int t : {i, j})
        if (EMIN[t - 1] > 0.0f) IO_ROUTINES::WRTMSG(275, "lnrdcrm", {.R1 = EMIN[t - 1]});
      const float eps = std::sqrt(std::fabs(EMIN[i - 1] * EMIN[j - 1]));
      const float sigma = (RMIN[i - 1] + RMIN[j - 1]) / sixth_root_of_two;
      const float a = scale * sigma * std::pow(4.0f * eps, 1.0f / 12.0f);
      const float b = scale * sigma * std::pow(4.0f * eps, 1.0f / 6.0f);
      A[at(N, i, j)] = A[at(N, j, i)] = a;
      B[at(N, i, j)] = B[at(N, j, i)] = b;
    }
  }
}

// ---------------------------------------------------------------------------
// Lists

bool CNSIN1(std::span<const int> A, int NA, std::span<const int> B, int NB) {
  for (int k = 0; k < NA; ++k)
    if (std::find(B.begin(), B.begin() + NB, A[k]) == B.begin() + NB) return false;
  return true;
}

bool CNSIN2(std::span<const int> A, int NA, std::span<const int> B, int NB) {
  for (int k = 0; k < NA; ++k)
    if (std::find(B.begin(), B.begin() + NB, A[k]) != B.begin() + NB) return true;
  return false;
}

int NSELAT(std::span<const int> ATOMS, int N, std::span<const bool> PICK, int NATM) {
  int n = 0;
  for (int k = 0; k < N; ++k) {
    const int a = ATOMS[k];
    if (a < 1 || a > NATM) {
      IO_ROUTINES::WRTMSG(596, "nselat", {.I1 = a, .I2 = NATM});
      continue;
    }
    if (PICK[a - 1]) ++n;
  }
  return n;
}

int IFNDPRMS(std::span<const std::string> KEY, int M, std::span<const std::string> TABLE, int FIRST, int LAST,
             MatchFn match) {
  for (int j = FIRST; j <= LAST; ++j) {
    const std::string* row = TABLE.data() + static_cast<std::size_t>(j - 1) * M;
    bool forward = true;
    for (int p = 0; p < M && forward; ++p) forward = match(row[p], KEY[p]);
    if (forward) return j;
    bool backward = true;
    for (int p = 0; p < M && backward; ++p) backward = match(row[M - 1 - p], KEY[p]);
    if (backward) return j;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The excluded-atom-pair hash

int INDHASH(int i, int j, int MULT, int NBUCKETS) {
  if (NBUCKETS <= 0) return 0;
  // 64-bit product: (j - i) M overflows 32 bits for large models.
  const std::int64_t key = static_cast<std::int64_t>(j - i) * MULT + j;
  return static_cast<int>(key % NBUCKETS) + 1;
}

void INTSRT(int a, int b, int& lo, int& hi) {
  lo = std::min(a, b);
  hi = std::max(a, b);
}

bool GETHASH2(int i, int j, std::span<const int> NENTRIES, std::span<const int> IENTRY, std::span<const int> JENTRY,
              int, int NBUCKETS, int MAXBCK, int MULT) {
  const int b = INDHASH(i, j, MULT, NBUCKETS);
  // No pair can have been stored outside the buckets.
  if (b < 1 || b > NBUCKETS) return true;
  const std::size_t first = static_cast<std::size_t>(b - 1) * MAXBCK;
  for (int s = 0; s < NENTRIES[b - 1]; ++s)
    if (IENTRY[first + s] == i && JENTRY[first + s] == j) return false;
  return true;
}

bool GETHASH(int i, int j, std::span<const int> IATTYP, std::span<const int> IRESATM, int,
             std::span<const int> NENTRIES, std::span<const int> IENTRY, std::span<const int> JENTRY, int,
             int NBUCKETS, int MAXBCK, int MULT, int IATUND) {
  // An undefined atom type is a positive type index; 0 means the radius
  // library has none, and then no atom is of it.
  const bool typed_i = i >= 1 && static_cast<std::size_t>(i) <= IATTYP.size();
  const bool typed_j = j >= 1 && static_cast<std::size_t>(j) <= IATTYP.size();
  if (IATUND > 0 && typed_i && typed_j && IATTYP[i - 1] == IATUND && IATTYP[j - 1] == IATUND)
    return IRESATM[i - 1] != IRESATM[j - 1];
  return GETHASH2(i, j, NENTRIES, IENTRY, JENTRY, 0, NBUCKETS, MAXBCK, MULT);
}

void PUTHASH(int i, int j, std::span<int> NENTRIES, std::span<int> IENTRY, std::span<int> JENTRY, int,
             int NBUCKETS, int MULT, int MAXBCK) {
  constexpr std::string_view tag = "puthash";
  const int b = INDHASH(i, j, MULT, NBUCKETS);
  if (b < 1 || b > NBUCKETS) {
    IO_ROUTINES::WRTMSG(388, tag, {.I1 = NBUCKETS, .I2 = b});
    return;
  }
  // A full bucket keeps its pairs; nothing spills into the next bucket.
  if (NENTRIES[b - 1] + 1 > MAXBCK) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = NENTRIES[b - 1] + 1, .I2 = MAXBCK, .S1 = "MAXBCK"});
    return;
  }
  const int n = ++NENTRIES[b - 1];
  const std::size_t slot = static_cast<std::size_t>(b - 1) * MAXBCK + (n - 1);
  IENTRY[slot] = i;
  JENTRY[slot] = j;
}

void MKEXCL(int NEXCL, std::span<const int> IEXCL, std::span<const int> IATB, int NBND, std::span<const int> IATA,
            int NANG, std::span<const int> IATD, int NDIH, bool use_bonds, bool use_angles, bool use_dihedrals,
            bool use_exclusions, std::span<int> NENTRIES, std::span<int> IENTRY, std::span<int> JENTRY,
            std::span<const int> IATTYP, std::span<const int> IRESATM, int, int, int NBUCKETS, int MAXBCK, int MULT,
            int IATUND) {
  // Empty every bucket.
  std::fill_n(NENTRIES.begin(), std::max(NBUCKETS, 0), 0);
  // Each pair in (lower, higher) order, stored when it may still interact.
  auto add = [&](int a, int b) {
    int lo, hi;
    INTSRT(a, b, lo, hi);
    if (GETHASH(lo, hi, IATTYP, IRESATM, 0, NENTRIES, IENTRY, JENTRY, 0, NBUCKETS, MAXBCK, MULT, IATUND))
      PUTHASH(lo, hi, NENTRIES, IENTRY, JENTRY, 0, NBUCKETS, MULT, MAXBCK);
  };
  // 1-2 pairs of the bonds.
  if (use_bonds)
    for (int k = 1; k <= NBND; ++k) add(IATB[2 * k - 2], IATB[2 * k - 1]);
  // 1-3 pairs of the angles.
  if (use_angles)
    for (int k = 1; k <= NANG; ++k) add(IATA[3 * k - 3], IATA[3 * k - 1]);
  // 1-4 pairs of the dihedral angles.
  if (use_dihedrals)
    for (int k = 1; k <= NDIH; ++k) add(IATD[4 * k - 4], IATD[4 * k - 1]);
  // Explicit exclusions.
  if (use_exclusions)
    for (int k = 1; k <= NEXCL; ++k) add(IEXCL[2 * k - 2], IEXCL[2 * k - 1]);
}

bool USEPDF(int code, int N1, int N2, int N3, int N4, int N5, int N6, int N7, int N8) {
  if (code != 2 && code != 3) {
    IO_ROUTINES::WRTMSG(394, "usepdf", {.I1 = code});
    return false;
  }
  const bool two = N3 == N4 && N5 > 0 && N6 > 0 && ((N1 > 1 && N4 > 1) || (N1 == 1 && N2 == N4));
  return code == 2 ? two : two && N7 > 0 && N8 > 0;
}

}  // namespace RESTRAINT_ROUTINES
