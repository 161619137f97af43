// Residue dihedral angles from the residue dihedral library, the naming
// check and unique range, disulfide angles, the model's dihedral atom index
// table, the .dih file, and dihedral classes and main-chain regions.
#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/dihedral_routines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/counted_messages.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace DIHEDRAL_ROUTINES {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

bool undefined(float x) { return ALGEBRA_ROUTINES::UNDEFINED_R(x); }

std::string first3(std::string_view name) {
  std::string s(name.substr(0, std::min<std::size_t>(3, name.size())));
  s.resize(3, ' ');
  return s;
}

std::size_t dihlib_index(int a, int d, int t, int MDIH) {
  return static_cast<std::size_t>((a - 1) + 4 * ((d - 1) + MDIH * (t - 1)));
}

// wrap(v, r): v + 2 pi when v < r, else v.
float wrap(float v, float r) { return v < r ? v + kTwoPi : v; }

// The angle of four named atoms of residue ires (radians), with its status.
float named_angle(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                  std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES, int NATM, int ires,
                  const std::array<std::string_view, 4>& names, int& status) {
  // Atom references are 4-character fields, as in the dihedral library.
  const std::array<std::string, 4> refs = {velk::fit(names[0], 4), velk::fit(names[1], 4), velk::fit(names[2], 4),
                                           velk::fit(names[3], 4)};
  std::array<int, 4> iatm{};
  return DIHEDRAL6(X, Y, Z, ATMNAM, IATMR1, NRES, NATM, ires, refs, iatm, status);
}

// 3, 4 or 5 when the bond between points 1-2, 2-3 or 3-4 is longer than
// 2.4 (the first such bond), else 0.
int long_bond(const float* x, const float* y, const float* z) {
  for (int k = 0; k < 3; ++k) {
    const float dx = x[k] - x[k + 1], dy = y[k] - y[k + 1], dz = z[k] - z[k + 1];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 2.4f) return 3 + k;
  }
  return 0;
}

}  // namespace

float DIHEDRAL2(std::span<const float> x, std::span<const float> y, std::span<const float> z, int& status) {
  const float a[3] = {x[0] - x[1], y[0] - y[1], z[0] - z[1]};
  const float b[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
  const float c[3] = {x[2] - x[3], y[2] - y[3], z[2] - z[3]};
  auto cross = [](const float* p, const float* q, float* r) {
    r[0] = p[1] * q[2] - p[2] * q[1];
    r[1] = p[2] * q[0] - p[0] * q[2];
    r[2] = p[0] * q[1] - p[1] * q[0];
  };
  auto dot = [](const float* p, const float* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
  float u[3], w[3], m[3];
  cross(a, b, u);
  cross(b, c, w);
  cross(u, w, m);
  const float s = dot(b, m), d = dot(u, w);
  const float h = std::sqrt(dot(w, w)) * std::sqrt(dot(u, u));
  // Degenerate (collinear or coinciding points), and also any non-finite
  // input, which must never come out as an angle.
  if (!(h >= 0.0001f) || !std::isfinite(h) || !std::isfinite(d) || !std::isfinite(s)) {
    status = DIH_DEGENERATE;
    return UNDEF;
  }
  status = DIH_OK;
  const float cosine = std::clamp(d / h, -1.0f, 1.0f);
  const float v = std::acos(cosine);
  return s < 0.0f ? -v : v;
}

float DIHEDRAL4(std::span<const float> x, std::span<const float> y, std::span<const float> z, int& status) {
  for (int k = 0; k < 4; ++k) {
    if (undefined(x[k]) || undefined(y[k]) || undefined(z[k])) {
      status = DIH_UNDEF_COORD;
      return UNDEF;
    }
  }
  if (const int st = long_bond(x.data(), y.data(), z.data()); st != 0) {
    status = st;
    return UNDEF;
  }
  return DIHEDRAL2(x, y, z, status);
}

void GXYZ(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
          std::span<const int> IATM, std::span<float> x, std::span<float> y, std::span<float> z) {
  for (int k = 0; k < 4; ++k) {
    const int a = IATM[k];
    x[k] = X[a - 1];
    y[k] = Y[a - 1];
    z[k] = Z[a - 1];
  }
}

float DIHEDRAL7(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
                std::span<const int> IATM, int n, int& status) {
  float x[4], y[4], z[4];
  GXYZ(X, Y, Z, NATM, IATM, x, y, z);
  return DIHEDRAL2(x, y, z, status);
}

float DIHEDRAL(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
               std::span<const int> IATM, int n) {
  int status = 0;
  return DIHEDRAL7(X, Y, Z, NATM, IATM, n, status);
}

float DIHEDRAL_OF_ATOMS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
                        std::span<const int, 4> IATM) {
  const int n = std::min({NATM, static_cast<int>(X.size()), static_cast<int>(Y.size()), static_cast<int>(Z.size())});
  for (int a : IATM) {
    if (a < 1 || a > n) return UNDEF;
    const std::size_t i = static_cast<std::size_t>(a - 1);
    if (undefined(X[i]) || undefined(Y[i]) || undefined(Z[i])) return UNDEF;
  }
  return DIHEDRAL(X, Y, Z, NATM, IATM, 4);
}

float DIHEDRAL6(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES, int NATM, int ires,
                std::span<const std::string> names, std::span<int> IATM, int& status) {
  const int list[1] = {ires};
  bool allfound = false;
  ATOM_RESIDUE_ROUTINES::FNDATMS(ATMNAM, {}, IATMR1, NATM, NRES, names, 4, list, 1, false, IATM, allfound);
  if (!allfound) {
    status = DIH_MISSING_ATOM;
    return UNDEF;
  }
  float x[4], y[4], z[4];
  GXYZ(X, Y, Z, NATM, IATM, x, y, z);
  // An atom that could not be placed has undefined coordinates; its angle is
  // undefined, not computed from the marker values.
  for (int k = 0; k < 4; ++k) {
    if (undefined(x[k]) || undefined(y[k]) || undefined(z[k])) {
      status = DIH_UNDEF_COORD;
      return UNDEF;
    }
  }
  return DIHEDRAL2(x, y, z, status);
}

float DIHEDRAL5(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES, int NATM, int ires,
                int idih, int irestyp, std::span<const std::string> DIHLIB, int MDIH, int MRES, std::span<int> IATM,
                int& status) {
  std::array<std::string, 4> names;
  for (int a = 1; a <= 4; ++a) names[a - 1] = DIHLIB[dihlib_index(a, idih, irestyp, MDIH)];
  return DIHEDRAL6(X, Y, Z, ATMNAM, IATMR1, NRES, NATM, ires, names, IATM, status);
}

float DIHCHK(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
             std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES, int NATM,
             std::string_view resnam, int ires, int idih, float value, int& status) {
  status = DIH_OK;
  const std::string r3 = first3(resnam);
  if (idih == 5 && (r3 == "VAL" || r3 == "THR" || r3 == "ILE")) {
    int st = 0;
    const float alt = named_angle(X, Y, Z, ATMNAM, IATMR1, NRES, NATM, ires, {"N", "CA", "CB", "CG2"}, st);
    if (st != DIH_OK) return value;
    const bool beyond = wrap(alt, value) - value > kPi;
    if (r3 == "VAL" ? beyond : !beyond) {
      status = DIH_RENAMED;
      return alt;
    }
  } else if (idih == 6 && r3 == "LEU") {
    // Correctly named, CD2 lies about 120 degrees beyond CD1 about the
    // CB-CG bond, as CG2 lies beyond CG1 in valine; the same rule as for
    // valine then takes the CD2 angle exactly when the two are swapped.
    int st = 0;
    const float alt = named_angle(X, Y, Z, ATMNAM, IATMR1, NRES, NATM, ires, {"CA", "CB", "CG", "CD2"}, st);
    if (st != DIH_OK) return value;
    if (wrap(alt, value) - value > kPi) {
      status = DIH_RENAMED;
      return alt;
    }
  }
  return value;
}

float DIHUNQ(float value, std::string_view resnam, int idih) {
  const std::string r3 = first3(resnam);
  const bool symmetric =
      (idih == 6 && (r3 == "ASP" || r3 == "TYR" || r3 == "PHE")) || (idih == 7 && r3 == "GLU");
  return (symmetric && value < 0.0f) ? value + kPi : value;
}

void DIHUNQN(std::span<float> angles, std::span<const std::string> RESNAM, int n, int idih) {
  for (int i = 0; i < n; ++i) angles[i] = DIHUNQ(angles[i], RESNAM[i], idih);
}

bool CLOCK180(float a, float b, float h, float p) {
  const float b2 = b < a ? b + p : b;
  return b2 - a > h;
}

std::string residue_label(int ires, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN) {
  const auto r = static_cast<std::size_t>(ires - 1);
  // Residue numbers are right-adjusted in their field.
  const std::string_view number =
      ires >= 1 && r < RESNUM.size() ? STRING_ROUTINES::bare_word(RESNUM[r]) : std::string_view();
  if (number.empty()) return std::to_string(ires);
  if (r >= CHAIN.size() || velk::len_trim(CHAIN[r]) == 0) return std::string(number);
  return std::string(velk::trimmed(ATOM_RESIDUE_ROUTINES::RNUMCHN(number, CHAIN[r])));
}

void ERRDIH(int status, int ires, std::span<const std::string> RESNAM, int NRES, int idih,
            std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, std::string_view STRUCTURE) {
  if (status == DIH_OK) return;
  const std::string_view structure = velk::len_trim(STRUCTURE) == 0 ? std::string_view("?") : STRUCTURE;
  const std::string& name = RESNAM[ires - 1];
  if (velk::len_trim(name) == 0) return;
  switch (status) {
    case DIH_DEGENERATE:
      IO_ROUTINES::WRTMSG(642, "errdih", {.I1 = status, .I2 = ires, .S1 = name});
      break;
    case DIH_UNDEF_COORD:
      IO_ROUTINES::WRTMSG(641, "errdih", {.I1 = idih, .I2 = ires, .S1 = name});
      break;
    case 3:
    case 4:
    case 5:
      IO_ROUTINES::WRTMSG(640, "errdih",
                          {.I1 = status - 2,
                           .I2 = idih,
                           .S1 = name,
                           .S2 = residue_label(ires, RESNUM, CHAIN),
                           .S3 = structure});
      break;
    case DIH_MISSING_ATOM: {
      // Atoms that the chain ends or a cysteine's bridge explain.
      const bool expected = (idih == 1 && (ires == 1 || ires >= NRES - 1)) || (idih == 2 && ires == 1) ||
                            ((idih == 3 || idih == 4) && ires == NRES) ||
                            (idih >= 6 && ATOM_RESIDUE_ROUTINES::ICRM2INT(name) == RESIDUES_COMMON::ICYSTYP);
      if (!expected)
        IO_ROUTINES::WRTMSG_COUNTED(
            638, "errdih", {.I1 = idih, .S1 = name, .S2 = residue_label(ires, RESNUM, CHAIN), .S3 = structure});
      break;
    }
    case DIH_UNKNOWN_RESIDUE:
      IO_ROUTINES::WRTMSG_COUNTED(638, "errdih",
                                  {.I1 = idih, .S1 = name, .S2 = residue_label(ires, RESNUM, CHAIN), .S3 = structure});
      break;
    case DIH_RENAMED:
      IO_ROUTINES::WRTMSG(639, "errdih", {.I1 = idih, .I2 = ires, .S1 = name});
      break;
    default:
      IO_ROUTINES::WRTMSG(235, "errdih", {.I1 = status});
      break;
  }
}

float DIHEDRAL3(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const int> IRESATM, std::span<const int> IATMR1, std::span<const std::string> ATMNAM,
                std::span<const std::string> RESNAM, int NRES, int NATM, int IUNIQ, bool LDEG, bool LCHK,
                std::span<const int> NDIHLIB, std::span<const std::string> DIHLIB, int MDIH, int MRES, int idih,
                int ires, int& status, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
                std::string_view STRUCTURE) {
  // 1. Nothing computed yet.
  float value = UNDEF;
  status = DIH_OK;

  // 2. The residue type of the residue's name.
  const int irestyp = ATOM_RESIDUE_ROUTINES::ICRM2INT(RESNAM[ires - 1]);
  if (irestyp < 1 || irestyp > MRES) {
    status = DIH_UNKNOWN_RESIDUE;
  } else if (idih <= NDIHLIB[irestyp - 1] && idih <= MDIH) {
    // 3-4. A dihedral the residue type has: find its atoms and measure it.
    std::array<int, 4> iatm{};
    value = DIHEDRAL5(X, Y, Z, ATMNAM, IATMR1, NRES, NATM, ires, idih, irestyp, DIHLIB, MDIH, MRES, iatm, status);
    // Phi, psi and omega span the peptide bond to a neighbouring residue:
    // across a chain break (or into another chain) that bond is missing and
    // the angle is undefined, not a value to be used as a restraint.
    if (status == DIH_OK && idih >= 2 && idih <= 4) {
      float x[4], y[4], z[4];
      GXYZ(X, Y, Z, NATM, iatm, x, y, z);
      if (const int st = long_bond(x, y, z); st != 0) {
        status = st;
        value = UNDEF;
      }
    }
    // 5. Naming check, unique range and degrees of a computed angle.
    if (status == DIH_OK) {
      if (LCHK) value = DIHCHK(X, Y, Z, ATMNAM, IATMR1, NRES, NATM, RESNAM[ires - 1], ires, idih, value, status);
      if (IUNIQ == 1) value = DIHUNQ(value, RESNAM[ires - 1], idih);
      if (LDEG) value = ALGEBRA_ROUTINES::DEGREES(value);
    }
  }
  // 6. Report.
  ERRDIH(status, ires, RESNAM, NRES, idih, RESNUM, CHAIN, STRUCTURE);
  return value;
}

void DIHEDN(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const int> IRESATM, std::span<const int> IATMR1, std::span<const std::string> ATMNAM,
            std::span<const std::string> RESNAM, int NRES, int NATM, int IUNIQ, bool LDEG, bool LCHK,
            std::span<const int> NDIHLIB, std::span<const std::string> DIHLIB, int MDIH, int MRES, int idih,
            std::span<float> column, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
            std::string_view STRUCTURE) {
  for (int i = 1; i <= NRES; ++i) {
    int status = 0;
    column[i - 1] = DIHEDRAL3(X, Y, Z, IRESATM, IATMR1, ATMNAM, RESNAM, NRES, NATM, IUNIQ, LDEG, LCHK, NDIHLIB,
                              DIHLIB, MDIH, MRES, idih, i, status, RESNUM, CHAIN, STRUCTURE);
  }
}

void DIHEDS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const int> IRESATM, std::span<const int> IATMR1, std::span<const std::string> ATMNAM,
            std::span<const std::string> RESNAM, int NRES, int NATM, int IUNIQ, bool LDEG, bool LCHK, int NDIHT,
            int LDA, std::span<float> DIH, std::span<const int> NDIHLIB, std::span<const std::string> DIHLIB,
            int MDIH, int MRES, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
            std::string_view STRUCTURE) {
  // 1. Every dihedral type, column by column.
  for (int d = 1; d <= std::min(NDIHT, NDIHTYP); ++d)
    DIHEDN(X, Y, Z, IRESATM, IATMR1, ATMNAM, RESNAM, NRES, NATM, IUNIQ, LDEG, LCHK, NDIHLIB, DIHLIB, MDIH, MRES, d,
           DIH.subspan(static_cast<std::size_t>(LDA) * (d - 1), static_cast<std::size_t>(NRES)), RESNUM, CHAIN,
           STRUCTURE);
  // 2. The side-chain angles of bridged cysteines.
  DIHDISN(X, Y, Z, IATMR1, ATMNAM, RESNAM, NRES, NATM, LDEG, LDA, DIH);
}

void DIHDIS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NRES, int NATM, int r1, int r2,
            int status[3], float angles[3]) {
  auto at = [&](const char* name, int r) { return ATOM_RESIDUE_ROUTINES::INDXATM(name, r, ATMNAM, IATMR1, NRES, NATM); };
  const int quads[3][4] = {{at("CA", r1), at("CB", r1), at("SG", r1), at("SG", r2)},
                           {at("CB", r1), at("SG", r1), at("SG", r2), at("CB", r2)},
                           {at("SG", r1), at("SG", r2), at("CB", r2), at("CA", r2)}};
  for (int k = 0; k < 3; ++k) {
    if (std::any_of(quads[k], quads[k] + 4, [](int a) { return a < 1; })) {
      status[k] = DIH_SS_MISSING;
      angles[k] = UNDEF;
      continue;
    }
    angles[k] = DIHEDRAL7(X, Y, Z, NATM, std::span<const int>(quads[k], 4), 4, status[k]);
  }
}

void DIHDISN(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
             std::span<const int> IATMR1, std::span<const std::string> ATMNAM, std::span<const std::string> RESNAM,
             int NRES, int NATM, bool LDEG, int LDA, std::span<float> DIH) {
  // 1. Cysteines with an SG atom, in residue order, at most MAXCYS.
  std::vector<int> cys, sg;
  int count = 0;
  for (int i = 1; i <= NRES; ++i) {
    if (ATOM_RESIDUE_ROUTINES::ICRM2INT(RESNAM[i - 1]) != RESIDUES_COMMON::ICYSTYP) continue;
    const int a = ATOM_RESIDUE_ROUTINES::INDXATM("SG", i, ATMNAM, IATMR1, NRES, NATM);
    if (a < 1) continue;
    if (++count > MAXCYS) {
      if (count == MAXCYS + 1) IO_ROUTINES::WRTMSG(223, "dihdisn", {.I1 = count, .I2 = MAXCYS});
      continue;
    }
    cys.push_back(i);
    sg.push_back(a);
  }

  // 2. Bridged pairs: SG atoms closer than 2.4.
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < cys.size(); ++i)
    for (std::size_t j = i + 1; j < cys.size(); ++j) {
      const int a = sg[i], b = sg[j];
      const float dx = X[a - 1] - X[b - 1], dy = Y[a - 1] - Y[b - 1], dz = Z[a - 1] - Z[b - 1];
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < SSBOND) pairs.emplace_back(cys[i], cys[j]);
    }

  // 3-5. The three angles across each bridge, and the rest by symmetry.
  auto cell = [&](int r, int d) -> float& { return DIH[static_cast<std::size_t>((r - 1) + LDA * (d - 1))]; };
  for (const auto& [r1, r2] : pairs) {
    int st[3];
    float ang[3];
    DIHDIS(X, Y, Z, IATMR1, ATMNAM, NRES, NATM, r1, r2, st, ang);
    for (int k = 0; k < 3; ++k)
      if (LDEG && st[k] == DIH_OK) ang[k] = ALGEBRA_ROUTINES::DEGREES(ang[k]);
    cell(r1, 6) = ang[0];
    cell(r1, 7) = ang[1];
    cell(r1, 8) = ang[2];
    cell(r1, 9) = cell(r2, 5);
    cell(r2, 6) = ang[2];
    cell(r2, 7) = ang[1];
    cell(r2, 8) = ang[0];
    cell(r2, 9) = cell(r1, 5);
    if (st[0] > 0 || st[1] > 0 || st[2] > 0)
      IO_ROUTINES::WRTMSG(300, "dihdisn", {.I1 = r1, .I2 = r2, .i1 = std::span<const int>(st, 3)});
  }
}

void INDDIHS(int NRES, std::span<int> IDIHRES, std::span<const int> IRESTYP, std::span<const int> NDIHLIB,
             std::span<const std::string> ATMNAM, std::span<const int> IRESATM, std::span<const int> IATMR1, int NATM,
             std::span<const std::string> DIHLIB, int NSS, std::span<const int> ISS, int MDIH, int MRES) {
  auto entry = [&](int a, int d, int i) -> int& {
    return IDIHRES[static_cast<std::size_t>((a - 1) + 4 * ((d - 1) + NDIHTYP * (i - 1)))];
  };
  // The dihedrals of a residue share most of their atoms: each reference
  // found is resolved once per residue (one not found, which may be
  // reported, is looked up every time).  The references of a residue type
  // are numbered once per call, each distinct text one number, so that a
  // residue asks by number rather than by comparing texts; a plain
  // reference (an atom name, perhaps with a shift to the residue before or
  // after: nothing to report) is also parsed then.
  struct Ref {
    const std::string* text = nullptr;
    bool plain = false;
    std::string name;        // the atom name of a plain reference
    std::string_view word;   // its word as the name search takes it
    int shift = 0;
  };
  struct TypeRefs {
    bool made = false;
    int ndih = 0;
    std::vector<int> slot;  // (a, d) -> number of its text
    std::vector<Ref> refs;  // number -> the reference
  };
  std::vector<TypeRefs> refs_of(static_cast<std::size_t>(std::max(MRES, 0)));
  auto type_refs = [&](int t) -> const TypeRefs& {
    TypeRefs& r = refs_of[static_cast<std::size_t>(t - 1)];
    if (r.made) return r;
    r.made = true;
    r.ndih = std::max(0, std::min({NDIHLIB[t - 1], MDIH, NDIHTYP}));
    for (int d = 1; d <= r.ndih; ++d)
      for (int a = 1; a <= 4; ++a) {
        const std::string& ref = DIHLIB[dihlib_index(a, d, t, MDIH)];
        int k = 0;
        while (k < static_cast<int>(r.refs.size()) && *r.refs[static_cast<std::size_t>(k)].text != ref) ++k;
        if (k == static_cast<int>(r.refs.size())) r.refs.push_back({&ref});
        r.slot.push_back(k);
      }
    // A reference of at least 4 characters that starts with its name and
    // names no other list position than the first is plain.
    for (Ref& e : r.refs) {
      const std::string& ref = *e.text;
      if (ref.size() < 4 || ref[0] == ' ') continue;
      int pos = 0;
      e.name.assign(ref.size(), ' ');
      ATOM_RESIDUE_ROUTINES::ATMPARSE2(ref, e.name, pos, e.shift);
      e.plain = pos <= 1;
      e.word = STRING_ROUTINES::bare_word(e.name);
    }
    return r;
  };
  // The names of the atoms as single words (the text between the leading
  // and the trailing blanks), or empty with a flag for a name of several
  // words, which is searched as a text.
  std::vector<std::string_view> word(static_cast<std::size_t>(std::max(0, std::min(NATM, static_cast<int>(ATMNAM.size())))));
  std::vector<char> several(word.size(), 0);
  for (std::size_t j = 0; j < word.size(); ++j) {
    const std::string_view n = ATMNAM[j];
    const std::size_t f = n.find_first_not_of(' ');
    if (f == std::string_view::npos) continue;
    const std::string_view w = n.substr(f, static_cast<std::size_t>(velk::len_trim(n)) - f);
    if (w.find(' ') != std::string_view::npos)
      several[j] = 1;
    else
      word[j] = w;
  }
  // The first atom of residue r that holds the word w (as INDXATM finds it).
  auto atom_named = [&](std::string_view w, int r) {
    if (r < 1 || r > NRES || w.empty()) return 0;
    const int last = std::min(ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, r), static_cast<int>(ATMNAM.size()));
    const int first = std::max(r <= static_cast<int>(IATMR1.size()) ? IATMR1[static_cast<std::size_t>(r - 1)] : 0, 1);
    for (int j = first; j <= last; ++j) {
      const std::size_t u = static_cast<std::size_t>(j - 1);
      if (u >= word.size() || several[u] ? STRING_ROUTINES::INDEXW(ATMNAM[u], w) > 0 : word[u] == w) return j;
    }
    return 0;
  };
  std::vector<int> resolved;
  for (int i = 1; i <= NRES; ++i) {
    // 1. No dihedral is defined until its atoms are found.
    for (int d = 1; d <= NDIHTYP; ++d) entry(1, d, i) = -999;
    const int t = IRESTYP[i - 1];
    if (t < 1 || t > MRES) continue;
    const TypeRefs& refs = type_refs(t);
    resolved.assign(refs.refs.size(), 0);
    const int list[1] = {i};
    auto atom_of = [&](int k) {
      int& known = resolved[static_cast<std::size_t>(k)];
      if (known > 0) return known;
      const Ref& e = refs.refs[static_cast<std::size_t>(k)];
      if (e.plain) return known = atom_named(e.word, i + e.shift);
      const std::string& ref = *e.text;
      const bool blank = ref.empty() || ref[0] == ' ';
      int atom = 0;
      bool found = false;
      ATOM_RESIDUE_ROUTINES::FNDATMS(ATMNAM, {}, IATMR1, NATM, NRES, std::span<const std::string>(&ref, 1), 1, list,
                                     1, false, std::span<int>(&atom, 1), found);
      if (!blank && atom > 0) known = atom;
      return atom;
    };
    // 2. The library's atoms of each dihedral type of the residue type.
    for (int d = 1; d <= refs.ndih; ++d) {
      std::array<int, 4> atoms{};
      bool allfound = true;
      for (int a = 1; a <= 4; ++a) {
        atoms[a - 1] = atom_of(refs.slot[static_cast<std::size_t>(4 * (d - 1) + a - 1)]);
        allfound = allfound && atoms[a - 1] > 0;
      }
      if (allfound) {
        for (int a = 1; a <= 4; ++a) entry(a, d, i) = atoms[a - 1];
      } else {
        entry(1, d, i) = -999;
      }
    }
  }
  // 3. Disulfide bridges.
  if (NSS >= 1) INDDIHSSS(NSS, ISS, ATMNAM, IATMR1, NRES, NATM, IDIHRES);
}

void INDDIHSSS(int NSS, std::span<const int> ISS, std::span<const std::string> ATMNAM, std::span<const int> IATMR1,
               int NRES, int NATM, std::span<int> IDIHRES) {
  auto put = [&](int d, int r, std::array<std::string, 4> names, int first, int second) {
    // References are blank-padded fields: a bare "CA" would be taken for a
    // short reference.
    for (std::string& n : names) n = velk::fit(n, 7);
    const int list[2] = {first, second};
    std::array<int, 4> atoms{};
    bool allfound = false;
    ATOM_RESIDUE_ROUTINES::FNDATMS(ATMNAM, {}, IATMR1, NATM, NRES, names, 4, list, 2, false, atoms, allfound);
    const std::size_t base = static_cast<std::size_t>(4 * ((d - 1) + NDIHTYP * (r - 1)));
    if (allfound) {
      for (int a = 0; a < 4; ++a) IDIHRES[base + a] = atoms[a];
    } else {
      IDIHRES[base] = -999;
    }
  };
  for (int k = 1; k <= NSS; ++k) {
    const int m = ISS[2 * (k - 1)], n = ISS[2 * (k - 1) + 1];
    if (m < 1 || m > NRES || n < 1 || n > NRES) continue;
    put(6, m, {"CA", "CB", "SG", "2SG"}, m, n);
    put(7, m, {"CB", "SG", "2SG", "2CB"}, m, n);
    put(6, n, {"CA", "CB", "SG", "2SG"}, n, m);
  }
}

void WRDIH(int IOUNIT, std::string_view FNAME, std::span<const float> DIH, std::span<const std::string> RESNAM,
           int LDA, int NRES, int NCOL) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IOUNIT, FNAME, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  velk::units::write_line(IOUNIT, "TOTAL RES: " + velk::fmt_I(NRES, 4));
  velk::units::write_line(IOUNIT,
                          "   #   RES   ALPHA    PHI    PSI  OMEGA  CHI_1  CHI_2  CHI_3  CHI_4  CHI_5");
  for (int i = 1; i <= NRES; ++i) {
    std::string line = velk::fmt_I(i, 4) + "   " + velk::fmt_A(RESNAM[i - 1], 4);
    for (int d = 1; d <= NCOL; ++d) line += velk::fmt_F(DIH[static_cast<std::size_t>((i - 1) + LDA * (d - 1))], 7, 1);
    velk::units::write_line(IOUNIT, line);
  }
  velk::units::close(IOUNIT);
}

// ---------------------------------------------------------------------------
// Dihedral classes and main-chain regions.

int IDIHCLS(float angle, int irestyp, int idih, bool indeg, bool bounddeg, std::span<const int> NDIHOPT,
            std::span<const float> DIHCLS, int NDIHC, int MOPT, int MDIH, int MRES) {
  // 1. The angle in the unit of the bounds, with the period of that unit.
  float v, c;
  if (bounddeg) {
    v = indeg ? ALGEBRA_ROUTINES::ANGDEG(angle) : ALGEBRA_ROUTINES::DEGREES(angle);
    c = 360.0f;
  } else {
    v = indeg ? ALGEBRA_ROUTINES::RADIANS(angle) : ALGEBRA_ROUTINES::ANGRAD(angle);
    c = kTwoPi;
  }
  // 2. No residue type, no class.
  if (irestyp <= 0 || irestyp > MRES || idih < 1 || idih > MDIH || undefined(angle)) return NDIHC + 1;
  // 3. The first class that takes v - c, v or v + c.
  const int nopt = std::min(NDIHOPT[static_cast<std::size_t>((idih - 1) + MDIH * (irestyp - 1))], MOPT);
  for (int k = 1; k <= nopt; ++k) {
    const std::size_t base = static_cast<std::size_t>(2 * ((k - 1) + MOPT * ((idih - 1) + MDIH * (irestyp - 1))));
    const float lo = DIHCLS[base], hi = DIHCLS[base + 1];
    for (float x : {v - c, v, v + c})
      if (lo <= x && x <= hi) return k;
  }
  // 4. None.
  return NDIHC + 1;
}

void DIHCLSN(int n, std::span<const float> angles, std::span<const int> IRESTYP, int idih, std::span<int> classes,
             bool indeg, bool bounddeg, std::span<const int> NDIHOPT, std::span<const float> DIHCLS, int NDIHC,
             int MOPT, int MDIH, int MRES) {
  for (int i = 0; i < n; ++i)
    classes[i] = IDIHCLS(angles[i], IRESTYP[i], idih, indeg, bounddeg, NDIHOPT, DIHCLS, NDIHC, MOPT, MDIH, MRES);
}

void SC12DIHBIN(int n, std::span<const float> chi1, std::span<const float> chi2, std::span<const int> IRESTYP,
                std::span<int> bins, bool indeg, bool bounddeg, std::span<const int> NDIHOPT,
                std::span<const float> DIHCLS, int NDIHC, int MOPT, int MDIH, int MRES, int ichi1, int ichi2) {
  for (int i = 0; i < n; ++i) {
    const int h = IDIHCLS(chi1[i], IRESTYP[i], ichi1, indeg, bounddeg, NDIHOPT, DIHCLS, NDIHC, MOPT, MDIH, MRES);
    const int l = IDIHCLS(chi2[i], IRESTYP[i], ichi2, indeg, bounddeg, NDIHOPT, DIHCLS, NDIHC, MOPT, MDIH, MRES);
    bins[i] = 4 * std::min(l, 4) + std::min(h, 4) - 4;
  }
}

namespace {
// Phi bin and psi row of the 36 x 36 map; trunc drops the fraction, so the
// bins next to 0 are 20 degrees wide and bin 1 holds only -180.
void phipsi_bins(float phi, float psi, int& p, int& q) {
  p = static_cast<int>(std::trunc(phi / 10.0f)) + 19;
  q = 19 - static_cast<int>(std::trunc(psi / 10.0f));
  p = std::clamp(p, 1, 36);
  q = std::clamp(q, 1, 36);
}
}  // namespace

void MCCNFWBIN(int n, std::span<const float> phi, std::span<const float> psi, std::span<int> regions,
               std::span<const int> igroup, std::span<const int> IWILMOT, int MGRP, int NMNCH2) {
  for (int i = 0; i < n; ++i) {
    // 1. Group and wrapped angles.
    const int g = std::clamp(igroup[i], 1, std::min(20, MGRP));
    // 2. Undefined phi or psi.
    if (undefined(phi[i]) || undefined(psi[i])) {
      regions[i] = NMNCH2 + 1;
      continue;
    }
    // 3-4. The map's region of the bins.
    int p, q;
    phipsi_bins(ALGEBRA_ROUTINES::ANGDEG(phi[i]), ALGEBRA_ROUTINES::ANGDEG(psi[i]), p, q);
    regions[i] = IWILMOT[static_cast<std::size_t>((g - 1) + MGRP * ((p - 1) + 36 * (q - 1)))];
  }
}

int IWCLSMCBIN(float phi, float psi, std::span<const int> map, int nregions) {
  if (undefined(phi) || undefined(psi)) return nregions + 1;
  int p, q;
  phipsi_bins(ALGEBRA_ROUTINES::ANGDEG(phi), ALGEBRA_ROUTINES::ANGDEG(psi), p, q);
  return map[static_cast<std::size_t>((p - 1) + 36 * (q - 1))];
}

int ICLSMCBIN(float phi, std::string_view ss) {
  if (!undefined(phi) && phi > 0.0f) return 4;
  const char c = ss.empty() ? ' ' : ss[0];
  if (c == ' ' || c == 'E' || c == 'B') return 2;
  if (c == 'T' || c == 'S') return 3;
  return 1;
}

void MCCNFBIN(int n, std::span<const float> phi, std::span<const std::string> ss, std::span<int> regions) {
  for (int i = 0; i < n; ++i) regions[i] = ICLSMCBIN(phi[i], ss[i]);
}

}  // namespace DIHEDRAL_ROUTINES
