// Score statistics of a profile search: expected score a + b ln(L) fitted
// over length bins with pruning, z-scores, extreme-value (Gumbel) E-values,
// the z-score density histogram against the expected density, chi-square,
// and the one-sample Kolmogorov-Smirnov test.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/build_profile_module.h"
#include "routines/io_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace BUILD_PROFILE_MODULE {

namespace {
// Extreme-value constants, single precision as the statistics use them.
constexpr float EULER = 0.5772157f;
constexpr float PI = 3.1415927f;
constexpr float SQRT6 = 2.4494898f;
// GET_ZDISTR forms LAMBDA (z + OFFSET), which equals LAMBDA z + Euler, the same exponent that
// GET_EVALUE and EVD build from EULER and PI / SQRT6. A change to one constant has to be carried
// through to the others.
constexpr float LAMBDA = 1.2825499f;  // pi / sqrt(6)
constexpr float OFFSET = 0.45005322f;  // Euler / lambda

void log_line(const std::string& s) { velk::units::write_line(6, s); }
}  // namespace

// ---------------------------------------------------------------------------
// Elementary statistics.
// ---------------------------------------------------------------------------

void GET_STAT(std::span<const float> v, int n, float& mean, float& sdev, float& serr) {
  // Sums run in double, and only the first n entries of v are read, so a longer scratch buffer may
  // be passed. The deviation divides by n - 1 and the standard error by sqrt(n): 10, 12, 14 give
  // mean 12, sdev 2, serr 1.155. A single value gives sdev and serr 0.
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[static_cast<std::size_t>(i)];
  mean = n > 0 ? static_cast<float>(s / n) : 0.0f;
  double q = 0.0;
  for (int i = 0; i < n; ++i) q += (v[static_cast<std::size_t>(i)] - mean) * (v[static_cast<std::size_t>(i)] - mean);
  sdev = n > 1 ? static_cast<float>(std::sqrt(q / (n - 1))) : 0.0f;
  serr = n > 0 ? sdev / std::sqrt(static_cast<float>(n)) : 0.0f;
}

// The spread is taken about the mean the caller passes in, which is not recomputed, yet the
// divisor is still n - 1.
void GET_STDDEV(std::span<const float> v, int n, float mean, float& sdev) {
  double q = 0.0;
  for (int i = 0; i < n; ++i) q += (v[static_cast<std::size_t>(i)] - mean) * (v[static_cast<std::size_t>(i)] - mean);
  sdev = n > 1 ? static_cast<float>(std::sqrt(q / (n - 1))) : 0.0f;
}

// Averages the absolute residuals from the line a + b x, not their squares, so one far bin weighs
// less than it would in an rms.
void GET_AV_RSE(int n, std::span<const float> y, std::span<const float> x, float a, float b, float& avrse) {
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    s += std::fabs(y[static_cast<std::size_t>(i)] - (a + b * x[static_cast<std::size_t>(i)]));
  avrse = n > 0 ? static_cast<float>(s / n) : 0.0f;
}

bool FIT(std::span<const float> x, std::span<const float> y, int n, std::span<const float> sig, float& a, float& b,
         float& siga, float& sigb, float& chi2, float& rab) {
  // All six results are cleared first and set again only after the checks below, so a false return
  // leaves them at 0.
  a = b = siga = sigb = chi2 = rab = 0.0f;
  double S = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Written as a negated test so that a NaN error is refused along with zero and negative ones;
    // the weight 1 / sig^2 needs a positive value.
    if (!(sig[k] > 0.0f)) return false;
    const double w = 1.0 / (static_cast<double>(sig[k]) * sig[k]);
    S += w;
    Sx += w * x[k];
    Sy += w * y[k];
    Sxx += w * x[k] * x[k];
    Sxy += w * x[k] * y[k];
  }
  // Determinant of the normal equations, 0 when all x coincide. With sig = 1, x = 1, 2, 3 and y =
  // 2, 4, 6: S = 3, Sx = 6, Sxx = 14, so d = 6, a = (14*12 - 6*28) / 6 = 0 and b = (3*28 - 6*12) /
  // 6 = 2.
  const double d = S * Sxx - Sx * Sx;
  // The threshold scales with S Sxx, so nearly equal x values are refused whatever the size of the
  // weights.
  if (n < 2 || !(std::fabs(d) > 1e-12 * std::max(1.0, S * Sxx)) || !std::isfinite(d)) return false;
  a = static_cast<float>((Sxx * Sy - Sx * Sxy) / d);
  b = static_cast<float>((S * Sxy - Sx * Sy) / d);
  siga = static_cast<float>(std::sqrt(Sxx / d));
  sigb = static_cast<float>(std::sqrt(S / d));
  // Correlation between the errors of a and b, not between x and y.
  rab = static_cast<float>(-Sx / std::sqrt(S * Sxx));
  double c = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double r = (y[k] - a - b * x[k]) / sig[k];
    c += r * r;
  }
  chi2 = static_cast<float>(c);
  return true;
}

// ---------------------------------------------------------------------------
// Binning and pruning.
// ---------------------------------------------------------------------------

void BIN_SCORES(std::span<const float> scores, std::span<const float> xl, int n, float width, BinTable& t) {
  // Clearing the table first means that empty input returns with t.n = 0, which REGRESS_PARAM's
  // check() turns down.
  t = BinTable{};
  if (n < 1) return;
  const float xmin = *std::min_element(xl.begin(), xl.begin() + n);
  const float xmax = *std::max_element(xl.begin(), xl.begin() + n);
  const int nraw = static_cast<int>(std::lround((xmax - xmin) / width + 1.0f));
  // Raw bin of each value by the edge test xmin + (k-1) w <= x < xmin + k w.
  std::vector<int> bin(static_cast<std::size_t>(n));
  // Bins count from 1, so slot 0 stays unused; slot nraw + 1 takes a value that rounding pushes
  // past the last bin.
  std::vector<int> cnt(static_cast<std::size_t>(nraw) + 2, 0);
  for (int i = 0; i < n; ++i) {
    // The division gives only a first guess, which float rounding can put one bin off at an edge.
    // The two loops below then move k until the edge test itself holds. A distance of 0.34 from
    // xmin with width 0.1 gives k = 4.
    int k = static_cast<int>(std::floor((xl[static_cast<std::size_t>(i)] - xmin) / width)) + 1;
    k = std::clamp(k, 1, nraw + 1);
    while (k > 1 && xl[static_cast<std::size_t>(i)] < xmin + (k - 1) * width) --k;
    while (xl[static_cast<std::size_t>(i)] >= xmin + k * width) ++k;
    k = std::min(k, nraw + 1);
    bin[static_cast<std::size_t>(i)] = k;
    ++cnt[static_cast<std::size_t>(k)];
  }
  // First pass: usable bins have members with scores that differ.
  std::vector<double> sum(cnt.size(), 0.0), sq(cnt.size(), 0.0);
  for (int i = 0; i < n; ++i) sum[static_cast<std::size_t>(bin[static_cast<std::size_t>(i)])] += scores[static_cast<std::size_t>(i)];
  // Needs the finished sums of the loop above, since each deviation is taken from the full bin
  // mean.
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(bin[static_cast<std::size_t>(i)]);
    const double d = scores[static_cast<std::size_t>(i)] - sum[k] / cnt[k];
    sq[k] += d * d;
  }
  std::vector<int> usable;
  int kmax = 0;
  for (int k = 1; k < static_cast<int>(cnt.size()); ++k) {
    const auto uk = static_cast<std::size_t>(k);
    // A bin with one member or with equal scores would have a standard error of 0, and FIT refuses
    // the whole fit on one such value.
    if (cnt[uk] > 1 && sq[uk] > 0.0) {
      usable.push_back(k);
      kmax = std::max(kmax, cnt[uk]);
    }
  }
  t.n = static_cast<int>(usable.size());
  if (t.n == 0) return;
  // Second pass: members in input order, centre and statistics.
  t.sc.resize2(1, kmax, 1, t.n, false);
  t.xl.resize2(1, kmax, 1, t.n, false);
  for (auto* a : {&t.mean, &t.sdev, &t.serr, &t.centre}) a->resize1(1, t.n, false);
  t.count.resize1(1, t.n, false);
  std::vector<int> row(cnt.size(), 0);
  // Inverse of usable: raw bin to table column, with 0 for a dropped bin. If raw bins 1, 2 and 5
  // are usable, row[5] is 3.
  for (int j = 1; j <= t.n; ++j) row[static_cast<std::size_t>(usable[static_cast<std::size_t>(j - 1)])] = j;
  for (int i = 0; i < n; ++i) {
    const int j = row[static_cast<std::size_t>(bin[static_cast<std::size_t>(i)])];
    if (j == 0) continue;
    // The count doubles as the fill position, so it must start at 0. Rows of column j beyond
    // count(j) hold no members.
    const int m = ++t.count(j);
    t.sc(m, j) = scores[static_cast<std::size_t>(i)];
    t.xl(m, j) = xl[static_cast<std::size_t>(i)];
  }
  std::vector<float> v(static_cast<std::size_t>(kmax));
  for (int j = 1; j <= t.n; ++j) {
    const int k = usable[static_cast<std::size_t>(j - 1)];
    // Uses the raw bin number k, not the column j, so gaps left by dropped bins stay in the x
    // values of the fit. With xmin = 4.0 and width 0.1, raw bin 3 is centred at 4.25.
    t.centre(j) = xmin + (static_cast<float>(k) - 0.5f) * width;
    for (int m = 1; m <= t.count(j); ++m) v[static_cast<std::size_t>(m - 1)] = t.sc(m, j);
    GET_STAT(v, t.count(j), t.mean(j), t.sdev(j), t.serr(j));
  }
}

// Copies the members of t that lie close enough to the line into kept_sc and kept_xl, bin by bin,
// and returns their number in k. Both spans need room for every member of the table.
void PRUNE_BY_ZSC(int& k, const BinTable& t, float a, float b, std::span<float> kept_sc, std::span<float> kept_xl) {
  k = 0;
  for (int j = 1; j <= t.n; ++j) {
    const float e = a + b * t.centre(j);
    double q = 0.0;
    for (int m = 1; m <= t.count(j); ++m) q += (t.sc(m, j) - e) * (t.sc(m, j) - e);
    // The spread is about the line, not the bin mean, so a bin far off the line widens its own
    // limits. The divisor is never 0 because BIN_SCORES keeps only bins with at least two members.
    const float d = static_cast<float>(std::sqrt(q / (t.count(j) - 1)));
    for (int m = 1; m <= t.count(j); ++m) {
      // All members on the line (d = 0) are all kept.
      const float z = d > 0.0f ? (t.sc(m, j) - e) / d : 0.0f;
      // The window is lopsided: with e = 50 and d = 10, scores from 20 to 100 stay.
      if (z >= -3.0f && z <= 5.0f) {
        kept_sc[static_cast<std::size_t>(k)] = t.sc(m, j);
        kept_xl[static_cast<std::size_t>(k)] = t.xl(m, j);
        ++k;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Length regression.
// ---------------------------------------------------------------------------

bool REGRESS_PARAM(std::span<const int> switches, std::span<const float> scores, std::span<const int> lengths,
                   int n, float& a, float& b, float& sigma) {
  a = b = sigma = 0.0f;
  const bool detail = !switches.empty() && switches[0] > 1;
  // A fit may already have written a and b when a later step fails, so they are cleared again;
  // callers get zeros with the false return.
  auto undefined = [&](int bins) {
    a = b = sigma = 0.0f;
    IO_ROUTINES::WRTMSG(995, "regress_param", {.I1 = n, .I2 = bins});
    return false;
  };
  if (n < 2) return undefined(0);
  std::vector<float> xl(static_cast<std::size_t>(n)), ksc(static_cast<std::size_t>(n)), kxl(static_cast<std::size_t>(n));
  // Lengths below 1 count as 1, giving ln = 0. GET_ZSCORE applies the same clamp, and the two must
  // agree for the line to fit its use.
  for (int i = 0; i < n; ++i) xl[static_cast<std::size_t>(i)] = std::log(static_cast<float>(std::max(lengths[static_cast<std::size_t>(i)], 1)));
  BinTable t;
  float sa = 0, sb = 0, chi2 = 0, rab = 0;
  // Fewer than 10 or 3 bins only raises messages; the regression stops just below 2, where no line
  // can be drawn.
  auto check = [&]() {
    if (t.n < 3) IO_ROUTINES::WRTMSG(657, "regress_param", {.I1 = t.n});
    if (t.n < 10) IO_ROUTINES::WRTMSG(656, "regress_param", {.I1 = t.n});
    return t.n >= 2;
  };
  // Fits the bin means against the bin centres, weighted by their standard errors, and writes a
  // and b of the enclosing function, which the pruning and later steps read.
  auto fit = [&]() {
    std::vector<float> c(t.centre.begin(), t.centre.end()), m(t.mean.begin(), t.mean.end()),
        s(t.serr.begin(), t.serr.end());
    if (!FIT(c, m, t.n, s, a, b, sa, sb, chi2, rab)) return false;
    if (detail) {
      std::string l = "FIT PARAMETERS:  " + velk::fmt_I(t.n, 8);
      for (float v : {a, b, sa, sb, chi2, rab}) l += velk::fmt_F(v, 10, 4);
      log_line(l);
    }
    return true;
  };
  auto bins = [&](const char* label) {
    if (!detail) return;
    for (int j = 1; j <= t.n; ++j) {
      std::string l = std::string(label) + "  " + velk::fmt_I(j, 8) + velk::fmt_I(t.count(j), 8);
      for (float v : {t.centre(j), t.mean(j), t.sdev(j), t.serr(j), a + b * t.centre(j)})
        l += velk::fmt_F(v, 10, 4) + " ";
      log_line(l);
    }
  };
  // 1-2. First binning and fit.
  BIN_SCORES(scores, xl, n, 0.1f, t);
  // The order matters: check() must refuse a table with too few bins before fit() uses it.
  if (!check() || !fit()) return undefined(t.n);
  bins("A:");
  // 3. Pruning passes.
  int previous = n;
  for (int pass = 1; pass <= 5; ++pass) {
    int k = 0;
    // t holds its own copies of the scores, so ksc and kxl can be overwritten here and then serve
    // as input for rebuilding t. The new binning starts from the smallest surviving length, so bin
    // edges may shift.
    PRUNE_BY_ZSC(k, t, a, b, ksc, kxl);
    BIN_SCORES(ksc, kxl, k, 0.1f, t);
    if (!check() || !fit()) return undefined(t.n);
    if (detail)
      log_line("NUMBER OF SCORES:   " + velk::fmt_I(n, 8) + velk::fmt_I(previous, 8) + velk::fmt_I(k, 8) +
               velk::fmt_I(previous - k, 8));
    // Tested after the refit, so the table and the line belong together when the loop ends. On the
    // first pass, previous is n, so members of bins that BIN_SCORES dropped also count as removed.
    if (k == previous) break;
    previous = k;
  }
  // 4-5. Average residual of the bin means.
  bins("B:");
  float avrse = 0.0f;
  {
    std::vector<float> c(t.centre.begin(), t.centre.end()), m(t.mean.begin(), t.mean.end());
    GET_AV_RSE(t.n, m, c, a, b, avrse);
  }
  if (detail) log_line(" AVERAGE RESIDUAL STANDARD ERROR: " + velk::fmt_G(avrse, 15, 7));
  // 6. Bins far from the line are left out.
  int k = 0;
  for (int j = 1; j <= t.n; ++j) {
    // Drops whole bins: with an average residual of 2, a bin whose mean lies more than 6 from the
    // line goes. The strict comparison keeps bins when every residual is 0.
    if (std::fabs(t.mean(j) - (a + b * t.centre(j))) > 3.0f * avrse) continue;
    for (int m = 1; m <= t.count(j); ++m) {
      ksc[static_cast<std::size_t>(k)] = t.sc(m, j);
      kxl[static_cast<std::size_t>(k)] = t.xl(m, j);
      ++k;
    }
  }
  BIN_SCORES(ksc, kxl, k, 0.1f, t);
  if (!check() || !fit()) return undefined(t.n);
  bins("C:");
  // 7. Spread about the line at the bin centres.
  double q = 0.0;
  int total = 0;
  for (int j = 1; j <= t.n; ++j) {
    const float e = a + b * t.centre(j);
    for (int m = 1; m <= t.count(j); ++m) q += (t.sc(m, j) - e) * (t.sc(m, j) - e);
    total += t.count(j);
  }
  // Root mean square over the members of the final table, dividing by their number without a
  // correction for the two fitted parameters.
  sigma = total > 0 ? static_cast<float>(std::sqrt(q / total)) : 0.0f;
  if (detail) log_line(" AVERAGE RESIDUAL STANDARD DEVIATION: " + velk::fmt_G(sigma, 15, 7));
  // GET_ZSCORE divides by sigma, so a zero or non-finite spread counts as a failed regression.
  if (!(sigma > 0.0f) || !std::isfinite(sigma)) return undefined(t.n);
  return true;
}

// ---------------------------------------------------------------------------
// z-scores, E-values, histogram.
// ---------------------------------------------------------------------------

void GET_ZSCORE(std::span<const float> scores, std::span<const int> lengths, int n, float a, float b, float sigma,
                std::span<double> zsc) {
  // The expected score uses each sequence's own ln length, not a bin centre. With a = 10, b = 20,
  // sigma = 15 and length 100, 102.1 is expected, so a score of 132.1 gives z = 2. Sigma must not
  // be 0.
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    zsc[k] = (scores[k] - (a + b * std::log(static_cast<float>(std::max(lengths[k], 1))))) / static_cast<double>(sigma);
  }
}

// Number of the n sequences expected to reach z by chance: n (1 - F(z)), with F the Gumbel
// distribution scaled to mean 0 and deviation 1. For n = 1000, z = 0 gives about 430 and z = 5
// about 0.92.
void GET_EVALUE(std::span<const double> zsc, int n, std::span<double> evalue) {
  if (n < 1) return;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    evalue[k] = n * (1.0 - std::exp(-std::exp(-static_cast<double>(EULER) - zsc[k] * (static_cast<double>(PI) / SQRT6))));
  }
}

// The cumulative probability F(z) whose complement GET_EVALUE scales by n; F(0) is about 0.57, as
// the distribution is skewed. KSSTAT compares the sorted data with it.
float EVD(double z) {
  return static_cast<float>(std::exp(-std::exp(-static_cast<double>(EULER) - z * (static_cast<double>(PI) / SQRT6))));
}

void GET_ZHIST(std::span<const double> zsc, int n, float zmin, float dz, int m, velk::FArray<float, 1>& x,
               velk::FArray<float, 1>& y) {
  x.resize1(1, m, false);
  y.resize1(1, m, false);
  x.fill(0.0f);
  y.fill(0.0f);
  for (int i = 0; i < n; ++i) {
    const double z = zsc[static_cast<std::size_t>(i)];
    for (int j = 1; j <= m; ++j) {
      // Bins are half open, so a value on an edge falls in the upper one. Values outside zmin to
      // zmin + m dz are not counted.
      if (zmin + (j - 1) * dz <= z && z < zmin + j * dz) {
        y(j) += 1.0f;
        break;
      }
    }
  }
  for (int j = 1; j <= m; ++j) {
    x(j) = ((zmin + (j - 1) * dz) + (zmin + j * dz)) / 2.0f;
    // Turns counts into a density: 30 of 200 values in a bin of width 0.5 give 0.3. Values out of
    // range still count in n, so the area can fall below 1.
    y(j) = n > 0 ? y(j) / (dz * static_cast<float>(n)) : 0.0f;
  }
}

void GET_ZDISTR(const velk::FArray<float, 1>& x, int m, velk::FArray<float, 1>& y) {
  y.resize1(1, m, false);
  for (int j = 1; j <= m; ++j) {
    // The density is the derivative of EVD, evaluated at the given x; x = 0 gives t = 0.577 and y
    // of about 0.41.
    const float t = (x(j) + OFFSET) * LAMBDA;
    y(j) = LAMBDA * std::exp(-(t + std::exp(-t)));
  }
}

void GET_CHISQ(int m, const velk::FArray<float, 1>& h, const velk::FArray<float, 1>& g, float& chisq) {
  double c = 0.0;
  for (int j = 1; j <= m; ++j) {
    const double s = static_cast<double>(h(j)) + g(j);
    // Squared difference over the sum of both values: 0.3 against 0.1 adds 0.04 / 0.4 = 0.1. Bins
    // where both are 0 are skipped, which avoids 0 / 0.
    if (s > 0.0) c += (h(j) - g(j)) * static_cast<double>(h(j) - g(j)) / s;
  }
  chisq = static_cast<float>(c);
}

// ---------------------------------------------------------------------------
// Kolmogorov-Smirnov test.
// ---------------------------------------------------------------------------

void HEAPSORT(int n, std::span<double> ra) {
  if (n < 2) return;
  // Maps the 1-based heap positions, where the children of i are 2i and 2i + 1, onto the span.
  auto at = [&](int i) -> double& { return ra[static_cast<std::size_t>(i - 1)]; };
  int l = n / 2 + 1, ir = n;
  for (;;) {
    double rra;
    // While l > 1 the heap is being built from the last parent upwards. After that, each round
    // moves the largest value to the end of the shrinking range and sifts the displaced one down,
    // giving ascending order.
    if (l > 1) {
      rra = at(--l);
    } else {
      rra = at(ir);
      at(ir) = at(1);
      if (--ir == 1) {
        at(1) = rra;
        return;
      }
    }
    int i = l, j = l + l;
    while (j <= ir) {
      if (j < ir && at(j) < at(j + 1)) ++j;
      if (rra < at(j)) {
        at(i) = at(j);
        i = j;
        j += j;
      } else {
        // Puts j past the range to end the sift, since rra is no smaller than the larger child.
        j = ir + 1;
      }
    }
    at(i) = rra;
  }
}

float PROBKS(float alam) {
  const float a2 = -2.0f * alam * alam;
  float fac = 2.0f, sum = 0.0f, termbf = 0.0f;
  for (int j = 1; j <= 100; ++j) {
    const float term = fac * std::exp(a2 * static_cast<float>(j) * static_cast<float>(j));
    sum += term;
    // Stops once a term is negligible beside the previous term or the sum. For alam = 1 the terms
    // 0.27067 and -0.00067 give 0.2700, and the third ends the loop.
    if (std::fabs(term) <= 0.001f * termbf || std::fabs(term) <= 1.0e-8f * sum) return sum;
    fac = -fac;
    termbf = std::fabs(term);
  }
  // Reached when 100 terms do not settle, as for alam = 0 where they alternate between 2 and -2;
  // the probability there is 1.
  return 1.0f;
}

void KSSTAT(std::span<double> data, int n, float& d, float& prob) {
  d = 0.0f;
  prob = 1.0f;
  if (n < 2) return;
  // Reorders the caller's data; the loop below needs ascending order for j / n to be the observed
  // distribution.
  HEAPSORT(n, data);
  const float en = static_cast<float>(n);
  float fo = 0.0f;
  for (int j = 1; j <= n; ++j) {
    const float fn = static_cast<float>(j) / en;
    const float ff = EVD(data[static_cast<std::size_t>(j - 1)]);
    // The observed distribution jumps at each value, so both sides of the step are compared. With
    // n = 4, j = 2 and ff = 0.6, the step from 0.25 to 0.5 gives 0.35 and 0.1, and 0.35 counts.
    const float t = std::max(std::fabs(fo - ff), std::fabs(fn - ff));
    if (t > d) d = t;
    fo = fn;
  }
  const float s = std::sqrt(en);
  // The added terms adjust the statistic for small n. With n = 100 and d = 0.1 the argument is
  // 10.131 * 0.1 = 1.013, a probability of about 0.26.
  prob = PROBKS((s + 0.12f + 0.11f / s) * d);
}

}  // namespace BUILD_PROFILE_MODULE
