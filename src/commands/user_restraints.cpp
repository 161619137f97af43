// Restraints defined in the script (module R_USER_DISTANCE_MODULE): one
// restraint of the given descriptor and parameters for every pair of atoms
// of selection sets 2 and 3; and atom-class restraints (module
// R_ONE_ATOM_MODULE): the one-atom restraint that the parameter library
// gives an atom class, copied onto every atom of selection set 1.
#include <span>
#include <vector>

#include "commands/make_restraints_module.h"
#include "commands/restraint_generators.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"
#include "support/whole_number.h"

namespace {

namespace M = MODEL_COMMON;
namespace R = RESTR_COMMON;

// Atom k of selection set s.
int selected(int k, int s) { return M::INDATS(k, s); }

}  // namespace

namespace R_USER_DISTANCE_MODULE {

void R_USER_DISTANCE(std::span<const float> definition, bool signed_span) {
  const int before = R::NCSR;
  // Positions 1 to 6 as whole numbers (halves away from zero); the
  // definition must describe a restraint on two atoms with parameters it
  // carries itself.
  int field[6] = {0, 0, 0, 0, 0, 0};
  bool usable = definition.size() >= 7;
  for (int f = 0; f < 6 && usable; ++f) usable = velk::nearest_int(definition[f], field[f]);
  const int nprm = field[5];
  if (usable)
    usable = field[0] >= 1 && field[0] <= 10 && field[4] == 2 && nprm >= 0 &&
             nprm <= static_cast<int>(definition.size()) - 7;
  if (!usable) {
    IO_ROUTINES::WRTMSG(946, "r_user_distance", {.r1 = definition});
  } else {
    const std::span<const float> prm = definition.subspan(7, static_cast<std::size_t>(nprm));
    for (int k2 = 1; k2 <= M::NATMS(2); ++k2)
      for (int k3 = 1; k3 <= M::NATMS(3); ++k3) {
        const int i = selected(k2, 2), j = selected(k3, 3);
        if (i == j || i < 1 || j < 1 || i > M::NATM || j > M::NATM) continue;
        if (!RESTRAINT_ROUTINES::COVALENT_DIST_PEPT2(M::IRESATM(i), M::IRESATM(j), signed_span, R::NRANG1,
                                                     R::NRANG2))
          continue;
        const int pair[2] = {i, j};
        MAKE_RESTRAINTS_MODULE::append_restraint(pair, prm, field[0], field[1], field[2], field[3]);
      }
  }
  IO_ROUTINES::WRTMSG(436, "r_user_distance", {.I1 = R::NCSR - before, .I2 = before, .I3 = R::NCSR});
}

}  // namespace R_USER_DISTANCE_MODULE

namespace R_ONE_ATOM_MODULE {

void R_ONE_ATOM() {
  const int before = R::NCSR;
  // Without any atom-class restraint (the project's parameter library has
  // none) every atom would report its class as lacking one: one message
  // says so instead.
  if (R::NACSR <= 0 && M::NATMS(1) > 0) {
    IO_ROUTINES::WRTMSG(763, "r_one_atom", {.I1 = M::NATMS(1)});
    IO_ROUTINES::WRTMSG(598, "r_one_atom", {.I1 = 0, .I2 = R::NCSR, .I3 = before});
    return;
  }
  for (int k = 1; k <= M::NATMS(1); ++k) {
    const int i = selected(k, 1);
    if (i < 1 || i > M::NATM) continue;
    // The atom's class and its restraint.
    const int c = M::IATTA(i);
    if (c <= 0) {
      IO_ROUTINES::WRTMSG(599, "r_one_atom", {.S1 = M::RESNAM(M::IRESATM(i)), .S2 = M::ATMNAM(i)});
      continue;
    }
    const int r = c <= R::IARSR.ubound() ? R::IARSR(c) : 0;
    if (r <= 0 || r > R::NACSR) {
      IO_ROUTINES::WRTMSG(600, "r_one_atom");
      continue;
    }
    if (R::ITACSR(5, r) != 1) {
      IO_ROUTINES::WRTMSG(601, "r_one_atom");
      continue;
    }
    // A copy with the atom in place of the class.
    const int first = R::IPACSR(r), nprm = R::ITACSR(6, r);
    if (first < 1 || nprm < 0 || first - 1 + nprm > R::NPRMACNS) continue;
    const std::span<const float> prm(R::PACSR.data() + (first - 1), static_cast<std::size_t>(nprm));
    const int atom[1] = {i};
    MAKE_RESTRAINTS_MODULE::append_restraint(atom, prm, R::ITACSR(1, r), R::ITACSR(2, r), R::ITACSR(3, r),
                                             R::ITACSR(4, r));
  }
  IO_ROUTINES::WRTMSG(598, "r_one_atom", {.I1 = R::NCSR - before, .I2 = R::NCSR, .I3 = before});
}

}  // namespace R_ONE_ATOM_MODULE
