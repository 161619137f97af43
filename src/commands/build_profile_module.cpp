// Profile search: position-based sequence weights with the pseudo-count
// scoring matrix (16-bit), the affine-gap local aligners of a profile
// against one sequence (score-only in linear memory; full matrices with
// traceback), and the writers of an aligned hit into the profile.
#include "commands/build_profile_module.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "definitions/residues_common.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"

namespace BUILD_PROFILE_MODULE {

// ---------------------------------------------------------------------------
// Weights and scoring matrix.
// ---------------------------------------------------------------------------

void GET_SEQ_WGHT(const velk::FArray<int, 2>& PROFILE, int nseq, int npos, velk::FArray<float, 1>& W,
                  velk::FArray<float, 1>& A, velk::FArray<float, 1>& B, int nrr, velk::FArray<float, 2>& F,
                  bool gap_as_residue) {
  const int nt = gap_as_residue ? nrr : nrr - 1;
  W.resize1(1, std::max(nseq, 1), false);
  A.resize1(1, std::max(npos, 1), false);
  B.resize1(1, std::max(npos, 1), false);
  F.resize2(1, std::max(npos, 1), 1, std::max(nrr, 1), false);
  W.fill(0.0f);
  A.fill(0.0f);
  B.fill(0.0f);
  F.fill(0.0f);
  std::vector<double> w(static_cast<std::size_t>(std::max(nseq, 0)) + 1, 0.0);
  std::vector<int> count(static_cast<std::size_t>(nrr) + 1);
  // 1-3. Per position: type counts, types present, raw weight shares.
  for (int i = 1; i <= npos; ++i) {
    std::fill(count.begin(), count.end(), 0);
    for (int s = 1; s <= nseq; ++s) {
      const int r = PROFILE(i, s);
      if (r >= 1 && r <= nrr) ++count[static_cast<std::size_t>(r)];
    }
    int types = 0;
    for (int r = 1; r <= nt; ++r) types += count[static_cast<std::size_t>(r)] > 0;
    B(i) = static_cast<float>(types);
    for (int s = 1; s <= nseq; ++s) {
      const int r = PROFILE(i, s);
      if (r < 1 || r > nt) continue;
      const double v = 1.0 / (count[static_cast<std::size_t>(r)] * static_cast<double>(types));
      w[static_cast<std::size_t>(s)] += v;
      A(i) += static_cast<float>(v);
    }
  }
  // 4. Normalised weights.
  double total = 0.0;
  for (int s = 1; s <= nseq; ++s) total += w[static_cast<std::size_t>(s)];
  for (int s = 1; s <= nseq; ++s) W(s) = total > 0.0 ? static_cast<float>(w[static_cast<std::size_t>(s)] / total) : 0.0f;
  // 5. Weighted frequencies over all sequences, gaps included in the total.
  if (total <= 0.0) return;
  for (int i = 1; i <= npos; ++i) {
    for (int s = 1; s <= nseq; ++s) {
      const int r = PROFILE(i, s);
      if (r >= 1 && r <= nt) F(i, r) += static_cast<float>(w[static_cast<std::size_t>(s)] / total);
    }
  }
}

namespace {
// A real score into 16 bits: rounded half away from zero, saturated.
std::int16_t to16(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -32768.0) return std::numeric_limits<std::int16_t>::min();
  if (v >= 32767.0) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::lround(v));
}
}  // namespace

void GET_PSSM_PC1(velk::FArray<std::int16_t, 2>& PSSM, int npos, int nseq, const velk::FArray<int, 2>& IRR,
                  int nrr, const velk::FArray<int, 2>& PROFILE, int ioffset, float x) {
  // 1. Matrix 0, weights and frequencies without the gap type.
  PSSM.resize2(1, std::max(npos, 1), 1, std::max(nrr, 1), false);
  PSSM.fill(0);
  velk::FArray<float, 1> W, A, B;
  velk::FArray<float, 2> F;
  GET_SEQ_WGHT(PROFILE, nseq, npos, W, A, B, nrr, F, false);
  if (x == 0.0f) return;
  const int naa = std::min(nrr - 1, 20);
  // exp(x (IRR + offset)) per type pair, the same for every position.
  velk::FArray<double, 2> e;
  e.resize2(1, std::max(naa, 1), 1, std::max(naa, 1), false);
  for (int k = 1; k <= naa; ++k)
    for (int j = 1; j <= naa; ++j) e(k, j) = std::exp(static_cast<double>(x) * (IRR(k, j) + ioffset));
  // 2. Pseudo-counts, combined frequency, log-odds score per type.
  for (int i = 1; i <= npos; ++i) {
    const double bm1 = B(i) - 1.0;
    for (int k = 1; k <= naa; ++k) {
      const double pk = BACK_PROB[k - 1];
      double g = 0.0;
      for (int j = 1; j <= naa; ++j)
        if (F(i, j) > 0.0f) g += e(k, j) * pk * F(i, j);
      const double q = (bm1 * F(i, k) + 10.0 * g) / (bm1 + 10.0);
      // A position without amino acids (q = 0) has no log-odds: lowest score.
      const double s = q > 0.0 ? std::log(q / pk) / x : -std::numeric_limits<double>::infinity();
      PSSM(i, k) = to16(std::isinf(s) ? s : static_cast<double>(std::lround(s)) - ioffset);
    }
  }
}

// ---------------------------------------------------------------------------
// Profile-sequence alignment.
// ---------------------------------------------------------------------------

void FASTLDP_SCOREONLY(const velk::FArray<std::int16_t, 2>& PSSM, std::span<const int> seq, int npos, int len,
                       int igap1, int igap2, int nrr, int ioffset, int& score) {
  const int g = igap1, e = igap2;
  // Work rows are kept between calls of one thread: no allocation per
  // sequence in the database scan.
  thread_local std::vector<int> H, Fv, row;
  H.assign(static_cast<std::size_t>(len) + 1, 0);
  Fv.assign(static_cast<std::size_t>(len) + 1, 0);
  row.assign(static_cast<std::size_t>(nrr) + 1, 0);
  // 1. Borders carry the gap costs.
  for (int j = 1; j <= len; ++j) {
    H[static_cast<std::size_t>(j)] = g + j * e;
    Fv[static_cast<std::size_t>(j)] = 2 * g + j * e;
  }
  score = 0;
  for (int i = 1; i <= npos; ++i) {
    // 2. Offset scores of this position.
    for (int r = 1; r <= nrr; ++r) row[static_cast<std::size_t>(r)] = ioffset + PSSM(i, r);
    int diag = H[0];
    H[0] = g + i * e;
    int E = 2 * g + i * e;
    int left = H[0];
    // 3. The row; only the diagonal term is clamped at 0.
    for (int j = 1; j <= len; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      E = std::max(E, left + g) + e;
      Fv[uj] = std::max(H[uj] + g, Fv[uj]) + e;
      const int r = seq[uj - 1];
      const int d = std::max((r >= 1 && r <= nrr ? row[static_cast<std::size_t>(r)] : 0) + diag, 0);
      const int v = std::max({E, d, Fv[uj]});
      diag = H[uj];
      H[uj] = v;
      left = v;
      score = std::max(score, v);
    }
  }
}

void ALIGN_LINGP_PROF5(const velk::FArray<std::int16_t, 2>& PSSM, std::span<const int> seq, int npos, int len,
                       int igap1, int igap2, int& score, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2,
                       int& naln, int maxaln, int ioffset, int nrr, bool trace) {
  const int g = igap1, e = igap2;
  // "No state" lies far below every reachable value.
  constexpr int NONE = std::numeric_limits<int>::min() / 4;
  // 1. Scores 0, codes "start" on the borders; gap lengths are 32-bit
  // codes.  The tables are kept between calls of one thread (the database
  // scan aligns every hit): they grow along the sequence when needed, and
  // every inner cell is written before it is read.
  thread_local velk::FArray<int, 2> M, T;
  if (M.ubound(1) != npos || M.ubound(2) < len || !M.allocated()) {
    M.resize2(0, npos, 0, len, false);
    T.resize2(0, npos, 0, len, false);
  }
  for (int i = 0; i <= npos; ++i) {
    M(i, 0) = 0;
    T(i, 0) = TRACE_START;
  }
  for (int j = 0; j <= len; ++j) {
    M(0, j) = 0;
    T(0, j) = TRACE_START;
  }
  std::vector<int> ins(static_cast<std::size_t>(npos) + 1, NONE), ins_start(static_cast<std::size_t>(npos) + 1, 0);
  score = 0;
  int ibest = 0, jbest = 0;
  naln = 0;
  // 2. Sequence residues outer, profile positions inner; columns j - 1
  // and j of the tables (element i is position i) and the residue's
  // scores by position (element i - 1) as pointers.
  const std::size_t ld = static_cast<std::size_t>(npos) + 1;
  int* const Mt = M.data();
  int* const Tt = T.data();
  for (int j = 1; j <= len; ++j) {
    int del = NONE, del_start = 0, del_len = 0;
    const int r = seq[static_cast<std::size_t>(j - 1)];
    const int* const Mp = Mt + (static_cast<std::size_t>(j) - 1) * ld;
    const int* const Tp = Tt + (static_cast<std::size_t>(j) - 1) * ld;
    int* const Mc = Mt + static_cast<std::size_t>(j) * ld;
    int* const Tc = Tt + static_cast<std::size_t>(j) * ld;
    const std::int16_t* const col = r >= 1 && r <= nrr ? &PSSM(1, r) : nullptr;
    for (int i = 1; i <= npos; ++i) {
      // Deletion: profile positions without residue, along i.
      const int dopen = Tc[i - 1] <= 0 ? Mc[i - 1] + g + e : NONE;
      const int dext = del == NONE ? NONE : del + e;
      if (dopen >= dext) {
        del = dopen;
        del_len = 1;
        del_start = i - 1;
      } else {
        del = dext;
        del_len = i - del_start;
      }
      // Insertion: residues without profile position, along j.
      const int tl = Tp[i];
      const int iopen = (tl >= 0 || tl == TRACE_START) ? Mp[i] + g + e : NONE;
      auto& is = ins[static_cast<std::size_t>(i)];
      const int iext = is == NONE ? NONE : is + e;
      int ins_len = 0;
      if (iopen >= iext) {
        is = iopen;
        ins_len = 1;
        ins_start[static_cast<std::size_t>(i)] = j - 1;
      } else {
        is = iext;
        ins_len = j - ins_start[static_cast<std::size_t>(i)];
      }
      const int diag = Mp[i - 1] + (col ? col[i - 1] : 0) + ioffset;
      int v = 0, t = 0;
      if (diag >= std::max(del, is)) {
        v = diag;
        t = 0;
      } else if (del > is) {
        v = del;
        t = del_len;
      } else {
        v = is;
        t = -ins_len;
      }
      if (v <= 0) {
        v = 0;
        t = TRACE_START;
      }
      if (v > score) {
        score = v;
        ibest = i;
        jbest = j;
      }
      Mc[i] = v;
      Tc[i] = t;
    }
  }
  // 3. No positive cell.
  if (ibest == 0 || M(ibest, jbest) <= 0) {
    IO_ROUTINES::WRTMSG(251, "align_lingp_prof4", {.I1 = ioffset});
    return;
  }
  // 4. The alignment.
  if (trace) PNTDP_I_EN(npos, len, IALN1, IALN2, naln, T, ibest, jbest, maxaln);
}

namespace {
// a when c holds, else b, chosen by masks rather than by a branch: the
// choices of an alignment cell are not predictable.
inline int pick(bool c, int a, int b) {
  const int m = -static_cast<int>(c);
  return (a & m) | (b & ~m);
}
}  // namespace

void align_hit(const velk::FArray<std::int16_t, 2>& PSSM, std::span<const int> seq, int npos, int len, int igap1,
               int igap2, int& score, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln,
               int maxaln, int ioffset, int nrr) {
  const int e = igap2, ge = igap1 + igap2;
  constexpr int NONE = std::numeric_limits<int>::min() / 4;
  // The trace codes of every cell, kept between calls of one thread like
  // ALIGN_LINGP_PROF5's; scores only for columns j - 1 and j.
  thread_local velk::FArray<int, 2> T;
  thread_local std::vector<int> Mprev, Mcur, ins, ins_start;
  if (T.ubound(1) != npos || T.ubound(2) < len || !T.allocated()) T.resize2(0, npos, 0, len, false);
  const auto n1 = static_cast<std::size_t>(npos) + 1;
  Mprev.assign(n1, 0);
  Mcur.assign(n1, 0);
  ins.assign(n1, NONE);
  ins_start.assign(n1, 0);
  for (int i = 0; i <= npos; ++i) T(i, 0) = TRACE_START;
  for (int j = 0; j <= len; ++j) T(0, j) = TRACE_START;
  score = 0;
  int ibest = 0, jbest = 0;
  naln = 0;
  const std::size_t ld = n1;
  int* const Tt = T.data();
  int* const is_v = ins.data();
  int* const is_s = ins_start.data();
  for (int j = 1; j <= len; ++j) {
    const int r = seq[static_cast<std::size_t>(j - 1)];
    const int* const Tp = Tt + (static_cast<std::size_t>(j) - 1) * ld;
    int* const Tc = Tt + static_cast<std::size_t>(j) * ld;
    const int* const Mp = Mprev.data();
    int* const Mc = Mcur.data();
    const std::int16_t* const col = r >= 1 && r <= nrr ? &PSSM(1, r) : nullptr;
    // The cell above (i - 1) and the deletion state running down the column.
    int up = 0, tup = TRACE_START, del = NONE, del_start = 0;
    int col_best = 0, col_ibest = 0;
    for (int i = 1; i <= npos; ++i) {
      // Without a state, "extending" lies below every opening, so the
      // comparisons choose as ALIGN_LINGP_PROF5's do.
      const int dopen = pick(tup <= 0, up + ge, NONE);
      const int dext = del + e;
      const bool dnew = dopen >= dext;
      del = pick(dnew, dopen, dext);
      del_start = pick(dnew, i - 1, del_start);
      const int tl = Tp[i];
      const int iopen = pick((tl >= 0) | (tl == TRACE_START), Mp[i] + ge, NONE);
      const int iext = is_v[i] + e;
      const bool inew = iopen >= iext;
      const int is = pick(inew, iopen, iext);
      const int istart = pick(inew, j - 1, is_s[i]);
      is_v[i] = is;
      is_s[i] = istart;
      const int diag = Mp[i - 1] + (col ? col[i - 1] : 0) + ioffset;
      const int gap = std::max(del, is);
      const bool d = diag >= gap;
      const bool positive = std::max(diag, gap) > 0;
      const int v = pick(positive, std::max(diag, gap), 0);
      const int t = pick(positive, pick(d, 0, pick(del > is, i - del_start, istart - j)), TRACE_START);
      // The first cell of the column above the best so far.
      col_ibest = pick(v > col_best, i, col_ibest);
      col_best = std::max(v, col_best);
      Mc[i] = v;
      Tc[i] = t;
      up = v;
      tup = t;
    }
    if (col_best > score) {
      score = col_best;
      ibest = col_ibest;
      jbest = j;
    }
    std::swap(Mprev, Mcur);
  }
  if (ibest == 0 || score <= 0) {
    IO_ROUTINES::WRTMSG(251, "align_lingp_prof4", {.I1 = ioffset});
    return;
  }
  PNTDP_I_EN(npos, len, IALN1, IALN2, naln, T, ibest, jbest, maxaln);
}

void PNTDP_I_EN(int npos, int len, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln,
                const velk::FArray<int, 2>& T, int ibest, int jbest, int maxaln) {
  (void)npos;
  (void)len;
  trace_codes(&T(0, 0), 1, T.extent(1), IALN1, IALN2, naln, ibest, jbest, maxaln);
}

void trace_codes(const int* T00, std::ptrdiff_t si, std::ptrdiff_t sj, velk::FArray<int, 1>& IALN1,
                 velk::FArray<int, 1>& IALN2, int& naln, int ibest, int jbest, int maxaln) {
  naln = 0;
  int i = ibest, j = jbest;
  // Appends one pair; false when the lists are full (message 252).
  auto add = [&](int a, int b) {
    if (naln + 1 >= maxaln || naln + 1 > IALN1.extent() || naln + 1 > IALN2.extent()) {
      IO_ROUTINES::WRTMSG(252, "pntdp", {.I1 = maxaln});
      return false;
    }
    ++naln;
    IALN1(naln) = a;
    IALN2(naln) = b;
    return true;
  };
  while (i > 0 && j > 0) {
    const int c = T00[i * si + j * sj];
    if (c == TRACE_START) break;
    if (c == 0) {
      if (!add(i, j)) return;
      --i;
      --j;
    } else if (c > 0) {
      for (int k = 0; k < c; ++k, --i)
        if (!add(i, 0)) return;
    } else {
      for (int k = 0; k < -c; ++k, --j)
        if (!add(0, j)) return;
    }
  }
  std::reverse(IALN1.data(), IALN1.data() + naln);
  std::reverse(IALN2.data(), IALN2.data() + naln);
}

// ---------------------------------------------------------------------------
// Writing a hit into the profile.
// ---------------------------------------------------------------------------

void DISPERSE6_EN(velk::FArray<int, 2>& PROFILE, int n, int npos, std::span<const int> seq, int len,
                  const velk::FArray<int, 1>& IALN1, const velk::FArray<int, 1>& IALN2, int naln, int& npos_out,
                  int& k_out) {
  (void)len;
  const int gap = RESIDUES_COMMON::IGAPTYP;
  npos_out = npos;
  k_out = naln;
  for (int p = 1; p <= npos; ++p) PROFILE(p, n) = gap;
  if (naln < 1) return;  // no pairs: a row of gaps
  int p = IALN1(1) - 1;
  for (int k = 1; k <= naln; ++k) {
    if (IALN1(k) == 0) continue;  // residue without profile position: dropped
    ++p;
    if (p > npos) break;
    PROFILE(p, n) = IALN2(k) > 0 ? seq[static_cast<std::size_t>(IALN2(k) - 1)] : gap;
  }
}

bool DISPERSE_PROFILE(velk::FArray<int, 2>& PROFILE, int& npos, int n, std::span<const int> seq, int len,
                      velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int naln, int& k_out) {
  (void)len;
  const int gap = RESIDUES_COMMON::IGAPTYP;
  k_out = 0;
  // 1-2. Start column: where the count of original columns of row 1
  // reaches the first aligned position.
  if (naln < 1 || IALN1(1) < 1) return false;
  int L = npos, K = naln, m = 0;
  for (int t = 1, c = 0; t <= L; ++t) {
    if (PROFILE(t, 1) != -1 && ++c == IALN1(1)) {
      m = t;
      break;
    }
  }
  if (m == 0) return false;
  // 3. Walk the pairs with the columns.
  auto insert_pair = [&](int k) {
    if (K + 1 > IALN1.extent()) {
      IALN1.resize1(1, K + 64, true);
      IALN2.resize1(1, K + 64, true);
    }
    for (int q = K; q >= k; --q) {
      IALN1(q + 1) = IALN1(q);
      IALN2(q + 1) = IALN2(q);
    }
    IALN1(k) = 0;
    IALN2(k) = 0;
    ++K;
  };
  // New columns are noted as they come (each after the ones before it, so
  // its place holds) and the earlier rows are moved once at the end: the
  // column at t is then the original column t less the new ones so far.
  const int L0 = L;
  std::vector<int> fresh;
  for (int k = 1; k <= K; ++k) {
    const int t = m + k - 1;
    const bool inserted = t <= L && PROFILE(t - static_cast<int>(fresh.size()), 1) == -1;
    if (IALN1(k) == 0 && IALN2(k) > 0) {
      if (inserted) continue;  // an insertion of an earlier hit takes it
      fresh.push_back(t);
      ++L;
    } else if (inserted) {
      // The new row has a gap in that column; the pair moves to the next.
      insert_pair(k);
    }
  }
  for (int s = 1; s <= n - 1 && !fresh.empty(); ++s) {
    int from = L0;
    for (int q = L, f = static_cast<int>(fresh.size()) - 1; f >= 0; --q) {
      if (fresh[static_cast<std::size_t>(f)] == q) {
        PROFILE(q, s) = -1;
        --f;
      } else {
        PROFILE(q, s) = PROFILE(from--, s);
      }
    }
  }
  // 4. The new row.
  for (int t = 1; t <= L; ++t) PROFILE(t, n) = gap;
  for (int k = 1; k <= K; ++k)
    if (IALN2(k) > 0) PROFILE(m + k - 1, n) = seq[static_cast<std::size_t>(IALN2(k) - 1)];
  npos = L;
  k_out = K;
  return true;
}

void PROFILE_CONVERT(velk::FArray<int, 2>& PROFILE, int nseq, int npos) {
  for (int s = 1; s <= nseq; ++s)
    for (int p = 1; p <= npos; ++p)
      if (PROFILE(p, s) == -1) PROFILE(p, s) = RESIDUES_COMMON::IGAPTYP;
}

void COUNT_GAPS(const velk::FArray<int, 1>& IALN1, int naln, int& count) {
  count = 0;
  for (int k = 1; k <= naln; ++k) count += IALN1(k) == 0;
}

void GET_ID_EQV(const velk::FArray<int, 2>& PROFILE, int n, int npos, const velk::FArray<int, 1>& IALN2, int k,
                int nrr, int& nid, int& neqv, float& fid) {
  nid = 0;
  neqv = 0;
  for (int p = 1; p <= npos; ++p) {
    const int a = PROFILE(p, n), b = PROFILE(p, 1);
    if (a > 0 && a < nrr) {
      nid += b == a;
      neqv += b > 0 && b < nrr;
    }
  }
  const int stretch = k >= 1 ? IALN2(k) - IALN2(1) + 1 : 0;
  fid = stretch > 0 ? static_cast<float>(nid) * 100.0f / static_cast<float>(stretch) : 0.0f;
}

bool IS_SEQ_IN_PROFILE(const velk::FArray<int, 1>& IPROFILE, int nseq, int index) {
  for (int s = 1; s <= nseq; ++s)
    if (IPROFILE(s) == index) return true;
  return false;
}

}  // namespace BUILD_PROFILE_MODULE
