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
#include "support/vector_lanes.h"

namespace BUILD_PROFILE_MODULE {

namespace {

constexpr int W = HitLanes::WIDTH;
using V = int __attribute__((vector_size(W * sizeof(int))));

// Trace codes beyond this many bytes for one fill: the hit is aligned
// alone instead.
constexpr std::size_t kCodeBytes = std::size_t{64} << 20;

struct HitFill {
  const std::int16_t* pssm = nullptr;  // PSSM(1, 1); type r's scores from (r - 1) ld
  std::ptrdiff_t ld = 0;
  int npos = 0, nrr = 0, ioffset = 0, g = 0, e = 0, lmax = 0;
  const int* seq[W] = {};
  int len[W] = {};
  int* codes = nullptr;  // (lmax + 1) x (npos + 1) x W
  int *score = nullptr, *ibest = nullptr, *jbest = nullptr;
};

__attribute__((target_clones("avx2", "default"))) void fill_hits(const HitFill& f) {
  constexpr int NONE = std::numeric_limits<int>::min() / 4;
  // A lane past its hit's end scores this low, so that its cells stay
  // small; they are never read.
  constexpr int PAST = -(1 << 28);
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
    for (int k = 0; k < W; ++k) {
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
    const V jm1 = V{} + (j - 1), jv = V{} + j;
    for (int i = 1; i <= npos; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const V iv = V{} + i;
      const V dopen = tup <= zero ? up + ge : V{} + NONE;
      const V dext = del + e;
      const auto dnew = dopen >= dext;
      del = dnew ? dopen : dext;
      del_start = dnew ? iv - 1 : del_start;
      const V tl = LANES_LOAD(V, Tp + ui * W);
      const V iopen = (tl >= zero) | (tl == start) ? LANES_LOAD(V, &Mp[ui * W]) + ge : V{} + NONE;
      const V iext = LANES_LOAD(V, &ins[ui * W]) + e;
      const auto inew = iopen >= iext;
      const V is = inew ? iopen : iext;
      const V istart = inew ? jm1 : LANES_LOAD(V, &ins_start[ui * W]);
      LANES_STORE(&ins[ui * W], is);
      LANES_STORE(&ins_start[ui * W], istart);
      const V diag = LANES_LOAD(V, &Mp[(ui - 1) * W]) + LANES_LOAD(V, &sc[ui * W]);
      const V gap = del > is ? del : is;
      const V best = diag >= gap ? diag : gap;
      const auto positive = best > zero;
      const V v = positive ? best : zero;
      const V t = positive ? (diag >= gap ? zero : (del > is ? iv - del_start : istart - jv)) : start;
      col_ibest = v > col_best ? iv : col_ibest;
      col_best = v > col_best ? v : col_best;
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

}  // namespace

HitLanes::HitLanes(const velk::FArray<std::int16_t, 2>& PSSM, int npos, int nrr, int ioffset, int igap1, int igap2)
    : pssm_(&PSSM), npos_(npos), nrr_(nrr), ioffset_(ioffset), g_(igap1), e_(igap2) {}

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
