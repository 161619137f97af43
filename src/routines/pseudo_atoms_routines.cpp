// PSEUDO_ATOMS_ROUTINES: placement of the pseudo atoms (gravity centres and
// virtual points along directions built from neighbours) and the spread of
// their gradient onto the defining atoms by the chain rule.
#include "routines/pseudo_atoms_routines.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "routines/io_routines.h"

namespace PSEUDO_ATOMS_ROUTINES {

namespace {

// Distances along s (and w for kind 5), stored single-precision values.
constexpr float D_PCH2 = 0.5772164f;
// With D_PCH2 this makes a kind 5 displacement of unit length: w is perpendicular to s, and
// 0.5772164^2 + 0.8165912^2 is 1 to within rounding. Changing one of the two alone changes the
// distance from the anchor.
constexpr float D_VCH2_W = 0.8165912f;
constexpr float D_PCH31 = 0.3333333f;
// Negative, so kind 7 is placed on the side of the anchor that faces its neighbours, opposite to
// the kinds with a positive distance.
constexpr float D_PCH32 = -1.0758121f;
// Lower bound for a length that is later used as a divisor.
constexpr float MIN_LEN = 1.2e-7f;

// Direction rule of kinds 2..7: defining atoms, weight a of the anchor in
// s, and the distance d along s/|s|.
struct Rule {
  int ndef;
  // The weight a equals ndef - 1, which turns s into the sum of the differences r1 - rk; shifting
  // all atoms together therefore leaves s unchanged.
  float a, d;
};
// Kind 5 has a row only for its s half; the w half is handled by VCH2 and DVCH2.
constexpr Rule rule_of(int kind) {
  switch (kind) {
    case 2: return {4, 3.0f, 1.0f};
    case 3: return {3, 2.0f, 1.0f};
    case 4: return {3, 2.0f, D_PCH2};
    case 5: return {3, 2.0f, D_PCH2};
    case 6: return {2, 1.0f, D_PCH31};
    case 7: return {3, 2.0f, D_PCH32};
    // Kind 1 also ends here, because it has no direction; callers have to deal with it before they
    // read ndef < 0 as an unknown kind.
    default: return {-1, 0.0f, 0.0f};
  }
}

// s = a r1 - (r2 + ... + rn) over the first n defining atoms; false when
// the list is not n long or |s| vanishes (message 247 under tag).
bool direction(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
               std::span<const int> IDEF, int NDEF, int n, float a, float& SX, float& SY, float& SZ, float& SLEN,
               std::string_view tag) {
  // Tested before IDEF is read, so the empty list that defs_of returns for a bad entry is refused
  // here and IDEF[0] is not touched.
  if (NDEF != n) {
    IO_ROUTINES::WRTMSG(247, tag);
    return false;
  }
  const int i1 = IDEF[0];
  SX = a * X[i1 - 1];
  SY = a * Y[i1 - 1];
  SZ = a * Z[i1 - 1];
  // With r1 at the origin and neighbours at (1,0,0), (0,1,0) and (0,0,1), n = 4 gives s =
  // (-1,-1,-1) and |s| = 1.732: s points away from the neighbours.
  for (int k = 1; k < n; ++k) {
    const int j = IDEF[k];
    SX -= X[j - 1];
    SY -= Y[j - 1];
    SZ -= Z[j - 1];
  }
  SLEN = std::sqrt(SX * SX + SY * SY + SZ * SZ);
  // Happens when the neighbours balance around the anchor, for example r1 halfway between r2 and
  // r3. No direction exists then, and the callers would divide by SLEN.
  if (SLEN < MIN_LEN) {
    IO_ROUTINES::WRTMSG(247, tag);
    return false;
  }
  return true;
}

// The defining atoms of pseudo atom p.
std::span<const int> defs_of(int p, std::span<const int> NPSDEF, std::span<const int> IPSD,
                             std::span<const int> INDPSD) {
  // IPSD holds a 1-based start in INDPSD; a negative count is treated as zero.
  const int first = IPSD[p - 1], n = std::max(NPSDEF[p - 1], 0);
  // The list must lie wholly inside INDPSD: first = 5 and n = 3 need at least 7 elements.
  // Otherwise the result is empty, which each kind then rejects by its atom count.
  if (first < 1 || static_cast<std::size_t>(first - 1 + n) > INDPSD.size()) return {};
  return INDPSD.subspan(first - 1, n);
}

}  // namespace

// Kind 1 is answered separately because rule_of would return -1 for it, the value meant for
// unknown kinds.
int NDEF_OF_KIND(int kind) { return kind == 1 ? 0 : rule_of(kind).ndef; }

// IRESATM must already hold the residues of the real atoms, since the new entries are copied from
// them, and the three atom arrays need room for NATM + NPSEUDO elements.
void PSDJOB(int& NATMP, int NATM, int NPSEUDO, std::span<const int> INDPSD, std::span<const int> IPSD,
            std::span<int> IRESATM, std::span<std::string> ATMNAM, std::span<int> IATTYP, int) {
  NATMP = NATM + NPSEUDO;
  for (int k = 1; k <= NPSEUDO; ++k) {
    // A pseudo atom without defining atoms belongs to no residue.
    const int first = IPSD[k - 1];
    // The anchor is the first defining atom; 0 stands for a start index outside INDPSD.
    const int anchor = first >= 1 && static_cast<std::size_t>(first) <= INDPSD.size() ? INDPSD[first - 1] : 0;
    // Only a real atom passes on its residue. An anchor numbered above NATM gives 0, so the result
    // does not depend on the order in which pseudo atoms are appended.
    IRESATM[NATM + k - 1] = anchor >= 1 && anchor <= NATM ? IRESATM[anchor - 1] : 0;
    ATMNAM[NATM + k - 1] = "PSD ";
    IATTYP[NATM + k - 1] = 0;
  }
}

bool GETS4(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN) {
  // The count and weight repeat the kind 2 row of rule_of. The gradient pass takes its weight from
  // that table, so the two must change together or the gradient no longer matches the position.
  // The same holds for GETS3 and GETS2.
  return direction(X, Y, Z, IDEF, NDEF, 4, 3.0f, SX, SY, SZ, SLEN, "gets4");
}

bool GETS3(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN) {
  return direction(X, Y, Z, IDEF, NDEF, 3, 2.0f, SX, SY, SZ, SLEN, "gets3");
}

bool GETS2(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN) {
  return direction(X, Y, Z, IDEF, NDEF, 2, 1.0f, SX, SY, SZ, SLEN, "gets2");
}

// The cross product (r1 - r2) x (r1 - r3) is normal to the plane of the three atoms. Its sign
// follows the order of the list: exchanging the second and third atom reverses w and puts a kind 5
// point on the other side of the plane.
bool GETW3(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN) {
  if (NDEF != 3) {
    IO_ROUTINES::WRTMSG(247, "getw3");
    return false;
  }
  const int i1 = IDEF[0], i2 = IDEF[1], i3 = IDEF[2];
  const float ax = X[i1 - 1] - X[i2 - 1], ay = Y[i1 - 1] - Y[i2 - 1], az = Z[i1 - 1] - Z[i2 - 1];
  const float bx = X[i1 - 1] - X[i3 - 1], by = Y[i1 - 1] - Y[i3 - 1], bz = Z[i1 - 1] - Z[i3 - 1];
  SX = ay * bz - az * by;
  SY = az * bx - ax * bz;
  SZ = ax * by - ay * bx;
  SLEN = std::sqrt(SX * SX + SY * SY + SZ * SZ);
  // Atoms on one line give w = 0 even where s is usable, so kind 5 needs this test in addition to
  // the one in GETS3.
  if (SLEN < MIN_LEN) {
    IO_ROUTINES::WRTMSG(247, "getw3");
    return false;
  }
  return true;
}

// F already contains the division by |s|, so s arrives unnormalised. It is saved that way because
// PMATRICES needs both s and its length.
void UPDTSV(float& XP, float& YP, float& ZP, float X1, float Y1, float Z1, float F, float SX, float SY, float SZ,
            float SLEN, int& IPSDSV, int& NPSDSV, int NSV, std::span<float> SV) {
  XP = X1 + F * SX;
  YP = Y1 + F * SY;
  ZP = Z1 + F * SZ;
  // The point has been written by now; a missing or short SV only means that no block is recorded
  // and both counters stay as they were.
  if (SV.size() < 4 || static_cast<int>(SV.size()) < NSV) return;
  SV[0] = SX;
  SV[1] = SY;
  SV[2] = SZ;
  SV[3] = SLEN;
  // The block start is 1-based, which leaves 0 free for "no block". With NPSDSV = 8 and NSV = 4,
  // IPSDSV becomes 9 and NPSDSV becomes 12.
  IPSDSV = NPSDSV + 1;
  // Advances by the whole block, so for kind 5 the four places after the s half are reserved here
  // and filled afterwards by VCH2.
  NPSDSV += NSV;
}

namespace {
// Kinds 2-4, 6, 7: P = r1 + d s/|s| with the kind's rule.
bool place_along(int kind, std::span<float> X, std::span<float> Y, std::span<float> Z, int IPS,
                 std::span<const int> IDEF, int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV) {
  const Rule r = rule_of(kind);
  const std::span<const float> cx(X.data(), X.size()), cy(Y.data(), Y.size()), cz(Z.data(), Z.size());
  float s[4];
  // The number of defining atoms alone selects the routine, as kinds with equal ndef share the
  // same s and differ only in d.
  const bool ok = r.ndef == 4   ? GETS4(cx, cy, cz, 0, IDEF, NDEF, s[0], s[1], s[2], s[3])
                  : r.ndef == 2 ? GETS2(cx, cy, cz, 0, IDEF, NDEF, s[0], s[1], s[2], s[3])
                                : GETS3(cx, cy, cz, 0, IDEF, NDEF, s[0], s[1], s[2], s[3]);
  // Leaves before anything is written, which keeps the old point and creates no block.
  if (!ok) return false;
  const int a1 = IDEF[0];
  // For kind 6 with r1 = (2,0,0) and r2 at the origin, s = (2,0,0) and |s| = 2, so F = 0.3333333 /
  // 2 and P = (2.3333333, 0, 0).
  UPDTSV(X[IPS - 1], Y[IPS - 1], Z[IPS - 1], X[a1 - 1], Y[a1 - 1], Z[a1 - 1], r.d / s[3], s[0], s[1], s[2], s[3],
         IPSDSV, NPSDSV, NSV, SV);
  return true;
}
}  // namespace

bool VCH1(std::span<float> X, std::span<float> Y, std::span<float> Z, int, int IPS, std::span<const int> IDEF,
          int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV) {
  return place_along(2, X, Y, Z, IPS, IDEF, NDEF, SV, NSV, NPSDSV, IPSDSV);
}
bool VCH1A(std::span<float> X, std::span<float> Y, std::span<float> Z, int, int IPS, std::span<const int> IDEF,
           int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV) {
  return place_along(3, X, Y, Z, IPS, IDEF, NDEF, SV, NSV, NPSDSV, IPSDSV);
}
bool PCH2(std::span<float> X, std::span<float> Y, std::span<float> Z, int, int IPS, std::span<const int> IDEF,
          int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV) {
  return place_along(4, X, Y, Z, IPS, IDEF, NDEF, SV, NSV, NPSDSV, IPSDSV);
}
bool PCH31(std::span<float> X, std::span<float> Y, std::span<float> Z, int, int IPS, std::span<const int> IDEF,
           int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV) {
  return place_along(6, X, Y, Z, IPS, IDEF, NDEF, SV, NSV, NPSDSV, IPSDSV);
}
bool PCH32(std::span<float> X, std::span<float> Y, std::span<float> Z, int, int IPS, std::span<const int> IDEF,
           int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV) {
  return place_along(7, X, Y, Z, IPS, IDEF, NDEF, SV, NSV, NPSDSV, IPSDSV);
}

bool VCH2(std::span<float> X, std::span<float> Y, std::span<float> Z, int, int IPS, std::span<const int> IDEF,
          int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV) {
  const std::span<const float> cx(X.data(), X.size()), cy(Y.data(), Y.size()), cz(Z.data(), Z.size());
  float s[4], w[4];
  if (!GETS3(cx, cy, cz, 0, IDEF, NDEF, s[0], s[1], s[2], s[3])) return false;
  // Both vectors are checked before the point is touched; a failure of w after the s step would
  // otherwise leave a half-built position.
  if (!GETW3(cx, cy, cz, 0, IDEF, NDEF, w[0], w[1], w[2], w[3])) return false;
  const int a1 = IDEF[0], u = IPS - 1;
  // UPDTSV reports a kept block only through NPSDSV, so the old value is remembered to tell
  // whether there is room for w as well.
  const int before = NPSDSV;
  UPDTSV(X[u], Y[u], Z[u], X[a1 - 1], Y[a1 - 1], Z[a1 - 1], D_PCH2 / s[3], s[0], s[1], s[2], s[3], IPSDSV, NPSDSV,
         NSV, SV);
  // UPDTSV has set the point to r1 + d s/|s|; the w part is added on top, which is why the next
  // lines use += and must follow that call.
  const float g = D_VCH2_W / w[3];
  X[u] += g * w[0];
  Y[u] += g * w[1];
  Z[u] += g * w[2];
  // The w half of the block after the s half.
  if (NPSDSV != before) std::copy_n(w, 4, SV.begin() + 4);
  return true;
}

void PSEUDO(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, int, int NATMS, int NATMSP,
            std::span<const int> INDATS, int& NPSDSV, std::span<const int> IPSTYP, std::span<const int> NPSDEF,
            std::span<const int> IPSD, std::span<const int> INDPSD, std::span<float> PSDSV, std::span<int> IPSDSV,
            int NPSEUDO, int, int MPSDSV) {
  // Blocks belong to one evaluation. Clearing the fill count and all the starts keeps DPSEUDO from
  // using a block left by an earlier call.
  NPSDSV = 0;
  std::fill_n(IPSDSV.begin(), std::max(NPSEUDO, 0), 0);

  // Places pseudo atom p; with save, its block goes to PSDSV when it fits.
  auto place = [&](int p, bool save) {
    const int kind = IPSTYP[p - 1];
    const std::span<const int> def = defs_of(p, NPSDEF, IPSD, INDPSD);
    const int n = static_cast<int>(def.size());
    // Atom number of pseudo atom p; they follow directly after the NATM real atoms.
    const int u = NATM + p;
    // The centre stores no block, because its derivative is the constant 1/n for each defining
    // atom.
    if (kind == 1) {
      if (n < 1) {
        IO_ROUTINES::WRTMSG(247, "pseudo");
        return;
      }
      // Summed in double so that rounding does not build up over a large group.
      double sx = 0, sy = 0, sz = 0;
      for (int a : def) sx += X[a - 1], sy += Y[a - 1], sz += Z[a - 1];
      X[u - 1] = static_cast<float>(sx / n);
      Y[u - 1] = static_cast<float>(sy / n);
      Z[u - 1] = static_cast<float>(sz / n);
      return;
    }
    const int nsv = kind == 5 ? 8 : 4;
    // A block is kept whole or not at all, within the smaller of MPSDSV and the real array size.
    // With a limit of 100 and NPSDSV = 96, a block of 4 fits and one of 8 does not. An empty span
    // still lets the point be placed, but its start stays 0 and DPSEUDO passes it over.
    const std::span<float> sv =
        save && NPSDSV + nsv <= std::min(MPSDSV, static_cast<int>(PSDSV.size())) ? PSDSV.subspan(static_cast<std::size_t>(NPSDSV), nsv) : std::span<float>();
    int& block = IPSDSV[p - 1];
    // A definition that cannot be placed keeps its old point and no block.
    switch (kind) {
      case 2: VCH1(X, Y, Z, NATM, u, def, n, sv, nsv, NPSDSV, block); break;
      case 3: VCH1A(X, Y, Z, NATM, u, def, n, sv, nsv, NPSDSV, block); break;
      case 4: PCH2(X, Y, Z, NATM, u, def, n, sv, nsv, NPSDSV, block); break;
      case 5: VCH2(X, Y, Z, NATM, u, def, n, sv, nsv, NPSDSV, block); break;
      case 6: PCH31(X, Y, Z, NATM, u, def, n, sv, nsv, NPSDSV, block); break;
      case 7: PCH32(X, Y, Z, NATM, u, def, n, sv, nsv, NPSDSV, block); break;
      default: IO_ROUTINES::WRTMSG(235, "pseudo", {.I1 = kind}); break;
    }
  };

  // The selected pseudo atoms, with the blocks of the gradient pass.
  std::vector<char> done(static_cast<std::size_t>(std::max(NPSEUDO, 0) + 1), 0);
  for (int k = NATMS + 1; k <= NATMSP; ++k) {
    const int p = INDATS[k - 1] - NATM;
    // The selection lists real atoms too; their p is below 1 and they are skipped.
    if (p < 1 || p > NPSEUDO) continue;
    if (NPSDSV + 20 > MPSDSV)
      IO_ROUTINES::WRTMSG(223, "pseudo", {.I1 = NPSDSV + 20, .I2 = MPSDSV, .S1 = "MPSDSV"});
    place(p, true);
    // Marks p so that the later loop does not place it a second time without a block.
    done[static_cast<std::size_t>(p)] = 1;
  }
  // Every other pseudo atom too: a selected restraint may name it.
  for (int p = 1; p <= NPSEUDO; ++p)
    if (!done[static_cast<std::size_t>(p)]) place(p, false);
}

void PMATRICES(float A, float C, float SX, float SY, float SZ, float SLEN, std::span<float> M1,
               std::span<float> M2) {
  // P(s) = (|s|^2 I - s s^T) / |s|^3, the derivative of s/|s|.
  const float s2 = SLEN * SLEN, s3 = s2 * SLEN;
  // For s = (0,0,2) this gives the diagonal (0.5, 0.5, 0): moving along s does not turn the
  // direction, only sideways motion does.
  const float p[6] = {(s2 - SX * SX) / s3, -SX * SY / s3, -SX * SZ / s3,
                      (s2 - SY * SY) / s3, -SY * SZ / s3, (s2 - SZ * SZ) / s3};
  constexpr bool diag[6] = {true, false, false, true, false, true};
  for (int k = 0; k < 6; ++k) {
    // With A = 2, C = 1 and that s, M1 has the diagonal (2, 2, 1) and M2 has (-0.5, -0.5, 0). M1 +
    // 2 M2 is the unit matrix, so the three atoms together receive exactly the gradient of the
    // pseudo atom. This balance needs A = (n - 1) C.
    M1[k] = (diag[k] ? 1.0f : 0.0f) + A * p[k];
    M2[k] = -C * p[k];
  }
}

void ABCMAT(const float RA[3], const float RB[3], float C1, float C2, const float W[3], std::span<const float> S,
            float M[3][3]) {
  // The edge between the two other defining atoms, which is all that the change of w depends on
  // when this atom moves.
  const float e[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
  // x = w x e is the gradient of |w|^2 / 2 with respect to this atom; the C1 term uses it to
  // remove the change in the length of w, leaving only the change in direction.
  const float x[3] = {W[1] * e[2] - W[2] * e[1], W[2] * e[0] - W[0] * e[2], W[0] * e[1] - W[1] * e[0]};
  // K is the matrix form of a cross product: K g = g x e.
  const float K[3][3] = {{0.0f, e[2], -e[1]}, {-e[2], 0.0f, e[0]}, {e[1], -e[0], 0.0f}};
  const float Sf[3][3] = {{S[0], S[1], S[2]}, {S[1], S[3], S[4]}, {S[2], S[4], S[5]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M[i][j] = Sf[i][j] + C1 * x[i] * W[j] + C2 * K[i][j];
}

void DDERV(std::span<const float> M, float GX, float GY, float GZ, float G[3]) {
  G[0] = M[0] * GX + M[1] * GY + M[2] * GZ;
  // The second row is (12, 22, 23); element 21 is read from its mirror 12.
  G[1] = M[1] * GX + M[3] * GY + M[4] * GZ;
  G[2] = M[2] * GX + M[4] * GY + M[5] * GZ;
}

// M from ABCMAT is already the transposed Jacobian, so it is applied by rows without another
// transpose.
void DDERV2(const float M[3][3], float GX, float GY, float GZ, float G[3]) {
  for (int i = 0; i < 3; ++i) G[i] = M[i][0] * GX + M[i][1] * GY + M[i][2] * GZ;
}

// Adds rather than assigns, because an atom may define several pseudo atoms and also carry
// gradient of its own.
void DERV(int I, const float G[3], std::span<float> DVX, std::span<float> DVY, std::span<float> DVZ) {
  DVX[I - 1] += G[0];
  DVY[I - 1] += G[1];
  DVZ[I - 1] += G[2];
}

void DPCNT(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
           std::span<float> DVZ) {
  // Guards the division by n below.
  if (NDEF < 1) return;
  const float n = static_cast<float>(NDEF);
  // Each atom enters the mean with weight 1/n, so a gradient of 6 over three atoms gives 2 to
  // each.
  const float G[3] = {DVX[IPS - 1] / n, DVY[IPS - 1] / n, DVZ[IPS - 1] / n};
  for (int k = 0; k < NDEF; ++k) DERV(IDEF[k], G, DVX, DVY, DVZ);
}

namespace {
// Kinds 2-4, 6, 7: the anchor takes M1 g, every other defining atom M2 g,
// with (A, C) = (a d, d) of the kind's rule and s from the saved block.
void spread_along(int kind, int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
                  std::span<float> DVZ, std::span<const float> SV) {
  const Rule r = rule_of(kind);
  if (NDEF != r.ndef || SV.size() < 4) return;
  // Copied once, so both matrix products use the same g while the gradient arrays are being
  // changed.
  const float gx = DVX[IPS - 1], gy = DVY[IPS - 1], gz = DVZ[IPS - 1];
  float M1[6], M2[6], G[3];
  PMATRICES(r.a * r.d, r.d, SV[0], SV[1], SV[2], SV[3], M1, M2);
  DDERV(M1, gx, gy, gz, G);
  DERV(IDEF[0], G, DVX, DVY, DVZ);
  // The other atoms all enter s with weight -1, so one product serves every one of them.
  DDERV(M2, gx, gy, gz, G);
  for (int a = 1; a < NDEF; ++a) DERV(IDEF[a], G, DVX, DVY, DVZ);
}
}  // namespace

// The kind number here must be the one VCH1 passes to place_along, since the saved block holds s
// but not the distance or weight. The wrappers below pair with their position routines in the same
// way.
void DVCH1(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
           std::span<float> DVZ, std::span<const float> SV) {
  spread_along(2, IPS, IDEF, NDEF, DVX, DVY, DVZ, SV);
}
void DVCH1A(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
            std::span<float> DVZ, std::span<const float> SV) {
  spread_along(3, IPS, IDEF, NDEF, DVX, DVY, DVZ, SV);
}
void DPCH2(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
           std::span<float> DVZ, std::span<const float> SV) {
  spread_along(4, IPS, IDEF, NDEF, DVX, DVY, DVZ, SV);
}
void DPCH31(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
            std::span<float> DVZ, std::span<const float> SV) {
  spread_along(6, IPS, IDEF, NDEF, DVX, DVY, DVZ, SV);
}
void DPCH32(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
            std::span<float> DVZ, std::span<const float> SV) {
  spread_along(7, IPS, IDEF, NDEF, DVX, DVY, DVZ, SV);
}

// X, Y and Z must still be the positions PSEUDO worked on: the block holds s and w, but the edges
// between the atoms are computed again from the coordinates.
void DVCH2(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int IPS,
           std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY, std::span<float> DVZ,
           std::span<const float> SV) {
  if (NDEF != 3 || SV.size() < 8) return;
  const float gx = DVX[IPS - 1], gy = DVY[IPS - 1], gz = DVZ[IPS - 1];
  float M1[6], M2[6], G[3];
  // The s half of the matrices, as for kind 4: M1 for the anchor and M2 for the two others. ABCMAT
  // adds the w half to each.
  PMATRICES(2.0f * D_PCH2, D_PCH2, SV[0], SV[1], SV[2], SV[3], M1, M2);
  // The w term adds the derivative of w/|w| through the cross product;
  // each atom's matrix is the transposed Jacobian of P.
  const float* w = SV.data() + 4;
  // These come from differentiating D w/|w|: c2 scales the change of w itself, and c1 takes away
  // the part along w.
  const float c1 = -D_VCH2_W / (w[3] * w[3] * w[3]), c2 = D_VCH2_W / w[3];
  float r1[3], r2[3], r3[3];
  const int ia[3] = {IDEF[0], IDEF[1], IDEF[2]};
  float* rr[3] = {r1, r2, r3};
  for (int a = 0; a < 3; ++a) {
    rr[a][0] = X[ia[a] - 1];
    rr[a][1] = Y[ia[a] - 1];
    rr[a][2] = Z[ia[a] - 1];
  }
  const float ww[3] = {w[0], w[1], w[2]};
  float M[3][3];
  // The edges run cyclically: r3 - r2 for atom 1, r1 - r3 for atom 2 and r2 - r1 for atom 3. They
  // sum to zero, so the w terms cancel over the three atoms and no net gradient is added. Swapping
  // a pair of arguments would flip the sign of that atom's share.
  ABCMAT(r3, r2, c1, c2, ww, M1, M);
  DDERV2(M, gx, gy, gz, G);
  DERV(ia[0], G, DVX, DVY, DVZ);
  ABCMAT(r1, r3, c1, c2, ww, M2, M);
  DDERV2(M, gx, gy, gz, G);
  DERV(ia[1], G, DVX, DVY, DVZ);
  ABCMAT(r2, r1, c1, c2, ww, M2, M);
  DDERV2(M, gx, gy, gz, G);
  DERV(ia[2], G, DVX, DVY, DVZ);
}

void DPSEUDO(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
             std::span<float> DVX, std::span<float> DVY, std::span<float> DVZ, std::span<const int> INDATS, int NATMS,
             int, int NATMSP, std::span<const int> IPSTYP, std::span<const int> NPSDEF, std::span<const int> IPSD,
             std::span<const int> IPSDSV, std::span<const int> INDPSD, std::span<const float> PSDSV, int, int, int) {
  for (int k = NATMS + 1; k <= NATMSP; ++k) {
    const int u = INDATS[k - 1];
    const int p = u - NATM;
    // Skips real atoms in the selection, and numbers beyond the kinds that are known.
    if (p < 1 || static_cast<std::size_t>(p) > IPSTYP.size()) continue;
    const int kind = IPSTYP[p - 1];
    const std::span<const int> def = defs_of(p, NPSDEF, IPSD, INDPSD);
    const int n = static_cast<int>(def.size());
    // Handled before the block test, because a gravity centre has no block and would be skipped
    // there.
    if (kind == 1) {
      DPCNT(u, def, n, DVX, DVY, DVZ);
      continue;
    }
    // Kind 1 has been dealt with above, so a negative count now means an unknown kind.
    if (rule_of(kind).ndef < 0) {
      IO_ROUTINES::WRTMSG(235, "dpseudo", {.I1 = kind});
      continue;
    }
    // No block: the position pass could not place it.
    const int b = IPSDSV[p - 1];
    if (b < 1) continue;
    // The start is 1-based. The span runs on to the end of the array, and the derivative routines
    // read only their first 4 or 8 values.
    const std::span<const float> sv = PSDSV.subspan(static_cast<std::size_t>(b - 1));
    // No default is needed, as only kinds 2 to 7 get past the tests above.
    switch (kind) {
      case 2: DVCH1(u, def, n, DVX, DVY, DVZ, sv); break;
      case 3: DVCH1A(u, def, n, DVX, DVY, DVZ, sv); break;
      case 4: DPCH2(u, def, n, DVX, DVY, DVZ, sv); break;
      case 5: DVCH2(X, Y, Z, u, def, n, DVX, DVY, DVZ, sv); break;
      case 6: DPCH31(u, def, n, DVX, DVY, DVZ, sv); break;
      case 7: DPCH32(u, def, n, DVX, DVY, DVZ, sv); break;
    }
  }
}

}  // namespace PSEUDO_ATOMS_ROUTINES
