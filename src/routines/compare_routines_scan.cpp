// Score-and-identity scan of the affine-gap core (see
// compare_routines_scan.h).
//
// The fill is striped: with W lanes and s = ceil(N1 / W) segments, lane r of
// segment k holds query row r s + k + 1, so that one chain column is s
// vector steps and the pair scores of a column are one profile row.  Every
// cell follows ALIGN_LINGP's recurrence with the same arithmetic and the
// same order of ties (totals times the score sense, smaller is better;
// ties go to the vertical gap, then the horizontal one, then the diagonal
// only when strictly better; no gap opens right after a gap of the same
// direction ends).  The vertical state crosses from lane r - 1 to lane r
// only at the end of a column: the first sweep assumes a forbidden state
// there, and later sweeps carry the true one down until the vertical state
// of a segment comes out unchanged (value and identity count), below which
// nothing can change.
//
// Beside each total the fill carries the identity count of the path the
// traceback would follow into that cell (a gap carries the count of the
// cell it was opened from), so the count of the traced path is read at the
// end cell.  The local end cell is found column by column from the column's
// least total: ties go to the larger row, then the larger column, as in
// ALIGN_LINGP.
//
// Two instantiations: 8 float lanes (the same arithmetic as ALIGN_LINGP)
// and 16 int16 lanes, used when every score and gap value is a small
// integer (float sums of integers below 2^24 are exact, so both give the
// same totals) and abandoned for the float fill as soon as a total leaves
// the range in which no 16-bit sum can wrap.
#include "routines/compare_routines_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "routines/compare_routines_dp.h"
#include "routines/compare_routines_identity.h"
#include "routines/io_routines.h"
#include "support/vector_lanes.h"

namespace COMPARE_ROUTINES {

namespace {

using v8f = float __attribute__((vector_size(32)));
using v8i = int __attribute__((vector_size(32)));
using v16s = short __attribute__((vector_size(32)));

template <typename E>
struct Lanes;
template <>
struct Lanes<float> {
  using V = v8f;
  using M = v8i;
  using ME = int;
  static constexpr int W = 8;
};
template <>
struct Lanes<std::int16_t> {
  using V = v16s;
  using M = v16s;
  using ME = short;
  static constexpr int W = 16;
};

// Codes of the way a cell was reached; only "by a vertical gap" (> 0) and
// "by a horizontal gap" (kByH) matter to the next cells.
constexpr int kByV = 1, kByH = -1, kStart = -2;

// Everything one fill reads and writes; element type E (float or int16),
// lane integer type ME.  Arrays of W x s elements are striped.
template <typename E>
struct Fill {
  using ME = typename Lanes<E>::ME;
  int N1 = 0, N2 = 0, seg = 0, ntypes = 0, kN = 0, rN = 0;
  const int* tb = nullptr;  // chain types, 1..N2
  const E* prof = nullptr;  // (ntypes + 1) profiles of W x s
  const ME* qt = nullptr;   // query types, striped
  const E* padlo = nullptr; // lowest for a query row, highest for padding
  const E* padhi = nullptr; // the reverse (16-bit global fill only)
  const E* brow = nullptr;  // D(0, j), j = 0..N2
  E big{}, goe{}, ge{}, lim{};
  // Columns j - 1 (p) and j (c): totals, their identity counts and codes,
  // horizontal states and counts; vertical states and counts of column j.
  E *Dp, *Dc, *Hp, *Hc, *Vs;
  ME *Np, *Nc, *Cp, *Cc, *HNp, *HNc, *VNs;
  E* lastD = nullptr;  // D(N1, j) and its count (global fill)
  int* lastN = nullptr;
  // Results.
  bool overflow = false, found = false;
  E best{};
  int bi = 0, bj = 0, bnid = 0;
};

// Local: the local form (totals below 0 only, restarts at 0).  Forbid: a
// gap may not open right after a gap of the same direction ends; without
// it the codes are not kept, which changes nothing when opening a gap costs
// at least as much as extending one (the forbidden opening would lose to
// the extension, ties included).  Count: carry the identity counts.
template <typename E, bool Local, bool Forbid, bool Count>
[[gnu::always_inline]] inline void fill_body(Fill<E>& f) {
  using L = Lanes<E>;
  using V = typename L::V;
  using M = typename L::M;
  using ME = typename L::ME;
  constexpr int W = L::W;
  constexpr bool Narrow = std::is_same_v<E, std::int16_t>;
  const int seg = f.seg;
  [[maybe_unused]] M down;
  down[0] = W;
  for (int r = 1; r < W; ++r) down[r] = static_cast<ME>(r - 1);
  const V big = V{} + f.big, goe = V{} + f.goe, ge = V{} + f.ge;
  [[maybe_unused]] const M zero_m = M{}, byv = M{} + kByV, byh = M{} + kByH, start = M{} + kStart;
  const V zero_v = V{};
  V bestv = V{} + E{};  // the trigger of the end cell search: a total below 0 and at most the best
  [[maybe_unused]] const V lim = V{} + f.lim;
  const std::size_t sw = static_cast<std::size_t>(seg) * W;
  // Local copies: the stores of the fill could otherwise alias the record.
  E *Dp = f.Dp, *Dc = f.Dc, *Hp = f.Hp, *Hc = f.Hc, *const Vs = f.Vs;
  ME *Np = f.Np, *Nc = f.Nc, *Cp = f.Cp, *Cc = f.Cc, *HNp = f.HNp, *HNc = f.HNc, *const VNs = f.VNs;
  const E *const prof = f.prof, *const padlo = f.padlo, *const padhi = f.padhi, *const brow = f.brow;
  const ME* const qt = f.qt;
  const int* const tb = f.tb;
  const int N2 = f.N2, ntypes = f.ntypes;

  for (int j = 1; j <= N2; ++j) {
    const int b = tb[j - 1];
    const E* P = prof + static_cast<std::size_t>(b >= 1 && b <= ntypes ? b : 0) * sw;
    [[maybe_unused]] const M eqb = M{} + static_cast<ME>(b);
    [[maybe_unused]] const V bj1 = V{} + brow[j - 1], bj = V{} + brow[j];
    V cmin = V{} + std::numeric_limits<E>::max();
    V cmax = V{} + std::numeric_limits<E>::lowest();

    // One cell of segment k from the row above (dup, nup, cup, vup, vnup),
    // its diagonal predecessor and its horizontal state.
#define SCAN_VERTICAL                                  \
  V tv = goe + dup;                                    \
  if constexpr (Forbid) tv = cup > zero_m ? big : tv;  \
  const V uv = vup + ge;                               \
  V v = tv < uv ? tv : uv;                             \
  M vn = zero_m;                                       \
  if constexpr (Count) vn = tv < uv ? nup : vnup;      \
  if constexpr (Narrow) v = v < big ? v : big;
#define SCAN_CELL(k, diag, diagn, h, hn)                                             \
  const V d = (diag) + LANES_LOAD(V, P + (k) * W);                                   \
  /* Values by minima (short latency), the choices as masks beside them. */         \
  const V g = (h) < v ? (h) : v;                                                     \
  V D = d < g ? d : g;                                                               \
  M Dn = zero_m, C = zero_m;                                                         \
  if constexpr (Count || Forbid) {                                                   \
    const M vf = v <= (h);                                                           \
    const M dg = d < g;                                                              \
    if constexpr (Count) {                                                           \
      const M dn = (diagn) - (LANES_LOAD(M, qt + (k) * W) == eqb);                   \
      Dn = dg ? dn : (vf ? vn : (hn));                                               \
    }                                                                                \
    if constexpr (Forbid) C = dg ? zero_m : (vf ? byv : byh);                        \
  }                                                                                  \
  if constexpr (Local) {                                                             \
    if constexpr (Count || Forbid) {                                                 \
      const M rs = D >= zero_v;                                                      \
      if constexpr (Count) Dn = rs ? zero_m : Dn;                                    \
      if constexpr (Forbid) C = rs ? start : C;                                      \
    }                                                                                \
    D = D < zero_v ? D : zero_v;                                                     \
  }                                                                                  \
  LANES_STORE(Dc + (k) * W, D);                                                    \
  LANES_STORE(Vs + (k) * W, v);                                                    \
  if constexpr (Count) {                                                             \
    LANES_STORE(Nc + (k) * W, Dn);                                                 \
    LANES_STORE(VNs + (k) * W, vn);                                                \
  }                                                                                  \
  if constexpr (Forbid) LANES_STORE(Cc + (k) * W, C);                              \
  if constexpr (Local || Narrow) {                                                   \
    const V lo = LANES_LOAD(V, padlo + (k) * W);                                   \
    const V dl = D > lo ? D : lo;                                                    \
    cmin = dl < cmin ? dl : cmin;                                                    \
  }                                                                                  \
  if constexpr (Narrow && !Local) {                                                  \
    const V hi = LANES_LOAD(V, padhi + (k) * W);                                   \
    const V dh = D < hi ? D : hi;                                                    \
    cmax = dh > cmax ? dh : cmax;                                                    \
  }                                                                                  \
  dup = D;                                                                           \
  nup = Dn;                                                                          \
  cup = C;                                                                           \
  vup = v;                                                                           \
  vnup = vn;

    // First sweep: the horizontal states, then the cells, with a forbidden
    // vertical state entering every lane but the first.
    V dup = LANES_SHIFT(V{} + f.big, bj);
    M nup = zero_m, cup = zero_m, vnup = zero_m;
    V vup = big;
    V diag = LANES_SHIFT(LANES_LOAD(V, Dp + sw - W), bj1);
    M diagn = zero_m;
    if constexpr (Count) diagn = LANES_SHIFT(LANES_LOAD(M, Np + sw - W), zero_m);
    for (int k = 0; k < seg; ++k) {
      const V left = LANES_LOAD(V, Dp + k * W);
      V th = goe + left;
      if constexpr (Forbid) th = LANES_LOAD(M, Cp + k * W) == byh ? big : th;
      const V uh = LANES_LOAD(V, Hp + k * W) + ge;
      const M oh = th < uh;
      V hh = th < uh ? th : uh;
      if constexpr (Narrow) hh = hh < big ? hh : big;
      LANES_STORE(Hc + k * W, hh);
      M leftn = zero_m, hhn = zero_m;
      if constexpr (Count) {
        leftn = LANES_LOAD(M, Np + k * W);
        hhn = oh ? leftn : LANES_LOAD(M, HNp + k * W);
        LANES_STORE(HNc + k * W, hhn);
      }
      SCAN_VERTICAL
      SCAN_CELL(k, diag, diagn, hh, hhn)
      diag = left;
      diagn = leftn;
    }

    // Later sweeps: the true vertical state enters from the lane before.
    for (int sweep = 0; sweep <= W; ++sweep) {
      dup = LANES_SHIFT(LANES_LOAD(V, Dc + sw - W), bj);
      vup = LANES_SHIFT(LANES_LOAD(V, Vs + sw - W), big);
      if constexpr (Count) {
        nup = LANES_SHIFT(LANES_LOAD(M, Nc + sw - W), zero_m);
        vnup = LANES_SHIFT(LANES_LOAD(M, VNs + sw - W), zero_m);
      }
      if constexpr (Forbid) cup = LANES_SHIFT(LANES_LOAD(M, Cc + sw - W), zero_m);
      bool settled = false;
      for (int k = 0; k < seg; ++k) {
        SCAN_VERTICAL
        M same = v == LANES_LOAD(V, Vs + k * W);
        if constexpr (Count) same &= vn == LANES_LOAD(M, VNs + k * W);
        if (!Forbid && sweep == 0 && k == 0) {
          // The usual end: the entering state neither takes the cell (it
          // is worse than the horizontal state or strictly worse than the
          // diagonal) nor reaches the next row (opening there is strictly
          // better than extending it), so nothing below changes either.
          const V h0 = LANES_LOAD(V, Hc);
          const V d0 = LANES_SHIFT(LANES_LOAD(V, Dp + sw - W), bj1) + LANES_LOAD(V, P);
          same |= ((v > h0) | (d0 < v)) & (goe + LANES_LOAD(V, Dc) < v + ge);
        }
        if (LANES_ALL(same)) {
          settled = true;
          break;
        }
        const V dk = k == 0 ? LANES_SHIFT(LANES_LOAD(V, Dp + sw - W), bj1) : LANES_LOAD(V, Dp + (k - 1) * W);
        M dnk = zero_m, hk = zero_m;
        if constexpr (Count) {
          dnk = k == 0 ? LANES_SHIFT(LANES_LOAD(M, Np + sw - W), zero_m) : LANES_LOAD(M, Np + (k - 1) * W);
          hk = LANES_LOAD(M, HNc + k * W);
        }
        SCAN_CELL(k, dk, dnk, LANES_LOAD(V, Hc + k * W), hk)
      }
      if (settled) break;
    }
#undef SCAN_CELL
#undef SCAN_VERTICAL

    // One test per column for the rare cases: a total outside the safe
    // range of the 16-bit fill (give up), a new or tied best local total.
    M rare = M{};
    if constexpr (Narrow) rare = (cmin < -lim) | (cmax > lim);
    if constexpr (Local) rare |= (cmin < zero_v) & (cmin <= bestv);
    if ((Narrow || Local) && LANES_ANY(rare)) {
      if constexpr (Narrow) {
        if (LANES_ANY((cmin < -lim) | (cmax > lim))) {
          f.overflow = true;
          return;
        }
      }
    }
    if constexpr (Local) {
      // The end cell: the column's least total, its largest row.
      if (LANES_ANY(rare)) {
        E m = std::numeric_limits<E>::max();
        for (int r = 0; r < W; ++r) m = std::min(m, static_cast<E>(cmin[r]));
        int row = 0, nid = 0;
        for (int k = 0; k < seg; ++k)
          for (int r = 0; r < W; ++r) {
            const int i = r * seg + k + 1;
            if (i <= f.N1 && Dc[k * W + r] == m && i > row) {
              row = i;
              if constexpr (Count) nid = Nc[k * W + r];
            }
          }
        if (!f.found || m < f.best || row >= f.bi) {
          f.found = true;
          f.best = m;
          f.bi = row;
          f.bj = j;
          f.bnid = nid;
          bestv = V{} + m;
        }
      }
    } else {
      f.lastD[j] = Dc[f.kN * W + f.rN];
      if constexpr (Count) f.lastN[j] = Nc[f.kN * W + f.rN];
    }
    std::swap(Dp, Dc);
    std::swap(Np, Nc);
    std::swap(Cp, Cc);
    std::swap(Hp, Hc);
    std::swap(HNp, HNc);
  }
  f.Dp = Dp;
  f.Np = Np;
}

// The instantiations, each compiled for AVX2 and for the base instruction
// set; Forbid without Count is served by the counting form.
#define SCAN_FILL(name, E, Local, Forbid, Count)                                           \
  __attribute__((target_clones("avx2", "default"))) void name(Fill<E>& f) {                 \
    fill_body<E, Local, Forbid, Count>(f);                                                 \
  }
SCAN_FILL(fill_f_l_fc, float, true, true, true)
SCAN_FILL(fill_f_l_c, float, true, false, true)
SCAN_FILL(fill_f_l, float, true, false, false)
SCAN_FILL(fill_f_g_fc, float, false, true, true)
SCAN_FILL(fill_f_g_c, float, false, false, true)
SCAN_FILL(fill_f_g, float, false, false, false)
SCAN_FILL(fill_s_l_fc, std::int16_t, true, true, true)
SCAN_FILL(fill_s_l_c, std::int16_t, true, false, true)
SCAN_FILL(fill_s_l, std::int16_t, true, false, false)
SCAN_FILL(fill_s_g_fc, std::int16_t, false, true, true)
SCAN_FILL(fill_s_g_c, std::int16_t, false, false, true)
SCAN_FILL(fill_s_g, std::int16_t, false, false, false)
#undef SCAN_FILL

template <typename E>
void fill(Fill<E>& f, bool local, bool forbid, bool count) {
  constexpr bool Narrow = std::is_same_v<E, std::int16_t>;
  using Fn = void (*)(Fill<E>&);
  Fn table[2][3];
  if constexpr (Narrow) {
    Fn t[2][3] = {{fill_s_g, fill_s_g_c, fill_s_g_fc}, {fill_s_l, fill_s_l_c, fill_s_l_fc}};
    std::copy(&t[0][0], &t[0][0] + 6, &table[0][0]);
  } else {
    Fn t[2][3] = {{fill_f_g, fill_f_g_c, fill_f_g_fc}, {fill_f_l, fill_f_l_c, fill_f_l_fc}};
    std::copy(&t[0][0], &t[0][0] + 6, &table[0][0]);
  }
  table[local ? 1 : 0][forbid ? 2 : (count ? 1 : 0)](f);
}

// Work buffers of one element type, grown to the largest problem and reused.
template <typename E>
struct Work {
  using ME = typename Lanes<E>::ME;
  std::vector<E> D0, D1, H0, H1, V, brow, lastD;
  std::vector<ME> N0, N1, C0, C1, HN0, HN1, VN;
  std::vector<int> lastN;
};

template <typename V>
void at_least(V& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

bool integral(float x) { return std::isfinite(x) && std::nearbyint(x) == x; }

// Striped index of query row i (1-based) with W lanes and s segments.
std::size_t striped(int i, int W, int s) {
  const int r = (i - 1) / s, k = (i - 1) % s;
  return static_cast<std::size_t>(k) * W + r;
}

}  // namespace

LingpQuery::LingpQuery(const velk::FArray<float, 2>& table, int ntypes, std::span<const int> query, float GO,
                       float GE, float S, int OVERHANG, bool LOCAL, float MATRIX_OFFSET)
    : n_(static_cast<int>(query.size())), ntypes_(ntypes), oh_(LOCAL ? 0 : std::max(OVERHANG, 0)),
      overhang_(std::max(OVERHANG, 0)), local_(LOCAL),
      query_(query.begin(), query.end()) {
  sense_ = S > 0.0f ? 1.0f : -1.0f;
  sgo_ = sense_ * GO;
  sge_ = sense_ * GE;
  goe_ = sense_ * (GO + GE);
  offset_ = MATRIX_OFFSET;
  seg8_ = std::max(1, (n_ + 7) / 8);
  seg16_ = std::max(1, (n_ + 15) / 16);
  const std::size_t sw8 = static_cast<std::size_t>(seg8_) * 8, sw16 = static_cast<std::size_t>(seg16_) * 16;
  auto score = [&](int a, int b) {
    const float e = (a < 1 || a > ntypes || b < 1 || b > ntypes) ? 0.0f : table(a, b);
    return sense_ * (e + MATRIX_OFFSET);
  };
  auto border = [&](int i) { return (LOCAL || i <= oh_) ? 0.0f : sgo_ + static_cast<float>(i - oh_) * sge_; };

  // Float profile: padding rows score 0 and never reach a query row.
  prof8_.assign(static_cast<std::size_t>(ntypes + 1) * sw8, 0.0f);
  qt8_.assign(sw8, 0);
  bcol8_.assign(sw8, 0.0f);
  padlo8_.assign(sw8, std::numeric_limits<float>::max());
  float K = std::max(std::fabs(goe_), std::fabs(sge_));
  bool whole = integral(goe_) && integral(sge_) && integral(sgo_);
  for (int i = 1; i <= n_; ++i) {
    const std::size_t at = striped(i, 8, seg8_);
    qt8_[at] = query_[static_cast<std::size_t>(i - 1)];
    bcol8_[at] = border(i);
    padlo8_[at] = std::numeric_limits<float>::lowest();
    whole = whole && integral(bcol8_[at]);
    for (int b = 0; b <= ntypes; ++b) {
      const float v = score(query_[static_cast<std::size_t>(i - 1)], b);
      prof8_[static_cast<std::size_t>(b) * sw8 + at] = v;
      whole = whole && integral(v);
      K = std::max(K, std::fabs(v));
    }
  }

  // 16-bit profile when every value is a small integer.  With K the largest
  // step, totals within +-lim, gap states within lim + 3K and the forbidden
  // state at big..big + K never wrap, and a forbidden state never ties a
  // real one.
  const int k16 = static_cast<int>(std::max(K, 1.0f));
  big16_ = 32767 - 2 * k16;
  lim16_ = big16_ - 5 * k16;
  narrow_ = whole && K <= 2500.0f && n_ < 32000 && lim16_ > 4 * k16;
  for (int i = 1; i <= n_ && narrow_; ++i) narrow_ = std::fabs(border(i)) <= static_cast<float>(lim16_);
  if (!narrow_) return;
  prof16_.assign(static_cast<std::size_t>(ntypes + 1) * sw16, 0);
  qt16_.assign(sw16, 0);
  bcol16_.assign(sw16, 0);
  padlo16_.assign(sw16, std::numeric_limits<std::int16_t>::max());
  padhi16_.assign(sw16, std::numeric_limits<std::int16_t>::lowest());
  for (int i = 1; i <= n_; ++i) {
    const std::size_t at = striped(i, 16, seg16_);
    const int t = query_[static_cast<std::size_t>(i - 1)];
    // A type beyond 16 bits never equals a chain type held in one byte.
    qt16_[at] = static_cast<std::int16_t>(std::clamp(t, -32768, 32767));
    bcol16_[at] = static_cast<std::int16_t>(border(i));
    padlo16_[at] = std::numeric_limits<std::int16_t>::lowest();
    padhi16_[at] = std::numeric_limits<std::int16_t>::max();
    for (int b = 0; b <= ntypes; ++b)
      prof16_[static_cast<std::size_t>(b) * sw16 + at] = static_cast<std::int16_t>(score(t, b));
  }
  if (local_ && sgo_ >= 0.0f && sge_ >= 0.0f) {
    // Similarities (the totals with the sign turned) by type, then query row.
    std::vector<std::int16_t> rows(static_cast<std::size_t>(ntypes + 1) * static_cast<std::size_t>(n_));
    for (int b = 0; b <= ntypes; ++b)
      for (int i = 1; i <= n_; ++i)
        rows[static_cast<std::size_t>(b) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(i - 1)] =
            static_cast<std::int16_t>(-score(query_[static_cast<std::size_t>(i - 1)], b));
    local16_ = velk::striped::Profile16(n_, ntypes, rows, static_cast<int>(-sgo_), static_cast<int>(-sge_), false);
  }
}

struct LingpScanner {
  template <typename E>
  static bool run(const LingpQuery& q, std::span<const int> chain, bool count, bool messages, LingpScan& out) {
    constexpr int W = Lanes<E>::W;
    constexpr bool Narrow = std::is_same_v<E, std::int16_t>;
    thread_local Work<E> w;
    const int N1 = q.n_, N2 = static_cast<int>(chain.size());
    const int seg = Narrow ? q.seg16_ : q.seg8_;
    const std::size_t sw = static_cast<std::size_t>(seg) * W;
    for (auto* v : {&w.D0, &w.D1, &w.H0, &w.H1, &w.V}) at_least(*v, sw);
    for (auto* v : {&w.N0, &w.N1, &w.C0, &w.C1, &w.HN0, &w.HN1, &w.VN}) at_least(*v, sw);
    for (auto* v : {&w.brow, &w.lastD}) at_least(*v, static_cast<std::size_t>(N2) + 1);
    at_least(w.lastN, static_cast<std::size_t>(N2) + 1);

    // Borders: free within the overhang, one gap beyond it.
    for (int j = 0; j <= N2; ++j) {
      const float bf = (q.local_ || j <= q.oh_) ? 0.0f : q.sgo_ + static_cast<float>(j - q.oh_) * q.sge_;
      if constexpr (Narrow) {
        if (std::fabs(bf) > static_cast<float>(q.lim16_)) return false;
      }
      w.brow[static_cast<std::size_t>(j)] = static_cast<E>(bf);
    }
    const E* bcol = Narrow ? reinterpret_cast<const E*>(q.bcol16_.data()) : reinterpret_cast<const E*>(q.bcol8_.data());
    std::copy(bcol, bcol + sw, w.D0.begin());
    std::fill(w.N0.begin(), w.N0.begin() + static_cast<std::ptrdiff_t>(sw), 0);
    std::fill(w.C0.begin(), w.C0.begin() + static_cast<std::ptrdiff_t>(sw), 0);
    std::fill(w.HN0.begin(), w.HN0.begin() + static_cast<std::ptrdiff_t>(sw), 0);

    Fill<E> f;
    f.N1 = N1;
    f.N2 = N2;
    f.seg = seg;
    f.ntypes = q.ntypes_;
    f.kN = (N1 - 1) % seg;
    f.rN = (N1 - 1) / seg;
    f.tb = chain.data();
    f.brow = w.brow.data();
    if constexpr (Narrow) {
      f.prof = q.prof16_.data();
      f.qt = q.qt16_.data();
      f.padlo = q.padlo16_.data();
      f.padhi = q.padhi16_.data();
      f.big = static_cast<E>(q.big16_);
      f.goe = static_cast<E>(q.goe_);
      f.ge = static_cast<E>(q.sge_);
      f.lim = static_cast<E>(q.lim16_);
    } else {
      f.prof = q.prof8_.data();
      f.qt = q.qt8_.data();
      f.padlo = q.padlo8_.data();
      f.big = 1.0e7f;  // ALIGN_LINGP's forbidden total
      f.goe = q.goe_;
      f.ge = q.sge_;
    }
    std::fill(w.H0.begin(), w.H0.begin() + static_cast<std::ptrdiff_t>(sw), f.big);
    f.Dp = w.D0.data();
    f.Dc = w.D1.data();
    f.Hp = w.H0.data();
    f.Hc = w.H1.data();
    f.Vs = w.V.data();
    f.Np = w.N0.data();
    f.Nc = w.N1.data();
    f.Cp = w.C0.data();
    f.Cc = w.C1.data();
    f.HNp = w.HN0.data();
    f.HNc = w.HN1.data();
    f.VNs = w.VN.data();
    f.lastD = w.lastD.data();
    f.lastN = w.lastN.data();
    // Opening a gap that costs less than extending one: the codes decide.
    fill(f, q.local_, q.sgo_ < 0.0f, count);
    if (f.overflow) return false;

    float best = 0.0f;
    int nid = 0;
    if (q.local_) {
      if (f.found) {
        best = static_cast<float>(f.best);
        nid = f.bnid;
      }
    } else {
      // The end: the corner, or a total within the overhang of the last
      // column (then of the last row) that is strictly better.
      auto col_total = [&](int i) { return static_cast<float>(f.Dp[striped(i, W, seg)]); };
      best = static_cast<float>(f.lastD[N2]);
      nid = f.lastN[N2];
      for (int i = N1 - 1; i >= std::max(N1 - q.oh_, 1); --i)
        if (col_total(i) < best) {
          best = col_total(i);
          nid = f.Np[striped(i, W, seg)];
        }
      for (int j = N2 - 1; j >= std::max(N2 - q.oh_, 1); --j)
        if (static_cast<float>(f.lastD[j]) < best) {
          best = static_cast<float>(f.lastD[j]);
          nid = f.lastN[j];
        }
    }
    if (messages && q.local_ && !f.found) IO_ROUTINES::WRTMSG(251, "align_lingp", {.R1 = q.offset_});
    out.score = q.sense_ * best;
    out.nid = count ? nid : 0;
    out.narrow = Narrow;
    return true;
  }
};

LingpScan lingp_scan(const LingpQuery& q, std::span<const int> chain, bool count, bool allow_narrow, bool messages) {
  LingpScan out;
  if (messages && q.local_ && q.overhang_ > 0) IO_ROUTINES::WRTMSG(980, "align_lingp");
  const int N1 = q.n_, N2 = static_cast<int>(chain.size());
  if (N1 == 0 || N2 == 0) {
    // An empty block: the borders decide; ALIGN_LINGP itself says what.
    std::vector<float> none(1, 0.0f);
    std::vector<int> ia(static_cast<std::size_t>(N1 + N2 + 2)), ib(ia.size());
    int naln = 0, oh = q.oh_;
    ALIGN_LINGP(none, N1, N2, q.sgo_ * q.sense_, q.sge_ * q.sense_, out.score, ia, ib, naln,
                static_cast<int>(ia.size()), 0, q.sense_, oh, q.local_, q.offset_, 1, 0.0f, false);
    return out;
  }
  if (allow_narrow && !count && q.local16_.usable()) {
    // The best similarity is the least total with the sign turned.
    const int b = q.local16_.best(chain);
    if (b >= 0) {
      if (messages && b == 0) IO_ROUTINES::WRTMSG(251, "align_lingp", {.R1 = q.offset_});
      const float best = b > 0 ? -static_cast<float>(b) : 0.0f;
      out.score = q.sense_ * best;
      out.narrow = true;
      return out;
    }
  }
  if (allow_narrow && q.narrow_ && LingpScanner::run<std::int16_t>(q, chain, count, messages, out)) return out;
  LingpScanner::run<float>(q, chain, count, messages, out);
  return out;
}

}  // namespace COMPARE_ROUTINES
