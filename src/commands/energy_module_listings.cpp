// ENERGY_MODULE listings: the entries of a physical restraint group (the
// selected restraints and the restraints that the dynamic terms build for
// pairs and atoms), and the short and detailed listings of the violated
// ones.  Angular values are printed in degrees, wrapped into [-180, 180];
// standard deviations unwrapped.
//
// Short line layout, format (I5 I7 2(I4 A1) 1X 2A4 2I5 7F8.2): entry
// number, restraint index, residue index and one-letter code of atoms 1 and
// 2, their names, their indices, then FEAT, restr, viol, rviol, RESTR, VIOL,
// RVIOL.  A dihedral pair adds (I5 7X 2(I4 A1) 1X 2A4 2I5 2F8.2 16X F8.2)
// for atoms 5 and 6.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/energy_module.h"
#include "definitions/lib_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/features_routines.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"
#include "routines/violations_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace ENERGY_MODULE {

namespace {

namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace VR = VIOLATIONS_ROUTINES;
using velk::fmt_A;
using velk::fmt_F;
using velk::fmt_I;

void put(int unit, const std::string& line) { velk::units::write_line(unit, line); }

// Residue of atom a, 0 when the atom or its residue is outside the model.
int residue_of(int a) {
  // The table size is the upper bound, so a stale or pseudo atom index beyond IRESATM gives 0
  // instead of a read past its end. The residue number is then checked against NRES, because
  // callers index RESNAM, RESNUM and IRESTYP with it whenever it is positive.
  if (a < 1 || a > static_cast<int>(M::IRESATM.size())) return 0;
  const int r = M::IRESATM(a);
  return (r >= 1 && r <= M::NRES) ? r : 0;
}
std::string atom_name(int a) {
  // The result is four characters wide in either case, blanks for an index outside the table, so
  // the columns after the names stay in place.
  return (a >= 1 && a <= static_cast<int>(M::ATMNAM.size())) ? velk::fit(M::ATMNAM(a), 4) : std::string(4, ' ');
}
// Residue 0, which residue_of returns for an atom outside the model, prints as X and never reaches
// IRESTYP.
std::string residue_code(int r) { return r > 0 ? ATOM_RESIDUE_ROUTINES::INT2CHR(M::IRESTYP(r)) : "X"; }

// The entry's feature values (two for a dihedral pair).
void feature_values(const Entry& e, const EvalData& d, float f[2]) {
  // Both values are cleared first because FEATURE is told to expect only NUMBFEAT of them. For a
  // one-valued feature f[1] thus stays 0, and callers can convert or pass on both without a test.
  f[0] = f[1] = 0.0f;
  FEATURES_ROUTINES::FEATURE(d.X, d.Y, d.Z, d.ATMACC, d.NATM, e.atoms, static_cast<int>(e.atoms.size()), e.feat,
                             std::span<float>(f, 2), RESTRAINT_ROUTINES::NUMBFEAT(e.feat), d.NATNGH);
}

// The six measures of an entry.
struct Measures {
  // The names pair up: min is taken from the nearest local minimum, heavy from the best (global)
  // one. v is the difference, rv the relative difference and rsr the position of that minimum, in
  // radians for angular features until a listing converts it.
  float vmin, vheavy, rvmin, rvheavy, rsrmin, rsrheavy;
};
// All six routines take the same argument list, so one lambda forwards it to each. The results
// fill Measures by position, so the order of the calls in the return statement must stay that of
// the fields.
Measures measures(const Entry& e, const EvalData& d, const NonBondedSettings& nb) {
  const int na = static_cast<int>(e.atoms.size()), np = static_cast<int>(e.prm.size());
  auto call = [&](auto fn) {
    return fn(e.form, e.nmod, e.feat, e.atoms, na, e.prm, np, d.X, d.Y, d.Z, d.ATMACC, d.NATM, d.NATNGH, nb);
  };
  return {call(VR::VMIN), call(VR::VHEAVY), call(VR::RVMIN), call(VR::RVHEAVY), call(VR::RSRMIN), call(VR::RSRHEAVY)};
}

// Labelled lines of the detailed block: three blanks, the label, values.
void reals(int unit, const std::string& label, const std::vector<float>& v) {
  // Each value takes nine columns and a blank. texts() and the atom index line use the same step
  // and labels of equal length, so the values of one atom stand under each other in the block.
  std::string l = "   " + label;
  for (float x : v) l += fmt_F(x, 9, 4) + " ";
  put(unit, l);
}
void texts(int unit, const std::string& label, const std::vector<std::string>& v) {
  std::string l = "   " + label;
  for (const std::string& x : v) l += fmt_A(velk::trimmed(x), 9) + " ";
  put(unit, l);
}

}  // namespace

// Gives views of the model arrays, not copies: the record is cheap enough to build for every
// entry, follows later changes of the coordinates, and must not be kept once the arrays are
// reallocated.
EvalData EvalData::current() {
  EvalData d;
  const std::size_t n = static_cast<std::size_t>(std::max(M::NATMP, 0));
  // A view ends at NATMP or at the end of the array, whichever comes first, so a table shorter
  // than the atom count is not overrun. A negative NATMP counts as 0 and gives empty views.
  auto cut = [n](const velk::FArray<float, 1>& a) { return std::span<const float>(a.data(), std::min(n, a.size())); };
  d.X = cut(M::X);
  d.Y = cut(M::Y);
  d.Z = cut(M::Z);
  d.ATMACC = cut(M::ATMACC);
  d.NATM = M::NATMP;
  d.NATNGH = std::span<const int>(M::NATNGH.data(), std::min(n, M::NATNGH.size()));
  return d;
}

// The work array lives only for this call. A caller that sorts again and again keeps its own
// record and work array and calls sort_current instead.
SelectedByGroup SelectedByGroup::current(int ngroups) {
  SelectedByGroup out;
  std::vector<int> work;
  out.sort_current(ngroups, work);
  return out;
}

// Two passes over the selection: the first notes each place's group and counts the groups, the
// second puts the places in order. For example, with ngroups 2 and places 1 to 5 in groups 2, 1,
// 2, none, 1, the counts leave first as 0, 0, 2, 2, the running sum makes it 0, 0, 2, 4, and
// position becomes 2, 5, 1, 3. Spans obtained from of() before the call must not be used after it,
// since the storage is rewritten.
void SelectedByGroup::sort_current(int ngroups, std::vector<int>& work) {
  const std::size_t ng = static_cast<std::size_t>(std::max(ngroups, 0));
  // Counting sort: the places of each group keep their selection order.
  // A restraint of a group outside 0..ngroups, or an index outside the
  // store, is in no group's list (no listing takes it).
  std::vector<int>& group = work;
  // The -1 marks a place that belongs to no list. Every element is reset, because work still holds
  // the groups of the previous sort.
  group.assign(static_cast<std::size_t>(std::max(RC::NICSR, 0)), -1);
  // Groups 0..ng need ng + 1 starts and one end mark, hence ng + 2 elements.
  first.assign(ng + 2, 0);
  for (int i = 1; i <= RC::NICSR; ++i) {
    const int ic = RC::INDCSR(i);
    if (ic < 1 || ic > RC::NCSR) continue;
    const int g = RC::ITCSR(4, ic);
    if (g < 0 || static_cast<std::size_t>(g) > ng) continue;
    group[static_cast<std::size_t>(i - 1)] = g;
    // Counting one slot higher lets the running sum below turn the counts directly into starts:
    // first[g] then holds the number of places in all groups before g.
    ++first[static_cast<std::size_t>(g) + 1];
  }
  for (std::size_t g = 1; g < first.size(); ++g) first[g] += first[g - 1];
  // The last element is now the number of places kept, which can be less than NICSR when some were
  // skipped.
  position.resize(static_cast<std::size_t>(first.back()));
  // A moving copy of the starts, one write cursor per group. first itself must stay unchanged, as
  // of() reads the group limits from it.
  std::vector<int> next(first.begin(), first.end() - 1);
  // Going through the places in rising order is what keeps each group's list in selection order.
  for (int i = 1; i <= RC::NICSR; ++i) {
    const int g = group[static_cast<std::size_t>(i - 1)];
    if (g >= 0) position[static_cast<std::size_t>(next[static_cast<std::size_t>(g)]++)] = i;
  }
}

std::span<const int> SelectedByGroup::of(int g) const {
  // A group beyond those sorted, or a record that was never sorted (first is empty), gives an
  // empty span. The test is on g + 1 because the end of the group is read from that element.
  if (g < 0 || static_cast<std::size_t>(g) + 1 >= first.size()) return {};
  const std::size_t a = static_cast<std::size_t>(first[static_cast<std::size_t>(g)]),
                    b = static_cast<std::size_t>(first[static_cast<std::size_t>(g) + 1]);
  return std::span<const int>(position.data() + a, b - a);
}

// Prints the heading and then goes through the groups in number order. cut must hold at least
// NPHYCNS values, that of group g at g - 1; its length is not checked here.
void WRT_RESTRAINTS(int unit, bool detailed, std::span<const float> cut, float dielectric, const RunSettings& s) {
  if (!detailed) {
    for (const char* l :
         {"", "", "", "List of the violated restraints:", "   A restraint is violated when the relative difference",
          "   from the best value (RVIOL) is larger than CUTOFF.", "",
          "   ICSR   ... index of a restraint in the current set.",
          "   RESNO  ... residue numbers of the first two atoms.",
          "   ATM    ... IUPAC atom names of the first two atoms.",
          "   FEAT   ... the value of the feature in the model.",
          "   restr  ... the mean of the basis restraint with the smallest",
          "              difference from the model (local minimum).",
          "   viol   ... difference from the local minimum.",
          "   rviol  ... relative difference from the local minimum.",
          "   RESTR  ... the best value (global minimum).", "   VIOL   ... difference from the best value.",
          "   RVIOL  ... relative difference from the best value.", ""})
      put(unit, l);
  } else {
    for (const char* l : {"", "", "Detailed listing of all violated selected restraints:", "", ""}) put(unit, l);
  }
  for (int g = 1; g <= RC::NPHYCNS; ++g)
    WRT_RESTRAINTS_PHYTYP(unit, detailed, g, cut[static_cast<std::size_t>(g - 1)], dielectric, RC::CSRNAM(g), s);
  if (detailed) {
    put(unit, "");
    put(unit, std::string(87, '-'));
  }
}

// No sorted selection is handed to the walk, so each call scans the whole selection for its group.
// The non-bonded settings are worked out once here and shared by all entries of the group.
void WRT_RESTRAINTS_PHYTYP(int unit, bool detailed, int g, float cut, float dielectric, const std::string& name,
                           const RunSettings& s) {
  const NonBondedSettings nb = OBJECTIVE_FUNCTION_ROUTINES::nonbonded_settings(s);
  int counter = 0;
  for_each_entry(
      g, s, [&] { counter = 0; },
      [&](const Entry& e) { WRT_RESTRAINT(unit, detailed, cut, e, counter, name, dielectric, nb); },
      [&](int a) { put(unit, "wrviol___W> unknown atom type for atom: " + fmt_I(a, 5)); });
}

void WRT_RESTRAINT(int unit, bool detailed, float cut, const Entry& e, int& counter, const std::string& name,
                   float dielectric, const NonBondedSettings& nb) {
  const EvalData d = EvalData::current();
  // VIOLRSR alone decides what is listed, from the group's cutoff; the measures printed afterwards
  // are computed anew and do not affect the choice. Testing first spares the entries that are not
  // violated that work.
  if (!VR::VIOLRSR(cut, e.form, e.nmod, e.feat, e.atoms, static_cast<int>(e.atoms.size()), e.prm,
                   static_cast<int>(e.prm.size()), d.X, d.Y, d.Z, d.ATMACC, d.NATM, d.NATNGH, nb))
    return;
  // The detailed form leaves the counter alone and has no table heading; each block carries the
  // group name itself.
  if (detailed) {
    WRT_VIOL_LONG(unit, e, name, dielectric, nb);
    return;
  }
  // The heading waits for the first violated entry, so a section without violations prints
  // nothing. WRT_VIOL_SHORT raises the counter, which keeps the heading from appearing twice in a
  // section.
  if (counter == 0) {
    put(unit, "");
    put(unit, std::string(97, '-'));
    put(unit, "");
    put(unit, "Feature " + fmt_I(e.group, 2) + "                           : " + velk::fit(name, 40));
    put(unit, "List of the RVIOL violations larger than   : " + fmt_F(cut, 12, 4));
    put(unit, "");
    put(unit, "    #   ICSR  RESNO1/2 ATM1/2   INDATM1/2    FEAT   restr    viol   rviol   RESTR    VIOL   RVIOL");
  }
  WRT_VIOL_SHORT(unit, e, counter, nb);
}

// Expects an entry already found violated: it prints without a test of its own. The counter it
// raises is both the line number and the sign to WRT_RESTRAINT that the heading is out.
void WRT_VIOL_SHORT(int unit, const Entry& e, int& counter, const NonBondedSettings& nb) {
  const EvalData d = EvalData::current();
  Measures m = measures(e, d, nb);
  float f[2];
  feature_values(e, d, f);
  // Only values with the dimension of the feature are converted. rvmin and rvheavy are relative
  // numbers without a unit and stay as they are.
  if (CHECK_ROUTINES::ISANGLE(e.feat)) {
    using ALGEBRA_ROUTINES::DEGREES;
    m.vmin = DEGREES(m.vmin);
    m.vheavy = DEGREES(m.vheavy);
    m.rsrmin = DEGREES(m.rsrmin);
    m.rsrheavy = DEGREES(m.rsrheavy);
    f[0] = DEGREES(f[0]);
    f[1] = DEGREES(f[1]);
  }
  ++counter;
  // Atom 2 repeats atom 1 for a one-atom entry.
  auto atoms_part = [&](int a1, int a2) {
    const int r1 = residue_of(a1), r2 = residue_of(a2);
    return fmt_I(r1, 4) + residue_code(r1) + fmt_I(r2, 4) + residue_code(r2) + " " + atom_name(a1) + atom_name(a2) +
           fmt_I(a1, 5) + fmt_I(a2, 5);
  };
  const int a1 = e.atoms.empty() ? 0 : e.atoms[0], a2 = e.atoms.size() > 1 ? e.atoms[1] : a1;
  std::string l = fmt_I(counter, 5) + fmt_I(e.index, 7) + atoms_part(a1, a2);
  // The order must match the heading in WRT_RESTRAINT: the feature, then position, difference and
  // relative difference for the nearest minimum, then the same three for the best one.
  for (float v : {f[0], m.rsrmin, m.vmin, m.rvmin, m.rsrheavy, m.vheavy, m.rvheavy}) l += fmt_F(v, 8, 2);
  put(unit, l);
  // The size test protects the reads of atoms 5 and 6 below.
  if (RESTRAINT_ROUTINES::NUMBFEAT(e.feat) == 2 && e.atoms.size() >= 6) {
    // The second means of the nearest and of the heaviest binormal component.
    float mu2min = 0.0f, mu2heavy = 0.0f;
    // Only form 9 has a second mean per component; for another form the two columns show 0.
    if (e.form == 9) {
      const int na = static_cast<int>(e.atoms.size()), np = static_cast<int>(e.prm.size());
      mu2min = VR::RSRMIN92(e.nmod, e.feat, e.atoms, na, e.prm, np, d.X, d.Y, d.Z, d.ATMACC, d.NATM, d.NATNGH);
      mu2heavy = VR::RSRHEAVY92(e.nmod, e.prm, np);
      mu2min = ALGEBRA_ROUTINES::DEGREES(mu2min);
      mu2heavy = ALGEBRA_ROUTINES::DEGREES(mu2heavy);
    }
    // The second line repeats the number of the first. The 16 blanks stand under viol and rviol,
    // whose values cover both angles together and are already on the first line, so the last value
    // falls under RESTR.
    put(unit, fmt_I(counter, 5) + std::string(7, ' ') + atoms_part(e.atoms[4], e.atoms[5]) + fmt_F(f[1], 8, 2) +
                  fmt_F(mu2min, 8, 2) + std::string(16, ' ') + fmt_F(mu2heavy, 8, 2));
  }
}

// Prints the lines common to all forms, then those of the entry's form. How the parameters are
// laid out in e.prm depends on the form, so each case reads them by its own offsets and a change
// of that layout must be followed here.
void WRT_VIOL_LONG(int unit, const Entry& e, const std::string& name, float dielectric, const NonBondedSettings& nb) {
  using ALGEBRA_ROUTINES::DEGREES;
  using ALGEBRA_ROUTINES::DEGREES2;
  const EvalData d = EvalData::current();
  put(unit, "");
  put(unit, "");
  float f[2];
  feature_values(e, d, f);
  const int na = static_cast<int>(e.atoms.size()), np = static_cast<int>(e.prm.size()), n = e.nmod;
  // A form 9 entry is evaluated on both feature values, other forms on the first alone. The
  // features go in as computed, in radians for angles; conversion to degrees happens only when
  // printing.
  const float E = OBJECTIVE_FUNCTION_ROUTINES::FEATPDF(1.0f, std::span<const float>(f, 2), e.form == 9 ? 2 : 1,
                                                       e.form, n, e.feat, e.prm, np, nb[0], nb[1], nb[2], nb[3],
                                                       nb[4], nb[5], nb[6]);
  const Measures m = measures(e, d, nb);
  const bool ang = CHECK_ROUTINES::ISANGLE(e.feat);
  auto deg = [ang](float x) { return ang ? DEGREES(x) : x; };
  // Standard deviations are widths, not positions on the circle: wrapped, a deviation of 200
  // degrees would print as -160.
  auto deg2 = [ang](float x) { return ang ? DEGREES2(x) : x; };
  auto label = [ang](const char* plain, const char* angular) { return std::string(ang ? angular : plain); };
  const std::span<const float> p = e.prm;

  // Common lines: indices, names and residues of the entry's atoms.
  put(unit, "Csr, sel indices: " + fmt_I(e.position, 9) + " " + fmt_I(e.index, 9) + " " + velk::fit(name, 40));
  std::string l = "   Atom indices : ";
  for (int a : e.atoms) l += fmt_I(a, 9) + " ";
  put(unit, l);
  std::vector<std::string> iupac, charmm, rnames, rnums;
  for (int a : e.atoms) {
    const int r = residue_of(a);
    iupac.push_back(atom_name(a));
    charmm.push_back(ATOM_RESIDUE_ROUTINES::ATMCHM(a, M::NATM, std::span<const int>(M::IATTYP.data(), M::IATTYP.size())));
    rnames.push_back(r > 0 ? M::RESNAM(r) : std::string(4, ' '));
    rnums.push_back(r > 0 ? M::RESNUM(r) : std::string(5, ' '));
  }
  texts(unit, "IUPAC atoms  : ", iupac);
  texts(unit, "CHARMM atoms : ", charmm);
  texts(unit, "Residue names: ", rnames);
  texts(unit, "Residue numbs: ", rnums);

  // Collects one value per component, with k counted from 1 as in the restraint routines; hence
  // the k - 1 in the offsets below.
  auto each = [n](auto fn) {
    std::vector<float> v;
    for (int k = 1; k <= n; ++k) v.push_back(fn(k));
    return v;
  };
  // The lines of the entry's form.
  switch (e.form) {
    case 1:
    case 2:
    case 3:
      // The three forms share one layout, p[0] the bound or mean and p[1] the standard deviation,
      // so only the label differs.
      reals(unit, e.form == 1   ? label("Lower bound  : ", "Lower bound o: ")
                  : e.form == 2 ? label("Upper bound  : ", "Upper bound o: ")
                                : label("Mean         : ", "Mean [o]     : "),
            {deg(p[0])});
      reals(unit, label("Stand dev    : ", "Stand dev [o]: "), {deg2(p[1])});
      // ST2FOR gets the deviation as stored, not in degrees, so the force constant of an angle is
      // per radian, as its label says.
      reals(unit, label("Force cns    : ", "Force cns [r]: "), {RESTRAINT_ROUTINES::ST2FOR(p[1])});
      reals(unit, "Rel.violation: ", {m.rvmin});
      reals(unit, "Feature, Ener: ", {deg(f[0]), E, e.scale});
      break;
    case 4:
      // The parameters lie in three blocks of n: weights, means, standard deviations. With n = 3
      // the weights are p[0..2], the means p[3..5] and the deviations p[6..8].
      reals(unit, "Weights      : ", each([&](int k) { return p[k - 1]; }));
      reals(unit, label("Means        : ", "Means [o]    : "), each([&](int k) { return deg(p[n + k - 1]); }));
      reals(unit, label("Stand devs   : ", "Stand devs o : "), each([&](int k) { return deg2(p[2 * n + k - 1]); }));
      reals(unit, "Force cns [r]: ", each([&](int k) { return RESTRAINT_ROUTINES::ST2FOR(p[2 * n + k - 1]); }));
      // One relative violation per component, where the other forms print a single value, so that
      // the nearest component can be seen.
      reals(unit, "Rel.violation: ", each([&](int k) {
              return VR::RVMIN4I(k, n, e.feat, e.atoms, na, e.prm, np, d.X, d.Y, d.Z, d.ATMACC, d.NATM, d.NATNGH);
            }));
      reals(unit, "Feature, Ener: ", {deg(f[0]), E, e.scale});
      break;
    case 5: {
      // A and B are stored as lengths, the energy being (A/r)^12 - (B/r)^6. Then 4 eps = (B/A)^12,
      // and the distance of zero energy is A / (4 eps)^(1/12), that is A^2/B. With A = B = 3 this
      // gives eps 0.25 and a distance of 3.
      const float eps = 0.25f * std::pow(p[1] / p[0], 12.0f);
      reals(unit, "A, B                     : ", {p[0], p[1]});
      reals(unit, "Eps, rho(E=0)            : ", {eps, p[0] / std::pow(4.0f * eps, 1.0f / 12.0f)});
      reals(unit, "Best distance, difference: ", {m.rsrmin, m.vmin});
      reals(unit, "Distance, Energy         : ", {f[0], E, e.scale});
      break;
    }
    case 6:
      reals(unit, "Charges 1 and 2             : ", {p[0], p[1]});
      reals(unit, "Relative dielectric const   : ", {dielectric});
      reals(unit, "Distance, Energy            : ", {f[0], E, e.scale});
      break;
    case 7:
      // Here nmod is the periodicity and not a number of components, so each() must not be used
      // for this form. p[1] is already a force constant and is printed without ST2FOR.
      put(unit, "   Periodicity  : " + fmt_I(n, 4) + " ");
      reals(unit, label("Phase        : ", "Phase [o]    : "), {deg(p[0])});
      reals(unit, "Force cns [r]: ", {p[1]});
      reals(unit, "Ngh. minimum : ", {deg(m.rsrmin)});
      reals(unit, "Violation    : ", {deg(m.vmin)});
      reals(unit, "Feature, Ener: ", {deg(f[0]), E, e.scale});
      break;
    case 8:
      break;
    case 9:
      // The layout is n weights, n pairs of means, n pairs of deviations, n correlations. With n =
      // 2 the weights are p[0..1], the means p[2..5], the deviations p[6..9] and the correlations
      // p[10..11].
      reals(unit, "Weights      : ", each([&](int k) { return p[k - 1]; }));
      // The pairs are interleaved, so each pass picks one angle of every component: with n = 2 the
      // first line takes p[2] and p[4], the second p[3] and p[5].
      for (int i = 1; i <= 2; ++i)
        reals(unit, label("Means        : ", "Means [o]    : "),
              each([&](int k) { return deg(p[n + 2 * k - 2 + i - 1]); }));
      for (int i = 1; i <= 2; ++i)
        reals(unit, label("Stand devs   : ", "Stand devs o : "),
              each([&](int k) { return deg2(p[3 * n + 2 * k - 2 + i - 1]); }));
      for (int i = 1; i <= 2; ++i)
        reals(unit, "Force cns [r]: ",
              each([&](int k) { return RESTRAINT_ROUTINES::ST2FOR(p[3 * n + 2 * k - 2 + i - 1]); }));
      reals(unit, "Correlations : ", each([&](int k) { return p[5 * n + k - 1]; }));
      reals(unit, "Rel.violation: ", {m.rvmin});
      reals(unit, "Features, Ener: ", {deg(f[0]), deg(f[1]), E, e.scale});
      break;
    case 10:
      // No parameter is read directly for this form; the minimum comes from the measures, and it
      // is the best one, not the nearest.
      reals(unit, "Minimum [o]  : ", {deg(m.rsrheavy)});
      reals(unit, "Rel.violation: ", {m.rvheavy});
      reals(unit, "Feature, Ener: ", {deg(f[0]), E, e.scale});
      break;
    default:
      // A form without a case is reported by message with its number and store index, and the
      // listing goes on with the next entry.
      IO_ROUTINES::WRTMSG(309, "dispcsr", {.I1 = e.form, .I2 = e.index});
      break;
  }
}

}  // namespace ENERGY_MODULE
