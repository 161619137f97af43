// The pairwise dynamic-programming cores: affine gaps (ALIGN_LINGP, PNTDP),
// integer-score local variant (ALIGN_LINGP_PROF2, PNTDP_I) and
// position-dependent gaps (ALIGN_VARGP, GAPPEN, PNTDP2).
//
// ALIGN_LINGP fills its matrix in strips of eight rows, one row per vector
// lane, each lane one column behind the lane above it, so that the eight
// cells of a step are independent and every cell follows the row-by-row
// recurrence exactly (same arithmetic, same order of ties).  The totals are
// kept multiplied by the score sense, so that "better" is always "smaller";
// negation is exact in floating point, so the results equal those of the
// recurrence on the unsigned totals.  The trace codes are stored strip by
// strip in the order the lanes produce them.  The working buffers live in
// one per-thread workspace that grows to the largest problem seen and is
// reused by later calls.
#include "routines/compare_routines_dp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace COMPARE_ROUTINES {

namespace {

constexpr float BIG_TOTAL = 1.0e7f;  // a forbidden or unreached state, times the sense
constexpr int kLanes = 8;

// ---------------------------------------------------------------------------
// Traceback shared by PNTDP, PNTDP_I and ALIGN_LINGP's strip trace.  code(i,
// j) is the trace code of cell (i, j); start the code of a local start.
// Returns false after an overflow of the lists (message 252 already given).

class PathLists {
 public:
  PathLists(std::span<int> ia, std::span<int> ib, int& naln, int maxaln, const char* tag)
      : ia_(ia), ib_(ib), naln_(naln), maxaln_(maxaln), tag_(tag) {
    naln_ = 0;
  }
  // Appends one position; false when the lists are full.
  bool add(int a, int b) {
    ++naln_;
    if (naln_ >= maxaln_ || naln_ > static_cast<int>(ia_.size()) || naln_ > static_cast<int>(ib_.size())) {
      IO_ROUTINES::WRTMSG(252, tag_, {.I1 = maxaln_});
      if (IO_ROUTINES::RECOVER(1)) return false;
    }
    ia_[naln_ - 1] = a;
    ib_[naln_ - 1] = b;
    return true;
  }
  void reverse() {
    for (int k = 0; k < naln_ / 2; ++k) {
      ALGEBRA_ROUTINES::SWAP_I(ia_[k], ia_[naln_ - 1 - k]);
      ALGEBRA_ROUTINES::SWAP_I(ib_[k], ib_[naln_ - 1 - k]);
    }
  }

 private:
  std::span<int> ia_, ib_;
  int& naln_;
  int maxaln_;
  const char* tag_;
};

template <typename Code>
bool trace_affine(int N1, int N2, std::span<int> IA, std::span<int> IB, int& NALN, Code code, int start, int BI,
                  int BJ, int MAXALN, const char* tag) {
  PathLists out(IA, IB, NALN, MAXALN, tag);
  // Residues behind the end cell.
  for (int i = N1; i > BI; --i)
    if (!out.add(i, 0)) return false;
  for (int j = N2; j > BJ; --j)
    if (!out.add(0, j)) return false;
  // The path itself.
  int i = BI, j = BJ;
  while (i != 0 && j != 0) {
    const int c = code(i, j);
    if (c == start) break;
    if (c == 0) {
      if (!out.add(i, j)) return false;
      --i;
      --j;
    } else if (c > 0) {
      for (int k = 0; k < c && i > 0; ++k, --i)
        if (!out.add(i, 0)) return false;
    } else {
      for (int k = 0; k < -c && j > 0; ++k, --j)
        if (!out.add(0, j)) return false;
    }
  }
  // Residues before the start.
  for (; i > 0; --i)
    if (!out.add(i, 0)) return false;
  for (; j > 0; --j)
    if (!out.add(0, j)) return false;
  out.reverse();
  return true;
}

// ---------------------------------------------------------------------------
// Suboptimal series: statistics of the alignment just made, its row in the
// log and its three lines in the series file; then the pairs it used are
// made worse by SUBOPT_OFFSET.  A(i, j) is the working score, M0(i, j) the
// score the pair started with.

struct SeriesRow {
  int i1 = 0, i2 = 0, neqv = 0, sneqv1 = 0;
  float sum = 0.0f;
};

template <typename WorkScore, typename StartScore>
void series_step(int k, int nsubopt, std::span<const int> IA, std::span<const int> IB, int NALN, WorkScore A,
                 StartScore M0, float SCORE, float SUBOPT_OFFSET, const char* file) {
  SeriesRow row;
  for (int p = 1; p <= NALN; ++p) {
    const int i = IA[p - 1], j = IB[p - 1];
    if (i <= 0 || j <= 0) continue;
    if (row.i1 == 0) row.i1 = p;
    row.i2 = p;
    ++row.neqv;
    const float diff = A(i, j) - M0(i, j);
    row.sum += diff;
    if (ALGEBRA_ROUTINES::NOT_ZERO_R(diff)) ++row.sneqv1;
    A(i, j) += SUBOPT_OFFSET;
  }
  if (k == 1) {
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(14, file, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
    velk::units::write_line(6, "");
    velk::units::write_line(6, "   i   i1   i2 naln neqv      oscore      score       sneqvN sneqv1");
    velk::units::write_line(6, std::string(67, '-'));
  }
  // The number of reused pairs counted with multiplicity; 0 without offset.
  const float sneqvn = ALGEBRA_ROUTINES::NOT_ZERO_R(SUBOPT_OFFSET) ? row.sum / SUBOPT_OFFSET : 0.0f;
  const int naln = row.i2 - row.i1 + (row.i1 > 0 ? 1 : 0);
  std::string line = velk::fmt_I(k, 4) + " " + velk::fmt_I(row.i1, 4) + " " + velk::fmt_I(row.i2, 4) + " " +
                     velk::fmt_I(naln, 4) + " " + velk::fmt_I(row.neqv, 4) + " " +
                     velk::fmt_F(SCORE - row.sum, 11, 1) + " " + velk::fmt_F(SCORE, 11, 1) + " " +
                     velk::fmt_F(sneqvn, 11, 1) + " " + velk::fmt_I(row.sneqv1, 6);
  velk::units::write_line(6, line);
  velk::units::write_line(14, "ALIGNMENT: " + line);
  for (int side = 0; side < 2; ++side) {
    std::string s = side == 0 ? "SEQ1: " : "SEQ2: ";
    const std::span<const int> list = side == 0 ? IA : IB;
    if (row.i1 > 0)
      for (int p = row.i1; p <= row.i2; ++p) s += velk::fmt_I(list[p - 1], 5);
    velk::units::write_line(14, s);
  }
  if (k == nsubopt) velk::units::close(14);
}

// ---------------------------------------------------------------------------
// The strip fill of ALIGN_LINGP.

// The vectors of the fill never cross a call boundary: the helpers below
// are macros, not functions, so that no vector is passed or returned by
// value between code of two instruction sets (the fill is compiled once per
// instruction set).  Clang refuses such calls outright, and GCC notes the
// ABI difference, which therefore does not apply here.
#pragma GCC diagnostic ignored "-Wpsabi"
using v8f = float __attribute__((vector_size(32)));
using v8i = int __attribute__((vector_size(32)));

// Unaligned loads and stores through memcpy, broadcasts by adding to zero.
#define VELK_LOAD_F(p)                  \
  ({                                    \
    v8f velk_v_;                        \
    std::memcpy(&velk_v_, (p), sizeof velk_v_); \
    velk_v_;                            \
  })
#define VELK_STORE(p, v)                              \
  do {                                                \
    const auto velk_v_ = (v);                         \
    std::memcpy((p), &velk_v_, sizeof velk_v_);       \
  } while (false)
#define VELK_SPLAT_F(x) (v8f{} + static_cast<float>(x))
#define VELK_SPLAT_I(x) (v8i{} + static_cast<int>(x))

// Lane r of the result takes lane r-1 of a, lane 0 takes lane 0 of b.
// GCC's two-operand shuffle takes the index vector; clang's takes the
// indices as constants.  Both compile to the same single permutation.
#if defined(__clang__)
#define VELK_SHIFT_IN(a, b) __builtin_shufflevector((a), (b), 8, 0, 1, 2, 3, 4, 5, 6)
#else
#define VELK_SHIFT_IN(a, b) __builtin_shuffle((a), (b), down)
#endif

// Everything the fill reads and writes.  Totals are sense x total.  Step t
// of a strip (t = 1 .. N2 + 7) computes column t - r in lane r.
struct Fill {
  const float* M = nullptr;  // N1 x N2 scores
  float offset = 0.0f;       // added to every score
  float sense = -1.0f;
  int N1 = 0, N2 = 0;
  float goe = 0.0f, ge = 0.0f;  // sense x (GO + GE), sense x GE
  bool local = false;
  const float* bcol = nullptr;  // D(i, 0), i = 0..N1
  const float* brow = nullptr;  // D(0, j), j = 0..N2
  int* trace = nullptr;         // per strip: steps x lanes
  float* askew = nullptr;       // scores of one strip by step and lane
  float* outD = nullptr;        // per step and lane: total, vertical state, its length
  float* outV = nullptr;
  int* outL = nullptr;
  float* rowD = nullptr;  // the row above the strip: D, V, vertical length, trace code (0..N2)
  float* rowV = nullptr;
  int* rowL = nullptr;
  int* rowT = nullptr;
  float* lastcol = nullptr;  // D(i, N2), i = 0..N1
  float* lastrow = nullptr;  // D(N1, j), j = 0..N2
  // Best local end: smallest total, ties to the larger row, then column.
  bool found = false;
  float best = 0.0f;
  int bi = 0, bj = 0;
};

__attribute__((target_clones("avx2", "default"))) void fill_strips(Fill& f) {
  const int N1 = f.N1, N2 = f.N2;
  const int steps = N2 + kLanes - 1;
  const v8i lane = {0, 1, 2, 3, 4, 5, 6, 7};
  [[maybe_unused]] const v8i down = {8, 0, 1, 2, 3, 4, 5, 6};  // lane r takes lane r-1, lane 0 the new value
  const v8f big = VELK_SPLAT_F(BIG_TOTAL);
  const v8i start = VELK_SPLAT_I(LOCAL_START);
  const v8i one = VELK_SPLAT_I(1);
  const v8i zero_i = VELK_SPLAT_I(0);
  const v8f zero_f = VELK_SPLAT_F(0.0f);
  const v8f inf = VELK_SPLAT_F(std::numeric_limits<float>::infinity());

  for (int j = 0; j <= N2; ++j) {
    f.rowD[j] = f.brow[j];
    f.rowV[j] = BIG_TOTAL;
    f.rowL[j] = 0;
    f.rowT[j] = 0;
  }

  for (int i0 = 1, s = 0; i0 <= N1; i0 += kLanes, ++s) {
    const int nr = std::min(kLanes, N1 - i0 + 1);
    int* tr = f.trace + static_cast<std::size_t>(s) * steps * kLanes;

    // Scores of the strip, lane r shifted by r steps.
    std::fill(f.askew, f.askew + static_cast<std::size_t>(steps) * kLanes, 0.0f);
    for (int j = 1; j <= N2; ++j) {
      const float* col = f.M + static_cast<std::size_t>(j - 1) * N1 + (i0 - 1);
      float* dst = f.askew + static_cast<std::size_t>(j - 1) * kLanes;
      for (int r = 0; r < nr; ++r) dst[r * (kLanes + 1)] = f.sense * (col[r] + f.offset);
    }

    f.rowD[0] = f.bcol[i0 - 1];
    v8f dcur = zero_f;  // D(i, j-1) of each lane's row
    for (int r = 0; r < nr; ++r) dcur[r] = f.bcol[i0 + r];
    v8f h = big;          // horizontal state of each row
    v8i lh = zero_i;      // its length
    v8i tleft = zero_i;   // trace code of (i, j-1)
    v8f dout = dcur, vout = big;
    v8i lout = zero_i, tout = zero_i;
    v8f dup_prev = VELK_SPLAT_F(f.rowD[0]);
    v8f best_d = inf;
    v8i best_j = zero_i;

    auto step = [&]<bool Masked>(int t) {
      const int tc = t <= N2 ? t : 0;
      const v8f dup = VELK_SHIFT_IN(dout, VELK_SPLAT_F(f.rowD[tc]));
      const v8f vup = VELK_SHIFT_IN(vout, VELK_SPLAT_F(f.rowV[tc]));
      const v8i lup = VELK_SHIFT_IN(lout, VELK_SPLAT_I(f.rowL[tc]));
      const v8i tup = VELK_SHIFT_IN(tout, VELK_SPLAT_I(f.rowT[tc]));
      const v8f ddiag = dup_prev;
      dup_prev = dup;
      const v8f a = VELK_LOAD_F(f.askew + static_cast<std::size_t>(t - 1) * kLanes);

      // Vertical state: no new gap right below a cell reached by one.
      const v8f tv = tup > 0 ? big : f.goe + dup;
      const v8f uv = vup + f.ge;
      const v8i open_v = tv < uv;
      const v8f v = open_v ? tv : uv;
      const v8i lv = open_v ? one : lup + 1;
      // Horizontal state, the same along the row.
      const v8f th = ((tleft < 0) & (tleft != start)) ? big : f.goe + dcur;
      const v8f uh = h + f.ge;
      const v8i open_h = th < uh;
      const v8f hn = open_h ? th : uh;
      const v8i lhn = open_h ? one : lh + 1;
      // Cell: ties go to the vertical gap, then the horizontal one.
      const v8f d = ddiag + a;
      const v8i vfirst = v <= hn;
      const v8f g = vfirst ? v : hn;
      const v8i diag = d < g;
      v8f dn = diag ? d : g;
      v8i tn = diag ? zero_i : (vfirst ? lv : -lhn);
      const v8i jcol = t - lane;
      v8i active = VELK_SPLAT_I(-1);
      if constexpr (Masked) active = (jcol >= 1) & (jcol <= N2);
      if (f.local) {
        const v8i restart = dn >= 0.0f;
        dn = restart ? zero_f : dn;
        tn = restart ? start : tn;
        const v8i take = active & ~restart & (dn <= best_d);
        best_d = take ? dn : best_d;
        best_j = take ? jcol : best_j;
      }
      if constexpr (Masked) {
        dcur = active ? dn : dcur;
        h = active ? hn : h;
        lh = active ? lhn : lh;
        tleft = active ? tn : tleft;
      } else {
        dcur = dn;
        h = hn;
        lh = lhn;
        tleft = tn;
      }
      dout = dcur;
      vout = v;
      lout = lv;
      tout = tn;
      const std::size_t at = static_cast<std::size_t>(t - 1) * kLanes;
      VELK_STORE(tr + at, tn);
      VELK_STORE(f.outD + at, dcur);
      VELK_STORE(f.outV + at, v);
      VELK_STORE(f.outL + at, lv);
    };

    // Steps in which some lane is outside 1..N2 are masked.
    const int last = N2 + nr - 1;
    const int full_lo = nr, full_hi = N2;
    int t = 1;
    for (; t <= last && t < full_lo; ++t) step.template operator()<true>(t);
    for (; t <= full_hi; ++t) step.template operator()<false>(t);
    for (; t <= last; ++t) step.template operator()<true>(t);

    // The strip's last row becomes the row above the next strip.
    const int rl = nr - 1;
    for (int j = 1; j <= N2; ++j) {
      const std::size_t at = static_cast<std::size_t>(j + rl - 1) * kLanes + rl;
      f.rowD[j] = f.outD[at];
      f.rowV[j] = f.outV[at];
      f.rowL[j] = f.outL[at];
      f.rowT[j] = tr[at];
    }
    for (int r = 0; r < nr; ++r)
      f.lastcol[i0 + r] = f.outD[static_cast<std::size_t>(N2 + r - 1) * kLanes + r];
    if (i0 + nr - 1 == N1)
      for (int j = 1; j <= N2; ++j) f.lastrow[j] = f.rowD[j];
    if (f.local)
      for (int r = 0; r < nr; ++r)
        if (best_j[r] > 0 && (!f.found || best_d[r] <= f.best)) {
          f.found = true;
          f.best = best_d[r];
          f.bi = i0 + r;
          f.bj = best_j[r];
        }
  }
}

// Buffers of ALIGN_LINGP, grown to the largest problem and reused.
struct LingpWork {
  std::vector<int> trace;
  std::vector<float> askew, outD, outV, rowD, rowV, lastcol, lastrow, bcol, brow, work;
  std::vector<int> outL, rowL, rowT;
};

template <typename V>
void at_least(V& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

}  // namespace

// ---------------------------------------------------------------------------

bool DP_ROOM(int N1, int N2, std::string_view tag) {
  if (static_cast<long long>(std::max(N1, 0)) * std::max(N2, 0) <= MAX_DP_CELLS) return true;
  IO_ROUTINES::WRTMSG(828, tag, {.I1 = N1, .I2 = N2, .S1 = std::to_string(MAX_DP_CELLS)});
  return false;
}

void PNTDP(int N1, int N2, std::span<int> IA, std::span<int> IB, int& NALN, std::span<const int> T, int BI, int BJ,
           int MAXALN) {
  auto code = [&](int i, int j) { return T[static_cast<std::size_t>(j - 1) * N1 + (i - 1)]; };
  trace_affine(N1, N2, IA, IB, NALN, code, LOCAL_START, BI, BJ, MAXALN, "pntdp");
}

void PNTDP_I(int N1, int N2, std::span<int> IA, std::span<int> IB, int& NALN, std::span<const std::int16_t> T,
             int BI, int BJ, int MAXALN) {
  auto code = [&](int i, int j) { return static_cast<int>(T[static_cast<std::size_t>(j - 1) * N1 + (i - 1)]); };
  trace_affine(N1, N2, IA, IB, NALN, code, -30000, BI, BJ, MAXALN, "pntdp");
}

void ALIGN_LINGP(std::span<const float> M, int N1, int N2, float GO, float GE, float& SCORE, std::span<int> IA,
                 std::span<int> IB, int& NALN, int MAXALN, int DIAG, float S, int& OVERHANG, bool LOCAL,
                 float MATRIX_OFFSET, int N_SUBOPT, float SUBOPT_OFFSET, bool TRACE_LAST) {
  // DIAG only labels the logs: every cell is computed, so a band would not
  // change the result.
  (void)DIAG;
  if (N_SUBOPT < 1 || N_SUBOPT > 99999) IO_ROUTINES::WRTMSG(218, "align_lingp", {.I1 = N_SUBOPT});
  OVERHANG = std::max(OVERHANG, 0);
  if (LOCAL && OVERHANG > 0) IO_ROUTINES::WRTMSG(980, "align_lingp");
  if (N_SUBOPT < 1 || N1 < 0 || N2 < 0) return;

  thread_local LingpWork w;
  const float sense = S > 0.0f ? 1.0f : -1.0f;
  const int oh = LOCAL ? 0 : OVERHANG;
  const std::size_t n1 = static_cast<std::size_t>(N1), n2 = static_cast<std::size_t>(N2);
  const std::size_t steps = n2 + kLanes - 1;
  const std::size_t strips = (n1 + kLanes - 1) / kLanes;
  at_least(w.trace, strips * steps * kLanes);
  at_least(w.askew, steps * kLanes);
  at_least(w.outD, steps * kLanes);
  at_least(w.outV, steps * kLanes);
  at_least(w.outL, steps * kLanes);
  for (auto* v : {&w.rowD, &w.rowV, &w.brow, &w.lastrow}) at_least(*v, n2 + 1);
  for (auto* v : {&w.rowL, &w.rowT}) at_least(*v, n2 + 1);
  for (auto* v : {&w.bcol, &w.lastcol}) at_least(*v, n1 + 1);

  // Leading gaps: free within the overhang, one gap beyond it.
  const float sgo = sense * GO, sge = sense * GE;
  w.bcol[0] = 0.0f;
  for (int i = 1; i <= N1; ++i)
    w.bcol[i] = (LOCAL || i <= oh) ? 0.0f : sgo + static_cast<float>(i - oh) * sge;
  w.brow[0] = 0.0f;
  for (int j = 1; j <= N2; ++j)
    w.brow[j] = (LOCAL || j <= oh) ? 0.0f : sgo + static_cast<float>(j - oh) * sge;

  // The working scores change only in a series of alignments.
  const bool series = N_SUBOPT >= 2;
  if (series) {
    at_least(w.work, n1 * n2);
    for (std::size_t k = 0; k < n1 * n2; ++k) w.work[k] = M[k] + MATRIX_OFFSET;
  }
  auto work_score = [&](int i, int j) -> float& { return w.work[static_cast<std::size_t>(j - 1) * n1 + (i - 1)]; };
  auto start_score = [&](int i, int j) { return M[static_cast<std::size_t>(j - 1) * n1 + (i - 1)] + MATRIX_OFFSET; };

  Fill f;
  f.M = series ? w.work.data() : M.data();
  f.offset = series ? 0.0f : MATRIX_OFFSET;
  f.sense = sense;
  f.N1 = N1;
  f.N2 = N2;
  f.goe = sense * (GO + GE);
  f.ge = sge;
  f.local = LOCAL;
  f.bcol = w.bcol.data();
  f.brow = w.brow.data();
  f.trace = w.trace.data();
  f.askew = w.askew.data();
  f.outD = w.outD.data();
  f.outV = w.outV.data();
  f.outL = w.outL.data();
  f.rowD = w.rowD.data();
  f.rowV = w.rowV.data();
  f.rowL = w.rowL.data();
  f.rowT = w.rowT.data();
  f.lastcol = w.lastcol.data();
  f.lastrow = w.lastrow.data();

  auto code = [&](int i, int j) {
    const int s = (i - 1) / kLanes, r = (i - 1) % kLanes;
    return w.trace[(static_cast<std::size_t>(s) * steps + static_cast<std::size_t>(j + r - 1)) * kLanes + r];
  };

  for (int k = 1; k <= N_SUBOPT; ++k) {
    f.found = false;
    f.bi = f.bj = 0;
    // Totals of the last row and column; the borders when a block is empty.
    if (N1 > 0 && N2 > 0) {
      fill_strips(f);
    } else {
      for (int i = 0; i <= N1; ++i) w.lastcol[i] = w.bcol[i];
      for (int j = 0; j <= N2; ++j) w.lastrow[j] = w.brow[j];
    }
    w.lastcol[0] = w.brow[N2];
    w.lastrow[0] = w.bcol[N1];
    w.lastcol[N1] = w.lastrow[N2];

    // End point.
    int BI = N1, BJ = N2;
    float best = w.lastrow[N2];
    if (!LOCAL) {
      for (int i = N1 - 1; i >= std::max(N1 - oh, 1); --i)
        if (w.lastcol[i] < best) {
          best = w.lastcol[i];
          BI = i;
          BJ = N2;
        }
      for (int j = N2 - 1; j >= std::max(N2 - oh, 1); --j)
        if (w.lastrow[j] < best) {
          best = w.lastrow[j];
          BI = N1;
          BJ = j;
        }
    } else if (f.found) {
      best = f.best;
      BI = f.bi;
      BJ = f.bj;
    } else {
      BI = BJ = 0;
      best = (N1 > 0 && N2 > 0) ? 0.0f : w.lastrow[N2];
    }
    if (LOCAL && (!f.found || best > 0.0f)) IO_ROUTINES::WRTMSG(251, "align_lingp", {.R1 = MATRIX_OFFSET});
    SCORE = sense * best;

    // Traceback; a series always traces, so that its log rows describe the
    // alignment they are printed for.
    if (TRACE_LAST || k < N_SUBOPT || series) {
      if (!trace_affine(N1, N2, IA, IB, NALN, code, LOCAL_START, BI, BJ, MAXALN, "pntdp")) {
        if (series && k > 1) velk::units::close(14);
        return;
      }
    }
    if (series)
      series_step(k, N_SUBOPT, IA, IB, NALN, work_score, start_score, SCORE, SUBOPT_OFFSET,
                  "suboptimal_alignments.out");
  }
}

// ---------------------------------------------------------------------------

void ALIGN_LINGP_PROF2(std::span<const std::int16_t> M, int LD, int unused, int N1, int N2, int GO, int GE,
                       int& SCORE, std::span<int> IA, std::span<int> IB, int& NALN, int MAXALN, int OFFSET,
                       bool TRACE) {
  (void)unused;
  constexpr int kStart = -30000;
  if (N1 < 0 || N2 < 0) return;
  // Gap lengths are kept in 16 bits; longer blocks cannot be traced.
  if (std::max(N1, N2) >= 30000) {
    IO_ROUTINES::WRTMSG(223, "align_lingp_prof1", {.I1 = std::max(N1, N2), .I2 = 29999, .S1 = "16-bit trace"});
    return;
  }
  const std::size_t n1 = static_cast<std::size_t>(N1);
  std::vector<int> D((n1 + 1) * (N2 + 1), 0), V(N2 + 1, kStart), VS(N2 + 1, 0);
  std::vector<std::int16_t> T(std::max<std::size_t>(n1 * N2, 1), 0);
  auto d = [&](int i, int j) -> int& { return D[static_cast<std::size_t>(j) * (n1 + 1) + i]; };
  auto t = [&](int i, int j) -> std::int16_t& { return T[static_cast<std::size_t>(j - 1) * n1 + (i - 1)]; };
  for (int i = 1; i <= N1; ++i) {
    int h = kStart, hs = 0;
    for (int j = 1; j <= N2; ++j) {
      int lv, lh;
      int tv = GO + GE + d(i - 1, j);
      if (i > 1 && t(i - 1, j) > 0) tv = kStart;
      const int uv = V[j] + GE;
      if (tv >= uv) {
        V[j] = tv;
        VS[j] = i - 1;
        lv = 1;
      } else {
        V[j] = uv;
        lv = i - VS[j];
      }
      int th = GO + GE + d(i, j - 1);
      if (j > 1 && t(i, j - 1) < 0 && t(i, j - 1) != kStart) th = kStart;
      const int uh = h + GE;
      if (th >= uh) {
        h = th;
        hs = j - 1;
        lh = 1;
      } else {
        h = uh;
        lh = j - hs;
      }
      const int dd = d(i - 1, j - 1) + M[static_cast<std::size_t>(j - 1) * LD + (i - 1)] + OFFSET;
      const int m = std::max(V[j], h);
      if (dd >= m) {
        d(i, j) = dd;
        t(i, j) = 0;
      } else if (V[j] > h) {
        d(i, j) = V[j];
        t(i, j) = static_cast<std::int16_t>(lv);
      } else {
        d(i, j) = h;
        t(i, j) = static_cast<std::int16_t>(-lh);
      }
      if (d(i, j) <= 0) {
        d(i, j) = 0;
        t(i, j) = kStart;
      }
    }
  }
  SCORE = d(N1, N2);
  int BI = 0, BJ = 0;
  bool taken = false;
  for (int i = N1; i >= 1; --i)
    for (int j = N2; j >= 1; --j) {
      if (t(i, j) == kStart) continue;
      if (!taken || d(i, j) >= SCORE) {
        taken = true;
        SCORE = d(i, j);
        BI = i;
        BJ = j;
      }
    }
  if (!taken || d(BI, BJ) <= 0) IO_ROUTINES::WRTMSG(251, "align_lingp_prof1", {.I1 = OFFSET});
  if (TRACE) PNTDP_I(N1, N2, IA, IB, NALN, T, BI, BJ, MAXALN);
}

// ---------------------------------------------------------------------------

float GAPPEN(int I, int J, int I0, int J0, int N1, int N2, int OVERHANG, float WG, float GE, float C,
             std::span<const float> G) {
  int li = I - I0 - 1, lj = J - J0 - 1;
  // Residues opposite the very start or end of the other block.
  if (I0 == 0 || I == N1 + 1) lj = std::max(lj - OVERHANG, 0);
  if (J0 == 0 || J == N2 + 1) li = std::max(li - OVERHANG, 0);
  if (li <= 0 && lj <= 0) return 0.0f;
  const float length = static_cast<float>(li + lj) * GE - static_cast<float>(std::min(li, lj)) * C;
  if ((I0 == 0) != (J0 == 0)) return length;
  return G[static_cast<std::size_t>(I) * (N1 + 2) + I0] * WG + length;
}

namespace {

// PNTDP2's walk; false after an overflow of the lists.
bool trace_jumps(int N1, int N2, std::span<const int> TI, std::span<const int> TJ, int BI, int BJ, int MAXALN,
                 std::span<int> IA, std::span<int> IB, int& NALN, bool LOCAL) {
  const std::size_t ld = static_cast<std::size_t>(N1) + 1;
  auto ti = [&](int i, int j) { return TI[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; };
  auto tj = [&](int i, int j) { return TJ[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; };
  PathLists out(IA, IB, NALN, MAXALN, "pntdp2");
  // Residues behind the last pair.
  int n1t, n2t;
  if (LOCAL) {
    n1t = N1 - BI;
    n2t = N2 - BJ;
  } else if (BI >= 1 && BJ >= 1 && ti(BI, BJ) >= 1 && tj(BI, BJ) >= 1) {
    n1t = ti(BI, BJ) - 1;
    n2t = tj(BI, BJ) - 1;
  } else {
    // The end pair was never reached (outside the band): nothing is aligned.
    n1t = N1;
    n2t = N2;
  }
  n1t = std::clamp(n1t, 0, N1);
  n2t = std::clamp(n2t, 0, N2);
  for (int k = 0; k < n1t; ++k)
    if (!out.add(N1 - k, 0)) return false;
  for (int k = 0; k < n2t; ++k)
    if (!out.add(0, N2 - k)) return false;
  int i = N1 - n1t, j = N2 - n2t;
  while (i != 0 && j != 0) {
    const int t = ti(i, j), u = tj(i, j);
    // A start, or a cell that was never computed, ends the path.
    if (t == LOCAL_START || t < 1 || u < 1) break;
    if (!out.add(i, j)) return false;
    for (int k = 1; k < t; ++k)
      if (!out.add(i - k, 0)) return false;
    for (int k = 1; k < u; ++k)
      if (!out.add(0, j - k)) return false;
    i -= t;
    j -= u;
  }
  for (; i > 0; --i)
    if (!out.add(i, 0)) return false;
  for (; j > 0; --j)
    if (!out.add(0, j)) return false;
  out.reverse();
  return true;
}

}  // namespace

void PNTDP2(int N1, int N2, std::span<const int> TI, std::span<const int> TJ, int BI, int BJ, int MAXALN,
            std::span<int> IA, std::span<int> IB, int& NALN, bool LOCAL) {
  trace_jumps(N1, N2, TI, TJ, BI, BJ, MAXALN, IA, IB, NALN, LOCAL);
}

namespace {

// The jump tables of one variable-gap fill: totals D over 0..N1+1 x
// 0..N2+1, steps TI and TJ over 1..N1+1 x 1..N2+1 (by columns).
struct JumpTables {
  int N1 = 0, N2 = 0;
  std::vector<float> D;
  std::vector<int> TI, TJ;
  JumpTables(int n1, int n2)
      : N1(n1),
        N2(n2),
        D((static_cast<std::size_t>(n1) + 2) * (static_cast<std::size_t>(n2) + 2)),
        TI((static_cast<std::size_t>(n1) + 1) * (static_cast<std::size_t>(n2) + 1)),
        TJ(TI.size()) {}
  float& d(int i, int j) { return D[static_cast<std::size_t>(j) * (N1 + 2) + i]; }
  int& ti(int i, int j) { return TI[static_cast<std::size_t>(j - 1) * (N1 + 1) + (i - 1)]; }
  int& tj(int i, int j) { return TJ[static_cast<std::size_t>(j - 1) * (N1 + 1) + (i - 1)]; }
};

// Fills the tables for jumps of at most MAXGAP positions in either block
// and returns the end pair (BI, BJ) with its total; taken is false when a
// local fill found no cell.
struct JumpEnd {
  int BI = 0, BJ = 0;
  float SCORE = 0.0f;
  bool taken = false;
};

template <typename Score, typename Pen>
JumpEnd fill_jumps(JumpTables& t, Score a, Pen pen, float W, float S, bool LOCAL, int MAXGAP) {
  const int N1 = t.N1, N2 = t.N2;
  const float n1p = static_cast<float>(N1 + 1), n2p = static_cast<float>(N2 + 1);
  const float big = S * BIG_TOTAL;
  // Start totals; a cell that is not computed stays a path start.
  std::fill(t.TI.begin(), t.TI.end(), LOCAL_START);
  std::fill(t.TJ.begin(), t.TJ.end(), 0);
  if (LOCAL) {
    std::fill(t.D.begin(), t.D.end(), 0.0f);
  } else {
    std::fill(t.D.begin(), t.D.end(), big);
    t.d(0, 0) = 0.0f;
    for (int i = 1; i <= N1; ++i) t.d(i, 0) = pen(i + 1, 1, 0, 0);
    for (int j = 1; j <= N2; ++j) t.d(0, j) = pen(1, j + 1, 0, 0);
  }

  // Fill within the band.
  for (int i = 1; i <= N1 + 1; ++i) {
    const float x = static_cast<float>(i) / n1p;
    const int lo = std::max(1, static_cast<int>(n2p * (x - W)));
    const int hi = std::min(N2, static_cast<int>(n2p * (x + W)));
    for (int j = lo; j <= hi + 1; ++j) {
      if (!((i <= N1 && j <= N2) || (i == N1 + 1 && j == N2 + 1))) continue;
      float best = S * 8.5e37f;
      int bti = LOCAL_START, btj = 0;
      const float aij = (i <= N1 && j <= N2) ? a(i, j) : 0.0f;
      for (int i0 = std::max(i - MAXGAP, 0); i0 <= i - 1; ++i0)
        for (int j0 = std::max(j - MAXGAP, 0); j0 <= j - 1; ++j0) {
          const float cand = pen(i, j, i0, j0) + t.d(i0, j0) + aij;
          if (S * cand < S * best) {
            best = cand;
            bti = i - i0;
            btj = j - j0;
          }
        }
      t.d(i, j) = best;
      t.ti(i, j) = bti;
      t.tj(i, j) = btj;
      if (LOCAL && S * t.d(i, j) > 0.0f) {
        t.d(i, j) = 0.0f;
        t.ti(i, j) = LOCAL_START;
      }
    }
  }

  // End point.
  JumpEnd e;
  if (!LOCAL) {
    e.BI = N1 + 1;
    e.BJ = N2 + 1;
    e.SCORE = t.d(e.BI, e.BJ);
    e.taken = true;
    return e;
  }
  e.SCORE = big;
  for (int i = N1; i >= 1; --i)
    for (int j = N2; j >= 1; --j) {
      if (t.ti(i, j) == LOCAL_START) continue;
      if (!e.taken || S * t.d(i, j) < S * e.SCORE) {
        e.taken = true;
        e.SCORE = t.d(i, j);
        e.BI = i;
        e.BJ = j;
      }
    }
  return e;
}

// Where the cap cuts the best alignment: a jump longer than the cap between
// two cells of the capped path (its start, its pairs, its end pair, and the
// origin of a global alignment) that scores better than the path between
// them.  The path so mended is a valid alignment without the cap and scores
// better than the capped one, so a longer gap scores better; the best such
// jump is taken.  Its cost is that of the path's cells in pairs, far below
// the fill itself.  The gap named is the longest of the best uncapped path
// between the jump's two cells when that stretch is small (its own fill
// bounded by a fraction of the capped fill), else the jump itself.
struct CapCut {
  bool found = false;
  int residues = 0, after = 0;  // residues of the longer gap, block-1 position before it
};

std::atomic<bool> g_cap_check{true};

template <typename Score, typename Pen>
CapCut cap_cut(JumpTables& t, Score a, Pen pen, float S, bool LOCAL, int MAXGAP, int BI, int BJ) {
  struct Cell {
    int i, j;
  };
  std::vector<Cell> path;
  int i = BI, j = BJ;
  while (i >= 1 && j >= 1) {
    path.push_back({i, j});
    const int di = t.ti(i, j), dj = t.tj(i, j);
    if (di == LOCAL_START || di < 1 || dj < 1) break;
    i -= di;
    j -= dj;
  }
  // The cell the path starts from: a local start, a border cell or the
  // origin; a global path may also leave the origin directly.
  if (i < 1 || j < 1) path.push_back({std::max(i, 0), std::max(j, 0)});
  if (!LOCAL && (path.back().i != 0 || path.back().j != 0)) path.push_back({0, 0});
  std::reverse(path.begin(), path.end());

  CapCut cut;
  Cell from{0, 0}, to{0, 0};
  float best_gain = 0.0f;
  const int n = static_cast<int>(path.size());
  for (int b = 1; b < n; ++b) {
    const Cell q = path[static_cast<std::size_t>(b)];
    if (q.i < 1 || q.j < 1) continue;
    const float aq = (q.i <= t.N1 && q.j <= t.N2) ? a(q.i, q.j) : 0.0f;
    const float dq = t.d(q.i, q.j);
    for (int k = 0; k < b; ++k) {
      const Cell p = path[static_cast<std::size_t>(k)];
      if (q.i - p.i <= MAXGAP && q.j - p.j <= MAXGAP) break;  // later cells are closer still
      if (p.i >= q.i || p.j >= q.j) continue;
      const float dp = t.d(p.i, p.j);
      // Totals differ by rounding alone below this.
      const float tol = 1.0e-4f * (std::fabs(dq) + std::fabs(dp)) + 1.0e-3f;
      const float gain = S * (dq - (dp + pen(q.i, q.j, p.i, p.j) + aq));
      if (gain > tol && gain > best_gain) {
        best_gain = gain;
        cut = {true, std::max(q.i - p.i, q.j - p.j) - 1, p.i};
        from = p;
        to = q;
      }
    }
  }
  if (!cut.found) return cut;

  // The best path from `from` to `to` without the cap, when that stretch is
  // small enough to cost a fraction of the fill: its longest gap is the one
  // named (the jump found above otherwise).
  const int h = to.i - from.i, w = to.j - from.j;
  const long long area = static_cast<long long>(h) * w;
  if (area * area > static_cast<long long>(t.N1 + t.N2 + 2) * MAXGAP * MAXGAP) return cut;
  // Cells (from.i + r, from.j + c), r = 1..h, c = 1..w; the start is (0, 0).
  std::vector<float> E(static_cast<std::size_t>(area));
  std::vector<int> back(static_cast<std::size_t>(area));
  auto at = [&](int r, int c) { return static_cast<std::size_t>(r - 1) * w + (c - 1); };
  const float d0 = t.d(from.i, from.j);
  for (int r = 1; r <= h; ++r)
    for (int c = 1; c <= w; ++c) {
      const int i = from.i + r, j = from.j + c;
      // Only the end pair lies beyond the last row or column.
      if ((i > t.N1) != (j > t.N2)) {
        E[at(r, c)] = S * 8.5e37f;
        back[at(r, c)] = -1;
        continue;
      }
      const float aij = (i <= t.N1 && j <= t.N2) ? a(i, j) : 0.0f;
      float best = d0 + pen(i, j, from.i, from.j) + aij;
      int arg = -1;
      for (int r0 = 1; r0 < r; ++r0)
        for (int c0 = 1; c0 < c; ++c0) {
          const float cand = E[at(r0, c0)] + pen(i, j, from.i + r0, from.j + c0) + aij;
          if (S * cand < S * best) {
            best = cand;
            arg = static_cast<int>(at(r0, c0));
          }
        }
      E[at(r, c)] = best;
      back[at(r, c)] = arg;
    }
  CapCut longest{true, 0, 0};
  for (int k = static_cast<int>(at(h, w)); k >= 0;) {
    const int r = k / w + 1, c = k % w + 1, prev = back[static_cast<std::size_t>(k)];
    const int r0 = prev < 0 ? 0 : prev / w + 1, c0 = prev < 0 ? 0 : prev % w + 1;
    const int len = std::max(r - r0, c - c0) - 1;
    if (len > longest.residues) longest = {true, len, from.i + r0};
    k = prev;
  }
  return longest.residues >= MAXGAP ? longest : cut;
}

// A second witness, for a capped path that strays far from the better one:
// the best global path under gap costs made linear (the opening of a gap
// after block-1 position i0 charged as a jump to i0 + 1, every gapped
// residue GE), found in one pass over the band without any cap, and then
// scored exactly, each of its pairs reached by the capped path to it where
// that is better.  When the path so made scores better than the capped
// one, it is a valid alignment without the cap with a longer gap: that
// gap is named.
template <typename Score, typename Pen>
CapCut linear_witness(JumpTables& t, Score a, Pen pen, float W, float S, float GE, int MAXGAP, float capped) {
  const int N1 = t.N1, N2 = t.N2;
  const std::size_t ld = static_cast<std::size_t>(N2) + 2;
  const float inf = std::numeric_limits<float>::infinity();
  // S x totals: P ends on a pair (the origin counts as one), Q in a gap.
  std::vector<float> P((static_cast<std::size_t>(N1) + 2) * ld, inf), Q(P.size(), inf);
  std::vector<std::uint8_t> from(P.size(), 0);  // P: 0 from P, 1 from Q; Q: 2 up, 3 left, 4 open up, 5 open left
  std::vector<std::uint8_t> qfrom(P.size(), 0);
  auto at = [&](int i, int j) { return static_cast<std::size_t>(i) * ld + static_cast<std::size_t>(j); };
  // Opening after block-1 position i0: a one-residue gap of block 2 between
  // pairs (i0, j0) and (i0 + 1, j0 + 2), less that residue.
  auto open = [&](int i0) {
    const int j0 = i0 == 0 ? 0 : 1;
    return S * (pen(i0 + 1, j0 + 2, i0, j0) - GE);
  };
  const float e = S * GE;
  const float n1p = static_cast<float>(N1 + 1), n2p = static_cast<float>(N2 + 1);
  P[at(0, 0)] = 0.0f;
  for (int i = 0; i <= N1 + 1; ++i) {
    const float x = static_cast<float>(i) / n1p;
    const int lo = std::max(1, static_cast<int>(n2p * (x - W))), hi = std::min(N2, static_cast<int>(n2p * (x + W)));
    for (int j = 0; j <= N2 + 1; ++j) {
      if (i == 0 && j == 0) continue;
      const bool end = i == N1 + 1 && j == N2 + 1;
      if (i <= N1 && j <= N2) {
        // The gap state: one more residue of block 1 (up) or block 2 (left).
        float best = inf;
        std::uint8_t how = 0;
        auto take = [&](float v, std::uint8_t h) {
          if (v < best) best = v, how = h;
        };
        if (i >= 1) take(Q[at(i - 1, j)] + e, 2), take(P[at(i - 1, j)] + open(i - 1) + e, 4);
        if (j >= 1) take(Q[at(i, j - 1)] + e, 3), take(P[at(i, j - 1)] + open(i) + e, 5);
        Q[at(i, j)] = best;
        qfrom[at(i, j)] = how;
      }
      // A pair within the band, or the end pair.
      if (i >= 1 && j >= 1 && ((i <= N1 && j <= N2 && j >= lo && j <= hi + 1) || end)) {
        const float viaP = P[at(i - 1, j - 1)], viaQ = Q[at(i - 1, j - 1)];
        const float sa = end ? 0.0f : S * a(i, j);
        P[at(i, j)] = std::min(viaP, viaQ) + sa;
        from[at(i, j)] = viaQ < viaP ? 1 : 0;
      }
    }
  }
  CapCut cut;
  if (!(P[at(N1 + 1, N2 + 1)] < inf)) return cut;
  // The pairs of that path, from the end pair back to the origin.
  std::vector<std::pair<int, int>> pairs{{N1 + 1, N2 + 1}};
  int i = N1 + 1, j = N2 + 1;
  bool in_pair = true;
  while (i > 0 || j > 0) {
    if (in_pair) {
      in_pair = from[at(i, j)] == 0;
      --i, --j;
      if (in_pair) pairs.push_back({i, j});
    } else {
      const std::uint8_t h = qfrom[at(i, j)];
      if (h == 2 || h == 4) --i;
      else --j;
      if (h >= 4) {
        in_pair = true;
        pairs.push_back({i, j});
      }
    }
    if (i < 0 || j < 0) return cut;
  }
  if (pairs.back() != std::pair<int, int>{0, 0}) pairs.push_back({0, 0});
  // Its exact total, where each of its pairs may instead be reached by the
  // capped path to it (its total in the capped fill) when that is better;
  // the longest gap taken since the last such pair.
  float total = 0.0f;
  int longest = 0, after = 0;
  for (std::size_t k = pairs.size() - 1; k >= 1; --k) {
    const auto [i0, j0] = pairs[k];
    const auto [i1, j1] = pairs[k - 1];
    const bool inner = i1 <= N1 && j1 <= N2;
    const float on = total + pen(i1, j1, i0, j0) + (inner ? a(i1, j1) : 0.0f);
    if (inner && t.ti(i1, j1) != LOCAL_START && S * t.d(i1, j1) <= S * on) {
      total = t.d(i1, j1);
      longest = after = 0;
      continue;
    }
    total = on;
    const int len = std::max(i1 - i0, j1 - j0) - 1;
    if (len > longest) longest = len, after = i0;
  }
  cut.residues = longest;
  cut.after = after;
  const float tol = 1.0e-4f * (std::fabs(total) + std::fabs(capped)) + 1.0e-3f;
  cut.found = S * (capped - total) > tol && cut.residues >= MAXGAP;
  return cut;
}

}  // namespace

void SET_CAP_CHECK(bool on) { g_cap_check.store(on, std::memory_order_relaxed); }

void ALIGN_VARGP(std::span<const float> M, int N1, int N2, float WG, float GE, float C, float& SCORE,
                 std::span<int> IA, std::span<int> IB, int& NALN, int MAXALN, int DIAG, float S, int& OVERHANG,
                 bool LOCAL, float MATRIX_OFFSET, std::span<const float> G, int MAXGAP, int N_SUBOPT,
                 float SUBOPT_OFFSET, bool TRACE_LAST) {
  if (N_SUBOPT < 1 || N_SUBOPT > 99999) IO_ROUTINES::WRTMSG(218, "align_vargp", {.I1 = N_SUBOPT});
  if (MAXALN < std::max(N1, N2) + 1)
    IO_ROUTINES::WRTMSG(223, "align_vargp", {.I1 = std::max(N1, N2) + 1, .I2 = MAXALN, .S1 = "MAXRES"});
  OVERHANG = std::max(OVERHANG, 0);
  if (LOCAL && OVERHANG > 0) IO_ROUTINES::WRTMSG(980, "align_vargp");
  if (N1 < 0 || N2 < 0) return;
  // A jump of at most MAXGAP positions: below 1 no pair can be reached.
  if (MAXGAP < 1) {
    IO_ROUTINES::WRTMSG(928, "align_vargp", {.I1 = MAXGAP});
    return;
  }

  // Band half-width.
  const float n1p = static_cast<float>(N1 + 1), n2p = static_cast<float>(N2 + 1);
  const float W = static_cast<float>(DIAG) / 1.4142135f * (n2p / n1p + n1p / n2p) / std::sqrt(n1p * n1p + n2p * n2p);

  // Working scores with the virtual end pair (N1+1, N2+1) of score 0.
  const std::size_t la = static_cast<std::size_t>(N1) + 1;
  std::vector<float> A(la * (N2 + 1), 0.0f);
  auto a = [&](int i, int j) -> float& { return A[static_cast<std::size_t>(j - 1) * la + (i - 1)]; };
  auto m0 = [&](int i, int j) { return M[static_cast<std::size_t>(j - 1) * N1 + (i - 1)] + MATRIX_OFFSET; };
  for (int j = 1; j <= N2; ++j)
    for (int i = 1; i <= N1; ++i) a(i, j) = m0(i, j);
  if (N_SUBOPT < 1) return;

  JumpTables t(N1, N2);
  auto pen = [&](int i, int j, int i0, int j0) { return GAPPEN(i, j, i0, j0, N1, N2, OVERHANG, WG, GE, C, G); };

  for (int k = 1; k <= N_SUBOPT; ++k) {
    const JumpEnd e = fill_jumps(t, a, pen, W, S, LOCAL, MAXGAP);
    SCORE = e.SCORE;
    if (LOCAL) {
      if (!e.taken || S * t.d(e.BI, e.BJ) > S * MATRIX_OFFSET) IO_ROUTINES::WRTMSG(251, "align_vargp");
      // Without any local path the alignment is empty and so is its total.
      if (!e.taken) SCORE = 0.0f;
    }

    // A cap shorter than the blocks can cut the best path: the log names
    // the cap and the longer gap that would score better.
    if (k == 1 && MAXGAP < std::max(N1, N2) + 1 && e.taken && g_cap_check.load(std::memory_order_relaxed)) {
      CapCut c = cap_cut(t, a, pen, S, LOCAL, MAXGAP, e.BI, e.BJ);
      if (!c.found && !LOCAL) c = linear_witness(t, a, pen, W, S, GE, MAXGAP, e.SCORE);
      if (c.found) IO_ROUTINES::WRTMSG(969, "align_vargp", {.I1 = MAXGAP, .I2 = c.residues, .I3 = c.after});
    }

    const bool series = N_SUBOPT >= 2;
    if (TRACE_LAST || k < N_SUBOPT || series) {
      if (!trace_jumps(N1, N2, t.TI, t.TJ, e.BI, e.BJ, MAXALN, IA, IB, NALN, LOCAL)) {
        if (series && k > 1) velk::units::close(14);
        return;
      }
    }
    if (series)
      series_step(k, N_SUBOPT, IA, IB, NALN, a, m0, SCORE, SUBOPT_OFFSET, "suboptimal_alignments2d.out");
  }
}

}  // namespace COMPARE_ROUTINES
