// Secondary structure from the CA geometry against ideal segments, the .ssm
// file, main-chain curvature from least-squares lines, residue neighbours
// and the .ngh file; the template structures of alignment entries read and
// their derived data made on demand, with the memory of the keys they were
// made from.
#include "routines/getdata_routines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/read_model_module.h"
#include "definitions/align_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mem_common.h"
#include "definitions/most_constants.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/sstruc_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "definitions/types.h"
#include "routines/atom_residue_routines.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/fit_routines.h"
#include "routines/io_routines.h"
#include "routines/pdbnam_routines.h"
#include "routines/psa_routines.h"
#include "routines/string_routines.h"
#include "routines/check_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace GETDATA_ROUTINES {


namespace {

float dist(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int a, int b) {
  return ALGEBRA_ROUTINES::DIST1(X[a - 1], Y[a - 1], Z[a - 1], X[b - 1], Y[b - 1], Z[b - 1]);
}

bool open_output(int unit, std::string_view name) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, name, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

}  // namespace

bool SSTYP(std::span<const int> ISS, int i, int NRES, int c) {
  const int code = ISS[i - 1];
  if (code == c) return true;
  if (code == SS_TERMINUS && i > 1 && ISS[i - 2] == c) return true;
  if (code == SS_KINK && i > 1 && ISS[i - 2] == c) return true;
  if (code == SS_KINK && i < NRES && ISS[i] == c) return true;
  return false;
}

bool ENDSEG(std::span<const int> ISS, int i, int NRES, int c) {
  if (ISS[i - 1] < 0 || i == NRES) return true;
  if (ISS[i] == SS_KINK || ISS[i - 1] != c) return false;
  return ISS[i] != c;
}

namespace {

// Work data of one assignment: the CA atoms in atom order, the CA-CA
// distances d(s, k) between CA k and CA k + s, and views of the caller's
// codes, fit measures and cut-offs.
struct SsWork {
  std::span<int> ISS;
  int NRES;
  std::span<const float> DSTSS, SSCUT, X, Y, Z;
  std::span<const int> IRESATM;
  std::span<float> P;
  int LDP, MDIM;
  std::span<int> ICARES;
  std::vector<int> ca;
  int nca, lmax;
  std::vector<float> dd;

  float& d(int s, int k) { return dd[static_cast<std::size_t>(s) * (nca + 1) + k]; }
  float& pm(int m, int k, int u) { return P[static_cast<std::size_t>((m - 1) + 3 * ((k - 1) + LDP * (u - 1)))]; }
  float cut(int k, int u) const { return SSCUT[static_cast<std::size_t>((k - 1) + 6 * (u - 1))]; }
  int& code(int i) { return ISS[i - 1]; }
  float ideal(int i, int j, int u) const {
    return DSTSS[static_cast<std::size_t>((i - 1) + MDIM * ((j - 1) + MDIM * (u - 1)))];
  }

  void distances() {
    dd.assign(static_cast<std::size_t>(lmax) * static_cast<std::size_t>(nca + 1), 0.0f);
    for (int k = 1; k <= nca; ++k)
      for (int s = 1; s <= lmax - 1 && k + s <= nca; ++s) d(s, k) = dist(X, Y, Z, ca[k - 1], ca[k + s - 1]);
    // The CA position of each residue (a later CA of a residue wins).
    std::fill(ICARES.begin(), ICARES.begin() + NRES, 0);
    for (int k = 1; k <= nca; ++k) {
      const int r = IRESATM[ca[k - 1] - 1];
      if (r >= 1 && r <= NRES) ICARES[r - 1] = k;
    }
  }
};

// Fit measures of every window of type u (length L): DRMS over all pairs
// divided by the number of pairs at least two apart, and the largest
// difference.
void GETSSI(SsWork& w, int u, int L) {
  const float divisor = static_cast<float>((L - 1) * (L - 2)) / 2.0f;
  for (int k = 1; k <= std::min(w.nca, w.LDP); ++k) {
    float p1 = 0.0f, p2 = 0.0f;
    if (k <= w.nca - L + 1) {
      float sum = 0.0f;
      for (int i = 1; i < L; ++i)
        for (int j = i + 1; j <= L; ++j) {
          const float diff = w.d(j - i, k + i - 1) - w.ideal(i, j, u);
          sum += diff * diff;
          p2 = std::max(p2, std::fabs(diff));
        }
      p1 = std::sqrt(sum / divisor);
    }
    w.pm(1, k, u) = p1;
    w.pm(2, k, u) = p2;
  }
}

// Residues of every fitting window get the code c, unless coded.
void ASNSSI(SsWork& w, int u, int L, int c) {
  for (int k = 1; k <= w.nca - L + 1 && k <= w.LDP; ++k) {
    if (!(w.pm(1, k, u) < w.cut(1, u) && w.pm(2, k, u) < w.cut(2, u))) continue;
    for (int m = k; m <= k + L - 1; ++m) {
      const int r = w.IRESATM[w.ca[m - 1] - 1];
      if (r >= 1 && r <= w.NRES && w.code(r) == SS_NONE) w.code(r) = c;
    }
  }
}

// Strands need a partner strand within the cut-off: P3 is the distance to
// the nearest CA of a strand residue at least three residues away.
void ELIMBETA(SsWork& w, int u, int c) {
  const int NRES = w.NRES;
  for (int k = 1; k <= std::min(w.nca, w.LDP); ++k) w.pm(3, k, u) = 0.0f;
  for (int i = 1; i <= NRES; ++i) {
    const int ki = w.ICARES[i - 1];
    if (ki < 1 || ki > w.LDP || !SSTYP(w.ISS, i, NRES, c)) continue;
    float best = 9.9e31f;
    for (int j = 1; j <= NRES; ++j) {
      const int kj = w.ICARES[j - 1];
      if (kj < 1 || std::abs(i - j) < 3 || !SSTYP(w.ISS, j, NRES, c)) continue;
      best = std::min(best, dist(w.X, w.Y, w.Z, w.ca[ki - 1], w.ca[kj - 1]));
    }
    w.pm(3, ki, u) = best;
  }
  for (int i = 1; i <= NRES; ++i) {
    const int ki = w.ICARES[i - 1];
    if (ki < 1 || ki > w.LDP) continue;
    if (SSTYP(w.ISS, i, NRES, c) && w.pm(3, ki, u) > w.cut(5, u)) w.code(i) = SS_NONE;
  }
}

// The whole assignment of one segment type u (length L, code c).
void DEFSSI(SsWork& w, int u, int L, int c, int ISTRAND) {
  const int NRES = w.NRES;
  auto code = [&](int i) -> int& { return w.code(i); };
  auto pm = [&](int m, int k, int uu) -> float& { return w.pm(m, k, uu); };
  auto cut = [&](int k, int uu) { return w.cut(k, uu); };
  const int LDP = w.LDP;
  std::span<int> ICARES = w.ICARES;
  std::span<const int> ISS = w.ISS;

  // Fit measures of every window.
  GETSSI(w, u, L);

  // Residues of every fitting window get the code, unless coded.
  ASNSSI(w, u, L, c);

  // Kinks: the middle of a bent stretch inside an element.
  bool bent_run = false;
  int start = 0, end = 0;
  for (int t = 2; t <= NRES; ++t) {
    if (code(t - 1) == c && code(t) == c) {
      const int k = ICARES[t - 1];
      const bool bent = k >= 1 && k <= LDP && (pm(1, k, u) > cut(3, u) || pm(2, k, u) > cut(4, u));
      if (bent) {
        if (!bent_run) {
          bent_run = true;
          start = t;
        }
        end = t + L;
      } else if (bent_run) {
        const int m = (start + end) / 2;
        if (m + 1 <= NRES && code(m + 1) == c) code(m) = SS_KINK;
        bent_run = false;
      }
    } else if (code(t) > 0) {
      bent_run = false;
    }
  }

  // Strands need a partner strand within the cut-off.
  if (c == ISTRAND) ELIMBETA(w, u, c);

  // Elements shorter than the smallest length are erased.
  int n = 0;
  for (int i = 1; i <= NRES; ++i) {
    if (!SSTYP(ISS, i, NRES, c)) {
      n = 0;
      continue;
    }
    ++n;
    if (!ENDSEG(ISS, i, NRES, c)) continue;
    if (i - n + 1 >= 1 && code(i) == SS_KINK && code(i - n + 1) == SS_KINK) --n;
    if (n > 0 && static_cast<float>(n) < cut(6, u))
      for (int m = std::max(i - n + 1, 1); m <= i; ++m)
        if (code(m) != SS_KINK) code(m) = SS_NONE;
    n = code(i) == SS_KINK ? 1 : 0;
  }

  // Isolated kinks.
  for (int t = 2; t <= NRES - 1; ++t) {
    const int p = code(t - 1), r = code(t + 1);
    int q = code(t);
    if (r == SS_NONE && q == SS_KINK && p == SS_NONE) q = SS_NONE;
    if (q == SS_KINK && p == SS_NONE) q = r;
    if (q == SS_KINK && r == SS_NONE) q = SS_NONE;
    code(t) = q;
  }
}

}  // namespace

void DEFSS(std::span<int> ISS, int NRES, std::span<const float> DSTSS, std::span<const float> SSCUT,
           std::span<const int> ITYPSS, int NSSTYP, std::span<const int> NRESSS, std::span<const float> X,
           std::span<const float> Y, std::span<const float> Z, std::span<const int> IRESATM,
           std::span<const std::string> ATMNAM, int NAMLEN, int NATM, std::span<float> P, int LDP, int MDIM,
           int ISTRAND, std::span<int> ICARES) {
  // 1. No codes yet.
  std::fill(ISS.begin(), ISS.begin() + NRES, SS_NONE);

  // 2. The CA atoms in atom order.
  std::vector<int> ca;
  for (int a = 1; a <= NATM; ++a)
    if (ATOM_RESIDUE_ROUTINES::ISALPHACARBON(ATMNAM[a - 1])) ca.push_back(a);
  const int nca = static_cast<int>(ca.size());

  // 3. Too few CAs for the longest segment: nothing more.  A library type
  // whose length the ideal matrices cannot hold (below 3 or above MDIM) is
  // left out with a warning.
  int lmax = 0;
  std::vector<char> usable(static_cast<std::size_t>(std::max(NSSTYP, 0)), true);
  for (int u = 1; u <= NSSTYP; ++u) {
    const int l = NRESSS[u - 1];
    if (l < 3 || l > MDIM) {
      usable[u - 1] = false;
      IO_ROUTINES::WRTMSG(762, "defss", {.I1 = u, .I2 = l, .I3 = MDIM});
      continue;
    }
    lmax = std::max(lmax, l);
  }
  if (lmax == 0 || nca < lmax) {
    std::fill(ICARES.begin(), ICARES.begin() + NRES, 0);
    for (int k = 1; k <= nca; ++k) {
      const int r = IRESATM[ca[k - 1] - 1];
      if (r >= 1 && r <= NRES) ICARES[r - 1] = k;
    }
    return;
  }

  // 4-5. CA-CA distances and the CA position of each residue.
  SsWork w{ISS, NRES, DSTSS, SSCUT, X, Y, Z, IRESATM, P, LDP, MDIM, ICARES, std::move(ca), nca, lmax};
  w.distances();

  // 6. Each segment type in library order.
  for (int u = 1; u <= NSSTYP; ++u)
    if (usable[u - 1]) DEFSSI(w, u, NRESSS[u - 1], ITYPSS[u - 1], ISTRAND);
}

void WRSS(int IOUNIT, std::string_view FNAME, std::span<const int> ISS, int NRES, std::span<const std::string> RESNUM,
          std::span<const std::string> RESNAM, std::span<const float> P, int NSSTYP, std::span<const int> ICARES,
          int ISTRAND, int IHELIX, int LDP) {
  if (!open_output(IOUNIT, FNAME)) return;
  using velk::units::write_line;
  for (const char* legend : {"#       ... integer index", "RES#    ... residue number A5", "RES     ... residue name A4",
                             "P1b     ... beta strand DRMS", "P2b     ... maximal beta strand distance difference",
                             "P3b     ... minimal non-neighbouring beta residue distance",
                             "P1a     ... alpha helix DRMS", "P2a     ... maximal alpha helix distance difference",
                             "SS      ... secondary structure code:",
                             "            1 = strand; 2 = helix; -1 = terminus; -2 = kink"})
    write_line(IOUNIT, legend);
  write_line(IOUNIT, "");
  // Header (A4, 1X, A5, 1X, A4, 2X, 3A6, 2X, 2A6, A5), then a rule of 54.
  write_line(IOUNIT, velk::fmt_A("#", 4) + " " + velk::fmt_A("RES#", 5) + " " + velk::fmt_A("RES", 4) + "  " +
                         velk::fmt_A("P1b", 6) + velk::fmt_A("P2b", 6) + velk::fmt_A("P3b", 6) + "  " +
                         velk::fmt_A("P1a", 6) + velk::fmt_A("P2a", 6) + velk::fmt_A("SS", 5));
  write_line(IOUNIT, std::string(54, '-'));
  auto pv = [&](int m, int k, int u) -> float {
    if (k < 1 || k > LDP || u < 1 || u > NSSTYP) return 0.0f;
    return P[static_cast<std::size_t>((m - 1) + 3 * ((k - 1) + LDP * (u - 1)))];
  };
  for (int i = 1; i <= NRES; ++i) {
    const int k = ICARES[i - 1];
    const bool has_ca = k >= 1;
    std::string line = velk::fmt_I(i, 4) + " " + velk::fmt_A(RESNUM[i - 1], 5) + " " + velk::fmt_A(RESNAM[i - 1], 4) +
                       "  ";
    for (int m = 1; m <= 3; ++m) line += velk::fmt_F(has_ca ? pv(m, k, ISTRAND) : 0.0f, 6, 2);
    line += "  ";
    for (int m = 1; m <= 2; ++m) line += velk::fmt_F(has_ca ? pv(m, k, IHELIX) : 0.0f, 6, 2);
    line += velk::fmt_I(has_ca ? ISS[i - 1] : 0, 5);
    write_line(IOUNIT, line);
  }
  velk::units::close(IOUNIT);
}

void DEFMCC(std::span<float> CURV, int NRES, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NAMLEN,
            int NATM) {
  // 1. The CA atom of each residue (0 without).
  std::vector<int> ca(static_cast<std::size_t>(std::max(NRES, 0)));
  for (int i = 1; i <= NRES; ++i) ca[i - 1] = ATOM_RESIDUE_ROUTINES::INDXATM("CA", i, ATMNAM, IATMR1, NRES, NATM);

  // 2. The default everywhere.
  std::fill(CURV.begin(), CURV.begin() + std::max(NRES, 0), CURV_DEFAULT);

  // 3. The angle between the lines through residues i..i+3 and i+3..i+6.
  // The direction of the least-squares line through the CAs of residues
  // first..first+3 that exist, oriented from the first towards the last.
  auto direction = [&](int first, float dir[3]) {
    float x[4], y[4], z[4];
    const int n = MKPNTS(ca, first, first + 3, X, Y, Z, x, y, z);
    if (n >= 2) {
      float ends[6], c[3];
      FIT_ROUTINES::LSQLIN(std::span<float>(x, n), std::span<float>(y, n), std::span<float>(z, n), n,
                           std::span<float, 3>(dir, 3), std::span<float, 6>(ends), std::span<float, 3>(c));
    }
    return n;
  };
  for (int i = 1; i <= NRES - 6; ++i) {
    float d1[3], d2[3];
    if (direction(i, d1) < 2 || direction(i + 3, d2) < 2) continue;
    CURV[i + 2] = ALGEBRA_ROUTINES::DEGREES2(
        ALGEBRA_ROUTINES::ANGLE2(std::span<const float, 3>(d1, 3), std::span<const float, 3>(d2, 3)));
  }
}

void DEFMCC2(std::span<float> CURV, int NRES, std::span<const float> X, std::span<const float> Y,
             std::span<const float> Z, std::span<const int> IRESATM, std::span<const std::string> ATMNAM, int NATM) {
  if (NRES <= 0) return;
  // The CA atoms in atom order.
  std::vector<int> ca;
  for (int a = 1; a <= NATM; ++a)
    if (ATOM_RESIDUE_ROUTINES::ISALPHACARBON(ATMNAM[a - 1])) ca.push_back(a);
  const int nca = static_cast<int>(ca.size());
  std::vector<float> xca(ca.size()), yca(ca.size()), zca(ca.size());
  MKPNTS(ca, 1, nca, X, Y, Z, xca, yca, zca);

  // The angle at each CA between the chain two CAs back and two ahead goes
  // to that CA's residue; every other residue keeps the default.
  std::vector<float> c(static_cast<std::size_t>(NRES), CURV_DEFAULT);
  for (int k = 3; k <= nca - 2; ++k) {
    float u[3], v[3];
    VECIJ(k - 2, k, xca, yca, zca, nca, u);
    VECIJ(k, k + 2, xca, yca, zca, nca, v);
    const int r = IRESATM[ca[k - 1] - 1];
    if (r >= 1 && r <= NRES)
      c[r - 1] = ALGEBRA_ROUTINES::DEGREES2(
          ALGEBRA_ROUTINES::ANGLE2(std::span<const float, 3>(u, 3), std::span<const float, 3>(v, 3)));
  }

  // Smoothing with half weights on the neighbours, each from the values
  // before smoothing; a single residue keeps its value.
  if (NRES == 1) {
    CURV[0] = c[0];
    return;
  }
  CURV[0] = (c[0] + 0.5f * c[1]) / 1.5f;
  for (int i = 2; i <= NRES - 1; ++i) CURV[i - 1] = (0.5f * c[i - 2] + c[i - 1] + 0.5f * c[i]) / 2.0f;
  CURV[NRES - 1] = (0.5f * c[NRES - 2] + c[NRES - 1]) / 1.5f;
}

int MKPNTS(std::span<const int> IND, int I1, int I2, std::span<const float> X, std::span<const float> Y,
           std::span<const float> Z, std::span<float> XP, std::span<float> YP, std::span<float> ZP) {
  int n = 0;
  for (int k = I1; k <= I2; ++k) {
    const int a = IND[k - 1];
    if (a <= 0) continue;
    XP[n] = X[a - 1];
    YP[n] = Y[a - 1];
    ZP[n] = Z[a - 1];
    ++n;
  }
  return n;
}

void VECIJ(int I, int J, std::span<const float> XCA, std::span<const float> YCA, std::span<const float> ZCA, int NCA,
           std::span<float, 3> V) {
  if (I < 1 || I > NCA || J < 1 || J > NCA) {
    V[0] = V[1] = V[2] = 0.0f;
    return;
  }
  V[0] = XCA[J - 1] - XCA[I - 1];
  V[1] = YCA[J - 1] - YCA[I - 1];
  V[2] = ZCA[J - 1] - ZCA[I - 1];
}

void NEIGHS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NRES, int NATM,
            std::span<const int> IATMR1, float CUT, std::span<int> NEIGH, std::span<int> INEIGH, int MAXN,
            bool SDCH) {
  // 1. Announce the side-chain-only setting.
  if (SDCH) IO_ROUTINES::WRTMSG(294, "neighs");
  if (NRES <= 0) return;

  // The atoms taken for each residue (the first four skipped with SDCH),
  // and a bounding sphere of them, so that residue pairs that cannot be in
  // contact are passed over without testing their atoms.
  const std::size_t nr = static_cast<std::size_t>(NRES);
  std::vector<int> a1(nr), a2(nr);
  std::vector<float> cx(nr), cy(nr), cz(nr), rad(nr);
  for (int i = 1; i <= NRES; ++i) {
    int first = IATMR1[i - 1] + (SDCH ? 4 : 0);
    int last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, i);
    first = std::max(first, 1);
    last = std::min(last, NATM);
    a1[i - 1] = first;
    a2[i - 1] = last;
    double sx = 0, sy = 0, sz = 0;
    const int n = last - first + 1;
    for (int a = first; a <= last; ++a) {
      sx += X[a - 1];
      sy += Y[a - 1];
      sz += Z[a - 1];
    }
    if (n > 0) {
      cx[i - 1] = static_cast<float>(sx / n);
      cy[i - 1] = static_cast<float>(sy / n);
      cz[i - 1] = static_cast<float>(sz / n);
    }
    float r = 0.0f;
    for (int a = first; a <= last; ++a) {
      const float dx = X[a - 1] - cx[i - 1], dy = Y[a - 1] - cy[i - 1], dz = Z[a - 1] - cz[i - 1];
      r = std::max(r, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    rad[i - 1] = r;
  }

  for (int i = 1; i <= NRES; ++i) {
    // 2. Count from zero.
    int count = 0;
    int* list = &INEIGH[static_cast<std::size_t>(MAXN) * (i - 1)];
    NEIGH[i - 1] = 0;
    if (a1[i - 1] > a2[i - 1]) continue;
    // 3. Every other residue with one atom pair within the distance.
    for (int j = 1; j <= NRES; ++j) {
      if (j == i || a1[j - 1] > a2[j - 1]) continue;
      const float dx = cx[i - 1] - cx[j - 1], dy = cy[i - 1] - cy[j - 1], dz = cz[i - 1] - cz[j - 1];
      const float reach = rad[i - 1] + rad[j - 1] + CUT + 0.01f;
      if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
      bool contact = false;
      for (int a = a1[i - 1]; a <= a2[i - 1] && !contact; ++a)
        for (int b = a1[j - 1]; b <= a2[j - 1]; ++b)
          if (dist(X, Y, Z, a, b) <= CUT) {
            contact = true;
            break;
          }
      if (!contact) continue;
      // 4. A full list keeps its count; the newest replaces the last.
      if (count + 1 > MAXN) {
        IO_ROUTINES::WRTMSG(292, "neighs", {.I1 = count + 1, .I2 = MAXN});
        if (MAXN >= 1) list[MAXN - 1] = j;
      } else {
        list[count++] = j;
      }
    }
    NEIGH[i - 1] = count;
  }
}

void WRNGH(int IOUNIT, std::string_view FNAME, std::span<const int> NEIGH, std::span<const int> INEIGH,
           std::span<const std::string> RESNUM, std::span<const std::string> RESNAM, int NRES, int MAXN, bool SDCH,
           float CUT) {
  if (!open_output(IOUNIT, FNAME)) return;
  using velk::units::write_line;
  write_line(IOUNIT, "NEAREST NEIGHBOURS");
  write_line(IOUNIT, "FORMAT   : RES INDEX (I4,1X), RES NUMBER (A5,1X), ");
  write_line(IOUNIT, "           RES TYPE (A1,1X), NUMBER OF NEIGHBOURS (I3)");
  write_line(IOUNIT, "           (FOLLOWED BY THAT MANY NEIGHBOURS INDICES)");
  write_line(IOUNIT, std::string("ONLY SDCH: ") + (SDCH ? "YES" : "NO "));
  write_line(IOUNIT, "CONT DIST: " + velk::fmt_F(CUT, 6, 2));
  write_line(IOUNIT, "TOTAL RES: " + velk::fmt_I(NRES, 6));
  write_line(IOUNIT, "START --------------------------------------------");
  for (int i = 1; i <= NRES; ++i) {
    const int n = NEIGH[i - 1];
    write_line(IOUNIT, velk::fmt_I(i, 4) + " " + velk::fmt_A(RESNUM[i - 1], 5) + " " +
                           velk::fmt_A(std::string_view(RESNAM[i - 1]).substr(0, 3), 3) + " " + velk::fmt_I(n, 3));
    if (n > 0) {
      std::string line;
      for (int k = 1; k <= std::min(n, MAXN); ++k)
        line += velk::fmt_I(INEIGH[static_cast<std::size_t>((k - 1) + MAXN * (i - 1))], 5);
      write_line(IOUNIT, line);
    }
  }
  velk::units::close(IOUNIT);
}

// ---------------------------------------------------------------------------
// Template structures of alignment entries.

namespace {

constexpr const char* kStructureKinds = "structure structureX structureN structureM";

template <typename T>
std::span<T> column(std::span<T> a, int ld, int e) {
  return a.subspan(static_cast<std::size_t>(ld) * static_cast<std::size_t>(e - 1), static_cast<std::size_t>(ld));
}

// The frame of the derived-data makers: every accepted entry whose kind of
// data was made from other keys gets its keys stored and the data made.
template <typename Make>
void for_entries_needing(int kind, int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
                         std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, Make make) {
  for (int e = 1; e <= NSEQ; ++e) {
    if (!ACCEPT[e - 1] || !NOTMEM(kind, e, ATMFULL, RANGE, ALNCHN)) continue;
    SETMEM(kind, e, 1, ATMFULL, RANGE, ALNCHN);
    make(e);
  }
}

}  // namespace

namespace {
// True when MEM_COMMON holds keys for this kind and entry (the allocation
// routines size them with MAXSEQ).
bool has_keys(int kind, int entry) {
  const auto& r = MEM_COMMON::MEMRANGE;
  return r.allocated() && kind >= 1 && kind <= r.ubound(2) && entry >= 1 && entry <= r.ubound(3) &&
         MEM_COMMON::MEMALNCHN.allocated() && entry <= MEM_COMMON::MEMALNCHN.ubound(3) &&
         MEM_COMMON::MEMATMFULL.allocated() && entry <= MEM_COMMON::MEMATMFULL.ubound(2);
}
}  // namespace

DERIVE_SETTINGS derive_settings_of_state(int surface_type) {
  DERIVE_SETTINGS S;
  S.NRESRT = TOPOL_COMMON::NRESRT;
  S.NVDWTYP = RADII_COMMON::NVDWTYP;
  S.RADII = std::span<const float>(RADII_COMMON::VDWCNT.column(1), static_cast<std::size_t>(std::max(S.NVDWTYP, 0)));
  S.PROBE = 1.4f;
  S.STEP = 0.1f;
  S.IACCTYP = surface_type;
  S.KACC = 8;
  S.DSTSS = std::span<const float>(SSTRUC_COMMON::DSTSS.data(), SSTRUC_COMMON::DSTSS.size());
  S.SSCUT = std::span<const float>(SSTRUC_COMMON::SSCUT.data(), SSTRUC_COMMON::SSCUT.size());
  S.ITYPSS = std::span<const int>(SSTRUC_COMMON::ITYPSS.data(), SSTRUC_COMMON::ITYPSS.size());
  S.NRESSS = std::span<const int>(SSTRUC_COMMON::NRESSS.data(), SSTRUC_COMMON::NRESSS.size());
  S.NSSTYP = SSTRUC_COMMON::NSSTYP;
  return S;
}

ENTRY_ARRAYS entry_arrays_of_state() {
  namespace M = MDT_DAT_COMMON;
  namespace AL = ALIGN_COMMON;
  auto sp = [](auto& a) { return std::span(a.data(), a.size()); };
  ENTRY_ARRAYS A;
  A.MAXATM = M::XN.allocated() ? M::XN.ubound(1) : 0;
  A.MAXRES = M::RESNUMN.allocated() ? M::RESNUMN.ubound(1) : 0;
  A.XN = sp(M::XN);
  A.YN = sp(M::YN);
  A.ZN = sp(M::ZN);
  A.BISON = sp(M::BISON);
  A.ATMNAMN = sp(M::ATMNAMN);
  A.IRESATMN = sp(M::IRESATMN);
  A.RESNUMN = sp(M::RESNUMN);
  A.RESNAMN = sp(M::RESNAMN);
  A.CHAINN = sp(M::CHAINN);
  A.IATMR1N = sp(M::IATMR1N);
  A.NATMN = sp(M::NATMN);
  A.NRESN = sp(AL::NRESN);
  A.IALN = sp(AL::IALN);
  A.INVALN = sp(AL::INVALN);
  A.IRESTYPN = sp(AL::IRESTYPN);
  A.CALN = sp(AL::CALN);
  A.DIH = sp(M::DIH);
  A.ACC = sp(M::ACC);
  A.CURVN = sp(M::CURVN);
  A.NEIGH = sp(M::NEIGH);
  A.INEIGH = sp(M::INEIGH);
  A.ISSTRUC = sp(M::ISSTRUC);
  return A;
}

void read_structures_of_state(int IOUNIT, int n, std::span<const std::string> ATMCODES, std::string_view DIRS) {
  if (n < 1) return;
  namespace AL = ALIGN_COMMON;
  auto all = [](auto& a) { return std::span(a.data(), a.size()); };
  std::vector<std::string> codes(ATMCODES.begin(), ATMCODES.end());
  codes.resize(static_cast<std::size_t>(std::max(n, static_cast<int>(codes.size()))),
               std::string(TYPES_CONSTANTS::LENSTRVAL, ' '));
  int naln = AL::NALN;
  RDABRK(IOUNIT, false, DIRS, n, naln, all(MDT_DAT_COMMON::ACCEPTS), all(AL::PROTTYP), codes, all(AL::ATMFULL),
         all(AL::RANGE), all(AL::ALNCHN), entry_arrays_of_state());
}

bool NOTMEM(int kind, int entry, std::span<const std::string> ATMFULL, std::span<const std::string> RANGE,
            std::span<const std::string> ALNCHN) {
  if (!has_keys(kind, entry)) return true;
  const auto& r = MEM_COMMON::MEMRANGE;
  const auto& c = MEM_COMMON::MEMALNCHN;
  const auto& f = MEM_COMMON::MEMATMFULL;
  const std::size_t e2 = 2 * static_cast<std::size_t>(entry - 1);
  return !(STRING_ROUTINES::STRING_COMPARE(r(1, kind, entry), RANGE[e2]) &&
           STRING_ROUTINES::STRING_COMPARE(r(2, kind, entry), RANGE[e2 + 1]) &&
           STRING_ROUTINES::STRING_COMPARE(c(1, kind, entry), ALNCHN[e2]) &&
           STRING_ROUTINES::STRING_COMPARE(c(2, kind, entry), ALNCHN[e2 + 1]) &&
           STRING_ROUTINES::STRING_COMPARE(f(kind, entry), ATMFULL[entry - 1]));
}

void SETMEM(int kind, int entry, int set, std::span<const std::string> ATMFULL, std::span<const std::string> RANGE,
            std::span<const std::string> ALNCHN) {
  if (!has_keys(kind, entry)) return;
  auto& r = MEM_COMMON::MEMRANGE;
  auto& c = MEM_COMMON::MEMALNCHN;
  auto& f = MEM_COMMON::MEMATMFULL;
  const std::size_t e2 = 2 * static_cast<std::size_t>(entry - 1);
  if (set != 0) {
    velk::assign_field(r(1, kind, entry), RANGE[e2]);
    velk::assign_field(r(2, kind, entry), RANGE[e2 + 1]);
    velk::assign_field(c(1, kind, entry), ALNCHN[e2]);
    velk::assign_field(c(2, kind, entry), ALNCHN[e2 + 1]);
    velk::assign_field(f(kind, entry), ATMFULL[entry - 1]);
  } else {
    // Marker keys that no entry can have.
    velk::assign_field(r(1, kind, entry), "12@");
    velk::assign_field(r(2, kind, entry), "23@");
    velk::assign_field(c(1, kind, entry), "#");
    velk::assign_field(c(2, kind, entry), "=");
    velk::assign_field(f(kind, entry), "56@");
  }
}

void ATMDEF(int n, std::span<const std::string> ATMCODES, std::string_view DIRS, std::span<std::string> ATMFULL,
            int STOP) {
  for (int e = 1; e <= n; ++e) {
    std::string full;
    int notfound = 0;
    bool compressed = false;
    IO_ROUTINES::PDBNAM(DIRS, velk::trimmed(ATMCODES[e - 1]), full, notfound, compressed, STOP, 0);
    velk::assign_field(ATMFULL[e - 1], full);
  }
}

bool IS_STRUCTURE_ENTRY(std::string_view prottyp) {
  return STRING_ROUTINES::STRGIN(kStructureKinds, velk::trimmed(prottyp));
}

READING_SWITCHES reading_switches_of_state() {
  const auto& dat = TOP_COMMON::VARS.LOGS.DAT;
  auto value = [&](int i) {
    return dat.allocated() && i >= dat.lbound() && i <= dat.ubound() && ALLOC_ROUTINES::GET1LOGVARS(dat(i), 1);
  };
  return READING_SWITCHES{.water = value(45), .hetatm = value(46), .hydrogen = value(47)};
}

void RDABRK(int IOUNIT, bool LSEQ, std::string_view DIRS, int NSEQ, int& NALN, std::span<bool> ACCEPT,
            std::span<const std::string> PROTTYP, std::span<const std::string> ATMCODES,
            std::span<std::string> ATMFULL, std::span<const std::string> RANGE, std::span<const std::string> ALNCHN,
            const ENTRY_ARRAYS& A, const READING_SWITCHES& S) {
  // 1. With the sequences taken from the structures the alignment restarts.
  if (LSEQ) NALN = 0;

  for (int e = 1; e <= NSEQ; ++e) {
    // 2. Only structure entries are read.
    ACCEPT[e - 1] = false;
    if (!IS_STRUCTURE_ENTRY(PROTTYP[e - 1])) continue;

    // 3. The entry's atom file; one found nowhere ends the run (217) before
    // a model is built without its template.
    ATMDEF(1, ATMCODES.subspan(static_cast<std::size_t>(e - 1), 1), DIRS,
           ATMFULL.subspan(static_cast<std::size_t>(e - 1), 1), 1);

    // 4. Already in memory from the same file, range and chains.
    if (!NOTMEM(KIND_COORDINATES, e, ATMFULL, RANGE, ALNCHN)) {
      ACCEPT[e - 1] = true;
      continue;
    }

    // 5. Whatever was in memory for this entry is forgotten until a read
    // succeeds: a failed read below leaves the entry's arrays unusable, and
    // a later call must read again rather than take them as good.
    SETMEM(KIND_COORDINATES, e, 0, ATMFULL, RANGE, ALNCHN);

    // 6. The file must exist.
    if (!IO_ROUTINES::FILEXS(velk::trimmed(ATMFULL[e - 1]))) {
      IO_ROUTINES::WRTMSG(288, "rdabrk", {.I1 = e});
      continue;
    }

    // 7. Read the atoms of the entry's range and chains.
    const int ma = A.MAXATM, mr = A.MAXRES;
    int natm = 0, nres = 0, ierr = 0;
    const std::size_t e2 = 2 * static_cast<std::size_t>(e - 1);
    auto resnam = column(A.RESNAMN, mr, e);
    // The model-file reader takes the names as written in the file (3- and
    // 4-character fields); the topology naming is made from them below.
    std::vector<std::string> resnam3(static_cast<std::size_t>(mr), std::string(3, ' '));
    std::vector<std::string> atmnam4(static_cast<std::size_t>(ma), std::string(4, ' '));
    std::vector<int> iress1(MOST_CONSTANTS::MAXSEG), iress2(MOST_CONSTANTS::MAXSEG);
    int nsegm = 0;
    std::string header;
    auto iresatm = column(A.IRESATMN, ma, e);
    READ_MODEL_MODULE::RDPDB(IOUNIT, ATMFULL[e - 1], S.water, S.hetatm, S.hydrogen,
                             column(A.XN, ma, e), column(A.YN, ma, e), column(A.ZN, ma, e), ma, mr, natm, nres,
                             resnam3, column(A.RESNUMN, mr, e), atmnam4, column(A.IATMR1N, mr, e),
                             column(A.CHAINN, mr, e), header, RANGE.subspan(e2, 2), ALNCHN.subspan(e2, 2), iresatm,
                             column(A.BISON, ma, e), ierr, iress1, iress2, MOST_CONSTANTS::MAXSEG, nsegm,
                             /*COUNTING=*/false);

    // 8. Topology naming after a good read; a failed read is reported and
    // its partial contents are not used (the alignment keeps its residues).
    if (ierr > 0) {
      IO_ROUTINES::WRTMSG(288, "rdabrk", {.I1 = e});
      continue;
    }
    ATOM_RESIDUE_ROUTINES::PDB2CRM(resnam3, iresatm, atmnam4, natm, nres, resnam, column(A.ATMNAMN, ma, e));
    A.NATMN[e - 1] = natm;

    // 9. The entry's sequence taken from its structure.
    auto irestyp = column(A.IRESTYPN, mr, e);
    if (LSEQ) {
      A.NRESN[e - 1] = nres;
      NALN = std::max(NALN, nres);
      auto ialn = column(A.IALN, mr, e), invaln = column(A.INVALN, mr, e);
      auto caln = column(A.CALN, mr, e);
      for (int i = 1; i <= nres; ++i) {
        ialn[i - 1] = i;
        invaln[i - 1] = i;
        velk::assign_field(caln[i - 1], ATOM_RESIDUE_ROUTINES::CRM2CHR(resnam[i - 1]));
        irestyp[i - 1] = ATOM_RESIDUE_ROUTINES::ICHR2INT(caln[i - 1]);
      }
    }

    // 10. The structure must match the entry's sequence in the alignment.
    // The check shows the entry's one-letter codes around a difference.
    std::vector<std::string> alnchr(static_cast<std::size_t>(mr) * static_cast<std::size_t>(e), " ");
    for (int i = 1; i <= std::min(A.NRESN[e - 1], mr); ++i)
      alnchr[static_cast<std::size_t>(mr) * static_cast<std::size_t>(e - 1) + static_cast<std::size_t>(i - 1)] =
          ATOM_RESIDUE_ROUTINES::INT2CHR(irestyp[i - 1]);
    // A "." (a hetero group) or "w" (a water) in the entry's row has no
    // residue in the file while the switch that reads its records is off:
    // that is said before the counts are found to differ.
    if (nres != A.NRESN[e - 1]) {
      struct Skipped {
        int type;
        bool read;
        const char *code, *records, *keyword;
      };
      for (const Skipped& k : {Skipped{RESIDUES_COMMON::IBLKTYP, S.hetatm, ".", "HETATM", "HETATM_IO"},
                               Skipped{RESIDUES_COMMON::IWATTYP, S.water, "w", "water", "WATER_IO"}}) {
        const int n = k.type < 1 || k.read
                          ? 0
                          : static_cast<int>(std::count(irestyp.begin(),
                                                        irestyp.begin() + std::clamp(A.NRESN[e - 1], 0, mr), k.type));
        if (n > 0)
          IO_ROUTINES::WRTMSG(797, "rdabrk", {.I1 = e, .I2 = n, .S1 = k.code, .S2 = k.records, .S3 = k.keyword});
      }
    }
    int seqerr = 0;
    CHECK_ROUTINES::CHK_SEQUENCE("pdb", e, nres, resnam, seqerr, A.NRESN, A.IRESTYPN, 0, alnchr, mr, 0, "rdabrk",
                                 column(A.RESNUMN, mr, e), column(A.CHAINN, mr, e));
    if (seqerr > 0) {
      IO_ROUTINES::WRTMSG(288, "rdabrk", {.I1 = e});
      continue;
    }

    // The structure is in memory: its keys are kept from now on.
    SETMEM(KIND_COORDINATES, e, 1, ATMFULL, RANGE, ALNCHN);
    ACCEPT[e - 1] = true;
  }
}

void MKADIH(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S) {
  for_entries_needing(KIND_DIHEDRALS, NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, [&](int e) {
    const int ma = A.MAXATM, mr = A.MAXRES;
    // The warnings on undefined angles name the structure by its file
    // (the name is a fixed-length text: ROOTFN3 fills its given length).
    std::string file(ATMFULL[e - 1].size(), ' ');
    STRING_ROUTINES::ROOTFN3(ATMFULL[e - 1], file);
    DIHEDRAL_ROUTINES::DIHEDS(column(A.XN, ma, e), column(A.YN, ma, e), column(A.ZN, ma, e),
                              column(A.IRESATMN, ma, e), column(A.IATMR1N, mr, e), column(A.ATMNAMN, ma, e),
                              column(A.RESNAMN, mr, e), A.NRESN[e - 1], A.NATMN[e - 1], 0, true, true, S.NDIHT, mr,
                              column(A.DIH, mr * 9, e), S.NDIHLIB, S.DIHLIB, S.MDIH, S.MRES,
                              column(A.RESNUMN, mr, e), column(A.CHAINN, mr, e), file);
  });
}

void MKAPSA(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S) {
  if (S.NRESRT == 0) IO_ROUTINES::WRTMSG(293, "mkapsa");
  // Accessibilities in memory that were made with other settings (another
  // surface type, residue value, probe or step) are made again: an entry's
  // values made by the restraint commands would otherwise stand for those
  // ALIGN2D asks for, and the other way round.
  auto& made_with = MEM_COMMON::MEMACCSET;
  const std::string settings = velk::fit(
      velk::fmt_I(S.IACCTYP, 4) + velk::fmt_I(S.KACC, 4) + velk::fmt_F(S.PROBE, 10, 4) + velk::fmt_F(S.STEP, 10, 4),
      static_cast<std::size_t>(made_with.text_length()));
  const int tracked = made_with.allocated() ? std::min(NSEQ, made_with.ubound()) : 0;
  for (int e = 1; e <= tracked; ++e)
    if (ACCEPT[e - 1] && made_with(e) != settings) SETMEM(KIND_ACCESSIBILITY, e, 0, ATMFULL, RANGE, ALNCHN);
  for_entries_needing(KIND_ACCESSIBILITY, NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, [&](int e) {
    if (e <= tracked) made_with(e) = settings;
    const int ma = A.MAXATM, mr = A.MAXRES, natm = A.NATMN[e - 1], nres = A.NRESN[e - 1];
    auto names = column(A.ATMNAMN, ma, e);
    // Radius types of the atoms: each atom's topology type within its
    // residue, looked up among the radius library's types.
    auto resnam = column(A.RESNAMN, mr, e);
    auto iresatm = column(A.IRESATMN, ma, e);
    std::vector<int> radtyp(static_cast<std::size_t>(natm));
    bool warned = false;
    for (int a = 0; a < natm; ++a) {
      const int r = iresatm[a];
      const int irestyp = r >= 1 && r <= nres ? ATOM_RESIDUE_ROUTINES::ICRM2INT(resnam[r - 1]) : 0;
      ATOM_RESIDUE_ROUTINES::IUP2CRM(names[a], irestyp, warned, radtyp[a]);
    }
    std::vector<float> radii(static_cast<std::size_t>(natm)), area(static_cast<std::size_t>(natm)),
        rec(10 * static_cast<std::size_t>(std::max(nres, 0)));
    // The accessibility routine may replace a probe or step of 0 by its
    // default; the caller's settings stay as they are.
    float probe = S.PROBE, step = S.STEP;
    PSA_ROUTINES::PSA(S.IACCTYP, probe, step, column(A.XN, ma, e), column(A.YN, ma, e), column(A.ZN, ma, e), natm,
                      nres, column(A.IATMR1N, mr, e), radtyp, column(A.IRESTYPN, mr, e), names, 4, S.RADII,
                      S.NVDWTYP, radii, area, rec);
    auto acc = column(A.ACC, mr, e);
    const int k = std::clamp(S.KACC, 1, 10);
    for (int i = 1; i <= nres; ++i) acc[i - 1] = rec[static_cast<std::size_t>(10 * (i - 1) + k - 1)];
  });
}

void MKANGH(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S) {
  for_entries_needing(KIND_NEIGHBOURS, NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, [&](int e) {
    const int ma = A.MAXATM, mr = A.MAXRES;
    NEIGHS(column(A.XN, ma, e), column(A.YN, ma, e), column(A.ZN, ma, e), A.NRESN[e - 1], A.NATMN[e - 1],
           column(A.IATMR1N, mr, e), S.DISTNGH, column(A.NEIGH, mr, e), column(A.INEIGH, MNEIGH * mr, e), MNEIGH,
           S.SDCHNGH);
  });
}

void MKASS(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
           std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
           const DERIVE_SETTINGS& S) {
  for_entries_needing(KIND_SECONDARY, NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, [&](int e) {
    const int ma = A.MAXATM, mr = A.MAXRES, natm = A.NATMN[e - 1], nres = A.NRESN[e - 1];
    const int ldp = std::max(natm, 1);
    std::vector<float> p(3 * static_cast<std::size_t>(ldp) * static_cast<std::size_t>(std::max(S.NSSTYP, 1)));
    std::vector<int> icares(static_cast<std::size_t>(std::max(nres, 0)));
    DEFSS(column(A.ISSTRUC, mr, e), nres, S.DSTSS, S.SSCUT, S.ITYPSS, S.NSSTYP, S.NRESSS, column(A.XN, ma, e),
          column(A.YN, ma, e), column(A.ZN, ma, e), column(A.IRESATMN, ma, e), column(A.ATMNAMN, ma, e), 4, natm, p,
          ldp, S.MSSRES, SS_STRAND, icares);
  });
}

void MKAMCC(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S) {
  for_entries_needing(KIND_CURVATURE, NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, [&](int e) {
    const int ma = A.MAXATM, mr = A.MAXRES;
    DEFMCC(column(A.CURVN, mr, e), A.NRESN[e - 1], column(A.XN, ma, e), column(A.YN, ma, e), column(A.ZN, ma, e),
           column(A.IATMR1N, mr, e), column(A.ATMNAMN, ma, e), 4, A.NATMN[e - 1]);
  });
}

void GETDATA(int IOUNIT, bool LSEQ, std::string_view DIRS, int NSEQ, int& NALN, std::span<bool> ACCEPT,
             std::span<const bool> NEEDED, int& COUNT, std::span<const std::string> CODES, int& TOTAL,
             std::span<const std::string> PROTTYP, std::span<const std::string> ATMCODES,
             std::span<std::string> ATMFULL, std::span<const std::string> RANGE, std::span<const std::string> ALNCHN,
             const ENTRY_ARRAYS& A, const DERIVE_SETTINGS& S) {
  // 1. The data the tables ask for, in this order.
  auto needed = [&](int k) { return static_cast<std::size_t>(k) <= NEEDED.size() && NEEDED[k - 1]; };
  if (needed(1)) RDABRK(IOUNIT, LSEQ, DIRS, NSEQ, NALN, ACCEPT, PROTTYP, ATMCODES, ATMFULL, RANGE, ALNCHN, A);
  if (needed(3)) MKAPSA(NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, A, S);
  if (needed(4)) MKANGH(NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, A, S);
  if (needed(13)) MKADIH(NSEQ, ACCEPT, ATMFULL, RANGE, ALNCHN, A, S);

  // 2. Each entry reported.
  COUNT = 0;
  for (int e = 1; e <= NSEQ; ++e) {
    if (ACCEPT[e - 1]) {
      ++COUNT;
      IO_ROUTINES::WRTMSG(643, "getdata", {.S1 = velk::trimmed(CODES[e - 1])});
    } else {
      IO_ROUTINES::WRTMSG(288, "getdata", {.S1 = velk::trimmed(CODES[e - 1])});
    }
  }
  // 3-4. The total.
  IO_ROUTINES::WRTMSG(289, "getdata", {.I1 = NSEQ, .I2 = COUNT});
  TOTAL += COUNT;
}

}  // namespace GETDATA_ROUTINES
