// Command front-ends of atom selection and restraint editing: pick_atoms
// (42), pick_restraints (63), add_restraint (66), reindex_restraints (72),
// define_symmetry (93) and make_region (106).
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/add_restraint_module.h"
#include "commands/define_symmetry_module.h"
#include "commands/make_region_module.h"
#include "commands/pick_atoms_module.h"
#include "commands/pick_restraints_module.h"
#include "commands/reindex_restraints_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/symmetry_common.h"
#include "main/top_frame.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "definitions/top_common.h"
#include "support/fixed_text.h"

namespace {

// C-alpha distance (A) beyond which two residues that follow each other in
// a template's sequence are not joined in its structure.
constexpr float kTemplateBreak = 4.2f;

template <class T, int R>
std::span<T> whole(velk::FArray<T, R>& a) { return {a.data(), a.size()}; }

// Column k of a two-dimensional table (empty when the table has no such
// column).
template <class T>
std::span<T> column(velk::FArray<T, 2>& a, int k) {
  if (!a.allocated() || k < a.lbound(2) || k > a.ubound(2) || a.size() == 0) return {};
  return {a.data() + static_cast<std::size_t>(a.extent(1)) * static_cast<std::size_t>(k - a.lbound(2)),
          static_cast<std::size_t>(a.extent(1))};
}

// The values of real variable k (as many as it holds).
std::vector<float> real_values(int k) {
  std::vector<float> v;
  const auto& reals = TOP_COMMON::VARS.REALS;
  if (k < 1 || k > reals.N || k > reals.DAT.ubound()) return v;
  const auto& var = reals.DAT(k);
  for (int i = 1; i <= var.NVAL; ++i) v.push_back(velk::frame::rvar(k, i));
  return v;
}

// Whether residue r of template e is not joined to residue r + 1 in the
// template's structure as the restraint generators read it (its C-alpha
// atoms more than 4.2 A apart); false when that structure is not in
// memory, or either C-alpha is missing.
bool template_broken_after(int e, int r) {
  namespace MD = MDT_DAT_COMMON;
  namespace A = ALIGN_COMMON;
  if (!MD::ACCEPTS.allocated() || e < 1 || e > MD::ACCEPTS.ubound() || !MD::ACCEPTS(e)) return false;
  if (!MD::IATMR1N.allocated() || e > MD::IATMR1N.ubound(2) || e > MD::NATMN.ubound() || e > A::NRESN.ubound())
    return false;
  const int nres = std::min(A::NRESN(e), MD::IATMR1N.ubound(1)), natm = std::min(MD::NATMN(e), MD::XN.ubound(1));
  if (r < 1 || r + 1 > nres || e > MD::XN.ubound(2)) return false;
  const std::span<const int> first(&MD::IATMR1N(1, e), static_cast<std::size_t>(nres));
  auto ca = [&](int res) {
    const int f = first[static_cast<std::size_t>(res - 1)];
    const int n = ATOM_RESIDUE_ROUTINES::NATMRES(first, res, nres, natm);
    for (int a = std::max(f, 1); a >= 1 && a <= std::min(f + n - 1, natm); ++a)
      if (velk::trimmed(MD::ATMNAMN(a, e)) == "CA" && ALGEBRA_ROUTINES::DEFINED_R(MD::XN(a, e))) return a;
    return 0;
  };
  const int a = ca(r), b = ca(r + 1);
  if (a == 0 || b == 0) return false;
  return ALGEBRA_ROUTINES::DIST1(MD::XN(a, e), MD::YN(a, e), MD::ZN(a, e), MD::XN(b, e), MD::YN(b, e), MD::ZN(b, e)) >
         kTemplateBreak;
}

PICK_ATOMS_MODULE::ModelView model_view() {
  using namespace MODEL_COMMON;
  return {NATM, NRES, all(X), all(Y), all(Z), all(ATMNAM), all(RESNAM), all(RESNUM), all(CHAIN), all(IRESATM),
          all(IATMR1)};
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

// pick_atoms: a search on selection set k (integer 55, clamped to 1..3).
void ACT42() {
  using namespace MODEL_COMMON;
  using velk::frame::ivar;
  using velk::frame::rvar;
  using velk::frame::svar;
  const int k = std::clamp(ivar(55), 1, 3);
  velk::frame::set_ivar(55, k, "act42");

  PICK_ATOMS_MODULE::Keywords kw;
  kw.status = svar(57);
  kw.from = svar(59);
  kw.search = svar(56);
  kw.segment1 = svar(58, 1);
  kw.segment2 = svar(58, 2);
  kw.centre1 = svar(54, 1);
  kw.centre2 = svar(54, 2);
  kw.radius = rvar(56);
  for (int i = 0; i < 5; ++i) kw.slab[static_cast<std::size_t>(i)] = rvar(57, i + 1);
  kw.res_types = svar(33);
  kw.atom_types = svar(34);
  kw.mode = svar(55);
  kw.widen_insert = ivar(48, 1);
  kw.widen_delete = ivar(48, 2);
  kw.loop_min = ivar(80, 1);
  kw.loop_max = ivar(80, 2);

  auto indats = column(INDATS, k);
  auto picatm = column(PICATM, k);
  auto picres = column(PICRES, k);
  if (static_cast<int>(std::min(indats.size(), picatm.size())) < NATM ||
      std::min({X.size(), Y.size(), Z.size(), ATMNAM.size(), IRESATM.size()}) < static_cast<std::size_t>(NATM) ||
      static_cast<int>(picres.size()) < NRES) {
    IO_ROUTINES::WRTMSG(223, "act42", {.I1 = NATM, .I2 = static_cast<int>(indats.size()), .S1 = "MAXATM"});
    return;
  }
  namespace A = ALIGN_COMMON;
  const PICK_ATOMS_MODULE::AlignmentView aln{
      whole(A::IALN), A::IALN.extent(1), A::NALN, A::IALN.extent(2),
      static_cast<int>(velk::frame::svalues(36).size()), A::NOALN, template_broken_after};
  PICK_ATOMS_MODULE::PICK_ATOMS(6, kw, model_view(), aln, indats, picatm, NATMS(k), picres);
  if (k == 1)
    PICK_ATOMS_MODULE::ADDPSD(indats, NATMS(1), NATMSP, NATM, PSEUDO_COMMON::NPSEUDO, all(PSEUDO_COMMON::NPSDEF),
                              all(PSEUDO_COMMON::IPSD), all(PSEUDO_COMMON::INDPSD), static_cast<int>(indats.size()));
  PICK_ATOMS_MODULE::DISPSEL(6, picres, NRES, all(RESNAM), all(RESNUM), all(CHAIN));
}

// pick_restraints: cutoffs per group (real 54), minimum of selected atoms
// (integer 67), add to the selection (logical 40).
void ACT63() {
  using namespace RESTR_COMMON;
  using namespace MODEL_COMMON;
  const std::vector<float> cutoffs = real_values(54);
  // A model whose pseudo atoms were never placed may still hold NATMP 0;
  // its real atoms are atoms all the same.
  const int natmp = std::min({std::max(NATMP, NATM), static_cast<int>(IRESATM.size()), PICATM.extent(1)});
  PICK_RESTRAINTS_MODULE::PICK_RESTRAINTS(NATMSP, NCSR, whole(ITCSR), all(INDCSR), NICSR, all(INDATM), all(IATM),
                                          cutoffs, all(IRESATM), natmp,
                                          NRANG1, NRANG2, all(PCSR), all(IPCSR), velk::frame::ivar(67),
                                          velk::frame::lvar(40), column(PICATM, 1), RESTRAINT_CONSTANTS::NCSRDESC);
}

// add_restraint: numbers in real 55, atom identifiers in string 53.
void ACT66() {
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  ALLOC_ROUTINES::UPDATE_MAXCNS(velk::frame::ivar(6, 5), 0);
  const std::vector<float> values = real_values(55);
  std::vector<std::string> ids;
  for (const auto& s : velk::frame::svalues(53)) ids.push_back(velk::fit(s, 150));
  // Room for the item's atoms and parameters beside those stored.
  const int natoms = RESTR_COMMON::NATMCNS + static_cast<int>(ids.size());
  const int nprm = RESTR_COMMON::NPRMCNS + static_cast<int>(values.size());
  if (natoms > DA::MATMCNS) {
    DA::MATMCNS = natoms;
    ALLOC_ROUTINES::AMATMCNS(0, DA::MATMCNS, RESTR_COMMON::INDATM);
  }
  if (nprm > DA::MPRMCNS) {
    DA::MPRMCNS = nprm;
    ALLOC_ROUTINES::AMPRMCNS(0, DA::MPRMCNS, RESTR_COMMON::PCSR);
  }
  ADD_RESTRAINT_MODULE::ADD_RESTRAINT(ids, static_cast<int>(ids.size()), values, static_cast<int>(values.size()));
}

// reindex_restraints: from the second model to the current one.
void ACT72() {
  using namespace MODEL_COMMON;
  using namespace MODEL2_COMMON;
  using namespace RESTR_COMMON;
  REINDEX_RESTRAINTS_MODULE::REINDEX_RESTRAINTS(NRES, NRES2, all(ATMNAM), all(IATMR1), NATM, all(ATM2NAM), NATM2,
                                                all(IRESATM), all(KATMR1), NICSR, NCSR, whole(ITCSR), all(IATM),
                                                all(INDATM), all(INDCSR), RESTRAINT_CONSTANTS::NCSRDESC);
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

// define_symmetry: add and continue switches (logical 56), weight (real 52).
void ACT93() {
  using namespace SYMMETRY_COMMON;
  namespace M = MODEL_COMMON;
  const int need = 2 * std::max(DYNAMIC_ALLOCATION_COMMON::MAXATM, 1);
  // The three pair tables share one capacity.
  for (auto* t : {&IATSYM1, &IATSYM2})
    if (t->extent() < need) ALLOC_ROUTINES::ALLOC1INT(*t, 1, need, true, "act93", "iatsym");
  if (WGHSYM.extent() < need) ALLOC_ROUTINES::ALLOC1REAL(WGHSYM, 1, need, true, "act93", "wghsym");
  const auto s2 = column(M::INDATS, 2), s3 = column(M::INDATS, 3);
  DEFINE_SYMMETRY_MODULE::DEFINE_SYMMETRY(s2.empty() ? 0 : M::NATMS(2), s3.empty() ? 0 : M::NATMS(3), NSEGSYM,
                                          NATMSYM, all(ISEGSYM), all(IATSYM1), s2, s3, all(IATSYM2), all(WGHSYM),
                                          velk::frame::lvar(56, 1), velk::frame::lvar(56, 2), velk::frame::rvar(52),
                                          MOST_CONSTANTS::MSEGSYM);
}

// make_region: accessibility threshold (real 80), patch size (integer 79),
// random seed (integer 37, updated).
void ACT106() {
  using namespace MODEL_COMMON;
  if (std::min({BISO.size(), X.size(), Y.size(), Z.size(), ATMACC.size()}) < static_cast<std::size_t>(NATM)) return;
  int seed = velk::frame::ivar(37);
  MAKE_REGION_MODULE::MAKE_REGION(NATM, all(BISO), all(X), all(Y), all(Z), all(ATMACC), velk::frame::rvar(80),
                                  velk::frame::ivar(79), seed);
  velk::frame::set_ivar(37, seed, "act106");
}

}  // namespace TOP_ACT2_ROUTINES
