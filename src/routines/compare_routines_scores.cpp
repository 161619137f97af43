// Position-position scores, sequence weights and residue profiles of the
// alignment methods (see the header for the conventions).
#include "routines/compare_routines_scores.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "definitions/residues_common.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace COMPARE_ROUTINES {

// Scores pairs of alignment positions, derives entry weights and builds residue profiles position
// by position. The table-based scores turn each entry into a residue type and look the pair up,
// while the profile scores compare two lists of values directly. SEQ_WEIGHT fills the weight list
// that the two profile builders read, so weights must be set before a profile is built; both
// builders take their mixing factors from WEIGHTS. Entry ranges such as k1..k2 are 1-based and
// inclusive. Output arrays are written in place and must already have their size.
const float APRIORI_AA[20] = {0.07933f, 0.01695f, 0.05722f, 0.06391f, 0.03945f, 0.07415f, 0.02224f,
                              0.05494f, 0.06089f, 0.08735f, 0.02146f, 0.04426f, 0.04655f, 0.03841f,
                              0.04869f, 0.06402f, 0.05877f, 0.07061f, 0.01453f, 0.03624f};

namespace {

// The residue type of entry s at position p; the gap type for a gap and for
// every type above it.
inline int type_at(const velk::FArray<int, 2>& IALN, const velk::FArray<int, 2>& RTYP, int p, int s) {
  const int g = RESIDUES_COMMON::IGAPTYP;
  const int r = IALN(p, s);
  // A residue of no known type (a character the residue table lacks) scores
  // as a gap, like the types beyond the gap.
  const int t = r >= 1 ? RTYP(r, s) : g;
  return t >= 1 ? std::min(t, g) : g;
}

// type_at can return IGAPTYP itself, so a table with fewer types would be indexed past its end;
// the scores that use type_at call this before any lookup.
void check_types(int NRT, const char* text) {
  if (NRT < RESIDUES_COMMON::IGAPTYP) velk::fixed_stop(text);
}

// The value floored so that its logarithm is defined.
constexpr float kLogFloor = 1e-10f;

// The sums run in double, and squaring the dot product avoids a square root but drops its sign, so
// opposite vectors score 1 like equal ones. For (1, 0) and (1, 1) the result is 1 / (1 * 2) = 0.5.
// Both spans must hold at least n values; this is not checked.
float squared_cosine(std::span<const float> P, std::span<const float> Q, std::size_t n) {
  double pq = 0.0, pp = 0.0, qq = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    pq += static_cast<double>(P[k]) * Q[k];
    pp += static_cast<double>(P[k]) * P[k];
    qq += static_cast<double>(Q[k]) * Q[k];
  }
  // A vector that is zero everywhere has no direction: no similarity.
  if (pp == 0.0 || qq == 0.0) return 0.0f;
  return static_cast<float>(pq * pq / (pp * qq));
}

}  // namespace

float DISTSEQ2(const velk::FArray<int, 2>& IALN, int MAXRES, int k1, int k2, int k3, int k4, int i, int j,
               const velk::FArray<int, 2>& RTYP, const velk::FArray<float, 2>& RR, int NRT, std::span<const float> W,
               int NSEQ) {
  check_types(NRT, "distseq2_E> internal. nrtyp2 < 21");
  float sum = 0.0f;
  for (int s1 = k1; s1 <= k2; ++s1) {
    const int a = type_at(IALN, RTYP, i, s1);
    for (int s2 = k3; s2 <= k4; ++s2) sum += W[s1 - 1] * W[s2 - 1] * RR(a, type_at(IALN, RTYP, j, s2));
  }
  // The divisor is the number of entry pairs, not their total weight, so weights of 1 give the
  // plain mean. An empty block leaves the sum at 0 and returns 0.
  const int pairs = (k2 - k1 + 1) * (k4 - k3 + 1);
  return pairs > 0 ? sum / static_cast<float>(pairs) : 0.0f;
}

float DISTSEQ3(const velk::FArray<int, 2>& IALN, int MAXRES, int k1, int k2, int k3, int k4, int i, int j,
               const velk::FArray<int, 2>& RTYP, const velk::FArray<float, 2>& RR, int NRT) {
  check_types(NRT, "distseq3_E> internal. nrtyp2 < 21");
  // Entries are paired by their offset in each block: 1..3 against 4..5 gives n = 2, the pairs (1,
  // 4) and (2, 5), and entry 3 takes no part.
  const int n = std::min(k2 - k1, k4 - k3) + 1;
  if (n <= 0) return 0.0f;
  float sum = 0.0f;
  for (int m = 0; m < n; ++m) sum += RR(type_at(IALN, RTYP, i, k1 + m), type_at(IALN, RTYP, j, k3 + m));
  return sum / static_cast<float>(n);
}

float DISTSEQ4(const velk::FArray<int, 2>& IALN, int MAXRES, int ka, int kb, int i, int j,
               const velk::FArray<int, 2>& RTYP, const velk::FArray<float, 2>& RR, int NRT) {
  // A gap is looked up too, in the row or column IGAPTYP, so the size check is needed even for
  // this single lookup.
  check_types(NRT, "distseq4_E> internal. nrtyp2 < 21");
  return RR(type_at(IALN, RTYP, i, ka), type_at(IALN, RTYP, j, kb));
}

float DISTSEQ5(std::span<const float> P, std::span<const float> Q) { return squared_cosine(P, Q, 20); }

float DISTSEQ6(std::span<const float> P, std::span<const float> Q) { return squared_cosine(P, Q, 400); }

float DISTSEQ7(std::string_view WORD, const velk::FArray<int, 2>& TYPES, std::span<const int> R1,
               std::span<const int> R2, int LD, int k1, int k2, int k3, int k4, int unused,
               const velk::FArray<float, 2>& P, const velk::FArray<float, 2>& Q, int NRT) {
  auto type_of = [&](std::span<const int> R, int s) {
    const int r = R[s - 1];
    const int t = r >= 1 ? TYPES(r, s) : 0;
    // Unlike type_at, which clips high types to the gap type, this sends gaps and every type
    // outside 1..NRT to type 21, or to NRT in a smaller table, so the index stays inside P and Q.
    return t >= 1 && t <= NRT ? t : std::min(21, NRT);
  };
  float sum = 0.0f, most = 0.0f;
  int count = 0;
  for (int s1 = k1; s1 <= k2; ++s1)
    for (int s2 = k3; s2 <= k4; ++s2) {
      const int t1 = type_of(R1, s1), t2 = type_of(R2, s2);
      // Q is read with its indices swapped, as its first index belongs to the second block's type.
      const float a = P(t1, t2), b = Q(t2, t1);
      sum += a + b;
      count += 2;
      // The maximum starts from 0, so "max" returns 0 when every table value met is negative. Each
      // entry pair adds two values, hence the count of 2 for "ave".
      most = std::max({most, a, b});
    }
  if (velk::eq_trim(WORD, "max")) return most;
  if (velk::eq_trim(WORD, "sum")) return sum;
  if (velk::eq_trim(WORD, "ave")) return count > 0 ? sum / static_cast<float>(count) : 0.0f;
  return 0.0f;
}

void SEQ_WEIGHT(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ, int k1,
                int k2, int L, std::span<float> W, int NRT) {
  // An empty range returns before the vector size is formed from k2 - k1 + 1, which could be
  // negative; W is left as it was.
  if (k2 < k1) return;
  std::vector<int> nres(static_cast<std::size_t>(k2 - k1 + 1), 0), cnt(static_cast<std::size_t>(NRT + 1));
  for (int s = k1; s <= k2; ++s) W[s - 1] = 0.0f;
  // Type 0 marks a gap or a type outside 1..NRT; the loops below skip it, so such entries neither
  // gain weight nor count as a distinct type.
  auto typed = [&](int p, int s) {
    const int r = IALN(p, s);
    const int t = r >= 1 ? RTYP(r, s) : 0;
    return t >= 1 && t <= NRT ? t : 0;
  };
  // Each position shares 1 among its residue types, and each type's share
  // among the entries that have it.
  for (int p = 1; p <= L; ++p) {
    std::fill(cnt.begin(), cnt.end(), 0);
    for (int s = k1; s <= k2; ++s)
      if (const int t = typed(p, s)) {
        ++cnt[t];
        ++nres[s - k1];
      }
    const int distinct = static_cast<int>(std::count_if(cnt.begin() + 1, cnt.end(), [](int c) { return c > 0; }));
    // With types A, A, C at a position there are 2 distinct types: each A gains 1 / (2 * 2) = 0.25
    // and C gains 1 / (2 * 1) = 0.5, which add up to 1. The divisor cannot be 0, as t was counted
    // in the pass above.
    for (int s = k1; s <= k2; ++s)
      if (const int t = typed(p, s)) W[s - 1] += 1.0f / static_cast<float>(distinct * cnt[t]);
  }
  float sum = 0.0f;
  for (int s = k1; s <= k2; ++s) {
    // Dividing by the entry's own number of typed positions keeps long entries from outweighing
    // short ones; the floor of 1 leaves an entry without typed residues at weight 0.
    W[s - 1] /= static_cast<float>(std::max(nres[s - k1], 1));
    sum += W[s - 1];
  }
  // When no entry has a typed residue, the floor prevents 0 / 0 and all weights stay 0; otherwise
  // the weights of k1..k2 end up summing to 1.
  sum = std::max(sum, 1e-15f);
  for (int s = k1; s <= k2; ++s) W[s - 1] /= sum;
}

void WEIGHT_SEQUENCES(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ,
                      int k1, int k2, int L, std::span<float> W) {
  // With 20 types, gaps and any type above 20 have no influence on the weights.
  SEQ_WEIGHT(RTYP, IALN, MAXRES, NSEQ, k1, k2, L, W, 20);
}

// W1 equals K * PSEUDO / (N + K * PSEUDO), so it shrinks as N grows: PSEUDO = 1 and K = 20 give
// 0.5 at N = 20 and 0.2 at N = 80. N = 0 gives W1 = 1. A PSEUDO of 1e-10 or less gives W1 = 0 and
// avoids dividing by zero. The two always add up to 1.
void WEIGHTS(float PSEUDO, int K, int N, float& W1, float& W2) {
  W1 = PSEUDO > 1e-10f ? 1.0f / (static_cast<float>(N) / (static_cast<float>(K) * PSEUDO) + 1.0f) : 0.0f;
  W2 = 1.0f - W1;
}

void SEQ_PROFILE(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ, int k1,
                 int k2, int L, std::span<const float> W, float PSEUDO, velk::FArray<float, 2>& PROF, bool TAKE_LOG) {
  float f[20];
  for (int p = 1; p <= L; ++p) {
    std::fill(f, f + 20, 0.0f);
    int n = 0;
    for (int s = k1; s <= k2; ++s) {
      const int r = IALN(p, s);
      const int t = r >= 1 ? RTYP(r, s) : 0;
      if (t >= 1 && t <= 20) {
        // Weights are summed here, not residues, so f holds fractions only if W sums to 1 over
        // k1..k2, as SEQ_WEIGHT leaves it. Gaps and types above 20 add nothing, so f may then sum
        // to less than 1.
        f[t - 1] += W[s - 1];
        ++n;
      }
    }
    float w1 = 0.0f, w2 = 1.0f;
    // Without any residue of the 20 types the position has only its prior.
    if (n > 0) WEIGHTS(PSEUDO, 20, n, w1, w2);
    for (int t = 1; t <= 20; ++t) {
      float v = w2 * APRIORI_AA[t - 1] + w1 * f[t - 1];
      // The natural logarithm is taken of the ratio to the prior: a value equal to the prior gives
      // 0, twice the prior about 0.69. The floor keeps a zero finite.
      if (TAKE_LOG) v = std::log(std::max(v, kLogFloor) / APRIORI_AA[t - 1]);
      PROF(p, t) = v;
    }
  }
}

void SEQ_PROFILE_GEN(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ,
                     int k1, int k2, int L, std::span<const float> W, float PSEUDO, velk::FArray<float, 3>& PROF2,
                     int NRT, bool TAKE_LOG, const velk::FArray<float, 2>& PRIOR) {
  velk::units::write_line(6, "seq_profile_> Getting sequence/s profile... ");
  velk::FArray<float, 2> C, F;
  C.resize2(1, NRT, 1, NRT, false);
  F.resize2(1, NRT, 1, NRT, false);
  // Gaps and unknown types get a real type here instead of being skipped, so every entry takes
  // part at every position.
  auto type_of = [&](int p, int s) {
    const int r = IALN(p, s);
    const int t = r >= 1 ? RTYP(r, s) : 0;
    return t >= 1 && t <= NRT ? t : std::min(21, NRT);
  };
  for (int p = 1; p <= L; ++p) {
    C.fill(0.0f);
    F.fill(0.0f);
    int np = 0;
    for (int s1 = k1; s1 <= k2; ++s1)
      for (int s2 = k1; s2 <= k2; ++s2) {
        if (s1 == s2) continue;
        const int t1 = type_of(p, s1), t2 = type_of(p, s2);
        C(t1, t2) += W[s1 - 1] + W[s2 - 1];
        if (t1 != t2) C(t2, t1) += W[s1 - 1] + W[s2 - 1];
        // np counts ordered pairs, so 3 entries give 6 at every position, whatever their residues.
        // A single entry gives 0, and F then stays zero.
        ++np;
      }
    if (np > 0)
      for (int a = 1; a <= NRT; ++a)
        for (int b = 1; b <= NRT; ++b) F(a, b) = C(a, b) / static_cast<float>(a == b ? 2 * np : np);
    float w1 = 0.0f, w2 = 0.0f;
    // With np = 0 and a PSEUDO above 1e-10, w1 is 1 and the position takes PRIOR unchanged.
    WEIGHTS(PSEUDO, NRT, np, w1, w2);
    // Written once per position, so a call adds L of these lines to unit 6.
    velk::units::write_line(6, "seq_profile_> Smoothing w1 and w2: " + velk::fmt_G(w1, 12, 4) + velk::fmt_G(w2, 12, 4));
    for (int a = 1; a <= NRT; ++a)
      for (int b = 1; b <= NRT; ++b) {
        float v = w2 * F(a, b) + w1 * PRIOR(a, b);
        // A pair whose prior is not positive gets 0, since the ratio to it would be undefined.
        if (TAKE_LOG) v = PRIOR(a, b) > 0.0f ? std::log(std::max(v, kLogFloor) / PRIOR(a, b)) : 0.0f;
        PROF2(p, a, b) = v;
      }
  }
}

}  // namespace COMPARE_ROUTINES
