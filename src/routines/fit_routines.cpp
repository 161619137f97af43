// FIT_ROUTINES: quaternion superposition, the alignment-driven fit drivers
// with their RMS and distance-RMS reports, inertia tensor and line fit.
#include "routines/fit_routines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"

namespace FIT_ROUTINES {

using namespace ALGEBRA_ROUTINES;

namespace {

// Work arrays of the fit drivers: pair coordinates of both structures and
// the moved copy of structure 2.  They are kept between calls and only grow,
// so repeated fits of large structures do not allocate.
struct PairWork {
  std::vector<float> x1, y1, z1, x2, y2, z2, xo, yo, zo;
  void clear() {
    for (auto* v : {&x1, &y1, &z1, &x2, &y2, &z2, &xo, &yo, &zo}) v->clear();
  }
  void add(float ax, float ay, float az, float bx, float by, float bz) {
    x1.push_back(ax);
    y1.push_back(ay);
    z1.push_back(az);
    x2.push_back(bx);
    y2.push_back(by);
    z2.push_back(bz);
  }
  void size_moved() {
    xo.resize(x1.size());
    yo.resize(x1.size());
    zo.resize(x1.size());
  }
  int n() const { return static_cast<int>(x1.size()); }
};

// Centred copies of LSQFIT.
struct CentredWork {
  std::vector<float> x1, y1, z1, x2, y2, z2;
  void size(int n) {
    const std::size_t un = static_cast<std::size_t>(std::max(n, 0));
    for (auto* v : {&x1, &y1, &z1, &x2, &y2, &z2}) v->resize(un);
  }
};

// Aligned positions of FITXYZ with the range of their pairs, and the sums
// of the per-position distance RMS.
struct PositionWork {
  std::vector<int> pos, first, last, count;
  std::vector<float> sum;
};

thread_local PairWork g_pairs;
thread_local CentredWork g_centred;
thread_local PositionWork g_positions;

void identity(Mat3 R) {
  std::fill(R.begin(), R.end(), 0.0f);
  R[0] = R[4] = R[8] = 1.0f;
}

}  // namespace

// ===========================================================================

void GETROT(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n, Mat3 R) {
  // Too few points to fix a rotation.
  if (n <= 2) {
    identity(R);
    return;
  }

  // Cross sums; first letter set 1, second letter set 2.
  float sxx = 0, sxy = 0, sxz = 0, syx = 0, syy = 0, syz = 0, szx = 0, szy = 0, szz = 0;
  for (int k = 0; k < n; ++k) {
    const float x1 = X1[k], y1 = Y1[k], z1 = Z1[k], x2 = X2[k], y2 = Y2[k], z2 = Z2[k];
    sxx += x1 * x2;
    sxy += x1 * y2;
    sxz += x1 * z2;
    syx += y1 * x2;
    syy += y1 * y2;
    syz += y1 * z2;
    szx += z1 * x2;
    szy += z1 * y2;
    szz += z1 * z2;
  }

  // The symmetric 4 x 4 matrix (by columns).
  float M[16];
  auto m = [&](int i, int j) -> float& { return M[(j - 1) * 4 + (i - 1)]; };
  m(1, 1) = syy - sxx - szz;
  m(2, 2) = sxx - syy - szz;
  m(3, 3) = szz - sxx - syy;
  m(4, 4) = sxx + syy + szz;
  m(1, 2) = -(sxy + syx);
  m(1, 3) = -(szy + syz);
  m(1, 4) = sxz - szx;
  m(2, 3) = sxz + szx;
  m(2, 4) = syz - szy;
  m(3, 4) = sxy - syx;
  for (int j = 1; j <= 4; ++j)
    for (int i = j + 1; i <= 4; ++i) m(i, j) = m(j, i);

  // Eigenvector of the largest eigenvalue.
  float D[4], V[16];
  MEIGNS(M, D, V, 4, 4);
  float best = -1e30f;
  int idx = 0;
  for (int i = 1; i <= 4; ++i) {
    if (D[i - 1] > best) {
      best = D[i - 1];
      idx = i;
    }
  }
  if (idx != 1) IO_ROUTINES::WRTMSG(295, "getrot", {.r1 = std::span<const float>(D, 4)});
  if (idx == 0) {
    // No eigenvalue is a number: nothing to select.
    identity(R);
    return;
  }

  // The rotation of the quaternion (q4 the scalar part).
  const float* q = V + (idx - 1) * 4;
  const float q1 = q[0], q2 = q[1], q3 = q[2], q4 = q[3];
  auto r = [&](int i, int j) -> float& { return R[static_cast<std::size_t>((j - 1) * 3 + (i - 1))]; };
  r(1, 1) = q2 * q2 - q1 * q1 - q3 * q3 + q4 * q4;
  r(2, 2) = q4 * q4 + q1 * q1 - q2 * q2 - q3 * q3;
  r(3, 3) = q4 * q4 + q3 * q3 - q1 * q1 - q2 * q2;
  r(1, 2) = 2 * q3 * q4 - 2 * q1 * q2;
  r(2, 1) = -2 * q3 * q4 - 2 * q1 * q2;
  r(1, 3) = 2 * q2 * q3 + 2 * q1 * q4;
  r(3, 1) = 2 * q2 * q3 - 2 * q1 * q4;
  r(2, 3) = 2 * q2 * q4 - 2 * q1 * q3;
  r(3, 2) = -2 * q1 * q3 - 2 * q2 * q4;
}

void LSQFIT(int n, CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, RVec XO, RVec YO, RVec ZO, Mat3 R,
            Vec3 T) {
  CentredWork& w = g_centred;
  w.size(n);
  float C1[3], C2[3];
  CENTR4(X1, Y1, Z1, w.x1, w.y1, w.z1, n, C1);
  CENTR4(X2, Y2, Z2, w.x2, w.y2, w.z2, n, C2);
  GETROT(w.x1, w.y1, w.z1, w.x2, w.y2, w.z2, n, R);
  // T = C1 - R C2.
  T[0] = C1[0] - (R[0] * C2[0] + R[3] * C2[1] + R[6] * C2[2]);
  T[1] = C1[1] - (R[1] * C2[0] + R[4] * C2[1] + R[7] * C2[2]);
  T[2] = C1[2] - (R[2] * C2[0] + R[5] * C2[1] + R[8] * C2[2]);
  TRNSF3(X2, Y2, Z2, XO, YO, ZO, n, R, T);
}

void FITR(bool fit, CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, RVec XO, RVec YO, RVec ZO, int n,
          float& rms_before, float& rms_after, Mat3 R, Vec3 T, Vec3 C1, Vec3 C2) {
  rms_before = RMSQ3(X1, Y1, Z1, X2, Y2, Z2, n);
  AVER3(X1, Y1, Z1, n, C1);
  AVER3(X2, Y2, Z2, n, C2);
  if (fit) {
    LSQFIT(n, X1, Y1, Z1, X2, Y2, Z2, XO, YO, ZO, R, T);
  } else {
    identity(R);
    T[0] = T[1] = T[2] = 0.0f;
    VCOPY(X2, XO, n);
    VCOPY(Y2, YO, n);
    VCOPY(Z2, ZO, n);
  }
  rms_after = RMSQ3(X1, Y1, Z1, XO, YO, ZO, n);
}

void FIT2XYZ(bool fit, CRVec X1, CRVec Y1, CRVec Z1, RVec X2, RVec Y2, RVec Z2, CIVec IATM1, CIVec IATM2,
             int /*natm1*/, int natm2, int /*nres1*/, int /*nres2*/, float& rms_before, float& rms_after, Mat3 R,
             Vec3 T, Vec3 C1, Vec3 C2, float& drms, CIVec ALN1, CIVec ALN2, int naln, float& rms_cut,
             float& drms_cut, int& nrms, int& ndrms, float cut) {
  // One pair per aligned residue pair with both representatives placed.
  PairWork& p = g_pairs;
  p.clear();
  for (int k = 0; k < naln; ++k) {
    const int r1 = ALN1[k], r2 = ALN2[k];
    if (!SELECT(r1, r2)) continue;
    const int i = IATM1[r1 - 1], j = IATM2[r2 - 1];
    if (i <= 0 || j <= 0) continue;
    if (UNDEFINED_R(X1[i - 1]) || UNDEFINED_R(X2[j - 1])) continue;
    p.add(X1[i - 1], Y1[i - 1], Z1[i - 1], X2[j - 1], Y2[j - 1], Z2[j - 1]);
  }
  const int n = p.n();

  // A rotation needs at least three pairs.
  if (n < 3) {
    IO_ROUTINES::WRTMSG(296, "fit2xyz", {.I1 = n});
    IO_ROUTINES::RECOVER(1);
    return;
  }

  // The fit.
  p.size_moved();
  FITR(fit, p.x1, p.y1, p.z1, p.x2, p.y2, p.z2, p.xo, p.yo, p.zo, n, rms_before, rms_after, R, T, C1, C2);

  // RMS and distance RMS within the cut.
  rms_cut = RMSQ4(p.x1, p.y1, p.z1, p.xo, p.yo, p.zo, n, cut, nrms);
  drms = DRMSQ1(p.x1, p.y1, p.z1, p.x2, p.y2, p.z2, n);
  drms_cut = DRMSQ3(p.x1, p.y1, p.z1, p.x2, p.y2, p.z2, n, cut, ndrms);

  // Move structure 2; atoms that could not be placed stay.
  if (fit) TRNSF1_UNDF(X2, Y2, Z2, natm2, R, T);
}

void FITXYZ(bool fit, CRVec X1, CRVec Y1, CRVec Z1, RVec X2, RVec Y2, RVec Z2, Names ATMNAM1, int natm1,
            Names ATMNAM2, int natm2, int nres1, int nres2, float& rms_before, float& rms_after, Mat3 R, Vec3 T,
            Vec3 C1, Vec3 C2, float& drms, CIVec ALN1, CIVec ALN2, int naln, CIVec IATMR1_1, CIVec IATMR1_2,
            RVec DAVE, RVec DRMSPOS, int& npairs, float rmscut, float drmscut, float dcut, float& rms_within,
            float& drms_within, int& nrms, int& ndrms, CLVec PICK1, bool pairmode, std::string_view repname,
            float repcut) {
  PairWork& p = g_pairs;
  PositionWork& w = g_positions;
  p.clear();
  w.pos.clear();
  w.first.clear();
  w.last.clear();

  // Pairs of atoms of aligned residues; the first atom j of r2 whose
  // name is a word of atom i's name and that passes GOOD_POSITION.
  npairs = 0;
  for (int k = 1; k <= naln; ++k) {
    const int r1 = ALN1[k - 1], r2 = ALN2[k - 1];
    if (!SELECT(r1, r2)) continue;
    w.pos.push_back(k);
    w.first.push_back(npairs + 1);
    const int i_last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1_1, nres1, natm1, r1);
    const int j_first = IATMR1_2[r2 - 1], j_last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1_2, nres2, natm2, r2);
    for (int i = IATMR1_1[r1 - 1]; i <= i_last; ++i) {
      if (!PICK1[static_cast<std::size_t>(i - 1)]) continue;
      for (int j = j_first; j <= j_last; ++j) {
        if (STRING_ROUTINES::INDEXW(ATMNAM1[static_cast<std::size_t>(i - 1)], ATMNAM2[static_cast<std::size_t>(j - 1)]) < 1)
          continue;
        if (!GOOD_POSITION(pairmode, X1, Y1, Z1, natm1, X2, Y2, Z2, natm2, rmscut, i, j, ATMNAM1, ATMNAM2, IATMR1_1,
                           r1, IATMR1_2, r2, repname, nres1, nres2, repcut))
          continue;
        p.add(X1[i - 1], Y1[i - 1], Z1[i - 1], X2[j - 1], Y2[j - 1], Z2[j - 1]);
        ++npairs;
        break;
      }
    }
    w.last.push_back(npairs);
  }
  const int n = p.n();
  const int npos = static_cast<int>(w.pos.size());

  // The fit, distance RMS and RMS within the cuts.
  p.size_moved();
  FITR(fit, p.x1, p.y1, p.z1, p.x2, p.y2, p.z2, p.xo, p.yo, p.zo, n, rms_before, rms_after, R, T, C1, C2);
  drms = DRMSQ1(p.x1, p.y1, p.z1, p.x2, p.y2, p.z2, n);
  drms_within = DRMSQ3(p.x1, p.y1, p.z1, p.x2, p.y2, p.z2, n, drmscut, ndrms);
  rms_within = RMSQ4(p.x1, p.y1, p.z1, p.xo, p.yo, p.zo, n, rmscut, nrms);

  // Nothing computed yet.
  for (int k = 0; k < naln; ++k) {
    DAVE[k] = UNDEF_R;
    DRMSPOS[k] = UNDEF_R;
  }
  w.sum.assign(static_cast<std::size_t>(std::max(naln, 0)), 0.0f);
  w.count.assign(static_cast<std::size_t>(std::max(naln, 0)), 0);

  // Mean distance of each position's pairs after the fit.
  for (int a = 0; a < npos; ++a) {
    const int u0 = w.first[a], u1 = w.last[a];
    if (u1 < u0) continue;
    float s = 0.0f;
    for (int u = u0 - 1; u < u1; ++u) s += DIST1(p.x1[u], p.y1[u], p.z1[u], p.xo[u], p.yo[u], p.zo[u]);
    DAVE[w.pos[a] - 1] = s / static_cast<float>(u1 - u0 + 1);
  }

  // Distance differences between the pairs of every two positions.
  const float diff2 = drmscut * drmscut;
  for (int a = 0; a < npos - 1; ++a) {
    const int ua0 = w.first[a] - 1, ua1 = w.last[a];
    if (ua1 <= ua0) continue;
    for (int b = a + 1; b < npos; ++b) {
      const int vb0 = w.first[b] - 1, vb1 = w.last[b];
      if (vb1 <= vb0) continue;
      float s = 0.0f;
      int c = 0;
      for (int u = ua0; u < ua1; ++u) {
        for (int v = vb0; v < vb1; ++v) {
          const float d1 = DIST1(p.x1[u], p.y1[u], p.z1[u], p.x1[v], p.y1[v], p.z1[v]);
          const float d2 = DIST1(p.xo[u], p.yo[u], p.zo[u], p.xo[v], p.yo[v], p.zo[v]);
          const float dd = (d1 - d2) * (d1 - d2);
          if ((d1 <= dcut || d2 <= dcut) && dd <= diff2) {
            s += dd;
            ++c;
          }
        }
      }
      const std::size_t ka = static_cast<std::size_t>(w.pos[a] - 1), kb = static_cast<std::size_t>(w.pos[b] - 1);
      w.sum[ka] += s;
      w.count[ka] += c;
      w.sum[kb] += s;
      w.count[kb] += c;
    }
  }

  // Per-position distance RMS.
  for (int a = 0; a < npos; ++a) {
    const std::size_t k = static_cast<std::size_t>(w.pos[a] - 1);
    if (w.count[k] >= 1) DRMSPOS[k] = std::sqrt(w.sum[k] / static_cast<float>(w.count[k]));
  }

  // Move structure 2 (identity and zero when not fitting).
  TRNSF1(X2, Y2, Z2, natm2, R, T);
}

bool GOOD_POSITION(bool pairmode, CRVec X1, CRVec Y1, CRVec Z1, int natm1, CRVec X2, CRVec Y2, CRVec Z2, int natm2,
                   float paircut, int i, int j, Names ATMNAM1, Names ATMNAM2, CIVec IATMR1_1, int ir1,
                   CIVec IATMR1_2, int ir2, std::string_view repname, int nres1, int nres2, float repcut) {
  if (pairmode) return DIST1(X1[i - 1], Y1[i - 1], Z1[i - 1], X2[j - 1], Y2[j - 1], Z2[j - 1]) <= paircut;
  // A blank representative name lets every pair pass.
  if (std::all_of(repname.begin(), repname.end(), [](char c) { return c == ' '; })) return true;
  const int a1 = ATOM_RESIDUE_ROUTINES::INDXATM(repname, ir1, ATMNAM1, IATMR1_1, nres1, natm1);
  const int a2 = ATOM_RESIDUE_ROUTINES::INDXATM(repname, ir2, ATMNAM2, IATMR1_2, nres2, natm2);
  if (a1 <= 0 || a2 <= 0) return false;
  return DIST1(X1[a1 - 1], Y1[a1 - 1], Z1[a1 - 1], X2[a2 - 1], Y2[a2 - 1], Z2[a2 - 1]) <= repcut;
}

void INERTIA(CRVec X, CRVec Y, CRVec Z, int n, Mat3 T) {
  float sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
  for (int k = 0; k < n; ++k) {
    const float x = X[k], y = Y[k], z = Z[k];
    sxx += x * x;
    syy += y * y;
    szz += z * z;
    sxy += x * y;
    sxz += x * z;
    syz += y * z;
  }
  T[0] = syy + szz;           // (1,1)
  T[4] = sxx + szz;           // (2,2)
  T[8] = sxx + syy;           // (3,3)
  T[1] = T[3] = -sxy;         // (2,1), (1,2)
  T[2] = T[6] = -sxz;         // (3,1), (1,3)
  T[5] = T[7] = -syz;         // (3,2), (2,3)
}

void LSQLIN(RVec X, RVec Y, RVec Z, int n, Vec3 DIR, std::span<float, 6> ENDS, Vec3 C) {
  // Centre the points.
  CENTR3(X, Y, Z, n, C);

  // The line runs along the axis of the smallest principal moment.
  float T[9], D[3], V[9];
  INERTIA(X, Y, Z, n, T);
  MEIGNS(T, D, V, 3, 3);
  const float ux = V[6], uy = V[7], uz = V[8];

  // The ends are the projections of the first and the last point.
  float h1 = 0.0f, hn = 0.0f;
  if (n >= 1) {
    h1 = ux * X[0] + uy * Y[0] + uz * Z[0];
    hn = ux * X[n - 1] + uy * Y[n - 1] + uz * Z[n - 1];
  }
  ENDS[0] = C[0] + h1 * ux;
  ENDS[1] = C[1] + h1 * uy;
  ENDS[2] = C[2] + h1 * uz;
  ENDS[3] = C[0] + hn * ux;
  ENDS[4] = C[1] + hn * uy;
  ENDS[5] = C[2] + hn * uz;

  // The unit direction from the first to the last end.
  DIR[0] = ENDS[3] - ENDS[0];
  DIR[1] = ENDS[4] - ENDS[1];
  DIR[2] = ENDS[5] - ENDS[2];
  NORML1(DIR[0], DIR[1], DIR[2]);
}

}  // namespace FIT_ROUTINES
