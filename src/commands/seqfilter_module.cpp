// SEQFILTER_MODULE: groups the chains of the sequence database store by a
// length test, an integer Smith-Waterman local alignment with affine gaps,
// an identity test and a coverage test; writes one "representative :
// members" line and one representative line per group.
#include "commands/seqfilter_module.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace SEQFILTER_MODULE {

namespace {

constexpr int kStart = -30000;  // traceback code of a cell that starts an alignment
constexpr int kNone = -30000;   // score of a gap that is not open

// Nearest integer, halves away from zero.
int nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace

namespace {

// Traceback from the cell (iend, jend) through code(i, j): 0 a pair, t > 0
// a gap of t residues of s1, t < 0 of -t residues of s2, kStart the start.
template <typename Code>
void trace_local(int L1, int L2, std::span<int> A1, std::span<int> A2, int& n, Code code, int iend, int jend,
                 int room) {
  n = 0;
  room = std::min({room, static_cast<int>(A1.size()), static_cast<int>(A2.size())});
  auto append = [&](int a, int b) {
    if (n + 1 > room) {
      IO_ROUTINES::WRTMSG(252, "pntdp", {.I1 = room});
      IO_ROUTINES::RECOVER(1);
      return false;
    }
    A1[static_cast<std::size_t>(n)] = a;
    A2[static_cast<std::size_t>(n)] = b;
    ++n;
    return true;
  };
  int i = iend, j = jend;
  while (i > 0 && j > 0 && i <= L1 && j <= L2) {
    const int t = code(i, j);
    if (t == kStart) break;
    if (t == 0) {
      if (!append(i, j)) return;
      --i;
      --j;
    } else if (t > 0) {
      for (int k = 0; k < t && i > 0; ++k, --i)
        if (!append(i, 0)) return;
    } else {
      for (int k = 0; k < -t && j > 0; ++k, --j)
        if (!append(0, j)) return;
    }
  }
  std::reverse(A1.begin(), A1.begin() + n);
  std::reverse(A2.begin(), A2.begin() + n);
}

// ---------------------------------------------------------------------------
// The vector fill.  s1 is cut into strips of eight residues, one per vector
// lane; lane r runs one column of s2 behind lane r-1, so the eight cells of a
// step are independent and each follows the cell-by-cell recurrence with the
// same integer arithmetic and the same order of ties.  Trace codes are kept
// strip by strip in the order the lanes produce them.

// Vectors never cross a call boundary (the fill is compiled once per
// instruction set), so the ABI note on passing them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using v8i = int __attribute__((vector_size(32)));
constexpr int kLanes = 8;

#if defined(__clang__)
#define VELK_SW_SHIFT_IN(a, b) __builtin_shufflevector((a), (b), 8, 0, 1, 2, 3, 4, 5, 6)
#else
#define VELK_SW_SHIFT_IN(a, b) __builtin_shuffle((a), (b), down)
#endif

// Buffers of the fill, grown to the largest pair seen and reused.
struct SwWork {
  std::vector<std::int32_t> trace;  // per strip: steps x lanes
  std::vector<int> askew;           // scores of one strip by step and lane
  std::vector<int> outH, outP, outPl;
  std::vector<int> rowH, rowT, rowP, rowPl;  // the row above the strip, columns 0..L2
  std::vector<int> St;                       // St[a * (M + 1) + b] = S(a, b) + o
  std::vector<int> t1, t2;                   // residue types of s1 and s2
};

struct SwFill {
  int L1 = 0, L2 = 0, ge = 0, gpe = 0;  // extension, opening plus extension
  const int* t1 = nullptr;
  const int* t2 = nullptr;
  const int* St = nullptr;
  int stride = 0;
  std::int32_t* trace = nullptr;
  int *askew = nullptr, *outH = nullptr, *outP = nullptr, *outPl = nullptr;
  int *rowH = nullptr, *rowT = nullptr, *rowP = nullptr, *rowPl = nullptr;
  // Best cell: highest score, ties to the lower column, then the lower row.
  int score = 0, bi = 0, bj = 0;
};

inline v8i load8(const int* p) {
  v8i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store8(int* p, v8i v) { std::memcpy(p, &v, sizeof v); }

__attribute__((target_clones("avx2", "default"))) void fill_sw(SwFill& f) {
  const int L1 = f.L1, L2 = f.L2;
  const int steps = L2 + kLanes - 1;
  const v8i lane = {0, 1, 2, 3, 4, 5, 6, 7};
  [[maybe_unused]] const v8i down = {8, 0, 1, 2, 3, 4, 5, 6};
  const v8i zero = v8i{} + 0, one = v8i{} + 1;
  const v8i start = v8i{} + kStart, none = v8i{} + kNone, floor = v8i{} + 2 * kNone;

  for (int j = 0; j <= L2; ++j) {
    f.rowH[j] = 0;
    f.rowT[j] = kStart;
    f.rowP[j] = kNone;
    f.rowPl[j] = 0;
  }
  for (int i0 = 1, s = 0; i0 <= L1; i0 += kLanes, ++s) {
    const int nr = std::min(kLanes, L1 - i0 + 1);
    std::int32_t* tr = f.trace + static_cast<std::size_t>(s) * steps * kLanes;

    // Scores of the strip, lane r shifted by r steps; the cells outside the
    // pair score 0 and are never used.
    if (nr < kLanes || steps <= 2 * (kLanes - 1)) {
      std::fill(f.askew, f.askew + static_cast<std::size_t>(steps) * kLanes, 0);
    } else {
      std::fill(f.askew, f.askew + (kLanes - 1) * kLanes, 0);
      std::fill(f.askew + static_cast<std::size_t>(L2) * kLanes, f.askew + static_cast<std::size_t>(steps) * kLanes,
                0);
    }
    const int* rows[kLanes];
    for (int r = 0; r < nr; ++r) rows[r] = f.St + static_cast<std::size_t>(f.t1[i0 + r - 1]) * f.stride;
    for (int j = 1; j <= L2; ++j) {
      const int b = f.t2[j - 1];
      int* dst = f.askew + static_cast<std::size_t>(j - 1) * kLanes;
      for (int r = 0; r < nr; ++r) dst[r * (kLanes + 1)] = rows[r][b];
    }

    // Lane state along s2: H, trace code, gap score and length of (i, j-1).
    v8i hleft = zero, tleft = start, q = none, ql = zero;
    v8i hout = zero, tout = start, pout = none, plout = zero;
    v8i hdiag_next = zero + f.rowH[0];
    v8i best = zero, bestj = zero;

    auto step = [&]<bool Masked>(int t) {
      const int tc = t <= L2 ? t : 0;
      // The cell above each lane's cell: the lane above one step back, or
      // the row above the strip for lane 0.
      const v8i hup = VELK_SW_SHIFT_IN(hout, zero + f.rowH[tc]);
      const v8i tup = VELK_SW_SHIFT_IN(tout, zero + f.rowT[tc]);
      const v8i pup = VELK_SW_SHIFT_IN(pout, zero + f.rowP[tc]);
      const v8i plup = VELK_SW_SHIFT_IN(plout, zero + f.rowPl[tc]);
      const v8i hdiag = hdiag_next;
      hdiag_next = hup;
      const v8i a = load8(f.askew + static_cast<std::size_t>(t - 1) * kLanes);

      // Gap in s2 (consuming s1): no new gap right below a cell that ends one.
      const v8i openP = tup < 1 ? hup + f.gpe : none;
      const v8i extP = pup + f.ge;
      const v8i keepP = openP < extP;
      v8i p = keepP ? extP : openP;
      const v8i pl = keepP ? plup + 1 : one;
      p = p < floor ? floor : p;
      // Gap in s1 (consuming s2), the same along the lane.
      const v8i openQ = ((tleft == start) | (tleft >= 0)) ? hleft + f.gpe : none;
      const v8i extQ = q + f.ge;
      const v8i keepQ = openQ < extQ;
      v8i qn = keepQ ? extQ : openQ;
      const v8i qln = keepQ ? ql + 1 : one;
      qn = qn < floor ? floor : qn;
      // The cell: the pair first on ties, then the gap in s1 only when it
      // scores higher than the gap in s2.
      const v8i d = a + hdiag;
      const v8i pq = p > qn ? p : qn;
      const v8i diag = d >= pq;
      const v8i pwin = p > qn;
      v8i h = diag ? d : pq;
      v8i tc_ = diag ? zero : (pwin ? pl : -qln);
      const v8i restart = h < 1;
      h = restart ? zero : h;
      tc_ = restart ? start : tc_;
      const v8i jcol = t - lane;
      v8i active = zero - 1;
      if constexpr (Masked) active = (jcol >= 1) & (jcol <= L2);
      const v8i take = active & (h > best);
      best = take ? h : best;
      bestj = take ? jcol : bestj;
      if constexpr (Masked) {
        hleft = active ? h : hleft;
        tleft = active ? tc_ : tleft;
        q = active ? qn : q;
        ql = active ? qln : ql;
      } else {
        hleft = h;
        tleft = tc_;
        q = qn;
        ql = qln;
      }
      hout = hleft;
      tout = tc_;
      pout = p;
      plout = pl;
      const std::size_t at = static_cast<std::size_t>(t - 1) * kLanes;
      store8(tr + at, tc_);
      store8(f.outH + at, hleft);
      store8(f.outP + at, p);
      store8(f.outPl + at, pl);
    };

    // Steps in which some lane is outside 1..L2 are masked.
    const int last = L2 + nr - 1;
    int t = 1;
    for (; t <= last && t < nr; ++t) step.template operator()<true>(t);
    for (; t <= L2; ++t) step.template operator()<false>(t);
    for (; t <= last; ++t) step.template operator()<true>(t);

    // The strip's last row becomes the row above the next strip.
    const int rl = nr - 1;
    for (int j = 1; j <= L2; ++j) {
      const std::size_t at = static_cast<std::size_t>(j + rl - 1) * kLanes + rl;
      f.rowH[j] = f.outH[at];
      f.rowT[j] = tr[at];
      f.rowP[j] = f.outP[at];
      f.rowPl[j] = f.outPl[at];
    }
    for (int r = 0; r < nr; ++r) {
      const int h = best[r], j = bestj[r], i = i0 + r;
      if (j > 0 && (h > f.score || (h == f.score && (j < f.bj || (j == f.bj && i < f.bi))))) {
        f.score = h;
        f.bi = i;
        f.bj = j;
      }
    }
  }
}

}  // namespace

void PNTDP_I_EN(int L1, int L2, std::span<int> A1, std::span<int> A2, int& n, std::span<const std::int32_t> T,
                int iend, int jend, int room) {
  const std::size_t ld = static_cast<std::size_t>(L1) + 1;
  auto code = [&](int i, int j) { return T[static_cast<std::size_t>(j) * ld + static_cast<std::size_t>(i)]; };
  trace_local(L1, L2, A1, A2, n, code, iend, jend, room);
}

void align_lingp_sw_cells(const velk::FArray<int, 2>& S, int M, int o, int g, int e, std::span<const std::int8_t> s1,
                          std::span<const std::int8_t> s2, int L1, int L2, int& score, std::span<int> A1,
                          std::span<int> A2, int& n, int room, bool trace) {
  L1 = std::clamp(L1, 0, static_cast<int>(s1.size()));
  L2 = std::clamp(L2, 0, static_cast<int>(s2.size()));
  score = 0;
  n = 0;
  const std::size_t ld = static_cast<std::size_t>(L1) + 1;
  // Traceback codes of every cell (gap lengths need more than 16 bits for
  // chains over 32767 residues); scores of two columns only.
  std::vector<std::int32_t> T(ld * (static_cast<std::size_t>(L2) + 1), kStart);
  std::vector<int> Hprev(ld, 0), Hcur(ld, 0);
  std::vector<int> Q(ld, kNone), Qopen(ld, 0);
  auto type = [M](int c) { return (c >= 1 && c <= M) ? c : M; };
  int bi = 0, bj = 0;
  for (int j = 1; j <= L2; ++j) {
    int P = kNone, Popen = 0;
    Hcur[0] = 0;
    const int b = type(s2[static_cast<std::size_t>(j - 1)]);
    std::int32_t* Tc = &T[static_cast<std::size_t>(j) * ld];
    const std::int32_t* Tp = &T[static_cast<std::size_t>(j - 1) * ld];
    for (int i = 1; i <= L1; ++i) {
      // Gap consuming s1: opened from the cell above unless it ends one.
      int plen = 0;
      const int openP = Tc[i - 1] < 1 ? Hcur[i - 1] + g + e : kNone;
      P = P + e;
      if (openP < P) {
        plen = i - Popen;
      } else {
        P = openP;
        plen = 1;
        Popen = i - 1;
      }
      // Gap consuming s2: opened from the cell to the left unless it ends one.
      int qlen = 0;
      const int openQ = (Tp[i] == kStart || Tp[i] >= 0) ? Hprev[i] + g + e : kNone;
      if (openQ < Q[static_cast<std::size_t>(i)] + e) {
        Q[static_cast<std::size_t>(i)] += e;
        qlen = j - Qopen[static_cast<std::size_t>(i)];
      } else {
        Q[static_cast<std::size_t>(i)] = openQ;
        qlen = 1;
        Qopen[static_cast<std::size_t>(i)] = j - 1;
      }
      // Keep running gap scores from sinking past the integer range.
      P = std::max(P, 2 * kNone);
      Q[static_cast<std::size_t>(i)] = std::max(Q[static_cast<std::size_t>(i)], 2 * kNone);
      const int D = S(type(s1[static_cast<std::size_t>(i - 1)]), b) + Hprev[i - 1] + o;
      const int q = Q[static_cast<std::size_t>(i)];
      int h = 0, t = 0;
      if (D >= std::max(P, q)) {
        h = D;
        t = 0;
      } else if (P > q) {
        h = P;
        t = plen;
      } else {
        h = q;
        t = -qlen;
      }
      if (h < 1) {
        h = 0;
        t = kStart;
      }
      Hcur[static_cast<std::size_t>(i)] = h;
      Tc[i] = t;
      if (h > score) {
        score = h;
        bi = i;
        bj = j;
      }
    }
    std::swap(Hprev, Hcur);
  }
  if (bi == 0 || score < 1) IO_ROUTINES::WRTMSG(251, "align_lingp_sw", {.I1 = o});
  if (trace && bi > 0) PNTDP_I_EN(L1, L2, A1, A2, n, T, bi, bj, room);
}

void ALIGN_LINGP_SW(const velk::FArray<int, 2>& S, int M, int o, int g, int e, std::span<const std::int8_t> s1,
                    std::span<const std::int8_t> s2, int L1, int L2, int& score, std::span<int> A1,
                    std::span<int> A2, int& n, int room, bool trace) {
  L1 = std::clamp(L1, 0, static_cast<int>(s1.size()));
  L2 = std::clamp(L2, 0, static_cast<int>(s2.size()));
  score = 0;
  n = 0;
  thread_local SwWork w;
  const std::size_t n1 = static_cast<std::size_t>(L1), n2 = static_cast<std::size_t>(L2);
  const std::size_t steps = n2 + kLanes - 1, strips = (n1 + kLanes - 1) / kLanes;
  auto at_least = [](auto& v, std::size_t k) {
    if (v.size() < k) v.resize(k);
  };
  at_least(w.trace, strips * steps * kLanes);
  for (auto* v : {&w.askew, &w.outH, &w.outP, &w.outPl}) at_least(*v, steps * kLanes);
  for (auto* v : {&w.rowH, &w.rowT, &w.rowP, &w.rowPl}) at_least(*v, n2 + 1);
  at_least(w.t1, n1);
  at_least(w.t2, n2);
  // Pair scores with the offset folded in; a code outside 1..M is type M.
  const int stride = M + 1;
  at_least(w.St, static_cast<std::size_t>(stride) * stride);
  for (int a = 1; a <= M; ++a)
    for (int b = 1; b <= M; ++b) w.St[static_cast<std::size_t>(a) * stride + b] = S(a, b) + o;
  auto type = [M](int c) { return (c >= 1 && c <= M) ? c : M; };
  for (std::size_t i = 0; i < n1; ++i) w.t1[i] = type(s1[i]);
  for (std::size_t j = 0; j < n2; ++j) w.t2[j] = type(s2[j]);

  SwFill f;
  f.L1 = L1;
  f.L2 = L2;
  f.ge = e;
  f.gpe = g + e;
  f.t1 = w.t1.data();
  f.t2 = w.t2.data();
  f.St = w.St.data();
  f.stride = stride;
  f.trace = w.trace.data();
  f.askew = w.askew.data();
  f.outH = w.outH.data();
  f.outP = w.outP.data();
  f.outPl = w.outPl.data();
  f.rowH = w.rowH.data();
  f.rowT = w.rowT.data();
  f.rowP = w.rowP.data();
  f.rowPl = w.rowPl.data();
  if (L1 > 0 && L2 > 0 && M >= 1) fill_sw(f);
  score = f.score;
  if (f.bi == 0 || score < 1) IO_ROUTINES::WRTMSG(251, "align_lingp_sw", {.I1 = o});
  if (trace && f.bi > 0) {
    auto code = [&](int i, int j) {
      const int s = (i - 1) / kLanes, r = (i - 1) % kLanes;
      return w.trace[(static_cast<std::size_t>(s) * steps + static_cast<std::size_t>(j + r - 1)) * kLanes +
                     static_cast<std::size_t>(r)];
    };
    trace_local(L1, L2, A1, A2, n, code, f.bi, f.bj, room);
  }
}

void GET_ID_EQV(std::span<const int> A1, std::span<const int> A2, int n, std::span<const std::int8_t> s1, int L1,
                std::span<const std::int8_t> s2, int L2, int& nid, int& neqv, float& identity) {
  nid = neqv = 0;
  n = std::min({n, static_cast<int>(A1.size()), static_cast<int>(A2.size())});
  for (int k = 0; k < n; ++k) {
    const int a = A1[static_cast<std::size_t>(k)], b = A2[static_cast<std::size_t>(k)];
    if (a < 1 || b < 1 || a > L1 || b > L2 || a > static_cast<int>(s1.size()) || b > static_cast<int>(s2.size()))
      continue;
    ++neqv;
    if (s1[static_cast<std::size_t>(a - 1)] == s2[static_cast<std::size_t>(b - 1)]) ++nid;
  }
  const int m = std::min(L1, L2);
  identity = m > 0 ? static_cast<float>(static_cast<long double>(nid) * 100.0L / m) : 0.0f;
}

void GET_RANGE(std::span<const int> a, int n, int& first, int& last) {
  first = last = 0;
  n = std::min(n, static_cast<int>(a.size()));
  for (int k = 1; k <= n; ++k)
    if (a[static_cast<std::size_t>(k - 1)] != 0) {
      if (first == 0) first = k;
      last = k;
    }
}

void GET_ALN_LIMITS(std::span<const int> A1, std::span<const int> A2, int n, int& first1, int& last1, int& first2,
                    int& last2) {
  n = std::min({n, static_cast<int>(A1.size()), static_cast<int>(A2.size())});
  for (int k = 0; k < n; ++k)
    if (A1[static_cast<std::size_t>(k)] != 0 && A2[static_cast<std::size_t>(k)] != 0) {
      first1 = A1[static_cast<std::size_t>(k)];
      first2 = A2[static_cast<std::size_t>(k)];
      break;
    }
  for (int k = n - 1; k >= 0; --k)
    if (A1[static_cast<std::size_t>(k)] != 0 && A2[static_cast<std::size_t>(k)] != 0) {
      last1 = A1[static_cast<std::size_t>(k)];
      last2 = A2[static_cast<std::size_t>(k)];
      break;
    }
}

long long least_shared_words(int l1, int l2, int idcut) {
  const int m = std::min(l1, l2);
  // The least identity count that passes, found with GET_ID_EQV's own
  // arithmetic; m + 1 when none does.
  long long x;
  if (m <= 0) {
    x = 0.0f >= static_cast<float>(idcut) ? 0 : 1;
  } else {
    x = std::max(0LL, static_cast<long long>(std::floor(static_cast<long double>(idcut) * m / 100.0L)) - 2);
    while (x <= m && static_cast<float>(static_cast<long double>(x) * 100.0L / m) < static_cast<float>(idcut)) ++x;
  }
  return x - static_cast<long long>(kWord - 1) * (1 + static_cast<long long>(l1) + l2 - 2 * x);
}

void SEQFILTER(int unit, int logunit, int ugrp, int urep, float gap1, float gap2, float offset,
               std::string_view rrfile, int idcut, int lcut, int ccut, const velk::FArray<int, 1>& ISEQDB,
               const velk::FArray<int, 1>& NSEQDB, const velk::FArray<std::int8_t, 1>& SEQDB, int n,
               std::span<const std::string> codes, const velk::FArray<float, 1>& RESOLDB, int NRESDB, int nrr,
               std::string_view grpfile, std::string_view repfile, bool word_filter) {
  constexpr std::string_view tag = "seqfilter";
  (void)NRESDB;
  n = std::max(0, std::min({n, static_cast<int>(codes.size()), ISEQDB.extent(), NSEQDB.extent(), RESOLDB.extent()}));

  // 1. The matrix, as integers.  A distance matrix is turned into
  // similarities by its sign, as the other alignment commands read it.
  velk::FArray<float, 2> R;
  R.resize2(1, nrr, 1, nrr, false);
  float kind = -1.0f;
  const int errors = IO_ROUTINES::control_value(8, 1);
  RDLIB_ROUTINES::RDRRWGHT(unit, std::string(rrfile), R, nrr, kind);
  if (IO_ROUTINES::control_value(8, 1) > errors && IO_ROUTINES::RECOVER(0)) return;
  velk::FArray<int, 2> S;
  S.resize2(1, nrr, 1, nrr, false);
  for (int b = 1; b <= nrr; ++b)
    for (int a = 1; a <= nrr; ++a) S(a, b) = nint(kind > 0.0f ? -R(a, b) : R(a, b));
  const int o = nint(offset), g = nint(gap1), e = nint(gap2);

  // 2. Work arrays and the group table.
  int lmax = 0;
  for (int i = 1; i <= n; ++i) lmax = std::max(lmax, NSEQDB(i));
  std::vector<int> A1(2 * static_cast<std::size_t>(std::max(lmax, 1))), A2(A1.size());
  velk::FArray<int, 2> grp;
  int gcap = std::max(n / 3, 1), mcap = 500;
  ALLOC_ROUTINES::ALLOC2INT(grp, 1, gcap, 1, mcap, false, tag, "seqfilt_grp");
  std::vector<int> size(static_cast<std::size_t>(n) + 1, 0), seed_of(static_cast<std::size_t>(n) + 1, 0);
  auto chain = [&](int i) {
    const long long s = ISEQDB(i), l = NSEQDB(i);
    if (s < 1 || l < 0 || s + l - 1 > SEQDB.extent()) return std::span<const std::int8_t>();
    return std::span<const std::int8_t>(SEQDB.data() + (s - 1), static_cast<std::size_t>(l));
  };
  int G = 0, largest = 0, clustered = 0;

  // Short-word filter: a pair whose shared words fall below
  // least_shared_words cannot reach the identity cut, so its alignment is
  // skipped.  The only other thing an alignment can do is message 251 (no
  // positive total); a pair that would give it is always aligned: with gap
  // values not above 0, a total above 0 exists exactly when some residue
  // pair scores 1 or more, which the chains' sets of types tell.  Words are
  // keyed by 5 bits of each code: equal codes give equal keys, and keys
  // that collide only let more pairs through.
  constexpr int kBits = 5 * kWord;
  const bool filter = word_filter && nrr >= 1 && nrr <= 31 && g + e <= 0 && e <= 0;
  auto type_of = [nrr](int c) { return (c >= 1 && c <= nrr) ? c : nrr; };
  std::vector<std::uint32_t> types(filter ? static_cast<std::size_t>(n) + 1 : 0), positive(32, 0);
  std::vector<std::uint32_t> seed_mark, seed_count, cand_used;
  std::vector<std::uint64_t> cand_mark;
  std::uint64_t pass = 0;
  if (filter) {
    for (int a = 1; a <= nrr; ++a)
      for (int b = 1; b <= nrr; ++b)
        if (S(a, b) + o >= 1) positive[static_cast<std::size_t>(a)] |= 1u << b;
    seed_mark.assign(std::size_t{1} << kBits, 0);
    cand_mark.assign(std::size_t{1} << kBits, 0);
    seed_count.assign(std::size_t{1} << kBits, 0);
    cand_used.assign(std::size_t{1} << kBits, 0);
  }
  auto word = [](std::span<const std::int8_t> s, std::size_t t) {
    std::uint32_t key = 0;
    for (int q = 0; q < kWord; ++q) key = (key << 5) | (static_cast<std::uint32_t>(s[t + static_cast<std::size_t>(q)]) & 31u);
    return key;
  };
  // True when the pair can be left out.
  auto cannot_pass = [&](int i, std::span<const std::int8_t> si, int j, std::span<const std::int8_t> sj) {
    const long long need = least_shared_words(static_cast<int>(si.size()), static_cast<int>(sj.size()), idcut);
    if (need <= 0) return false;
    std::uint32_t ti = types[static_cast<std::size_t>(i)], reach = 0;
    for (int a = 1; a <= nrr; ++a)
      if (ti & (1u << a)) reach |= positive[static_cast<std::size_t>(a)];
    if ((reach & types[static_cast<std::size_t>(j)]) == 0) return false;
    ++pass;
    long long shared = 0;
    for (std::size_t t = 0; t + kWord <= sj.size(); ++t) {
      const std::uint32_t key = word(sj, t);
      if (seed_mark[key] != static_cast<std::uint32_t>(i)) continue;
      if (cand_mark[key] != pass) {
        cand_mark[key] = pass;
        cand_used[key] = 0;
      }
      if (cand_used[key] < seed_count[key]) {
        ++cand_used[key];
        if (++shared >= need) return false;
      }
    }
    return true;
  };
  if (filter)
    for (int j = 1; j <= n; ++j)
      for (std::int8_t c : chain(j)) types[static_cast<std::size_t>(j)] |= 1u << type_of(c);

  // 3. Groups grown from seeds in store order.
  for (int i = 1; i <= n; ++i) {
    if (seed_of[static_cast<std::size_t>(i)] != 0) continue;
    if (G % 100 == 0)
      velk::units::write_line(logunit, "PROGRESS: GROUPS = " + std::to_string(G) +
                                           " NUM_CLUSTERED_SEQS = " + std::to_string(clustered));
    ++G;
    if (G >= gcap) {
      gcap = std::max(n / 10 + G, G + 1);
      ALLOC_ROUTINES::ALLOC2INT(grp, 1, gcap, 1, mcap, true, tag, "seqfilt_grp");
    }
    const std::span<const std::int8_t> si = chain(i);
    const int Li = static_cast<int>(si.size());
    if (filter)
      for (std::size_t t = 0; t + kWord <= si.size(); ++t) {
        const std::uint32_t key = word(si, t);
        if (seed_mark[key] != static_cast<std::uint32_t>(i)) {
          seed_mark[key] = static_cast<std::uint32_t>(i);
          seed_count[key] = 0;
        }
        ++seed_count[key];
      }
    for (int j = i; j <= n; ++j) {
      if (seed_of[static_cast<std::size_t>(j)] != 0) continue;
      const std::span<const std::int8_t> sj = chain(j);
      const int Lj = static_cast<int>(sj.size());
      const int d = std::abs(Li - Lj), m = std::min(Li, Lj);
      const float r = static_cast<float>(d) / static_cast<float>(std::max(m, 1));
      // Length test, then the alignment, identity and coverage.
      if (!(d < lcut || r < static_cast<float>(lcut) / 100.0f)) continue;
      if (filter && cannot_pass(i, si, j, sj)) continue;
      int score = 0, naln = 0, nid = 0, neq = 0;
      float p = 0.0f;
      ALIGN_LINGP_SW(S, nrr, o, g, e, si, sj, Li, Lj, score, A1, A2, naln, Li + Lj, true);
      if (IO_ROUTINES::control_value(8, 1) > errors && IO_ROUTINES::RECOVER(0)) return;
      GET_ID_EQV(A1, A2, naln, si, Li, sj, Lj, nid, neq, p);
      const int c = std::abs(m - neq);
      if (c > ccut || p < static_cast<float>(idcut) ||
          static_cast<float>(c) / static_cast<float>(std::max(m, 1)) > static_cast<float>(ccut) / 100.0f)
        continue;
      // j joins group G.
      int& k = size[static_cast<std::size_t>(G)];
      ++k;
      if (k >= mcap) {
        mcap = k + std::max(largest / 10, 1);
        ALLOC_ROUTINES::ALLOC2INT(grp, 1, gcap, 1, mcap, true, tag, "seqfilt_grp");
      }
      grp(G, k) = j;
      largest = std::max(largest, k);
      ++clustered;
      seed_of[static_cast<std::size_t>(j)] = i;
    }
    // A seed that fails its own tests makes no group.
    if (size[static_cast<std::size_t>(G)] == 0) --G;
  }

  // 4. The two files: for each group the member of best positive
  // resolution below 100 (the first such), else the first member.
  // Opened afresh: a run that forms no group leaves empty files, not the
  // lines of an earlier run.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(ugrp, grpfile, "REPLACE", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != 0) return;
  IO_ROUTINES::OPENF4(urep, repfile, "REPLACE", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != 0) {
    velk::units::close(ugrp);
    return;
  }
  auto code = [&](int j) {
    std::string c(velk::trimmed(codes[static_cast<std::size_t>(j - 1)]));
    return c.empty() ? std::string(" ") : c;
  };
  for (int q = 1; q <= G; ++q) {
    const int k = size[static_cast<std::size_t>(q)];
    int rep = grp(q, 1);
    float best = 100.0f;
    for (int m = 1; m <= k; ++m) {
      const float res = RESOLDB(grp(q, m));
      if (res > 0.0f && res < best) {
        best = res;
        rep = grp(q, m);
      }
    }
    std::string line = code(rep) + " :";
    for (int m = 1; m <= k; ++m) line += ' ' + code(grp(q, m));
    velk::units::write_line(ugrp, line + " ");
    velk::units::write_line(urep, code(rep));
  }
  velk::units::close(ugrp);
  velk::units::close(urep);
}

}  // namespace SEQFILTER_MODULE
