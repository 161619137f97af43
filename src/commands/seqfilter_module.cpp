// SEQFILTER_MODULE: groups the chains of the sequence database store by a
// length test, an integer Smith-Waterman local alignment with affine gaps,
// an identity test and a coverage test; writes one "representative :
// members" line and one representative line per group.
#include "commands/seqfilter_module.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

void PNTDP_I_EN(int L1, int L2, std::span<int> A1, std::span<int> A2, int& n, std::span<const std::int32_t> T,
                int iend, int jend, int room) {
  n = 0;
  const std::size_t ld = static_cast<std::size_t>(L1) + 1;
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
    const int t = T[static_cast<std::size_t>(j) * ld + static_cast<std::size_t>(i)];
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

void ALIGN_LINGP_SW(const velk::FArray<int, 2>& S, int M, int o, int g, int e, std::span<const std::int8_t> s1,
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

void SEQFILTER(int unit, int logunit, int ugrp, int urep, float gap1, float gap2, float offset,
               std::string_view rrfile, int idcut, int lcut, int ccut, const velk::FArray<int, 1>& ISEQDB,
               const velk::FArray<int, 1>& NSEQDB, const velk::FArray<std::int8_t, 1>& SEQDB, int n,
               std::span<const std::string> codes, const velk::FArray<float, 1>& RESOLDB, int NRESDB, int nrr,
               std::string_view grpfile, std::string_view repfile) {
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
    for (int j = i; j <= n; ++j) {
      if (seed_of[static_cast<std::size_t>(j)] != 0) continue;
      const std::span<const std::int8_t> sj = chain(j);
      const int Lj = static_cast<int>(sj.size());
      const int d = std::abs(Li - Lj), m = std::min(Li, Lj);
      const float r = static_cast<float>(d) / static_cast<float>(std::max(m, 1));
      // Length test, then the alignment, identity and coverage.
      if (!(d < lcut || r < static_cast<float>(lcut) / 100.0f)) continue;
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
    for (int m = 1; m <= k; ++m) line += " " + code(grp(q, m));
    velk::units::write_line(ugrp, line + " ");
    velk::units::write_line(urep, code(rep));
  }
  velk::units::close(ugrp);
  velk::units::close(urep);
}

}  // namespace SEQFILTER_MODULE
