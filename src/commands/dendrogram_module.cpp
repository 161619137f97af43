// Weighted pair-group average clustering and the cut of its merge list.
// Each pass finds every active entry's nearest active neighbour, merges the
// mutual nearest pairs (their nearest distances equal within 1e-4) and
// replaces the distances of a merged cluster by the plain mean of its two
// halves.
#include "commands/dendrogram_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "routines/algebra_routines.h"

namespace DENDROGRAM_MODULE {

namespace {

constexpr float kFar = 1.0e35f;
constexpr float kTie = 1.0e-4f;

}  // namespace

int WPGA(std::span<float> D, int M, int N, std::span<int> P, std::span<float> L, std::span<float> DMIN) {
  auto d = [&](int j, int i) -> float& {
    return D[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(M) * static_cast<std::size_t>(i - 1)];
  };
  for (int k = 1; k <= N - 1; ++k) {
    P[2 * static_cast<std::size_t>(k - 1)] = 0;
    P[2 * static_cast<std::size_t>(k - 1) + 1] = 0;
    L[static_cast<std::size_t>(k - 1)] = NO_MERGE_LEVEL;
  }
  // A(i): i while active, 0 once merged away, the partner while the row of
  // a cluster merged in this pass waits for its update.
  std::vector<int> A(static_cast<std::size_t>(std::max(N, 0)) + 1), NB(A.size());
  for (int i = 1; i <= N; ++i) A[static_cast<std::size_t>(i)] = i;
  int K = 0;
  do {
    // 1. Nearest active neighbour of every active entry (lowest index on ties).
    for (int i = 1; i <= N; ++i) {
      if (A[static_cast<std::size_t>(i)] <= 0) continue;
      float dmin = kFar;
      int nb = 0;
      for (int j = 1; j <= N; ++j)
        if (j != i && A[static_cast<std::size_t>(j)] > 0 && d(j, i) < dmin) {
          dmin = d(j, i);
          nb = j;
        }
      DMIN[static_cast<std::size_t>(i - 1)] = dmin;
      NB[static_cast<std::size_t>(i)] = nb;
    }
    // 2. Merges of mutual nearest pairs, tested on this pass's distances.
    const int before = K;
    for (int i = 1; i <= N - 1; ++i) {
      if (A[static_cast<std::size_t>(i)] <= 0) continue;
      const int j = NB[static_cast<std::size_t>(i)];
      // An entry without an active partner below 1e35 has no neighbour.
      if (j <= i || A[static_cast<std::size_t>(j)] <= 0) continue;
      const float di = DMIN[static_cast<std::size_t>(i - 1)], dj = DMIN[static_cast<std::size_t>(j - 1)];
      if (std::fabs(di - dj) > kTie) continue;
      ++K;
      P[2 * static_cast<std::size_t>(K - 1)] = i;
      P[2 * static_cast<std::size_t>(K - 1) + 1] = j;
      L[static_cast<std::size_t>(K - 1)] = di;
      A[static_cast<std::size_t>(i)] = j;
      A[static_cast<std::size_t>(j)] = 0;
      for (int r = 1; r <= N; ++r) d(r, i) = (d(r, i) + d(r, j)) * 0.5f;
    }
    // 3. Rows of the clusters merged in this pass.
    for (int i = 1; i <= N - 1; ++i) {
      const int a = A[static_cast<std::size_t>(i)];
      if (a <= 0 || a == i) continue;
      for (int k = 1; k <= N; ++k)
        if (A[static_cast<std::size_t>(k)] > 0) d(i, k) = (d(i, k) + d(a, k)) * 0.5f;
      A[static_cast<std::size_t>(i)] = i;
    }
    // A pass without a merge would repeat itself for ever (a matrix that is
    // not symmetric, or entries without neighbours): the list ends here.
    if (K == before) break;
  } while (K < N - 1);
  return K;
}

void SIZE_CLUSTERS(int N, float CUT, int& NC, std::span<int> SIZES, std::span<int> MEMBERS, std::span<const float> L,
                   std::span<const int> P) {
  NC = 0;
  if (N < 1) return;
  const auto n = static_cast<std::size_t>(N);
  // F[(i-1) + N*(c-1)]: entry c belongs to the cluster represented by i.
  std::vector<char> F(n * n, 0);
  for (std::size_t i = 0; i < n; ++i) F[i + n * i] = 1;
  // 1. Merges below the cut join their clusters.
  for (int k = 1; k <= N - 1; ++k) {
    const int i = P[2 * static_cast<std::size_t>(k - 1)], j = P[2 * static_cast<std::size_t>(k - 1) + 1];
    if (i < 1 || j < 1 || i > N || j > N || !(L[static_cast<std::size_t>(k - 1)] < CUT)) continue;
    for (std::size_t c = 0; c < n; ++c) {
      F[static_cast<std::size_t>(i - 1) + n * c] |= F[static_cast<std::size_t>(j - 1) + n * c];
      F[static_cast<std::size_t>(j - 1) + n * c] = 0;
    }
  }
  // 2. Every row with a member is a cluster.
  for (std::size_t i = 0; i < n; ++i) {
    int s = 0;
    for (std::size_t c = 0; c < n; ++c)
      if (F[i + n * c]) MEMBERS[static_cast<std::size_t>(s++) + n * static_cast<std::size_t>(NC)] = static_cast<int>(c) + 1;
    if (s > 0) SIZES[static_cast<std::size_t>(NC++)] = s;
  }
  // 3. Largest first: the first largest of the rest is exchanged into place.
  for (int p = 1; p <= NC - 1; ++p) {
    int q = p;
    for (int r = p + 1; r <= NC; ++r)
      if (SIZES[static_cast<std::size_t>(r - 1)] > SIZES[static_cast<std::size_t>(q - 1)]) q = r;
    const auto cp = n * static_cast<std::size_t>(p - 1), cq = n * static_cast<std::size_t>(q - 1);
    for (std::size_t r = 0; r < static_cast<std::size_t>(SIZES[static_cast<std::size_t>(q - 1)]); ++r)
      ALGEBRA_ROUTINES::SWAP_I(MEMBERS[cp + r], MEMBERS[cq + r]);
    ALGEBRA_ROUTINES::SWAP_I(SIZES[static_cast<std::size_t>(p - 1)], SIZES[static_cast<std::size_t>(q - 1)]);
  }
}

}  // namespace DENDROGRAM_MODULE
