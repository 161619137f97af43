// Building missing atoms: from the internal-coordinate table (filled from
// the parameter rows, seeded per segment, swept both ways over four passes,
// leftovers placed at random next to a placed neighbour), and by
// interpolation along sticks (straight between the flanks of a run, one
// stick out from a flank, or two sticks meeting in the middle), or into the
// empty space between a run's flanks.
#include "commands/build_model_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>
#include <utility>

#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/ranlib_routines.h"
#include "routines/restraint_routines.h"

namespace BUILD_MODEL_MODULE {

namespace {

using ALGEBRA_ROUTINES::DEFINED_R;
using ALGEBRA_ROUTINES::UNDEF_R;

template <typename T>
auto& el(std::span<T> a, int i) {
  return a[static_cast<std::size_t>(i - 1)];
}

bool placed(std::span<const float> X, int i) { return DEFINED_R(X[static_cast<std::size_t>(i - 1)]); }

bool in_model(int i, int natm) { return i >= 1 && i <= natm; }

// Reference atoms closer than this give no direction.
constexpr double kTiny = 1e-6;
// Bonds and angles below this are taken as not given.
constexpr float kSmallest = 0.001f;

// The parameter row's value for a tuple of atoms, by their atom types;
// message 475 with the type names when no row matches.
bool parameter_value(std::span<const int> atoms, std::span<const std::string> table, int nrows,
                     std::span<const float> values, std::span<const int> IATTYP, int NATM, float& value) {
  std::array<std::string, 3> key;
  const auto m = atoms.size();
  for (std::size_t p = 0; p < m; ++p) key[p] = ATOM_RESIDUE_ROUTINES::ATMCHM(atoms[p], NATM, IATTYP);
  const int row = RESTRAINT_ROUTINES::IFNDPRMS(std::span<const std::string>(key.data(), m), static_cast<int>(m), table,
                                               1, nrows, ATOM_RESIDUE_ROUTINES::ATMXEQV);
  if (row == 0) {
    IO_ROUTINES::WRTMSG(475, "fillic", {.S1 = key[0], .S2 = key[1], .S3 = m > 2 ? std::string_view(key[2]) : ""});
    return false;
  }
  value = values[static_cast<std::size_t>(row - 1)];
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building from internal coordinates

void FILLIC(int LENIC, std::span<const bool> TAR, std::span<float> B1IC, std::span<const int> IAR,
            std::span<const int> JAR, std::span<const std::string> BNDPF, int NBNDPF, std::span<const float> ABNDPF,
            std::span<float> B2IC, std::span<const int> KAR, std::span<const int> LAR, std::span<float> T1IC,
            std::span<const std::string> ANGPF, int NANGPF, std::span<const float> AANGPF, std::span<float> T2IC,
            std::span<const int> IATTYP, int NATM) {
  // A value is filled when it is zero and all its atoms exist with a
  // defined type.
  auto fill = [&](float& value, std::initializer_list<int> list, std::span<const std::string> table, int nrows,
                  std::span<const float> values) {
    if (!ALGEBRA_ROUTINES::ZERO_R(value)) return;
    for (int a : list)
      if (!ATOM_RESIDUE_ROUTINES::ATDEFINED(a, IATTYP, NATM)) return;
    const std::array<int, 3> atoms{list.begin()[0], list.begin()[1], list.size() > 2 ? list.begin()[2] : 0};
    float v = 0.0f;
    if (parameter_value(std::span<const int>(atoms.data(), list.size()), table, nrows, values, IATTYP, NATM, v))
      value = v;
  };
  for (int l = 1; l <= LENIC; ++l) {
    const int i = el(IAR, l), j = el(JAR, l), k = el(KAR, l), m = el(LAR, l);
    if (el(TAR, l)) {
      fill(el(B1IC, l), {i, k}, BNDPF, NBNDPF, ABNDPF);
      fill(el(B2IC, l), {k, m}, BNDPF, NBNDPF, ABNDPF);
      fill(el(T1IC, l), {i, k, j}, ANGPF, NANGPF, AANGPF);
      fill(el(T2IC, l), {j, k, m}, ANGPF, NANGPF, AANGPF);
    } else {
      fill(el(B1IC, l), {i, j}, BNDPF, NBNDPF, ABNDPF);
      fill(el(B2IC, l), {k, m}, BNDPF, NBNDPF, ABNDPF);
      fill(el(T1IC, l), {i, j, k}, ANGPF, NANGPF, AANGPF);
      fill(el(T2IC, l), {j, k, m}, ANGPF, NANGPF, AANGPF);
    }
  }
}

void GETIJK(std::span<const int> A, std::span<const int> B, std::span<const int> C, std::span<const bool> TAR,
            int LENIC, int FIRST, int LAST, int& I, int& J, int& K, bool& FOUND) {
  auto within = [&](int a) { return a != 0 && a >= FIRST && a <= LAST; };
  for (int l = 1; l <= LENIC; ++l) {
    if (el(TAR, l) || !within(el(A, l)) || !within(el(B, l)) || !within(el(C, l))) continue;
    I = el(A, l);
    J = el(B, l);
    K = el(C, l);
    FOUND = true;
    return;
  }
  FOUND = false;
  IO_ROUTINES::WRTMSG(465, "getijk");
}

void SEEDC(float OX, float OY, float OZ, int I, int J, int K, std::span<float> X, std::span<float> Y,
           std::span<float> Z, int NATM, int LENIC, std::span<const float> B1IC, std::span<const float> B2IC,
           std::span<const float> T1IC, std::span<const float> T2IC, std::span<const int> IAR,
           std::span<const int> JAR, std::span<const int> KAR, std::span<const int> LAR, std::span<const bool> TAR) {
  // 1. Checks.
  for (int a : {I, J, K})
    if (!in_model(a, NATM)) IO_ROUTINES::WRTMSG(299, "seedc", {.I1 = a, .I2 = NATM});
  if (I == J || J == K || I == K) IO_ROUTINES::WRTMSG(472, "seedc", {.I1 = I, .I2 = J, .I3 = K});
  // 2. Bonds I-J, J-K and the angle I-J-K from the table; a later row
  // replaces an earlier value until all three are found.
  auto pair_is = [](int a, int b, int p, int q) { return (a == p && b == q) || (a == q && b == p); };
  float bij = 0.0f, bjk = 0.0f, theta = 0.0f;
  for (int l = 1; l <= LENIC && (bij == 0.0f || bjk == 0.0f || theta == 0.0f); ++l) {
    const int i = el(IAR, l), j = el(JAR, l), k = el(KAR, l), m = el(LAR, l);
    const bool imp = el(TAR, l);
    const float b1 = el(B1IC, l), b2 = el(B2IC, l), t1 = el(T1IC, l), t2 = el(T2IC, l);
    auto take_bond = [&](int p, int q, float& b) {
      if (b1 > 0.0f && (imp ? pair_is(i, k, p, q) : pair_is(i, j, p, q))) b = b1;
      if (b2 > 0.0f && pair_is(m, k, p, q)) b = b2;
    };
    take_bond(I, J, bij);
    take_bond(J, K, bjk);
    if (t1 > 0.0f && (imp ? (k == J && pair_is(i, j, I, K)) : (j == J && pair_is(i, k, I, K)))) theta = t1;
    if (t2 > 0.0f && k == J && pair_is(m, j, I, K)) theta = t2;
  }
  // 3. Missing values are reported; the atoms are placed with them.
  if (bij == 0.0f || bjk == 0.0f || theta == 0.0f)
    IO_ROUTINES::WRTMSG(474, "seedc", {.I1 = I, .I2 = J, .I3 = K, .R1 = bij, .R2 = bjk, .R3 = theta});
  // 4. Atoms outside the model are not placed.
  const float xj = OX + bij, yj = OY, zj = OZ;
  const float th = ALGEBRA_ROUTINES::RADIANS2(theta);
  if (in_model(I, NATM)) el(X, I) = OX, el(Y, I) = OY, el(Z, I) = OZ;
  if (in_model(J, NATM)) el(X, J) = xj, el(Y, J) = yj, el(Z, J) = zj;
  if (in_model(K, NATM))
    el(X, K) = xj - bjk * std::cos(th), el(Y, K) = yj + bjk * std::sin(th), el(Z, K) = zj;
}

bool CARTCV(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, int I, int J, int K, int L,
            float BOND, float ANGLE, float DIHEDRAL) {
  // 1. Indices.
  for (int a : {I, J, K, L})
    if (!in_model(a, NATM)) {
      IO_ROUTINES::WRTMSG(299, "cartcv", {.I1 = a, .I2 = NATM});
      return false;
    }
  // 2. Unit vector K->J and the normal of the plane I, J, K.  Coincident J
  // and K give no direction at all: the atom is not built (no NaN).
  double a[3] = {el(X, J) - static_cast<double>(el(X, K)), el(Y, J) - static_cast<double>(el(Y, K)),
                 el(Z, J) - static_cast<double>(el(Z, K))};
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double v[3] = {el(X, I) - static_cast<double>(el(X, J)), el(Y, I) - static_cast<double>(el(Y, J)),
                       el(Z, I) - static_cast<double>(el(Z, J))};
  if (la >= kTiny)
    for (double& c : a) c /= la;
  double n[3] = {v[1] * a[2] - v[2] * a[1], v[2] * a[0] - v[0] * a[2], v[0] * a[1] - v[1] * a[0]};
  const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // 3. I, J, K on a line (or J on K): no plane to measure the dihedral in.
  if (la < kTiny || ln < kTiny) {
    IO_ROUTINES::WRTMSG(470, "build", {.I1 = I, .I2 = J, .I3 = K, .I4 = L});
    return false;
  }
  // 4. L = K + b cos(theta) a + b sin(theta) (cos(phi) m + sin(phi) n).
  for (double& c : n) c /= ln;
  const double m[3] = {a[1] * n[2] - a[2] * n[1], a[2] * n[0] - a[0] * n[2], a[0] * n[1] - a[1] * n[0]};
  const double th = ALGEBRA_ROUTINES::RADIANS2(ANGLE), ph = ALGEBRA_ROUTINES::RADIANS2(DIHEDRAL);
  const double ca = BOND * std::cos(th), sm = BOND * std::sin(th) * std::cos(ph), sn = BOND * std::sin(th) * std::sin(ph);
  el(X, L) = static_cast<float>(el(X, K) + ca * a[0] + sm * m[0] + sn * n[0]);
  el(Y, L) = static_cast<float>(el(Y, K) + ca * a[1] + sm * m[1] + sn * n[1]);
  el(Z, L) = static_cast<float>(el(Z, K) + ca * a[2] + sm * m[2] + sn * n[2]);
  return true;
}

void BUILDC(int FIRST, int LENIC, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM,
            std::span<const float> B1IC, std::span<const float> B2IC, std::span<const float> T1IC,
            std::span<const float> T2IC, std::span<const float> PIC, std::span<const int> IAR,
            std::span<const int> JAR, std::span<const int> KAR, std::span<const int> LAR, std::span<const bool> TAR,
            bool LASTPASS, bool& DONE) {
  const std::span<const float> cx(X);
  // 1-2. Sweeps in alternating directions.
  bool forward = true, any_unplaced = false;
  int patience = 2;
  do {
    --patience;
    any_unplaced = false;
    for (int n = FIRST; n <= LENIC; ++n) {
      const int l = forward ? n : LENIC - n + FIRST;
      int i = el(IAR, l), j = el(JAR, l), k = el(KAR, l), m = el(LAR, l);
      if (!in_model(i, NATM) || !in_model(j, NATM) || !in_model(k, NATM) || !in_model(m, NATM)) continue;
      float bond = el(B2IC, l), angle = el(T2IC, l), dihedral = el(PIC, l);
      // Backwards the row builds its first atom: (L, K, J, I), or (L, J, K, I)
      // with the dihedral negated for an improper row.
      if (!forward) {
        bond = el(B1IC, l);
        angle = el(T1IC, l);
        if (el(TAR, l)) {
          std::tie(i, j, k, m) = std::tuple(m, j, k, i);
          dihedral = -dihedral;
        } else {
          std::tie(i, j, k, m) = std::tuple(m, k, j, i);
        }
      }
      if (bond < kSmallest || angle < kSmallest) continue;
      if (!placed(cx, i) || !placed(cx, j) || !placed(cx, k) || !placed(cx, m)) any_unplaced = true;
      if (!placed(cx, m) && placed(cx, i) && placed(cx, j) && placed(cx, k) &&
          CARTCV(X, Y, Z, NATM, i, j, k, m, bond, angle, dihedral))
        patience = 2;
    }
    forward = !forward;
  } while (any_unplaced && patience > 0);
  // 3. What the sweeps saw.
  DONE = !any_unplaced;
  if (LASTPASS) IO_ROUTINES::WRTMSG(any_unplaced ? 466 : 467, "build");
  // 4. Atoms outside every row are unplaced too.
  for (int a = 1; a <= NATM; ++a)
    if (!placed(cx, a)) {
      DONE = false;
      if (LASTPASS) IO_ROUTINES::WRTMSG(468, "build");
      break;
    }
}

void BUILD_MODEL(bool BUILD, int& SEED, int NSEGM, std::span<const int> IATMR1, std::span<const int> IRESS1, int NRES,
                 int NATM, std::span<const int> IRESS2, std::span<float> X, std::span<float> Y, std::span<float> Z,
                 std::span<const int> IAR, std::span<const int> JAR, std::span<const int> KAR, int LENIC,
                 std::span<const int> LAR, std::span<float> B1IC, std::span<float> B2IC, std::span<float> T1IC,
                 std::span<float> T2IC, std::span<const bool> TAR, std::span<const float> PIC,
                 std::span<const std::string> BNDPF, int NBNDPF, std::span<const float> ABNDPF,
                 std::span<const std::string> ANGPF, int NANGPF, std::span<const float> AANGPF,
                 std::span<const int> IATTYP) {
  // 1. Table values from the parameter rows.
  FILLIC(LENIC, TAR, B1IC, IAR, JAR, BNDPF, NBNDPF, ABNDPF, B2IC, KAR, LAR, T1IC, ANGPF, NANGPF, AANGPF, T2IC, IATTYP,
         NATM);
  // 2. Four build passes.
  for (int pass = 1; pass <= 4; ++pass) {
    float ox = 0.0f, oy = 0.0f, oz = 0.0f;
    for (int s = 1; s <= NSEGM; ++s) {
      const int r1 = el(IRESS1, s), r2 = el(IRESS2, s);
      if (BUILD && r1 >= 1 && r2 >= r1 && r2 <= NRES) {
        const int first = el(IATMR1, r1), last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, r2);
        if (pass == 1)
          for (int a = std::max(first, 1); a <= std::min(last, NATM); ++a) el(X, a) = el(Y, a) = el(Z, a) = UNDEF_R;
        // Seeds from (J, K, L) on odd passes, (I, J, K) on even ones.
        int i = 0, j = 0, k = 0;
        bool found = false;
        if (pass % 2 == 1)
          GETIJK(JAR, KAR, LAR, TAR, LENIC, first, last, i, j, k, found);
        else
          GETIJK(IAR, JAR, KAR, TAR, LENIC, first, last, i, j, k, found);
        if (found) {
          SEEDC(ox, oy, oz, i, j, k, X, Y, Z, NATM, LENIC, B1IC, B2IC, T1IC, T2IC, IAR, JAR, KAR, LAR, TAR);
        } else {
          // Without a seed row the first atoms go on the diagonal.
          for (int n = 0; n <= 3 && first + n <= std::min(last, NATM); ++n)
            if (first + n >= 1) el(X, first + n) = ox + n, el(Y, first + n) = oy + n, el(Z, first + n) = oz + n;
        }
      }
      ox += 2.0f, oy += 2.0f, oz += 2.0f;
    }
    bool done = false;
    BUILDC(1, LENIC, X, Y, Z, NATM, B1IC, B2IC, T1IC, T2IC, PIC, IAR, JAR, KAR, LAR, TAR, pass == 4, done);
    if (done) return;
  }
  // 3. Whatever is left goes at random next to the placed atom of the
  // closest index (the higher one first).
  IO_ROUTINES::WRTMSG(464, "build");
  const std::span<const float> cx(X);
  for (int i = 1; i <= NATM; ++i) {
    if (placed(cx, i)) continue;
    int lo = i, hi = i, at = 0;
    for (;;) {
      if (lo <= 1 && hi >= NATM) break;
      lo = std::max(lo - 1, 1);
      hi = std::min(hi + 1, NATM);
      if (placed(cx, hi)) {
        at = hi;
        break;
      }
      if (placed(cx, lo)) {
        at = lo;
        break;
      }
    }
    const float bx = at > 0 ? el(X, at) : 0.0f, by = at > 0 ? el(Y, at) : 0.0f, bz = at > 0 ? el(Z, at) : 0.0f;
    const float u1 = RANLIB_ROUTINES::RAN3(SEED), u2 = RANLIB_ROUTINES::RAN3(SEED), u3 = RANLIB_ROUTINES::RAN3(SEED);
    el(X, i) = bx + (u1 - 0.5f);
    el(Y, i) = by + (u2 - 0.5f);
    el(Z, i) = bz + (u3 - 0.5f);
  }
}

// ---------------------------------------------------------------------------
// Building by interpolation

bool POS_DEFINED(std::span<const float> X, int I, int NATM) { return in_model(I, NATM) && placed(X, I); }

namespace {

struct Point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Stick {
  Point start, end;
  int first = 0, last = 0;
};

Point position(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int a) {
  return {el(X, a), el(Y, a), el(Z, a)};
}

// A stick end: atom a's position when it is placed; else out from atom b by
// 1.5 d along the direction from the centroid c to b; else a random point
// within 0.75 NATM of the origin in each coordinate.
Point FINDD(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM, int a, int b,
            float d, const Point& c, int& seed) {
  if (POS_DEFINED(X, a, NATM)) return position(X, Y, Z, a);
  if (POS_DEFINED(X, b, NATM)) {
    const Point rb = position(X, Y, Z, b);
    float wx = rb.x - c.x, wy = rb.y - c.y, wz = rb.z - c.z;
    // A flank on the centroid has no outward direction: any unit direction
    // serves, drawn at random so that runs around one atom do not overlap.
    if (std::sqrt(wx * wx + wy * wy + wz * wz) < 1e-4f) {
      wx = RANLIB_ROUTINES::RAN3(seed) - 0.5f;
      wy = RANLIB_ROUTINES::RAN3(seed) - 0.5f;
      wz = RANLIB_ROUTINES::RAN3(seed) - 0.5f;
      if (std::sqrt(wx * wx + wy * wy + wz * wz) < 1e-4f) wx = 1.0f, wy = wz = 0.0f;
    }
    ALGEBRA_ROUTINES::NORML1(wx, wy, wz);
    return {rb.x + 1.5f * d * wx, rb.y + 1.5f * d * wy, rb.z + 1.5f * d * wz};
  }
  const float span = static_cast<float>(NATM) * 1.5f;
  Point p;
  p.x = (RANLIB_ROUTINES::RAN3(seed) - 0.5f) * span;
  p.y = (RANLIB_ROUTINES::RAN3(seed) - 0.5f) * span;
  p.z = (RANLIB_ROUTINES::RAN3(seed) - 0.5f) * span;
  return p;
}

// The sticks of the run of L atoms between lo and hi.
int FINDD2(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM, int lo, int hi,
           int L, const Point& c, std::array<Stick, 2>& sticks, int& seed, int method) {
  const bool both = POS_DEFINED(X, lo, NATM) && POS_DEFINED(X, hi, NATM);
  if (method == TWO_STICKS && both && L > 1) {
    const int p = L / 2, q = L - p;
    sticks[0] = {position(X, Y, Z, lo), FINDD(X, Y, Z, NATM, hi - 1, lo, std::sqrt(static_cast<float>(p)), c, seed),
                 lo + 1, lo + p};
    sticks[1] = {FINDD(X, Y, Z, NATM, lo + 1, hi, std::sqrt(static_cast<float>(q)), c, seed), position(X, Y, Z, hi),
                 lo + p + 1, hi - 1};
    return 2;
  }
  if (method != ONE_STICK && method != TWO_STICKS && both && L > 1) {
    sticks[0] = {position(X, Y, Z, lo), position(X, Y, Z, hi), lo + 1, hi - 1};
    return 1;
  }
  const float d = std::sqrt(static_cast<float>(L));
  const int e = both ? hi - 1 : hi;
  const Point start = FINDD(X, Y, Z, NATM, lo, e, d, c, seed);
  const Point end = FINDD(X, Y, Z, NATM, e, lo, d, c, seed);
  sticks[0] = {start, end, lo + 1, hi - 1};
  return 1;
}

// Lays the run of L atoms from atom first into the empty space between its
// flanks: two atoms to a cube of the path, in the path's order, each
// coordinate shifted by up to 0.5 either way.  False, nothing placed, when
// the path cannot be had.
bool lay_in_free_space(int& seed, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, int first,
                       int L) {
  const int lo = first - 1, hi = first + L;
  if (L < FREE_SPACE_MIN_ATOMS || !POS_DEFINED(X, lo, NATM) || !POS_DEFINED(X, hi, NATM)) return false;
  const int count = (L + 1) / 2;
  const auto path = FREE_SPACE_PATH(X, Y, Z, NATM, lo, hi, count);
  if (path.empty()) return false;
  for (int t = 0; t < L; ++t) {
    const auto& cube = path[static_cast<std::size_t>(t) * path.size() / static_cast<std::size_t>(L)];
    const float u1 = RANLIB_ROUTINES::RAN3(seed), u2 = RANLIB_ROUTINES::RAN3(seed), u3 = RANLIB_ROUTINES::RAN3(seed);
    el(X, first + t) = cube[0] + (u1 - 0.5f);
    el(Y, first + t) = cube[1] + (u2 - 0.5f);
    el(Z, first + t) = cube[2] + (u3 - 0.5f);
  }
  return true;
}

// Places the run of L atoms from atom first on its sticks, evenly spaced
// strictly between the stick's ends, each coordinate lowered by up to 0.4.
void INSXYZ(int& seed, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, int first, int L,
            const Point& c, int method) {
  if (method == FREE_SPACE) {
    if (lay_in_free_space(seed, X, Y, Z, NATM, first, L)) return;
    method = TWO_STICKS;
  }
  std::array<Stick, 2> sticks;
  const int n = FINDD2(X, Y, Z, NATM, first - 1, first + L, L, c, sticks, seed, method);
  for (int s = 0; s < n; ++s) {
    const Stick& k = sticks[static_cast<std::size_t>(s)];
    const int count = k.last - k.first + 1;
    const float sx = (k.end.x - k.start.x) / static_cast<float>(count + 1);
    const float sy = (k.end.y - k.start.y) / static_cast<float>(count + 1);
    const float sz = (k.end.z - k.start.z) / static_cast<float>(count + 1);
    for (int t = 1; t <= count; ++t) {
      const int a = k.first + t - 1;
      const float u1 = RANLIB_ROUTINES::RAN3(seed), u2 = RANLIB_ROUTINES::RAN3(seed), u3 = RANLIB_ROUTINES::RAN3(seed);
      el(X, a) = k.start.x + static_cast<float>(t) * sx + (u1 - 1.0f) * 0.4f;
      el(Y, a) = k.start.y + static_cast<float>(t) * sy + (u2 - 1.0f) * 0.4f;
      el(Z, a) = k.start.z + static_cast<float>(t) * sz + (u3 - 1.0f) * 0.4f;
    }
  }
}

}  // namespace

std::vector<std::array<float, 3>> FREE_SPACE_PATH(std::span<const float> X, std::span<const float> Y,
                                                  std::span<const float> Z, int NATM, int LO, int HI, int COUNT,
                                                  float CELL, float CLEARANCE) {
  std::vector<std::array<float, 3>> path;
  if (COUNT < 1 || CELL <= 0.0f || !POS_DEFINED(X, LO, NATM) || !POS_DEFINED(X, HI, NATM)) return path;
  // 1. The grid: the box of the placed atoms widened by a margin that lets
  // a walk pass around the outside of the model.
  constexpr float kMargin = 8.0f;
  constexpr float kSeedRadius = 5.0f;
  constexpr long long kMostCubes = 16'000'000;
  float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
  float hi[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                 std::numeric_limits<float>::lowest()};
  for (int a = 1; a <= NATM; ++a) {
    if (!POS_DEFINED(X, a, NATM)) continue;
    const float p[3] = {X[static_cast<std::size_t>(a - 1)], Y[static_cast<std::size_t>(a - 1)],
                        Z[static_cast<std::size_t>(a - 1)]};
    for (int d = 0; d < 3; ++d) lo[d] = std::min(lo[d], p[d]), hi[d] = std::max(hi[d], p[d]);
  }
  int n[3];
  long long total = 1;
  for (int d = 0; d < 3; ++d) {
    lo[d] -= kMargin;
    n[d] = static_cast<int>(std::ceil((hi[d] + kMargin - lo[d]) / CELL)) + 1;
    total *= n[d];
  }
  if (total > kMostCubes) return path;
  const auto cube = [&](int i, int j, int k) {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(n[1]) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(n[2]) +
           static_cast<std::size_t>(k);
  };
  const auto centre = [&](std::size_t c, int d) {
    const std::size_t ijk[3] = {c / (static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(n[2])),
                                c / static_cast<std::size_t>(n[2]) % static_cast<std::size_t>(n[1]),
                                c % static_cast<std::size_t>(n[2])};
    return lo[d] + (static_cast<float>(ijk[d]) + 0.5f) * CELL;
  };
  // Calls visit(i, j, k) for every cube of the box of half-edge radius
  // around point p (clipped to the grid); the caller tests the distance.
  const auto for_cubes_around = [&](const float p[3], float radius, auto&& visit) {
    int from[3], to[3];
    for (int d = 0; d < 3; ++d) {
      from[d] = std::max(0, static_cast<int>(std::floor((p[d] - radius - lo[d]) / CELL - 0.5f)));
      to[d] = std::min(n[d] - 1, static_cast<int>(std::ceil((p[d] + radius - lo[d]) / CELL - 0.5f)));
    }
    for (int i = from[0]; i <= to[0]; ++i)
      for (int j = from[1]; j <= to[1]; ++j)
        for (int k = from[2]; k <= to[2]; ++k) visit(i, j, k);
  };
  // 2. Cubes whose centre lies within the clearance of a placed atom are
  // taken.
  std::vector<unsigned char> taken(static_cast<std::size_t>(total), 0);
  const float c2 = CLEARANCE * CLEARANCE;
  for (int a = 1; a <= NATM; ++a) {
    if (!POS_DEFINED(X, a, NATM)) continue;
    const float p[3] = {X[static_cast<std::size_t>(a - 1)], Y[static_cast<std::size_t>(a - 1)],
                        Z[static_cast<std::size_t>(a - 1)]};
    for_cubes_around(p, CLEARANCE, [&](int i, int j, int k) {
      const float dx = lo[0] + (static_cast<float>(i) + 0.5f) * CELL - p[0];
      const float dy = lo[1] + (static_cast<float>(j) + 0.5f) * CELL - p[1];
      const float dz = lo[2] + (static_cast<float>(k) + 0.5f) * CELL - p[2];
      if (dx * dx + dy * dy + dz * dz < c2) taken[cube(i, j, k)] = 1;
    });
  }
  // 3. The walk through free cubes from one flank: shortest paths over the
  // 26 neighbours of a cube, from the free cubes within the seed radius of
  // the flank atom.
  constexpr double kFar = std::numeric_limits<double>::infinity();
  const auto walk = [&](int flank) {
    std::vector<double> dist(static_cast<std::size_t>(total), kFar);
    using Entry = std::pair<double, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    const float f[3] = {X[static_cast<std::size_t>(flank - 1)], Y[static_cast<std::size_t>(flank - 1)],
                        Z[static_cast<std::size_t>(flank - 1)]};
    for_cubes_around(f, kSeedRadius, [&](int i, int j, int k) {
      const std::size_t c = cube(i, j, k);
      if (taken[c]) return;
      const double dx = centre(c, 0) - f[0], dy = centre(c, 1) - f[1], dz = centre(c, 2) - f[2];
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (r <= kSeedRadius && r < dist[c]) dist[c] = r, queue.emplace(r, c);
    });
    while (!queue.empty()) {
      const auto [dc, c] = queue.top();
      queue.pop();
      if (dc > dist[c]) continue;
      const int ci = static_cast<int>(c / (static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(n[2])));
      const int cj = static_cast<int>(c / static_cast<std::size_t>(n[2]) % static_cast<std::size_t>(n[1]));
      const int ck = static_cast<int>(c % static_cast<std::size_t>(n[2]));
      for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
          for (int dk = -1; dk <= 1; ++dk) {
            const int i = ci + di, j = cj + dj, k = ck + dk;
            if ((di == 0 && dj == 0 && dk == 0) || i < 0 || j < 0 || k < 0 || i >= n[0] || j >= n[1] || k >= n[2])
              continue;
            const std::size_t e = cube(i, j, k);
            if (taken[e]) continue;
            const double step = CELL * std::sqrt(static_cast<double>(di * di + dj * dj + dk * dk));
            if (dc + step < dist[e]) dist[e] = dc + step, queue.emplace(dc + step, e);
          }
    }
    return dist;
  };
  const std::vector<double> from_lo = walk(LO), from_hi = walk(HI);
  // 4. The cubes nearest both flanks, in the order of the walk from LO.
  std::vector<std::size_t> reach;
  for (std::size_t c = 0; c < static_cast<std::size_t>(total); ++c)
    if (from_lo[c] < kFar && from_hi[c] < kFar) reach.push_back(c);
  if (reach.size() < static_cast<std::size_t>(COUNT)) return path;
  const auto by_sum = [&](std::size_t a, std::size_t b) {
    const double sa = from_lo[a] + from_hi[a], sb = from_lo[b] + from_hi[b];
    return sa != sb ? sa < sb : a < b;
  };
  std::partial_sort(reach.begin(), reach.begin() + COUNT, reach.end(), by_sum);
  reach.resize(static_cast<std::size_t>(COUNT));
  const auto progress = [&](std::size_t c) { return from_lo[c] / std::max(from_lo[c] + from_hi[c], kTiny); };
  std::sort(reach.begin(), reach.end(), [&](std::size_t a, std::size_t b) {
    const double pa = progress(a), pb = progress(b);
    return pa != pb ? pa < pb : a < b;
  });
  path.reserve(reach.size());
  for (const std::size_t c : reach)
    path.push_back({centre(c, 0), centre(c, 1), centre(c, 2)});
  return path;
}

void BUILD_INTERPOLATION(bool BUILD, int& SEED, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM,
                         int METHOD) {
  // 1. From scratch every atom is unplaced.
  if (BUILD)
    for (int a = 1; a <= NATM; ++a) el(X, a) = UNDEF_R;
  // 2. Centroid of the placed atoms.
  double sx = 0.0, sy = 0.0, sz = 0.0;
  int n = 0;
  for (int a = 1; a <= NATM; ++a)
    if (POS_DEFINED(X, a, NATM)) sx += el(X, a), sy += el(Y, a), sz += el(Z, a), ++n;
  const double div = std::max(n, 1);
  const Point c{static_cast<float>(sx / div), static_cast<float>(sy / div), static_cast<float>(sz / div)};
  // 3. Runs of unplaced atoms in index order.
  int first = 0;
  for (int a = 1; a <= NATM; ++a) {
    if (!POS_DEFINED(X, a, NATM)) {
      if (first == 0) first = a;
    } else if (first > 0) {
      INSXYZ(SEED, X, Y, Z, NATM, first, a - first, c, METHOD);
      first = 0;
    }
  }
  if (first > 0) INSXYZ(SEED, X, Y, Z, NATM, first, NATM - first + 1, c, METHOD);
}

}  // namespace BUILD_MODEL_MODULE
