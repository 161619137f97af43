// Weighted pair-group average clustering, its text tree, the cut of its
// merge list, and the dendrogram command with its distance matrix file.
// Each clustering pass finds every active entry's nearest active neighbour,
// merges the mutual nearest pairs (their nearest distances equal within
// 1e-4) and replaces the distances of a merged cluster by the plain mean of
// its two halves.
#include "commands/dendrogram_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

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

namespace {

constexpr int kColumns = 61;  // columns of the tree drawing
constexpr int kCodeLen = 10;  // characters of an entry code in the matrix file

// Column of level x on the drawing's scale (column 1 is xhigh).
int level_column(float x, float xhigh, float step) {
  return static_cast<int>((x - xhigh) / step + 1.0f);
}

// The code of entry e in 10 columns, or its index when the code is blank.
std::string code_field(std::span<const std::string> codes, int e) {
  const std::string& c = codes[static_cast<std::size_t>(e - 1)];
  return velk::len_trim(c) == 0 ? velk::fmt_I(e, kCodeLen) : velk::fmt_A(c, kCodeLen);
}

}  // namespace

void PRNDND(int IOUT, std::span<const int> P, std::span<const float> L, int N, std::span<const std::string> CODES) {
  const int nm = std::max(N - 1, 0);
  auto p1 = [&](int k) { return P[2 * static_cast<std::size_t>(k - 1)]; };
  auto p2 = [&](int k) { return P[2 * static_cast<std::size_t>(k - 1) + 1]; };
  auto lev = [&](int k) { return L[static_cast<std::size_t>(k - 1)]; };

  // Display order: each merge is threaded after the last merge of the
  // cluster it continues, and the merge that formed its second member
  // follows it; the merges no one continues head the chain.
  std::vector<int> head(static_cast<std::size_t>(nm) + 1, 0), link(head.size(), 0);
  for (int k = 1; k <= nm; ++k) {
    const int i = p1(k), j = p2(k);
    int last = 0;
    for (int l = k - 1; l >= 1; --l)
      if (p1(l) == i) {
        last = l;
        break;
      }
    if (last > 0) {
      // Bounded walk: a damaged list cannot make it go round for ever.
      for (int steps = 0; link[static_cast<std::size_t>(last)] != 0 && steps < nm; ++steps)
        last = link[static_cast<std::size_t>(last)];
      link[static_cast<std::size_t>(last)] = k;
    } else {
      head[static_cast<std::size_t>(k)] = 1;
    }
    for (int l = 1; l <= k; ++l)
      if (p1(l) == j) {
        head[static_cast<std::size_t>(l)] = 0;
        link[static_cast<std::size_t>(k)] = l;
        break;
      }
  }
  int first = 0;
  for (int k = 1; k <= nm && first == 0; ++k)
    if (head[static_cast<std::size_t>(k)] != 0) first = k;
  if (first == 0) {
    IO_ROUTINES::WRTMSG(247, "prndnd");
    return;
  }

  // Scale: 61 columns from just above the highest level (column 1) to just
  // below the lowest (column 61).
  float xmin = lev(1), xmax = lev(1);
  for (int k = 2; k <= nm; ++k) {
    xmin = std::min(xmin, lev(k));
    xmax = std::max(xmax, lev(k));
  }
  if (xmax - xmin < 1.0e-10f) {
    if (N > 2) IO_ROUTINES::WRTMSG(353, "prndnd", {.I1 = N});
    return;
  }
  const float xhigh = xmax + (xmax - xmin) / 25.0f;
  const float xlow = xmin - (xmax - xmin) / 25.0f;
  const float step = (xlow - xhigh) / 60.0f;

  // Drawing: one entry row and one connector row per merge along the chain;
  // the bars left in the buffer mark joins still open on the left.
  std::string buf(kColumns, ' ');
  int entry = p1(first);
  for (int k = first, rows = 0; k != 0 && rows < nm; k = link[static_cast<std::size_t>(k)], ++rows) {
    const int c = std::clamp(level_column(lev(k), xhigh, step), 1, kColumns);
    std::fill(buf.begin() + (c - 1), buf.end(), '-');
    buf[static_cast<std::size_t>(c - 1)] = '.';
    velk::units::write_line(IOUT, "      " + buf + " " + code_field(CODES, entry) + " " + velk::fmt_F(lev(k), 10, 4));
    std::fill(buf.begin() + (c - 1), buf.end(), ' ');
    buf[static_cast<std::size_t>(c - 1)] = '|';
    velk::units::write_line(IOUT, "      " + buf.substr(0, static_cast<std::size_t>(c)));
    entry = p2(k);
  }
  buf.assign(kColumns, '-');
  buf[0] = '.';
  velk::units::write_line(IOUT, "      " + buf + " " + code_field(CODES, entry));

  // Axis: ticks every 5 columns, values of columns 1, 11, ... on one line
  // and of columns 6, 16, ... on the next.
  std::string ticks = "      +", odd = " ", even = "      ";
  for (int k = 1; k <= 12; ++k) ticks += "----+";
  for (int k = 1; k <= 13; ++k) {
    const float v = xhigh + static_cast<float>(k - 1) * 5.0f * step;
    (k % 2 == 1 ? odd : even) += velk::fmt_F(v, 10, 4);
  }
  for (std::string_view l : {std::string_view(), std::string_view(ticks), std::string_view(odd),
                             std::string_view(even), std::string_view(), std::string_view(), std::string_view()})
    velk::units::write_line(IOUT, l);
}

void DENDROGRAM(int IUNIT, int IOUT, std::string_view FNAME, float CUT) {
  const std::string tag = "dendrogram";
  // 1. The matrix file.  The unit is taken over without a record length, so
  // that a row of any number of entries is read whole.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IUNIT, FNAME, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK || !velk::units::is_open(IUNIT)) return;
  velk::units::set_record_length(IUNIT, 0);

  // 2. The entry count: the first value of line 1, a positive integer.
  std::string line;
  long long count = 0;
  bool counted = velk::units::read_line(IUNIT, line) == 0;
  if (counted) {
    const auto values = velk::list_values(line);
    counted = !values.empty() && !values.front().null && velk::parse_int(values.front().text, count) && count > 0 &&
              count <= 2147483647LL;
  }
  if (!counted) {
    velk::units::close(IUNIT);
    IO_ROUTINES::WRTMSG(923, tag, {.S1 = velk::trimmed(FNAME), .S2 = velk::trimmed(line)});
    return;
  }
  const int N = static_cast<int>(count);
  velk::FArray<float, 2> dista;
  velk::FArray<float, 1> xlev, xsim;
  velk::FArray<int, 2> ipair2, imemb;
  velk::FArray<int, 1> nmemb;
  velk::FArray<std::string, 1> cod(kCodeLen);
  ALLOC_ROUTINES::ALLOC2REAL(dista, 1, N, 1, N, false, tag, "dista");
  ALLOC_ROUTINES::ALLOC1REAL(xlev, 1, N, false, tag, "xlev");
  ALLOC_ROUTINES::ALLOC1REAL(xsim, 1, N, false, tag, "xsim");
  ALLOC_ROUTINES::ALLOC2INT(ipair2, 1, 2, 1, N, false, tag, "ipair2");
  ALLOC_ROUTINES::ALLOC2INT(imemb, 1, N, 1, N, false, tag, "imemb");
  ALLOC_ROUTINES::ALLOC1INT(nmemb, 1, N, false, tag, "nmemb");
  ALLOC_ROUTINES::ALLOC1CHR(cod, 1, N, false, tag, "cod");

  // 3. One line per entry: the code in columns 1-10, the distances of the
  // entry to entries 1..N from column 11 into its column of the matrix.
  for (int i = 1; i <= N; ++i) {
    if (velk::units::read_line(IUNIT, line) != 0) {
      velk::units::close(IUNIT);
      IO_ROUTINES::WRTMSG(924, tag, {.I1 = i - 1, .I2 = N, .S1 = velk::trimmed(FNAME)});
      return;
    }
    cod(i) = velk::fit(line, kCodeLen);
    const std::string_view rest =
        line.size() > kCodeLen ? std::string_view(line).substr(kCodeLen) : std::string_view();
    // A distance that is missing or does not read (a word, a number beyond
    // single precision) would otherwise stay 0.0 and make the two entries
    // look identical: the column starts as NaN, which the reader leaves in
    // place of every value it cannot read, so the first such cell is named.
    // The diagonal is no distance and the clustering never reads it: there
    // such a value is 0.0 without a word.
    const std::span<float> column(dista.column(i), static_cast<std::size_t>(N));
    std::fill(column.begin(), column.end(), std::numeric_limits<float>::quiet_NaN());
    int ierr = 0;
    STRING_ROUTINES::STR_RN(rest, column, N, ierr);
    if (!std::isfinite(dista(i, i))) dista(i, i) = 0.0f;
    int bad = 0;
    for (int j = 1; j <= N && bad == 0; ++j)
      if (!std::isfinite(dista(j, i))) bad = j;
    if (bad != 0) {
      velk::units::close(IUNIT);
      IO_ROUTINES::WRTMSG(784, tag, {.I1 = i, .I2 = bad, .S1 = velk::trimmed(FNAME)});
      return;
    }
  }
  // 4. Done with the file.
  velk::units::close(IUNIT);

  // 5-6. The clustering.
  for (std::string_view l : {std::string_view(), std::string_view(),
                             std::string_view("Weighted pair-group average clustering based on a distance matrix:"),
                             std::string_view(), std::string_view()})
    velk::units::write_line(IOUT, l);
  const std::span<float> d(dista.data(), dista.size());
  const std::span<int> pairs(ipair2.data(), ipair2.size());
  const std::span<float> levels(xlev.data(), xlev.size());
  const int made = WPGA(d, N, N, pairs, levels, std::span<float>(xsim.data(), xsim.size()));
  if (made < N - 1) {
    IO_ROUTINES::WRTMSG(925, tag, {.I1 = made, .I2 = N - 1, .S1 = velk::trimmed(FNAME)});
    return;
  }
  const std::span<const std::string> codes(cod.data(), cod.size());

  // 7. The tree.
  PRNDND(IOUT, pairs, levels, N, codes);

  // 8. The clusters at the cut, largest first.
  if (CUT > 0.0f) {
    int nc = 0;
    const std::span<int> members(imemb.data(), imemb.size());
    SIZE_CLUSTERS(N, CUT, nc, std::span<int>(nmemb.data(), nmemb.size()), members, levels, pairs);
    velk::units::write_line(IOUT, "CLUSTER_CUT             : " + velk::fmt_F(CUT, 8, 2));
    velk::units::write_line(IOUT, "Total number of clusters: " + velk::fmt_I(nc, 6));
    velk::units::write_line(IOUT, "Members of all clusters are listed next, from large to small. ");
    velk::units::write_line(IOUT, "");
    for (int k = 1; k <= nc; ++k) {
      const int size = nmemb(k);
      velk::units::write_line(IOUT, "Codes of the members of cluster i, its size  : " + velk::fmt_I(k, 6) +
                                        velk::fmt_I(size, 6));
      std::string names, indices;
      for (int r = 1; r <= size; ++r) {
        const int e = imemb(r, k);
        if (r > 1) names += ' ';
        names += velk::fmt_A(velk::fit(STRING_ROUTINES::RIGHT_SIDE(cod(e), 14), kCodeLen), kCodeLen);
        indices += velk::fmt_I(e, 5);
      }
      velk::units::write_line(IOUT, names);
      velk::units::write_line(IOUT, "");
      velk::units::write_line(IOUT, "Indices of the members of cluster i, its size: " + velk::fmt_I(k, 6) +
                                        velk::fmt_I(size, 6));
      velk::units::write_line(IOUT, indices);
      velk::units::write_line(IOUT, "");
      velk::units::write_line(IOUT, "");
    }
  }
  // 9. The work arrays go with this scope.
}

}  // namespace DENDROGRAM_MODULE
