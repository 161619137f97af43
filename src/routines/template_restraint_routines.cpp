// Template weights, class probabilities, distance deviations and the
// multi-component restraint builders of the template-derived restraints.
#include "routines/template_restraint_routines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "definitions/sigma_common.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "support/scratch.h"
#include "support/stop.h"

namespace RESTRAINT_ROUTINES {

namespace {

namespace R = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

// Clamps negative weights to 0 and divides by the sum unless it is below
// 1e-5 (then the weights stay as they are).
void normalise_weights(std::span<float> w, int n, std::string_view tag) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (w[i] < 0.0f) {
      IO_ROUTINES::WRTMSG(395, tag, {.R1 = w[i]});
      w[i] = 0.0f;
    }
    s += w[i];
  }
  if (s < 0.00001f) {
    IO_ROUTINES::WRTMSG(396, tag, {.R1 = s});
    return;
  }
  for (int i = 0; i < n; ++i) w[i] /= s;
}

// Room in the store for one restraint of natoms atoms and nprm parameters.
bool room(int natoms, int nprm, std::string_view tag) {
  ALLOC_ROUTINES::ROOM_FOR_RESTRAINTS(0, 1, natoms, nprm);
  return CHECK_ROUTINES::CHK_RSR_SPACE(R::NCSR, 1, DA::MAXCNS, R::NPRMCNS, nprm, DA::MPRMCNS, R::NATMCNS, natoms,
                                       DA::MATMCNS, tag);
}

// Opens a new restraint on the given atoms; its parameters start after the
// last ones in use.
void open_restraint(std::span<const int> atoms) {
  ++R::NCSR;
  R::IATM(R::NCSR) = R::NATMCNS + 1;
  for (int a : atoms) R::INDATM(++R::NATMCNS) = a;
  R::IPCSR(R::NCSR) = R::NPRMCNS + 1;
}

void describe(int form, int nmod, int feat, int group, int natoms, int nprm, int seventh) {
  const int d[7] = {form, nmod, feat, group, natoms, nprm, seventh};
  for (int k = 0; k < 7; ++k) R::ITCSR(k + 1, R::NCSR) = d[k];
}

// Template weights of n rows: local similarity (column 5) or identity (3).
// A residue that no template covers (n = 0) has no weights to normalise:
// its restraint takes the library's weights, and no message is due.
std::vector<float> template_weights(bool local, const velk::FArray<float, 2>& F, int n) {
  std::vector<float> x(static_cast<std::size_t>(std::max(n, 1))), w(x.size(), 0.0f);
  if (n < 1) return w;
  for (int j = 1; j <= n; ++j) x[j - 1] = F(j, local ? 5 : 3);
  if (local)
    WGHTS1L(x, w, n);
  else
    WGHTS1(x, w, n);
  return w;
}

// Thinning shared by both multi-component shapes: Gaussians (weights,
// means, deviations; equal components merge, a single survivor becomes
// harmonic) or bivariate Gaussians (weights, mean pairs, deviation pairs,
// correlations; the phi mean is tested for definedness).
void thin(std::span<int> desc, std::span<float> prm, float c, bool merge, std::string_view tag) {
  const int n = desc[1];
  if (n < 1) return;
  const bool bivariate = !merge;
  float wmax = prm[0];
  for (int k = 1; k < n; ++k) wmax = std::max(wmax, prm[k]);
  if (merge) {
    for (int i = 0; i < n - 1; ++i)
      for (int j = i + 1; j < n; ++j)
        if (std::fabs(prm[n + i] - prm[n + j]) < 0.0001f && std::fabs(prm[2 * n + i] - prm[2 * n + j]) < 0.0001f) {
          prm[i] += prm[j];
          prm[j] = 0.0f;
        }
  }
  std::vector<int> keep;
  for (int k = 0; k < n; ++k) {
    const float mean = bivariate ? prm[n + 2 * k] : prm[n + k];
    if (prm[k] > 0.0001f && prm[k] >= c * wmax && ALGEBRA_ROUTINES::DEFINED_R(mean)) keep.push_back(k);
  }
  const int m = static_cast<int>(keep.size());
  if (m == n) return;
  desc[1] = m;
  const int per = bivariate ? 6 : 3;
  desc[5] = per * m;
  if (m == 0) return;
  std::vector<float> out(static_cast<std::size_t>(per * m));
  float s = 0.0f;
  for (int q = 0; q < m; ++q) {
    const int k = keep[q];
    out[q] = prm[k];
    s += prm[k];
    if (bivariate) {
      for (int t = 0; t < 2; ++t) {
        out[m + 2 * q + t] = prm[n + 2 * k + t];
        out[3 * m + 2 * q + t] = prm[3 * n + 2 * k + t];
      }
      out[5 * m + q] = prm[5 * n + k];
    } else {
      out[m + q] = prm[n + k];
      out[2 * m + q] = prm[2 * n + k];
    }
  }
  if (ALGEBRA_ROUTINES::ZERO_R(s)) IO_ROUTINES::WRTMSG(398, tag, {.R1 = s});
  for (int q = 0; q < m; ++q) out[q] /= s;
  std::copy(out.begin(), out.end(), prm.begin());
  if (!bivariate && m == 1) {
    desc[0] = 3;
    prm[0] = out[1];
    prm[1] = out[2];
    desc[5] = 2;
  }
}

}  // namespace

void WGHTS1(std::span<const float> x, std::span<float> w, int n) {
  for (int i = 0; i < n; ++i) w[i] = 3.264654f * x[i] * x[i] + 1.0f * x[i] + 0.0f;
  normalise_weights(w, n, "wghts1");
}

void WGHTS1L(std::span<const float> x, std::span<float> w, int n) {
  for (int i = 0; i < n; ++i) w[i] = std::exp(-4.983197f * std::pow(x[i], 1.799637f)) + 0.033123f;
  normalise_weights(w, n, "wghts1l");
}

void WEIGHTS2(std::span<float> W, std::span<const float> t, const velk::FArray<float, 2>& P, int n,
              std::span<const float> W0, int N) {
  for (int k = 1; k <= N; ++k) {
    if (n < 1) {
      W[k - 1] = W0[k - 1];
      continue;
    }
    float s = 0.0f;
    for (int j = 1; j <= n; ++j) s += t[j - 1] * P(j, k);
    W[k - 1] = s;
  }
}

float STDEV(std::span<const float> x, int NX, std::span<const float> c, int NA) {
  // Never read past the coefficients the caller holds.
  const int limit = std::min<int>(NA, static_cast<int>(c.size()));
  int k = 0;
  float v = 0.0f;
  auto term = [&](float product) {
    if (k < limit) v += c[k] * product;
    ++k;
  };
  term(1.0f);
  for (int i = 0; i < NX; ++i) term(x[i]);
  if (k == NA) return v;
  for (int i = 0; i < NX; ++i)
    for (int j = i; j < NX; ++j) term(x[i] * x[j]);
  if (k == NA) return v;
  for (int i = 0; i < NX; ++i)
    for (int j = i; j < NX; ++j)
      for (int l = j; l < NX; ++l) term(x[i] * x[j] * x[l]);
  if (k == NA) return v;
  for (int i = 0; i < NX; ++i)
    for (int j = i; j < NX; ++j)
      for (int l = j; l < NX; ++l)
        for (int q = l; q < NX; ++q) term(x[i] * x[j] * x[l] * x[q]);
  if (k == NA) return v;
  IO_ROUTINES::WRTMSG(399, "stdev");
  return v;
}

bool STDEVS(const velk::FArray<float, 2>& F, std::span<float> S, int o, int n, int m, const SD_COEFFICIENTS& sd) {
  namespace SG = SIGMA_COMMON;
  if (m < 1 || m > 7) {
    IO_ROUTINES::WRTMSG(235, "stdevs", {.I1 = m});
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    const float c1 = F(i, 1), c2 = F(i, 2), c3 = F(i, 3), c4 = F(i, 4), c6 = F(i, 6), c7 = F(i, 7);
    float s = sd.a[0];
    if (m <= 6) {
      int nx = 0;
      if (m >= 3) SG::V(++nx) = 0.1f * std::min(c4, 20.0f);
      SG::V(++nx) = c3;
      SG::V(++nx) = 0.01f * c2;
      SG::V(++nx) = 0.1f * c1;
      const int NX = std::clamp(SG::NX(m), 0, MOST_CONSTANTS::MAXNX);
      const std::span<const float> coef(&SG::A(1, m), MOST_CONSTANTS::MAXNA);
      const float P = STDEV(std::span<const float>(&SG::V(1), MOST_CONSTANTS::MAXNX), NX, coef, SG::NA(m));
      s = sd.a[0] + sd.a[1] * (P + 0.6f * std::max(4.0f - c4, 0.0f));
      if (m >= 3)
        s += (sd.b[0] + sd.b[1] * std::max(sd.b[2] - c6, 0.0f)) + (sd.b[0] + sd.b[1] * std::max(sd.b[2] - c7, 0.0f));
    }
    S[o + i - 1] = std::max(s, 0.001f);
  }
  return true;
}

bool ACCEPT2(std::span<const float> a, int n, float d) {
  for (int i = 0; i < n; ++i)
    if (a[i] <= d) return true;
  return false;
}

void GETPDF(const MDT_ROUTINES::MDT_POINT& point, int nseq, int igroup, std::span<const float> q,
            velk::FArray<float, 2>& P, int j) {
  namespace T = MDT_MDT_COMMON;
  constexpr std::string_view tag = "getpdf";
  const int nf = T::NFEAT;
  std::vector<int> ind(static_cast<std::size_t>(std::max(nf, 1)), 0);
  // The class feature is set bin by bin below; the target's own class is
  // unknown and its index is not looked up.
  int status = 0;
  MDT_ROUTINES::INDICES(status, nf - 1, T::IFEAT, ind, point, nseq, igroup);
  if (status != 0) IO_ROUTINES::WRTMSG(389, tag);
  const int first = T::I1MDT(nf), last = T::I2MDT(nf), step = std::max(T::IDMDT(nf), 1);
  const int nbins = std::min((last - first + step) / step, MAXCLS);
  for (int k = 1; k <= MAXCLS; ++k) P(j, k) = 0.0f;
  for (int k = 1; k <= nbins; ++k) {
    ind[nf - 1] = first + (k - 1) * step;
    const int pos = MDT_ROUTINES::INDMDT(ind, T::NPRODP, nf, T::INDI, T::I1MDT, T::IDMDT);
    if (pos < 1 || pos > T::NELEMS) {
      IO_ROUTINES::WRTMSG(390, tag, {.I1 = pos, .I2 = T::NELEMS});
      continue;  // a cell outside the table counts as probability 0
    }
    P(j, k) = T::RMDT(pos);
  }
  if (nbins != T::NBINX) IO_ROUTINES::WRTMSG(391, tag, {.I1 = T::NBINX, .I2 = nbins});
  int accepted = 0;
  float s = 0.0f;
  for (int k = 1; k <= nbins; ++k) {
    const bool ok = k <= static_cast<int>(q.size()) && q[k - 1] >= 0.000001f;
    if (!ok) {
      P(j, k) = 0.0f;
    } else {
      ++accepted;
      s += P(j, k);
    }
  }
  if (accepted == 0) IO_ROUTINES::WRTMSG(392, tag, {.I1 = T::NBINX});
  if (s >= 0.0001f) {
    for (int k = 1; k <= nbins; ++k) P(j, k) /= s;
    return;
  }
  IO_ROUTINES::WRTMSG(393, tag, {.R1 = s});
  for (int k = 1; k <= nbins; ++k)
    if (k <= static_cast<int>(q.size()) && q[k - 1] >= 0.000001f) P(j, k) = 1.0f / static_cast<float>(accepted);
}

void CMPRCSR(std::span<int> desc, std::span<float> prm, int, float c) { thin(desc, prm, c, true, "cmprcsr"); }

void CMPRCSR2(std::span<int> desc, std::span<float> prm, int, float c) { thin(desc, prm, c, false, "cmprcsr2"); }

void RMBASIS(float c, bool& kept) {
  const int i = R::NCSR;
  std::span<int> desc(&R::ITCSR(1, i), 7);
  const int p = desc[5], natoms = desc[4];
  const int first = R::IPCSR(i);
  std::span<float> prm(&R::PCSR(first), static_cast<std::size_t>(R::NPRMCNS - first + 1));
  if (desc[0] == 4)
    CMPRCSR(desc, prm, p, c);
  else if (desc[0] == 9)
    CMPRCSR2(desc, prm, p, c);
  if (desc[1] < 1) {
    R::NATMCNS -= natoms;
    R::NPRMCNS -= p;
    --R::NCSR;
    kept = false;
    return;
  }
  kept = true;
  R::NPRMCNS = R::NPRMCNS - p + desc[5];
}

bool MERGE_AGREEING(float spread) {
  const int i = R::NCSR;
  if (i < 1) return false;
  std::span<int> desc(&R::ITCSR(1, i), 7);
  const int n = desc[1];
  if (desc[0] != 4 || desc[2] != 1 || n < 2 || desc[5] != 3 * n) return false;
  const int first = R::IPCSR(i);
  // Only the newest restraint's parameters end the list, so only it can
  // shrink in place.
  if (first + 3 * n - 1 != R::NPRMCNS) return false;
  std::span<float> prm(&R::PCSR(first), static_cast<std::size_t>(3 * n));
  float lo = prm[n], hi = prm[n], smin = prm[2 * n], wsum = 0.0f;
  for (int k = 0; k < n; ++k) {
    lo = std::min(lo, prm[n + k]);
    hi = std::max(hi, prm[n + k]);
    smin = std::min(smin, prm[2 * n + k]);
    wsum += prm[k];
  }
  if (!(hi - lo <= spread * smin) || !(wsum > 0.0f)) return false;
  double mean = 0.0, second = 0.0;
  for (int k = 0; k < n; ++k) mean += static_cast<double>(prm[k]) * prm[n + k];
  mean /= wsum;
  for (int k = 0; k < n; ++k) {
    const double d = prm[n + k] - mean, s = prm[2 * n + k];
    second += static_cast<double>(prm[k]) * (s * s + d * d);
  }
  // The harmonic term is centred on the minimum of the sum's energy (the
  // peak of the sum of Gaussians), not on its mean: where one template
  // weighs more or is more certain (a narrower Gaussian), the minimum lies
  // nearer its distance than the weighted mean does.  The peak by
  // fixed-point steps from the mean (each step the mean of the template
  // distances weighted by their Gaussians' values there over their
  // variances), which climb to the one peak of the sum.
  const auto density = [&](double x, int k) {
    const double s = prm[2 * n + k], z = (x - prm[n + k]) / s;
    return static_cast<double>(prm[k]) / s * std::exp(-z * z / 2.0);
  };
  double peak = mean;
  for (int step = 0; step < 100; ++step) {
    double num = 0.0, den = 0.0;
    for (int k = 0; k < n; ++k) {
      const double s = prm[2 * n + k], a = density(peak, k) / (s * s);
      num += a * prm[n + k];
      den += a;
    }
    if (!(den > 0.0)) break;
    const double next = num / den;
    const bool settled = std::fabs(next - peak) <= 1e-7 * std::max(1.0, std::fabs(next));
    peak = next;
    if (settled) break;
  }
  // Its deviation from the energy's curvature at the minimum, no wider
  // than the whole sum's (a flat-topped sum has little curvature).
  double f = 0.0, curvature = 0.0;
  for (int k = 0; k < n; ++k) {
    const double s = prm[2 * n + k], d = peak - prm[n + k], a = density(peak, k);
    f += a;
    curvature += a * (1.0 / (s * s) - d * d / (s * s * s * s));
  }
  double sd = std::sqrt(second / wsum);
  if (f > 0.0 && curvature > 0.0) sd = std::min(sd, std::sqrt(f / curvature));
  prm[0] = static_cast<float>(peak);
  prm[1] = static_cast<float>(sd);
  desc[0] = 3;
  desc[1] = 1;
  desc[5] = 2;
  R::NPRMCNS -= 3 * n - 2;
  return true;
}

bool ADDCC1(int d, int group, bool local, std::span<const float> W0, std::span<const float> A,
            std::span<const float> S, int N, int i, const velk::FArray<float, 2>& F, int n,
            const velk::FArray<float, 2>& P, int NBINX) {
  if (!room(4, 3 * N, "addcc1")) return false;
  if (NBINX < N || NBINX <= 1) velk::fixed_stop("internal error in addcc1");
  const int atoms[4] = {MODEL_COMMON::IDIHRES(1, d, i), MODEL_COMMON::IDIHRES(2, d, i),
                        MODEL_COMMON::IDIHRES(3, d, i), MODEL_COMMON::IDIHRES(4, d, i)};
  const std::vector<float> t = template_weights(local, F, n);
  open_restraint(atoms);
  std::span<float> out(&R::PCSR(R::NPRMCNS + 1), static_cast<std::size_t>(3 * N));
  WEIGHTS2(out, t, P, n, W0, N);
  for (int k = 0; k < N; ++k) {
    out[N + k] = A[k];
    out[2 * N + k] = S[k];
  }
  R::NPRMCNS += 3 * N;
  describe(4, N, 3, group, 4, 3 * N, 0);
  return true;
}

bool ADDCC2(int group, bool local, int model, int a, int b, const velk::FArray<float, 2>& F, int n,
            const SD_COEFFICIENTS& sd) {
  if (n < 1 || !room(2, 3 * n, "addcc2")) return false;
  // Called for every pair of atoms the templates bring close: the
  // deviations of a few templates cost no allocation.
  velk::Scratch<float, 8> s(static_cast<std::size_t>(n));
  // An undefined deviation model makes no restraint.
  if (!STDEVS(F, s.span(), 0, n, model, sd)) return false;
  const int atoms[2] = {a, b};
  open_restraint(atoms);
  std::span<float> out(&R::PCSR(R::NPRMCNS + 1), static_cast<std::size_t>(3 * n));
  if (n == 1) {
    out[0] = F(1, 1);
    out[1] = s[0];
    R::NPRMCNS += 2;
    describe(3, 1, 1, group, 2, 2, 0);
    return true;
  }
  const std::vector<float> t = template_weights(local, F, n);
  for (int j = 0; j < n; ++j) {
    out[j] = t[j];
    out[n + j] = F(j + 1, 1);
    out[2 * n + j] = s[j];
  }
  R::NPRMCNS += 3 * n;
  describe(4, n, 1, group, 2, 3 * n, 0);
  return true;
}

bool ADDCC3(int d1, int d2, int group, bool local, std::span<const float> W0, const velk::FArray<float, 2>& AM,
            const velk::FArray<float, 2>& SM, std::span<const float> Rc, int N, int i,
            const velk::FArray<float, 2>& F, int n, const velk::FArray<float, 2>& P, int NBINX) {
  if (!room(8, 6 * N, "addcc3")) return false;
  if (NBINX < N) velk::fixed_stop("internal error in addcc3");
  int atoms[8];
  for (int k = 0; k < 4; ++k) {
    atoms[k] = MODEL_COMMON::IDIHRES(k + 1, d1, i);
    atoms[4 + k] = MODEL_COMMON::IDIHRES(k + 1, d2, i);
  }
  const std::vector<float> t = template_weights(local, F, n);
  open_restraint(atoms);
  std::span<float> out(&R::PCSR(R::NPRMCNS + 1), static_cast<std::size_t>(6 * N));
  WEIGHTS2(out, t, P, n, W0, N);
  for (int k = 0; k < N; ++k) {
    out[N + 2 * k] = AM(k + 1, 1);
    out[N + 2 * k + 1] = AM(k + 1, 2);
    out[3 * N + 2 * k] = SM(k + 1, 1);
    out[3 * N + 2 * k + 1] = SM(k + 1, 2);
    out[5 * N + k] = Rc[k];
  }
  R::NPRMCNS += 6 * N;
  describe(9, N, 4, group, 8, 6 * N, 4);
  return true;
}

}  // namespace RESTRAINT_ROUTINES
