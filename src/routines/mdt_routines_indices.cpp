// MDT_ROUTINES, indices: value-to-bin search, the bin of every feature
// number for one data point, the position of a bin vector in a table, and
// the odometer steps over index vectors.
#include <algorithm>
#include <cmath>
#include <vector>

#include "definitions/align_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/mdt_routines.h"

namespace MDT_ROUTINES {

namespace {

namespace M = MDT_DAT_COMMON;
namespace T = MDT_MDT_COMMON;
namespace AL = ALIGN_COMMON;

// Residues of entry ip that the per-residue arrays hold; 0 for an entry
// outside the arrays.
int nres_of(int ip) {
  // The bounds of NRESN are tested before it is read, so callers may pass any entry number,
  // including 0 or a negative one.
  if (!AL::NRESN.allocated() || ip < AL::NRESN.lbound() || ip > AL::NRESN.ubound()) return 0;
  // The count is cut to the rows of IRESTYPN, so a residue number accepted through this count can
  // also be used as a subscript there.
  int n = AL::NRESN(ip);
  if (AL::IRESTYPN.allocated()) n = std::min(n, AL::IRESTYPN.ubound(1));
  if (!AL::IRESTYPN.allocated() || ip > AL::IRESTYPN.ubound(2)) return 0;
  return std::max(0, n);
}
// An entry outside the arrays has a residue count of 0, so this one test rejects a bad entry as
// well as residue 0, the value an alignment gap carries.
bool present(int ip, int r) { return r >= 1 && r <= nres_of(ip); }

// The last of the NDIMEN(f) bins is reserved for undefined values and has no range of its own.
// With NDIMEN(f) = 8, bins 1 to 7 are searched and undefined_bin gives 8.
int nbins(int f) { return std::max(0, T::NDIMEN(f) - 1); }
int undefined_bin(int f) { return T::NDIMEN(f); }

// The bin of x among the bins of feature f.
int bin_of(int f, float x) {
  // Column f of RANG1 holds the lower edges and column f of RANG2 the upper ones. A value outside
  // every range gets nb + 1, which equals undefined_bin(f) when NDIMEN(f) is at least 1.
  const int nb = nbins(f);
  return ICLSBIN(x, std::span<const float>(T::RANG1.column(f), static_cast<std::size_t>(nb)),
                 std::span<const float>(T::RANG2.column(f), static_cast<std::size_t>(nb)), nb);
}

// A precalculated per-residue bin or class of entry ip, looked up with f.
int lookup3(const velk::FArray<int, 3>& a, int r, int d, int ip, int f) {
  // The subscripts ip and r are checked here, but d is not: the caller must pass a valid second
  // subscript, as INDICES does from its table.
  if (!a.allocated() || ip < 1 || ip > a.ubound(3) || !present(ip, r) || r > a.ubound(1)) return undefined_bin(f);
  const int v = a(r, d, ip);
  // The stored value must already be a bin number of feature f; 0, a negative or one above
  // NDIMEN(f) becomes the undefined bin.
  return (v >= 1 && v <= T::NDIMEN(f)) ? v : undefined_bin(f);
}
int lookup2(const velk::FArray<int, 2>& a, int r, int ip, int f) {
  if (!a.allocated() || ip < 1 || ip > a.ubound(2) || !present(ip, r) || r > a.ubound(1)) return undefined_bin(f);
  const int v = a(r, ip);
  return (v >= 1 && v <= T::NDIMEN(f)) ? v : undefined_bin(f);
}
int lookup1(const velk::FArray<int, 1>& a, int count, int ip, int f) {
  if (!a.allocated() || ip < 1 || ip > std::min(count, a.ubound())) return undefined_bin(f);
  // ITABLE applies the same 1 to NDIMEN(f) check that lookup2 and lookup3 make themselves.
  return ITABLE(std::span<const int>(a.data(), a.size()), count, ip, T::NDIMEN(f));
}

// The span points into the array's own storage, so it must not be kept across a reallocation. An
// entry outside the array gives an empty span, which IRESTAB reads as gaps.
std::span<const int> column(const velk::FArray<int, 2>& a, int ip) {
  if (!a.allocated() || ip < 1 || ip > a.ubound(2)) return {};
  return {a.column(ip), static_cast<std::size_t>(a.extent(1))};
}

// Atoms first..last of residue r of entry ip; empty when the residue or
// its atoms lie outside the arrays.
bool atom_range(int ip, int r, int& first, int& last) {
  if (!present(ip, r) || !M::IATMR1N.allocated() || ip > M::IATMR1N.ubound(2) || r > M::IATMR1N.ubound(1) ||
      !M::NATMN.allocated() || ip > M::NATMN.ubound() || !M::XN.allocated())
    return false;
  // The atom count is limited by the rows of XN, since every atom number in the range is later
  // used as a subscript there.
  const int natm = std::min(M::NATMN(ip), M::XN.ubound(1));
  first = M::IATMR1N(r, ip);
  // A residue ends one atom before the next one starts, and the last residue runs to the end of
  // the entry. With first atoms 1 and 9 and 14 atoms, residue 1 is 1 to 8 and residue 2 is 9 to
  // 14.
  last = r < nres_of(ip) ? M::IATMR1N(r + 1, ip) - 1 : natm;
  last = std::min(last, natm);
  return first >= 1 && first <= last;
}

// Nothing is checked here: both atom numbers must have come through atom_range or dist_atom.
float distance(int ip, int a, int b) {
  const float dx = M::XN(a, ip) - M::XN(b, ip), dy = M::YN(a, ip) - M::YN(b, ip), dz = M::ZN(a, ip) - M::ZN(b, ip);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Atom number of a distance atom, 0 when absent or outside the entry.
int dist_atom(const velk::FArray<int, 2>& a, int r, int ip) {
  if (!a.allocated() || ip < 1 || ip > a.ubound(2) || !present(ip, r) || r > a.ubound(1)) return 0;
  const int k = a(r, ip);
  return (k >= 1 && M::NATMN.allocated() && ip <= M::NATMN.ubound() && k <= M::NATMN(ip) && k <= M::XN.ubound(1)) ? k
                                                                                                                  : 0;
}

// Shortest distance between the atoms of two residues that `keep` accepts.
template <typename Keep>
float shortest(int ip, int ir, int jr, Keep keep) {
  // This large start value is also the result when a residue has no atoms or keep accepts none.
  // The callers pass it on to bin_of, where it ends in the undefined bin unless a range reaches
  // that far.
  float best = 1.0e10f;
  int a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  if (!atom_range(ip, ir, a1, a2) || !atom_range(ip, jr, b1, b2)) return best;
  for (int a = a1; a <= a2; ++a) {
    if (!keep(a, ir)) continue;
    for (int b = b1; b <= b2; ++b) {
      if (!keep(b, jr)) continue;
      const float d = distance(ip, a, b);
      if (d < best) best = d;
    }
  }
  return best;
}

bool is_word_of(std::string_view name4, std::string_view words) {
  // Names are 4-character fields at 4-column steps of the word list.
  const std::string n = velk::fit(name4, 4);
  // Stepping by whole fields prevents a match that straddles two names. A blank name is refused,
  // so blank fields that pad a list match nothing.
  for (std::size_t k = 0; k + 4 <= words.size(); k += 4)
    if (words.substr(k, 4) == n && velk::len_trim(n) > 0) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bins

int ICLSBIN(float x, std::span<const float> lower, std::span<const float> upper, int NB) {
  // Both edges belong to a bin and the first match wins, so a value on a shared edge goes to the
  // earlier bin: with ranges 0 to 5 and 5 to 10, x = 5 gives bin 1. A NaN fails every comparison
  // and drops through to NB + 1.
  for (int i = 1; i <= NB && static_cast<std::size_t>(i) <= lower.size() && static_cast<std::size_t>(i) <= upper.size();
       ++i)
    if (lower[static_cast<std::size_t>(i - 1)] <= x && x <= upper[static_cast<std::size_t>(i - 1)]) return i;
  IO_ROUTINES::WRTMSG(412, "iclsbin",
                      {.I1 = NB + 1,
                       .R1 = x,
                       .R2 = lower.empty() ? 0.0f : lower.front(),
                       .R3 = (NB >= 1 && static_cast<std::size_t>(NB) <= upper.size()) ? upper[NB - 1] : 0.0f});
  // A value outside all ranges is reported but is still a normal result: NB + 1 is the undefined
  // bin.
  return NB + 1;
}

// Work stops at the shortest of N, values and bins; elements of bins beyond that keep their old
// contents.
void ALLICLSBIN(int N, std::span<const float> values, std::span<int> bins, std::span<const float> lower,
                std::span<const float> upper, int NB) {
  for (int k = 1; k <= N && static_cast<std::size_t>(k) <= values.size() && static_cast<std::size_t>(k) <= bins.size();
       ++k)
    bins[k - 1] = ICLSBIN(values[k - 1], lower, upper, NB);
}

// def has two roles: it is the fallback for a bad index or value, and the largest value accepted.
// With def = 8 a stored 9 or 0 returns 8.
int ITABLE(std::span<const int> array, int count, int index, int def) {
  if (index < 1 || index > count || static_cast<std::size_t>(index) > array.size()) return def;
  const int v = array[static_cast<std::size_t>(index - 1)];
  return (v >= 1 && v <= def) ? v : def;
}

// Computes the 1-based position as 1 plus each feature's step count times its stride from PINDMDT.
// With starts and steps of 1, strides 1 and 10, and bins 3 and 2, the position is 1 + 2*1 + 1*10 =
// 13.
int INDMDT(std::span<const int> ind, const FArray<int, 1>& NPRODP, int NFEAT, const FArray<int, 1>& INDI,
           const FArray<int, 1>& I1MDT, const FArray<int, 1>& IDMDT) {
  long long p = 1;
  for (int i = 1; i <= NFEAT; ++i) {
    const int j = INDI(i);
    if (j < 1 || static_cast<std::size_t>(j) > ind.size()) return 0;  // no such position: outside every table
    // IDMDT(i) is the bin step, so with start 1 and step 2, bin 5 is two steps in. The max keeps a
    // zero step from dividing by zero. The bin is not compared with the end of its range here.
    p += static_cast<long long>((ind[static_cast<std::size_t>(j - 1)] - I1MDT(i)) / std::max(1, IDMDT(i))) * NPRODP(i);
  }
  // The sum is kept in 64 bits and clamped, so a huge table gives an extreme position instead of a
  // wrapped one that might look valid.
  return static_cast<int>(std::clamp<long long>(p, INT32_MIN, INT32_MAX));
}

// Builds the strides that INDMDT multiplies by, with the first feature varying fastest. Sizes 3, 4
// and 5 give strides 1, 3 and 12 and NELEMS = 60.
void PINDMDT(std::span<const int> bins, const FArray<int, 1>& INDI, int NFEAT, FArray<int, 1>& NPRODP, int& NELEMS) {
  auto b = [&](int i) {
    const int j = INDI(i);
    // A position outside bins counts as size 0, which makes NELEMS 0 and so marks the table as
    // empty.
    return (j >= 1 && static_cast<std::size_t>(j) <= bins.size()) ? bins[static_cast<std::size_t>(j - 1)] : 0;
  };
  // This is written even when NFEAT is 0, so NPRODP needs at least one element.
  NPRODP(1) = 1;
  for (int i = 1; i < NFEAT; ++i) NPRODP(i + 1) = NPRODP(i) * b(i);
  NELEMS = NFEAT >= 1 ? b(NFEAT) * NPRODP(NFEAT) : 0;
}

// The last index runs fastest. With lows 1, highs {2,3} and steps 1, {1,3} becomes {2,1}. A return
// of 0 means a new combination; -1 means there is none left.
int ROLL_IND(std::span<int> IND, std::span<const int> LOW, std::span<const int> HIGH, std::span<const int> STEP,
             int N) {
  if (N < 1 || static_cast<std::size_t>(N) > IND.size()) return -1;
  // The decltype(auto) return type keeps the reference, so the same helper can both read an
  // element and assign to it.
  auto at = [](auto s, int k) -> decltype(auto) { return s[static_cast<std::size_t>(k - 1)]; };
  if (at(IND, N) + at(STEP, N) <= at(HIGH, N)) {
    at(IND, N) += at(STEP, N);
    return 0;
  }
  for (int k = N;; --k) {
    // On this exit the indices after the first are already back at their lows while the first
    // keeps its last value, so IND must not be used as a further combination.
    if (k == 1) return -1;
    at(IND, k) = at(LOW, k);
    if (at(IND, k - 1) + at(STEP, k - 1) <= at(HIGH, k - 1)) {
      at(IND, k - 1) += at(STEP, k - 1);
      return 0;
    }
  }
}

// Steps through the strictly increasing N-element selections from 1 to M. A call with start set
// only fills in 1, 2, ..., N and returns -1, which there does not mean the end; later calls return
// 0 until the selections run out.
int ROLL2_IND(std::span<int> IND, int N, int M, bool start) {
  if (start) {
    for (int k = 1; k <= N && static_cast<std::size_t>(k) <= IND.size(); ++k) IND[k - 1] = k;
    return -1;
  }
  if (N < 1 || static_cast<std::size_t>(N) > IND.size()) return -1;
  for (int k = N; k >= 1; --k) {
    // Index k must leave room for the N - k larger ones after it. With N = 2 and M = 4 the first
    // index may reach 3, so {1,4} fails at k = 2, advances at k = 1, and becomes {2,3}.
    if (IND[k - 1] + 1 <= M - (N - k)) {
      ++IND[k - 1];
      for (int j = k + 1; j <= N; ++j) IND[j - 1] = IND[j - 2] + 1;
      return 0;
    }
  }
  return -1;
}

// Gives the start value of an inner loop: the beginning, just after N, or NPOS itself. An unknown
// mode is reported and handed back unchanged.
int ISBEG(int N, int NPOS, int mode) {
  switch (mode) {
    case 1: return 1;
    case 2: return N + 1;
    case 3: return NPOS;
    default: IO_ROUTINES::WRTMSG(235, "isbeg", {.I1 = mode}); return mode;
  }
}

void BISOIND(std::span<const float> BISO, std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NATM,
             int NRES, std::span<int> bins, std::span<const float> lower, std::span<const float> upper, int NB) {
  // CA is not in this list, so it is averaged together with the side-chain atoms.
  constexpr std::string_view mainchain = " N   C   O  ";
  std::vector<float> mean(static_cast<std::size_t>(std::max(0, NRES)), 0.0f);
  // A separate flag is needed because a mean of 0 can come from real atoms as well as from a
  // residue with nothing to average.
  std::vector<char> has(mean.size(), 0);
  int nmeans = 0;
  float total = 0.0f;
  for (int r = 1; r <= NRES; ++r) {
    const int first = IATMR1[r - 1];
    // IATMR1 must hold a first atom for each of the NRES residues; the last residue has no
    // successor and ends at NATM.
    const int last = r < NRES ? IATMR1[r] - 1 : NATM;
    float s = 0.0f;
    int n = 0;
    for (int a = std::max(1, first); a <= last && static_cast<std::size_t>(a) <= BISO.size(); ++a) {
      if (mainchain.find(velk::fit(ATMNAM[a - 1], 4)) != std::string_view::npos) continue;
      s += BISO[a - 1];
      ++n;
    }
    if (n > 0) {
      mean[r - 1] = s / static_cast<float>(n);
      has[r - 1] = 1;
      // Residue means are summed, not atoms, so each residue weighs the same in the scale test
      // below whatever its size.
      total += mean[r - 1];
      ++nmeans;
    }
  }
  // Without this exit the overall mean below would divide by zero.
  if (nmeans == 0) {
    for (int r = 1; r <= NRES; ++r) bins[r - 1] = NB + 1;
    return;
  }
  // Mean-square displacements (means below 2) are turned into B factors.
  const float factor = total / static_cast<float>(nmeans) < 2.0f ? 39.47842f : 1.0f;
  // The factor is chosen once for the whole entry, so its residues stay on one scale. With an
  // overall mean below 2, a residue mean of 0.5 is binned as about 19.74. A mean of 0 or less
  // counts as undefined.
  for (int r = 1; r <= NRES; ++r)
    bins[r - 1] = (!has[r - 1] || mean[r - 1] <= 0.0f) ? NB + 1 : ICLSBIN(factor * mean[r - 1], lower, upper, NB);
}

// ---------------------------------------------------------------------------
// Per-feature values

int IRESTAB(std::span<const int> IALN, std::span<const int> IRESTYPN, int NALN, int nres, int p, int o, bool PDELTA,
            int ndimen) {
  // Reading outside a span gives 0, which the tests below turn into a gap or an unknown type.
  auto at = [](std::span<const int> s, int k) {
    return (k >= 1 && static_cast<std::size_t>(k) <= s.size()) ? s[k - 1] : 0;
  };
  const int count = std::min<int>(nres, static_cast<int>(IRESTYPN.size()));
  int t = 0, r = 0;
  // The offset o counts residues when PDELTA is false and alignment positions when it is true. For
  // the alignment row {1, 0, 2} with p = 1 and o = 1, the first way skips the gap and finds
  // residue 2; the second lands on the gap and returns IGAPTYP.
  if (!PDELTA) {
    if (p < 1 || p > NALN) return RESIDUES_COMMON::IGAPTYP;
    r = at(IALN, p);
    if (r < 1 || r > count || r + o < 1 || r + o > count) return RESIDUES_COMMON::IGAPTYP;
    t = at(IRESTYPN, r + o);
    r += o;
  } else {
    const int q = p + o;
    if (q < 1 || q > NALN) return RESIDUES_COMMON::IGAPTYP;
    r = at(IALN, q);
    if (r < 1 || r > count) return RESIDUES_COMMON::IGAPTYP;
    t = at(IRESTYPN, r);
  }
  // Types outside 1 to 20 are reported and put in the last bin, ndimen, whereas gaps have already
  // returned IGAPTYP without a message.
  if (t >= 1 && t <= 20) return t;
  IO_ROUTINES::WRTMSG(402, PDELTA ? "updtstat" : "irestab", {.I1 = r, .I2 = t});
  return ndimen;
}

// Averages the RRWGHT weights between each neighbour's residue type in IP1 and the type aligned
// with it in IP2.
float SIMLOC(int n, std::span<const int> neighbours, int IP1, int IP2) {
  if (n <= 0) return 0.0f;
  const auto& W = M::RRWGHT;
  float s = 0.0f;
  int used = 0;
  for (int k = 1; k <= n && static_cast<std::size_t>(k) <= neighbours.size(); ++k) {
    const int nb = neighbours[static_cast<std::size_t>(k - 1)];
    // Counting before the checks lets a neighbour without a usable weight add 0 yet still enlarge
    // the divisor. Four neighbours of which two give 1.0 and 0.5 average to 0.375.
    ++used;
    if (!present(IP1, nb)) continue;
    const int t1 = AL::IRESTYPN(nb, IP1);
    // INVALN leads from the residue to its alignment position, and IALN from there to the residue
    // of the other entry.
    const int pos = AL::INVALN(nb, IP1);
    int t2 = RESIDUES_COMMON::IGAPTYP;
    if (pos >= 1 && pos <= AL::NALN && IP2 >= 1 && IP2 <= AL::IALN.ubound(2)) {
      const int r2 = AL::IALN(pos, IP2);
      if (present(IP2, r2)) t2 = AL::IRESTYPN(r2, IP2);
    }
    // A type that NOTIAA flags is weighted as a gap, the same as a neighbour with no aligned
    // partner.
    if (ATOM_RESIDUE_ROUTINES::NOTIAA(t2)) t2 = RESIDUES_COMMON::IGAPTYP;
    if (t1 >= 1 && t1 <= W.ubound(1) && t2 >= 1 && t2 <= W.ubound(2)) s += W(t1, t2);
  }
  return used > 0 ? s / static_cast<float>(used) : 0.0f;
}

// Counts aligned pairs outwards from p in both directions and returns the smaller count. In ten
// positions with a one-sided gap only at 8, p = 6 gives 2 to the right and 6 to the left, hence 2.
// Position p is part of both counts, and a one-sided gap at p itself gives 0.
int IGAP(int p, int IP1, int IP2, int NALN) {
  if (p < 1 || p > NALN || IP1 < 1 || IP2 < 1 || IP1 > AL::IALN.ubound(2) || IP2 > AL::IALN.ubound(2)) return 0;
  auto count = [&](int step) {
    int n = 0;
    // The alignment ends stop the run just as a one-sided gap does.
    for (int q = p; q >= 1 && q <= NALN; q += step) {
      const bool a = AL::IALN(q, IP1) > 0, b = AL::IALN(q, IP2) > 0;
      if (a && b)
        ++n;
      else if (a != b)
        break;  // a one-sided gap ends the run; two gaps do not
    }
    return n;
  };
  return std::min(count(1), count(-1));
}

// Only the first character of c is looked up, and the first class of grouping g that contains it
// wins. A blank, an unknown character or a bad g gives ndim, the undefined class.
int INDRESGRP(std::string_view c, int ndim, int g) {
  const auto& G = RESGRP_COMMON::RESGRP;
  if (g < 1 || g > G.ubound(2) || c.empty()) return ndim;
  for (int k = 1; k <= ndim - 1 && k <= G.ubound(1); ++k)
    if (G(k, g).find(c.front()) != std::string::npos && c.front() != ' ') return k;
  return ndim;
}

namespace {
// The neighbours of residue r of entry ip are in the arrays.
bool has_neighbours(int ip, int r) {
  // Only upper bounds are tested, so callers must call present first to rule out subscripts below
  // 1.
  return M::NEIGH.allocated() && M::INEIGH.allocated() && ip <= M::NEIGH.ubound(2) && ip <= M::INEIGH.ubound(3) &&
         r <= M::NEIGH.ubound(1) && r <= M::INEIGH.ubound(2);
}
}  // namespace

int IFLOCSIM(int f, const MDT_POINT& p) {
  if (!present(p.IP1, p.IR1) || !has_neighbours(p.IP1, p.IR1)) return undefined_bin(f);
  // The stored count is clamped to the slots of INEIGH so the span built from it stays within one
  // column. A count of 0 gives similarity 0, which is binned as a value and not as undefined.
  const int n = std::clamp(M::NEIGH(p.IR1, p.IP1), 0, M::INEIGH.extent(1));
  return bin_of(
      f, SIMLOC(n, std::span<const int>(&M::INEIGH(1, p.IR1, p.IP1), static_cast<std::size_t>(n)), p.IP1, p.IP2));
}

int IFLOCSIM2(int f, const MDT_POINT& p) {
  if (!present(p.IP1, p.IR1) || !present(p.IP1, p.JR1) || !has_neighbours(p.IP1, p.IR1) ||
      !has_neighbours(p.IP1, p.JR1))
    return undefined_bin(f);
  // Each residue's similarity is computed separately and the two averages get equal weight,
  // however many neighbours each has.
  auto sim = [&](int r) {
    const int n = std::clamp(M::NEIGH(r, p.IP1), 0, M::INEIGH.extent(1));
    return SIMLOC(n, std::span<const int>(&M::INEIGH(1, r, p.IP1), static_cast<std::size_t>(n)), p.IP1, p.IP2);
  };
  return bin_of(f, (sim(p.IR1) + sim(p.JR1)) * 0.5f);
}

// IDSTYP1 selects one distance definition for both proteins, so features 16 and 17 are measured
// alike.
int IDIST(int f, int ip, int ir, int jr) {
  switch (T::IDSTYP1) {
    case 1: return IDIST1(f, ip, ir, jr);
    case 2: return IDIST2(f, ip, ir, jr);
    case 3: return IDIST3(f, ip, ir, jr);
    case 4: return IDIST4(f, ip, ir, jr);
    default: IO_ROUTINES::WRTMSG(235, "idist", {.I1 = T::IDSTYP1}); return undefined_bin(f);
  }
}

// The first residue uses its IDSTA1 atom and the second its IDSTA2 atom, so swapping ir and jr can
// change the result.
int IDIST1(int f, int ip, int ir, int jr) {
  const int a = dist_atom(M::IDSTA1, ir, ip), b = dist_atom(M::IDSTA2, jr, ip);
  if (a == 0 || b == 0) return undefined_bin(f);
  return bin_of(f, distance(ip, a, b));
}

int IDIST2(int f, int ip, int ir, int jr) {
  if (!present(ip, ir) || !present(ip, jr)) return undefined_bin(f);
  auto side = [&](int a, int r) {
    // Glycine's list leaves out CA, so its CA is kept as a side-chain atom; otherwise a glycine
    // with only main-chain atoms would offer nothing to measure.
    const bool gly = AL::IRESTYPN(r, ip) == RESIDUES_COMMON::IGLYTYP;
    return !is_word_of(M::ATMNAMN(a, ip), gly ? " N   C   O       " : " N   C   O   CA  ");
  };
  return bin_of(f, shortest(ip, ir, jr, side));
}

int IDIST3(int f, int ip, int ir, int jr) {
  if (!present(ip, ir) || !present(ip, jr)) return undefined_bin(f);
  return bin_of(f, shortest(ip, ir, jr, [&](int a, int) {
                  return ATOM_RESIDUE_ROUTINES::MNCH_ATOM(velk::trimmed(M::ATMNAMN(a, ip)));
                }));
}

// Every atom pair counts, so a residue paired with itself gives distance 0 if it has atoms.
int IDIST4(int f, int ip, int ir, int jr) {
  if (!present(ip, ir) || !present(ip, jr)) return undefined_bin(f);
  return bin_of(f, shortest(ip, ir, jr, [](int, int) { return true; }));
}

int IDDIST(int f, const MDT_POINT& p) {
  const int a1 = dist_atom(M::IDSTA1, p.IR1, p.IP1), b1 = dist_atom(M::IDSTA2, p.JR1, p.IP1);
  const int a2 = dist_atom(M::IDSTA1, p.IR2, p.IP2), b2 = dist_atom(M::IDSTA2, p.JR2, p.IP2);
  if (a1 == 0 || b1 == 0 || a2 == 0 || b2 == 0) return undefined_bin(f);
  // The difference is signed, second protein minus first: 7.5 against 6.0 gives 1.5, and the
  // reverse gives -1.5. The ranges of f must cover negative values if those are to be binned.
  return bin_of(f, distance(p.IP2, a2, b2) - distance(p.IP1, a1, b1));
}

int IACC2(int f, const MDT_POINT& p) {
  if (!present(p.IP1, p.IR1) || !present(p.IP1, p.JR1) || !M::ACC.allocated() || p.IP1 > M::ACC.ubound(2))
    return undefined_bin(f);
  // Both residues belong to the first protein; their ACC values are averaged before binning.
  return bin_of(f, (M::ACC(p.IR1, p.IP1) + M::ACC(p.JR1, p.IP1)) * 0.5f);
}

// d is the dihedral type, the middle subscript of DIH, and is not checked here; INDICES passes 2,
// 3 or 4.
int IDIFFC(int f, int d, const MDT_POINT& p) {
  if (!present(p.IP1, p.IR1) || !present(p.IP2, p.IR2) || !M::DIH.allocated() || p.IP1 > M::DIH.ubound(3) ||
      p.IP2 > M::DIH.ubound(3))
    return undefined_bin(f);
  return bin_of(f, ALGEBRA_ROUTINES::DIFFDEG(M::DIH(p.IR2, d, p.IP2), M::DIH(p.IR1, d, p.IP1)));
}

int INDGAP(int f, const MDT_POINT& p, int NALN) {
  // Only a position where both proteins lack a residue is undefined. Where just one has a gap,
  // IGAP returns 0 and that is binned as a value.
  if (!present(p.IP1, p.IR1) && !present(p.IP2, p.IR2)) return undefined_bin(f);
  return bin_of(f, static_cast<float>(IGAP(p.IPOS, p.IP1, p.IP2, NALN)));
}

int INDGPA(int f, const MDT_POINT& p, int NALN) {
  // Each of the two positions needs a residue in at least one protein. The mean can be a half, as
  // 3 and 4 give 3.5, so bins meant for whole numbers must not leave holes between them.
  if ((present(p.IP1, p.IR1) || present(p.IP2, p.IR2)) && (present(p.IP1, p.JR1) || present(p.IP2, p.JR2)))
    return bin_of(f, static_cast<float>(IGAP(p.IPOS, p.IP1, p.IP2, NALN) + IGAP(p.JPOS, p.IP1, p.IP2, NALN)) * 0.5f);
  return undefined_bin(f);
}

int IDRES(int f, int ip, int ir, int jr) {
  if (!present(ip, ir) && !present(ip, jr)) return undefined_bin(f);
  // The separation keeps its sign, so it is negative when jr comes before ir.
  return bin_of(f, static_cast<float>(jr - ir));
}

// ---------------------------------------------------------------------------
// The feature table

namespace {
// Features that look up a precalculated per-residue bin (IDIH) or class
// (IDIHC): dihedral type d of residue 1 in protein 1 or of residue 2 in
// protein 2, optionally of the residue before it.
struct ResidueLookup {
  int f;
  // True reads the class from IDIHC, false the bin from IDIH.
  bool cls;
  int d;
  int protein;
  // Added to the residue number; -1 selects the preceding residue. For residue 1 that gives 0,
  // which lookup3 turns into the undefined bin.
  int offset;
};
// A feature listed here never reaches the switch in INDICES. Each number should appear once,
// because the search there keeps the last match.
constexpr ResidueLookup kResidueLookups[] = {
    {3, false, 5, 1, 0},  {4, false, 5, 2, 0},  {5, false, 6, 1, 0},  {6, false, 6, 2, 0},  {7, false, 2, 1, 0},
    {8, false, 2, 2, 0},  {9, false, 3, 1, 0},  {10, false, 3, 2, 0}, {28, false, 4, 1, 0}, {29, false, 4, 2, 0},
    {53, false, 7, 1, 0}, {54, false, 7, 2, 0}, {55, false, 8, 1, 0}, {56, false, 8, 2, 0}, {18, true, 5, 1, 0},
    {19, true, 5, 2, 0},  {20, true, 6, 1, 0},  {21, true, 6, 2, 0},  {22, true, 7, 1, 0},  {23, true, 7, 2, 0},
    {26, true, 8, 1, 0},  {27, true, 8, 2, 0},  {58, true, 2, 1, 0},  {59, true, 2, 2, 0},  {60, true, 3, 1, 0},
    {61, true, 3, 2, 0},  {62, true, 4, 1, 0},  {63, true, 4, 2, 0},  {64, true, 9, 1, 0},  {65, true, 9, 2, 0},
    {75, true, 4, 1, -1}, {76, true, 4, 2, -1}};
}  // namespace

void INDICES(int& status, int nindep, const FArray<int, 1>& IFEAT, std::span<int> ind, const MDT_POINT& p, int NSEQ,
             int igroup) {
  const bool pdelta = T::PDELTA != 0.0f;
  const int NALN = AL::NALN;
  auto restab = [&](int ip, int pos, int o, int f) {
    return IRESTAB(column(AL::IALN, ip), column(AL::IRESTYPN, ip), NALN, nres_of(ip), pos, o, pdelta, T::NDIMEN(f));
  };
  // Positions outside the alignment read as a dash, so INDRESGRP treats them like any other
  // character and looks for a class containing it.
  auto code_at = [&](int pos, int ip) -> std::string {
    if (pos < 1 || pos > NALN || ip < 1 || !AL::CALN.allocated() || ip > AL::CALN.ubound(2) || pos > AL::CALN.ubound(1))
      return "-";
    return AL::CALN(pos, ip);
  };
  status = 0;
  for (int i = 1; i <= nindep && static_cast<std::size_t>(i) <= ind.size(); ++i) {
    const int f = IFEAT(i);
    int& x = ind[static_cast<std::size_t>(i - 1)];
    // This test comes before any per-feature array is read, because it also rejects numbers
    // outside 1 to MAXFEAT.
    if (!feature_usable(f)) {
      // A feature without an index rule: the look-up cannot go on.
      IO_ROUTINES::WRTMSG(955, "indices", {.I1 = f});
      status = -1;
      return;
    }
    const ResidueLookup* lk = nullptr;
    for (const auto& l : kResidueLookups)
      if (l.f == f) lk = &l;
    if (lk) {
      const int ip = lk->protein == 1 ? p.IP1 : p.IP2;
      const int r = (lk->protein == 1 ? p.IR1 : p.IR2) + lk->offset;
      x = lookup3(lk->cls ? M::IDIHC : M::IDIH, r, lk->d, ip, f);
    } else {
      switch (f) {
        case 1: x = restab(p.IP1, p.IPOS, 0, f); break;
        case 2: x = restab(p.IP2, p.IPOS, 0, f); break;
        case 14: x = IFLOCSIM(f, p); break;
        case 15:
          // IGLBSIM already holds bin numbers, so the value is used directly; the range test after
          // the switch is what rejects an unsuitable one.
          x = (M::IGLBSIM.allocated() && p.IP1 >= 1 && p.IP2 >= 1 && p.IP1 <= M::IGLBSIM.ubound(1) &&
               p.IP2 <= M::IGLBSIM.ubound(2))
                  ? M::IGLBSIM(p.IP1, p.IP2)
                  : undefined_bin(f);
          break;
        case 16: x = IDIST(f, p.IP1, p.IR1, p.JR1); break;
        case 17: x = IDIST(f, p.IP2, p.IR2, p.JR2); break;
        case 24: x = IFLOCSIM2(f, p); break;
        case 30:
          x = (M::IACONT.allocated() && p.IP1 >= 1 && p.IP1 <= M::IACONT.ubound()) ? M::IACONT(p.IP1)
                                                                                   : undefined_bin(f);
          break;
        case 35: x = lookup1(M::IRESOL, NSEQ, p.IP1, f); break;
        case 38: x = lookup1(M::IRESOL, NSEQ, p.IP2, f); break;
        case 39: x = IACC2(f, p); break;
        case 40: x = IDDIST(f, p); break;
        case 41: x = IDIFFC(f, 2, p); break;
        case 42: x = IDIFFC(f, 3, p); break;
        case 43: x = lookup2(M::IMNCHW, p.IR1, p.IP1, f); break;
        case 44: x = lookup2(M::IMNCHW, p.IR2, p.IP2, f); break;
        // Only a message is written for these features; x keeps the value the caller put there and
        // still goes through the range test below.
        case 45:
        case 46:
        case 73:
        case 74: IO_ROUTINES::WRTMSG(202, "indices"); break;
        case 47: x = INDGAP(f, p, NALN); break;
        case 48: x = INDGPA(f, p, NALN); break;
        case 51: x = IDRES(f, p.IP1, p.IR1, p.JR1); break;
        case 52: x = IDRES(f, p.IP2, p.IR2, p.JR2); break;
        case 57: x = IDIFFC(f, 4, p); break;
        // Features 66 and 67 are 1 and 2 shifted by IDELTA, which PDELTA makes count either
        // residues or alignment positions.
        case 66: x = restab(p.IP1, p.IPOS, T::IDELTA, f); break;
        case 67: x = restab(p.IP2, p.IPOS, T::IDELTA, f); break;
        case 68: x = restab(p.IP1, p.JPOS, 0, f); break;
        case 69: x = restab(p.IP2, p.JPOS, 0, f); break;
        case 70: x = bin_of(f, static_cast<float>(nres_of(p.IP1))); break;
        case 71: x = INDRESGRP(code_at(p.IPOS, p.IP1), T::NDIMEN(71), igroup); break;
        case 72: x = INDRESGRP(code_at(p.JPOS, p.IP2), T::NDIMEN(72), igroup); break;
        case 11:
        case 12:
        case 25:
        case 36:
        case 37:
        case 49:
        case 50: break;  // nothing computed: the caller's value stays
        default: IO_ROUTINES::WRTMSG(235, "updtstat", {.I1 = f}); break;
      }
    }
    // The first bin outside the table's range ends the work with status -1, leaving later elements
    // of ind uncomputed. If I2MDT(i) stops short of NDIMEN(f), points with an undefined value are
    // dropped this way. The caller must check status before passing ind to INDMDT.
    if (x < T::I1MDT(i) || x > T::I2MDT(i)) {
      status = -1;
      return;
    }
  }
}

bool feature_usable(int f) {
  // The range is checked first because f is used as a subscript of IDATFEAT below.
  if (f < 1 || f > MOST_CONSTANTS::MAXFEAT) return false;
  // INDICES has neither a table row nor a case for these numbers; a feature given a rule there
  // must also be let through here.
  if (f == 13 || (f >= 31 && f <= 34)) return false;
  const int t = T::IDATFEAT(f);
  return t != 6 && t != 10;
}

}  // namespace MDT_ROUTINES
