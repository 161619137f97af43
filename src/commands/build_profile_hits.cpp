// Profile search: the hits of a scan aligned several at a time.  Each lane
// of a vector of 32-bit integers fills the table of a hit of its own, one
// column (sequence residue) at a time down the profile positions, making
// align_hit's choices in the same order; the trace codes of every lane are
// kept, lane by lane within each cell, and traced back one hit at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "commands/build_profile_module.h"
#include "routines/io_routines.h"
#include "support/striped_fill.h"
#include "support/vector_lanes.h"

namespace BUILD_PROFILE_MODULE {

namespace {

constexpr int W = HitLanes::WIDTH;
using V = int __attribute__((vector_size(W * sizeof(int))));

// A hit whose lane of trace codes would take the lanes beyond this many
// bytes (a chain of some 1,600 residues against 330 positions) is aligned
// alone instead, in the room of one table.
constexpr std::size_t kCodeBytes = std::size_t{32} << 20;

struct HitFill {
  const std::int16_t* pssm = nullptr;  // PSSM(1, 1); type r's scores from (r - 1) ld
  std::ptrdiff_t ld = 0;
  // The pair scores of position i by type t at bytype[32 i + t] (type 0
  // for the types outside 1..nrr, type 31 for a lane past its hit's end).
  const int* bytype = nullptr;
  int npos = 0, nrr = 0, ioffset = 0, g = 0, e = 0, lmax = 0;
  const int* seq[W] = {};
  int len[W] = {};
  int* codes = nullptr;  // (lmax + 1) x (npos + 1) x W
  int *score = nullptr, *ibest = nullptr, *jbest = nullptr;
};

// A lane past its hit's end scores this low, so that its cells stay small;
// they are never read.
constexpr int PAST = -(1 << 28);
constexpr int PAST_TYPE = 31;

// The scores of column j are picked from the rows by type by each lane's
// residue type (ByType), or laid out lane by lane from the matrix.
template <bool ByType>
[[gnu::always_inline]] inline void fill_body(const HitFill& f) {
  constexpr int NONE = std::numeric_limits<int>::min() / 4;
  const int npos = f.npos, e = f.e, ge = f.g + f.e;
  const auto n1 = static_cast<std::size_t>(npos) + 1;
  // Work rows of n1 x W elements: scores of columns j - 1 and j, the
  // insertion states and their starts, the scores of column j by position.
  std::vector<int> Mp(n1 * W, 0), Mc(n1 * W, 0), ins(n1 * W, NONE), ins_start(n1 * W, 0), sc(n1 * W, 0);
  const V start = V{} + TRACE_START, zero = V{};
  for (std::size_t i = 0; i < n1; ++i) LANES_STORE(f.codes + i * W, start);
  for (int k = 0; k < W; ++k) f.score[k] = f.ibest[k] = f.jbest[k] = 0;
  for (int j = 1; j <= f.lmax; ++j) {
    // The scores of this column by position, lane by lane.
    V types = V{} + PAST_TYPE;
    for (int k = 0; k < W && ByType; ++k)
      if (j <= f.len[k]) {
        const int r = f.seq[k][j - 1];
        types[k] = r >= 1 && r <= f.nrr ? r : 0;
      }
    for (int k = 0; k < W && !ByType; ++k) {
      int* const s = sc.data() + k;
      if (j > f.len[k]) {
        for (int i = 1; i <= npos; ++i) s[static_cast<std::size_t>(i) * W] = PAST;
        continue;
      }
      const int r = f.seq[k][j - 1];
      const std::int16_t* const col = r >= 1 && r <= f.nrr ? f.pssm + (r - 1) * f.ld : nullptr;
      for (int i = 1; i <= npos; ++i) s[static_cast<std::size_t>(i) * W] = (col ? col[i - 1] : 0) + f.ioffset;
    }
    const int* const Tp = f.codes + (static_cast<std::size_t>(j) - 1) * n1 * W;
    int* const Tc = f.codes + static_cast<std::size_t>(j) * n1 * W;
    LANES_STORE(Tc, start);
    V up = zero, tup = start, del = V{} + NONE, del_start = zero, col_best = zero, col_ibest = zero;
    const V jm1 = V{} + (j - 1), jv = V{} + j, none = V{} + NONE;
    for (int i = 1; i <= npos; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const V iv = V{} + i;
      // Masks of all bits or none, and choices made with them.
      auto pick = [](V m, V x, V y) { return (x & m) | (y & ~m); };
      const V dopen = pick(tup <= zero, up + ge, none);
      const V dext = del + e;
      const V dnew = dopen >= dext;
      del = pick(dnew, dopen, dext);
      del_start = pick(dnew, iv - 1, del_start);
      const V tl = LANES_LOAD(V, Tp + ui * W);
      // Not an insertion: a code of 0 or above, or the start code (the
      // insertion codes lie between -(1 << 30) and -1, the only codes
      // whose top two bits are both set).
      const V not_ins = (tl >> 30) != V{} - 1;
      const V iopen = pick(not_ins, LANES_LOAD(V, &Mp[ui * W]) + ge, none);
      const V iext = LANES_LOAD(V, &ins[ui * W]) + e;
      const V inew = iopen >= iext;
      const V is = pick(inew, iopen, iext);
      const V istart = pick(inew, jm1, LANES_LOAD(V, &ins_start[ui * W]));
      LANES_STORE(&ins[ui * W], is);
      LANES_STORE(&ins_start[ui * W], istart);
      V pair;
      if constexpr (ByType) {
        const int* const row = f.bytype + ui * 32;
#if defined(__clang__)
        for (int k = 0; k < W; ++k) pair[k] = row[types[k]];
#else
        pair = __builtin_shuffle(LANES_LOAD(V, row), LANES_LOAD(V, row + W), types);
#endif
      } else {
        pair = LANES_LOAD(V, &sc[ui * W]);
      }
      const V diag = LANES_LOAD(V, &Mp[(ui - 1) * W]) + pair;
      const V del_wins = del > is;
      const V gap = pick(del_wins, del, is);
      const V diag_wins = diag >= gap;
      const V best = pick(diag_wins, diag, gap);
      const V positive = best > zero;
      const V v = best & positive;
      const V t = pick(positive, pick(diag_wins, zero, pick(del_wins, iv - del_start, istart - jv)), start);
      const V raise = v > col_best;
      col_ibest = pick(raise, iv, col_ibest);
      col_best = pick(raise, v, col_best);
      LANES_STORE(&Mc[ui * W], v);
      LANES_STORE(Tc + ui * W, t);
      up = v;
      tup = t;
    }
    for (int k = 0; k < W; ++k)
      if (j <= f.len[k] && col_best[k] > f.score[k]) {
        f.score[k] = col_best[k];
        f.ibest[k] = col_ibest[k];
        f.jbest[k] = j;
      }
    std::swap(Mp, Mc);
  }
}

[[gnu::always_inline]] inline void fill_either(const HitFill& f) {
  if (f.bytype)
    fill_body<true>(f);
  else
    fill_body<false>(f);
}

// Compiled for each instruction set; the widest the lanes in use allow is
// taken (velk::striped::lanes(), which tests narrow to reach the others).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx512f"))) void fill_avx512(const HitFill& f) { fill_either(f); }
__attribute__((target("avx2"))) void fill_avx2(const HitFill& f) { fill_either(f); }
#endif
void fill_plain(const HitFill& f) { fill_either(f); }

void fill_hits(const HitFill& f) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  const int w = velk::striped::lanes();
  if (w >= 32) return fill_avx512(f);
  if (w >= 16) return fill_avx2(f);
#endif
  fill_plain(f);
}

}  // namespace

HitLanes::HitLanes(const velk::FArray<std::int16_t, 2>& PSSM, int npos, int nrr, int ioffset, int igap1, int igap2)
    : pssm_(&PSSM), npos_(npos), nrr_(nrr), ioffset_(ioffset), g_(igap1), e_(igap2) {
  static_assert(W == 16, "the rows by type are two vectors of lanes");
  if (npos < 1 || nrr < 1 || nrr >= PAST_TYPE) return;
  bytype_.assign((static_cast<std::size_t>(npos) + 1) * 32, 0);
  for (int i = 1; i <= npos; ++i) {
    int* const row = bytype_.data() + static_cast<std::size_t>(i) * 32;
    for (int t = 0; t < 32; ++t) row[t] = t == PAST_TYPE ? PAST : ioffset + (t >= 1 && t <= nrr ? PSSM(i, t) : 0);
  }
}

void HitLanes::fill(std::span<const std::span<const int>> seqs) {
  seqs_.assign(seqs.begin(), seqs.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(seqs.size()), W));
  const std::size_t per_column = (static_cast<std::size_t>(std::max(npos_, 0)) + 1) * W * sizeof(int);
  HitFill f;
  for (int k = 0; k < W; ++k) {
    filled_[k] = false;
    if (k >= static_cast<int>(seqs_.size())) continue;
    const auto len = seqs_[static_cast<std::size_t>(k)].size();
    if ((len + 1) * per_column > kCodeBytes) continue;
    filled_[k] = true;
    f.seq[k] = seqs_[static_cast<std::size_t>(k)].data();
    f.len[k] = static_cast<int>(len);
    f.lmax = std::max(f.lmax, f.len[k]);
  }
  // Without positions or types the hits go to align_hit.
  if (npos_ < 1 || nrr_ < 1) {
    for (bool& b : filled_) b = false;
    return;
  }
  const std::size_t need = (static_cast<std::size_t>(f.lmax) + 1) * (static_cast<std::size_t>(npos_) + 1) * W;
  if (need > room_) {
    room_ = need + need / 4;
    codes_.reset(new int[room_]);
  }
  f.pssm = &(*pssm_)(1, 1);
  f.ld = pssm_->extent(1);
  f.npos = npos_;
  f.nrr = nrr_;
  f.ioffset = ioffset_;
  f.g = g_;
  f.e = e_;
  f.codes = codes_.get();
  f.bytype = bytype_.empty() ? nullptr : bytype_.data();
  f.score = score_;
  f.ibest = ibest_;
  f.jbest = jbest_;
  fill_hits(f);
}

void HitLanes::result(int k, int& score, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln,
                      int maxaln) {
  const std::span<const int> s = seqs_[static_cast<std::size_t>(k)];
  if (!filled_[k]) {
    align_hit(*pssm_, s, npos_, static_cast<int>(s.size()), g_, e_, score, IALN1, IALN2, naln, maxaln, ioffset_, nrr_);
    return;
  }
  score = score_[k];
  naln = 0;
  if (ibest_[k] == 0 || score <= 0) {
    IO_ROUTINES::WRTMSG(251, "align_lingp_prof4", {.I1 = ioffset_});
    return;
  }
  trace_codes(codes_.get() + k, W, static_cast<std::ptrdiff_t>(npos_ + 1) * W, IALN1, IALN2, naln, ibest_[k],
              jbest_[k], maxaln);
}

}  // namespace BUILD_PROFILE_MODULE
