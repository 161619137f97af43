// IUPAC naming of symmetric side-chain atom pairs by their dihedral angles.
#include "commands/iupac_model_module.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The groups handled: residue name, deciding dihedral (a dihedral type of
// the residue dihedral library, or atom names), heavy-atom pairs, hydrogen
// pairs (topology names), the message of an exchange.
struct Rule {
  std::string_view residue;
  int dihedral_type;                  // 0: the named atoms below
  std::array<std::string_view, 4> atoms;
  std::vector<Pair> heavy, hydrogen;
  int message;
  bool ring;                          // 397 when the hydrogens are left
};

const std::vector<Rule>& rules() {
  static const std::vector<Rule> r = {
      {"PHE", 6, {}, {{"CD1", "CD2"}, {"CE1", "CE2"}}, {{"HD1", "HD2"}, {"HE1", "HE2"}}, 483, true},
      {"TYR", 6, {}, {{"CD1", "CD2"}, {"CE1", "CE2"}}, {{"HD1", "HD2"}, {"HE1", "HE2"}}, 483, true},
      {"ASP", 6, {}, {{"OD1", "OD2"}}, {}, 485, false},
      {"GLU", 7, {}, {{"OE1", "OE2"}}, {}, 486, false},
      // The amino hydrogens of NH1 are HH11, HH12 and those of NH2 HH21,
      // HH22: exchanging the two groups exchanges HH11/HH21 and HH12/HH22.
      {"ARG", 0, {"CD", "NE", "CZ", "NH1"}, {{"NH1", "NH2"}}, {{"HH11", "HH21"}, {"HH12", "HH22"}}, 487, false},
  };
  return r;
}

}  // namespace

namespace IUPAC_MODEL_MODULE {

void SWAP_DIHEDRAL(std::string_view a, std::string_view b, int i, std::span<const std::string> ATMNAM,
                   std::span<const int> IATMR1, int NRES, int NATM, std::span<float> X, std::span<float> Y,
                   std::span<float> Z, std::span<float> VX, std::span<float> VY, std::span<float> VZ,
                   std::span<float> BISO, std::span<float> RADII, std::span<float> CHARGE) {
  const int ia = ATOM_RESIDUE_ROUTINES::INDXATM(a, i, ATMNAM, IATMR1, NRES, NATM);
  const int ib = ATOM_RESIDUE_ROUTINES::INDXATM(b, i, ATMNAM, IATMR1, NRES, NATM);
  if (ia < 1 || ib < 1) return;
  SWAPATM(ia, ib, X, Y, Z, VX, VY, VZ, BISO, RADII, CHARGE);
}

void SWAPATM(int i, int j, std::span<float> X, std::span<float> Y, std::span<float> Z, std::span<float> VX,
             std::span<float> VY, std::span<float> VZ, std::span<float> BISO, std::span<float> RADII,
             std::span<float> CHARGE) {
  if (i < 1 || j < 1) return;
  for (std::span<float>* v : {&X, &Y, &Z, &VX, &VY, &VZ, &BISO, &RADII, &CHARGE}) {
    if (static_cast<int>(v->size()) < std::max(i, j)) continue;
    ALGEBRA_ROUTINES::SWAP_R((*v)[static_cast<std::size_t>(i - 1)], (*v)[static_cast<std::size_t>(j - 1)]);
  }
}

void IUPAC_MODEL(int setting, int NRES, std::span<const std::string> RESNAM, std::span<float> X,
                 std::span<float> Y, std::span<float> Z, int NATM, std::span<const int> IDIHRES,
                 std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM,
                 std::span<const int> IATMR1, std::span<float> VX, std::span<float> VY, std::span<float> VZ,
                 std::span<float> BISO, std::span<float> RADII, std::span<float> CHARGE, int ndih) {
  for (int i = 1; i <= NRES; ++i) {
    const std::string_view name = velk::trimmed(RESNAM[static_cast<std::size_t>(i - 1)]);
    const Rule* rule = nullptr;
    for (const Rule& r : rules())
      if (name == r.residue) rule = &r;
    if (!rule) continue;

    // The four atoms of the deciding dihedral.
    std::array<int, 4> atoms{};
    for (int a = 0; a < 4; ++a) {
      if (rule->dihedral_type > 0) {
        const std::size_t at = static_cast<std::size_t>(a) + 4 * (static_cast<std::size_t>(rule->dihedral_type - 1) +
                                                                 static_cast<std::size_t>(ndih) * (i - 1));
        atoms[static_cast<std::size_t>(a)] = at < IDIHRES.size() ? IDIHRES[at] : ALGEBRA_ROUTINES::UNDEF_I;
      } else {
        atoms[static_cast<std::size_t>(a)] =
            ATOM_RESIDUE_ROUTINES::INDXATM(rule->atoms[static_cast<std::size_t>(a)], i, ATMNAM, IATMR1, NRES, NATM);
      }
    }
    auto measure = [&] {
      return ALGEBRA_ROUTINES::DEGREES(DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(X, Y, Z, NATM, atoms));
    };

    // 1-2. Beyond +-90 degrees the names run against the geometry; an
    // undefined dihedral says nothing about it.
    const float before = measure();
    if (ALGEBRA_ROUTINES::UNDEFINED_R(before) || std::fabs(before) <= 90.0f) continue;
    IO_ROUTINES::WRTMSG(rule->message, "iupac_model",
                        {.I1 = i, .R1 = before, .S1 = RESNUM[static_cast<std::size_t>(i - 1)]});
    auto swap = [&](const Pair& p) {
      SWAP_DIHEDRAL(p.first, p.second, i, ATMNAM, IATMR1, NRES, NATM, X, Y, Z, VX, VY, VZ, BISO, RADII, CHARGE);
    };
    for (const Pair& p : rule->heavy) swap(p);
    if (setting <= 2) {
      for (const Pair& p : rule->hydrogen) swap(p);
    } else if (rule->ring) {
      IO_ROUTINES::WRTMSG(397, "iupac_model");
    }
    const float after = measure();
    if (std::fabs(after) > 90.0f) IO_ROUTINES::WRTMSG(484, "iupac_model", {.R1 = after});
  }
}

}  // namespace IUPAC_MODEL_MODULE
