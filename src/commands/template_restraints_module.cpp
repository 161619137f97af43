// Dihedral and distance restraints from templates, and the omega deletion
// and check.
#include "commands/template_restraints_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/energy_module.h"
#include "commands/side_chain_start.h"
#include "commands/spline_restraints_module.h"
#include "definitions/align_common.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/equiv_common.h"
#include "definitions/hash_common.h"
#include "definitions/residues_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/mdt_routines.h"
#include "routines/nonb_pairs_routines.h"
#include "routines/restraint_routines.h"
#include "routines/string_routines.h"
#include "routines/template_restraint_routines.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"

namespace {

namespace R = RESTR_COMMON;
namespace M = MODEL_COMMON;
namespace AL = ALIGN_COMMON;

using MAKE_RESTRAINTS_MODULE::csp;
using MAKE_RESTRAINTS_MODULE::sp;

// Parameters one spline conversion may produce (2 N + 6 for N points).
constexpr int kSplineCapacity = 10000;
// Pairs per bucket of the excluded-pair hash.
constexpr int kBucketCapacity = 4;

// The checks every new template-derived restraint passes.
void check_new(int i, std::string_view tag) {
  constexpr int LD = RESTRAINT_CONSTANTS::NCSRDESC;
  CHECK_ROUTINES::CHK_RSR_MEAN(csp(R::ITCSR), sp(R::PCSR), i, 0, csp(R::IPCSR), 40.0f, LD, tag);
}
void check_consistency(int i, std::string_view tag) {
  constexpr int LD = RESTRAINT_CONSTANTS::NCSRDESC;
  CHECK_ROUTINES::CHK_RSR_CONSISTENCY(csp(R::INDATM), M::NATM, 0, csp(R::ITCSR), i, csp(R::IATM), csp(R::PCSR), 0,
                                      csp(R::IPCSR), LD, tag);
}

// The newest restraint thinned with the settings' cutoff; when it stays,
// its separation checked, merged into one harmonic term where its
// templates agree (merge_spread above 0; distances only), turned into a
// spline when it keeps more than one component and the settings ask for
// splines, and checked for consistency.
template <class Settings>
void finish_newest(const Settings& s, std::string_view tag, float merge_spread = 0.0f) {
  bool kept = false;
  RESTRAINT_ROUTINES::RMBASIS(s.cutoff, kept);
  if (!kept) return;
  check_new(R::NCSR, tag);
  if (merge_spread > 0.0f) RESTRAINT_ROUTINES::MERGE_AGREEING(merge_spread);
  if (s.spline && R::ITCSR(2, R::NCSR) > 1)
    SPLINE_RESTRAINTS_MODULE::SPLINELAST(R::NCSR, s.nb, s.spline_range, s.spline_min_points, kSplineCapacity,
                                         s.spline_dx);
  check_consistency(R::NCSR, tag);
}

// The dihedral type of omega (CA C +N +CA) in the residue dihedral library.
constexpr int kOmega = 4;

// Template t's peptide from its residue r to r + 1 is cis before a proline,
// r + 1 being aligned to the model's next residue, which is no proline.
// The cis is the proline's; the model's peptide there is trans in nearly
// every protein, and its coordinates are not copied from that template
// either (TRANSFER_XYZ).  Such a template gives the model's omega no class.
bool cis_proline_for_other(int i, int r, int t, int e) {
  namespace MD = MDT_DAT_COMMON;
  const int next = M::IRESATM(M::IDIHRES(4, kOmega, i));
  if (next != i + 1 || next > M::NRES || velk::trimmed(M::RESNAM(next)) == "PRO") return false;
  if (RESIDUES_COMMON::IPROTYP == 0 || r + 1 > AL::NRESN(t) || AL::IRESTYPN(r + 1, t) != RESIDUES_COMMON::IPROTYP)
    return false;
  const int pn = AL::INVALN(next, e);
  if (pn < 1 || AL::IALN(pn, t) != r + 1) return false;
  const float omega = MD::DIH(r, kOmega, t);
  return ALGEBRA_ROUTINES::DEFINED_R(omega) &&
         std::fabs(omega) < ENERGY_MODULE::CIS_OMEGA * ALGEBRA_ROUTINES::DEG_PER_RAD;
}

// One row of the feature and class tables per template aligned to model
// residue i at position p (identity, class probabilities, local
// similarity); the number of rows.  For omega (d == kOmega) a template
// whose cis peptide belongs to a proline the model does not have gives no
// row (cis_proline_for_other).
int template_rows(int i, int p, int e, int igroup, std::span<const float> q, velk::FArray<float, 2>& F,
                  velk::FArray<float, 2>& P, int d = 0) {
  namespace MD = MDT_DAT_COMMON;
  int n = 0;
  if (p < 1) return 0;
  for (int t = 1; t <= e - 1; ++t) {
    const int r = AL::IALN(p, t);
    if (r == 0) continue;
    if (d == kOmega && cis_proline_for_other(i, r, t, e)) continue;
    ++n;
    F(n, 3) = MD::FRACTGLSIM(t, e);
    RESTRAINT_ROUTINES::GETPDF({.IP1 = t, .IP2 = e, .IR1 = r, .IR2 = i, .IPOS = p, .JPOS = p}, e, igroup, q, P, n);
    const std::span<const int> ngh(&MD::INEIGH(1, r, t), 50);
    F(n, 5) = MDT_ROUTINES::SIMLOC(MD::NEIGH(r, t), ngh, t, e);
  }
  return n;
}

// The class weights of omega for a residue no template covers: a peptide
// to a residue other than proline is taken as trans alone.  The library's
// cis weight of a residue type counts every peptide that follows it, the
// cis ones being before prolines almost all; for a type whose cis share
// passes the thinning (Trp, about 4 %) the restraint kept a cis well only
// a few units above trans, and a peptide caught in it while its run is
// built stays cis.  The weights of classes centred within 90 degrees of
// 0 are set to 0; before a proline, and when no trans class would be
// left, the library's weights stand.
std::span<const float> omega_weights(int i, std::span<const float> W0, std::span<const float> A, int N,
                                     std::array<float, RESIDUES_CONSTANTS::MDIHOPT>& out) {
  const int next = M::IRESATM(M::IDIHRES(4, kOmega, i));
  if (next < 1 || next > M::NRES || velk::trimmed(M::RESNAM(next)) == "PRO") return W0;
  bool trans = false;
  for (int k = 0; k < static_cast<int>(out.size()); ++k) {
    const bool cis = k < N && std::cos(A[k]) > 0.0f;  // the means are in radians
    out[k] = cis ? 0.0f : W0[k];
    trans = trans || (k < N && !cis && W0[k] > 0.0f);
  }
  return trans ? std::span<const float>(out) : W0;
}

// Chi1 and chi2 of a proline are dihedrals of its ring, which its bonds
// and angles close.  A ring is puckered one way or the other (chi1 near
// +30 or -30 degrees) or lies nearly flat between, and the class the
// template's ring falls in says little about which way the target's is
// puckered: drawn to the mean of the template's class, a nearly flat
// template ring was puckered the way the true ring was not.  A proline
// under template prolines is held at the templates' own ring instead:
// one Gaussian per template at its dihedral, with the deviation of the
// library class nearest to it, the templates weighed alike.  False when
// no template proline gives the dihedral (the class restraint is made
// then).
constexpr int kChi1 = 5, kChi2 = 6;
bool proline_ring(const R_DIHEDRAL_MODULE::Settings& s, int i, int e, int d, std::span<const float> A,
                  std::span<const float> S, int N, const velk::FArray<float, 2>& F,
                  const velk::FArray<float, 2>& P) {
  constexpr int MD = RESIDUES_CONSTANTS::MDIHOPT;
  if ((d != kChi1 && d != kChi2) || s.ignore_templates || AL::IRESTYPN(i, e) != RESIDUES_COMMON::IPROTYP) return false;
  const int p = AL::INVALN(i, e);
  if (p < 1 || p > AL::NALN) return false;
  std::array<std::string, 4> own;
  std::array<std::string_view, 4> names;
  for (int k = 0; k < 4; ++k) {
    own[static_cast<std::size_t>(k)] = std::string(velk::trimmed(M::ATMNAM(M::IDIHRES(k + 1, d, i))));
    names[static_cast<std::size_t>(k)] = own[static_cast<std::size_t>(k)];
  }
  std::array<float, MD> w{}, a{}, sd{};
  int m = 0;
  for (int t = 1; t < e && m < MD; ++t) {
    const int r = AL::IALN(p, t);
    if (r < 1 || AL::IRESTYPN(r, t) != RESIDUES_COMMON::IPROTYP) continue;
    const auto v = SIDE_CHAIN_START_MODULE::TEMPLATE_DIHEDRAL(i, e, t, names);
    if (!v) continue;
    int nearest = 0;
    for (int k = 1; k < N; ++k)
      if (std::cos(*v - A[static_cast<std::size_t>(k)]) > std::cos(*v - A[static_cast<std::size_t>(nearest)]))
        nearest = k;
    a[static_cast<std::size_t>(m)] = *v;
    sd[static_cast<std::size_t>(m)] = S[static_cast<std::size_t>(nearest)];
    ++m;
  }
  if (m == 0) return false;
  std::fill_n(w.begin(), m, 1.0f / static_cast<float>(m));
  if (RESTRAINT_ROUTINES::ADDCC1(d, s.group, s.local, w, a, sd, m, i, F, 0, P, MDT_MDT_COMMON::NBINX))
    finish_newest(s, "r_dihedral");
  return true;
}

}  // namespace

namespace R_DIHEDRAL_MODULE {

void R_DIHEDRAL(const Settings& s, int e) {
  namespace DL = DIHLIB_COMMON;
  namespace MD = MDT_DAT_COMMON;
  constexpr std::string_view tag = "r_dihedral";
  const int d = s.d;
  const int rows = std::max(e, 1);
  velk::FArray<float, 2> F = velk::fixed2<float>(rows, RESTRAINT_ROUTINES::NFCOL);
  velk::FArray<float, 2> P = velk::fixed2<float>(rows, RESTRAINT_ROUTINES::MAXCLS);
  const std::span<const bool> pick(&M::PICATM(1, 1), static_cast<std::size_t>(M::PICATM.extent(1)));
  for (int i = 1; i <= M::NRES; ++i) {
    // A defined dihedral whose atoms are selected.
    if (!ALGEBRA_ROUTINES::DEFINED_I(M::IDIHRES(1, d, i))) continue;
    const int atoms[4] = {M::IDIHRES(1, d, i), M::IDIHRES(2, d, i), M::IDIHRES(3, d, i), M::IDIHRES(4, d, i)};
    const int nsel = RESTRAINT_ROUTINES::NSELAT(atoms, 4, pick, M::NATM);
    if (nsel != 4 && nsel < s.min_selected) continue;
    // One row per template aligned to the residue.
    const int rt = AL::IRESTYPN(i, e), p = AL::INVALN(i, e);
    if (rt < 1 || rt > DL::NDIHOPT.ubound(2)) continue;
    const int N = std::min(DL::NDIHOPT(d, rt), RESIDUES_CONSTANTS::MDIHOPT);
    if (N < 1) continue;
    const std::span<const float> W0(&DL::WDIHLIB(1, d, rt), static_cast<std::size_t>(RESIDUES_CONSTANTS::MDIHOPT));
    const std::span<const float> A(&DL::ADIHLIB(1, d, rt), W0.size());
    const std::span<const float> S(&DL::SDIHLIB(1, d, rt), W0.size());
    if (proline_ring(s, i, e, d, A, S, N, F, P)) continue;
    const int n = s.ignore_templates ? 0 : template_rows(i, p, e, s.igroup, W0, F, P, d);
    // Omega without template: trans alone before a residue other than
    // proline (omega_weights).
    std::array<float, RESIDUES_CONSTANTS::MDIHOPT> trans_only{};
    const std::span<const float> W = d == kOmega && n == 0 ? omega_weights(i, W0, A, N, trans_only) : W0;
    // The restraint, thinned.
    if (!RESTRAINT_ROUTINES::ADDCC1(d, s.group, s.local, W, A, S, N, i, F, n, P, MDT_MDT_COMMON::NBINX)) continue;
    // Separation check, spline, consistency.
    finish_newest(s, tag);
  }
}

}  // namespace R_DIHEDRAL_MODULE

namespace R_PHI_PSI_BINORMAL_MODULE {

void R_PHI_PSI_BINORMAL(const R_DIHEDRAL_MODULE::Settings& s, int mode, int e) {
  namespace CC = CMPCSR_COMMON;
  namespace MD = MDT_DAT_COMMON;
  constexpr std::string_view tag = "r_phi_psi_binormal";
  constexpr int NC = RESIDUES_CONSTANTS::MAXMNCH, NW = RESIDUES_CONSTANTS::MWRESTYP;
  const int rows = std::max(e, 1);
  const int N = std::min(CC::NMNCH, NC);
  velk::FArray<float, 2> F = velk::fixed2<float>(rows, RESTRAINT_ROUTINES::NFCOL);
  velk::FArray<float, 2> P = velk::fixed2<float>(rows, RESTRAINT_ROUTINES::MAXCLS);
  velk::FArray<float, 2> AM = velk::fixed2<float>(NC, 2), SM = velk::fixed2<float>(NC, 2);
  const std::span<const bool> pick(&M::PICATM(1, 1), static_cast<std::size_t>(M::PICATM.extent(1)));
  for (int i = 1; i <= M::NRES; ++i) {
    if (!ALGEBRA_ROUTINES::DEFINED_I(M::IDIHRES(1, 2, i)) || !ALGEBRA_ROUTINES::DEFINED_I(M::IDIHRES(1, 3, i))) continue;
    int nsel = 0;
    for (int d : {2, 3}) {
      const int atoms[4] = {M::IDIHRES(1, d, i), M::IDIHRES(2, d, i), M::IDIHRES(3, d, i), M::IDIHRES(4, d, i)};
      nsel += RESTRAINT_ROUTINES::NSELAT(atoms, 4, pick, M::NATM);
    }
    if (nsel != 8 && nsel < s.min_selected) continue;
    const int rt = AL::IRESTYPN(i, e), p = AL::INVALN(i, e);
    const int rp = AL::IRESTYPN(std::max(i - 1, 1), e), rn = AL::IRESTYPN(std::min(i + 1, AL::NRESN(e)), e);
    if (rt < 1 || rt > CC::WMNCH.ubound(2) || N < 1) continue;
    const std::span<const float> q(&CC::WMNCH(1, rt), static_cast<std::size_t>(NC));
    const int n = s.ignore_templates ? 0 : template_rows(i, p, e, s.igroup, q, F, P);
    // The library weights; the neighbour-dependent tables hold the first
    // NW residue types only, and are never read beyond them.
    std::vector<float> W0(static_cast<std::size_t>(NC), 0.0f);
    const bool in_tables = rt <= NW && rp >= 1 && rp <= NW && rn >= 1 && rn <= NW;
    for (int k = 1; k <= NC; ++k) {
      switch (mode) {
        case 1: W0[k - 1] = CC::WMNCH(k, rt); break;
        case 2: W0[k - 1] = in_tables ? CC::WMNCH2(k, rt, rp) : CC::WMNCH(k, rt); break;
        case 3: W0[k - 1] = in_tables ? CC::WMNCH3(k, rt, rn) : CC::WMNCH(k, rt); break;
        case 4: W0[k - 1] = in_tables ? CC::WMNCH4(k, rt, rp + NW * (rn - 1)) : CC::WMNCH(k, rt); break;
        default: break;
      }
    }
    if (mode < 1 || mode > 4) {
      IO_ROUTINES::WRTMSG(235, tag, {.I1 = mode});
      continue;
    }
    for (int k = 1; k <= NC; ++k)
      for (int j = 1; j <= 2; ++j) {
        AM(k, j) = CC::AMNCH(j, k, rt);
        SM(k, j) = CC::SMNCH(j, k, rt);
      }
    const std::span<const float> corr(&CC::RMNCH(1, rt), static_cast<std::size_t>(NC));
    if (!RESTRAINT_ROUTINES::ADDCC3(2, 3, s.group, s.local, W0, AM, SM, corr, N, i, F, n, P, MDT_MDT_COMMON::NBINX))
      continue;
    bool kept = false;
    RESTRAINT_ROUTINES::RMBASIS(s.cutoff, kept);
    if (!kept) continue;
    check_new(R::NCSR, tag);
    check_consistency(R::NCSR, tag);
  }
}

}  // namespace R_PHI_PSI_BINORMAL_MODULE

namespace R_DISTANCE_MODULE {

int IEQVATM(std::string_view x, int T, int S, std::span<const std::string> names, int n) {
  namespace EQ = EQUIV_COMMON;
  if (T == S) return STRING_ROUTINES::IFINDWORD(x, names, n);
  if (T < 1 || S < 1 || T > EQ::MEQVRES || S > EQ::MEQVRES) {
    const int blk = RESIDUES_COMMON::IBLKTYP;
    return (blk > 0 && (T == blk || S == blk)) ? STRING_ROUTINES::IFINDWORD(x, names, n) : 0;
  }
  // The model atom is found among the model type's atoms of the pair and
  // its partner is taken from the template type's list.
  const int count = std::clamp(EQ::NATMEQV(T, S), 0, EQ::MEQVATM);
  const std::span<const std::string> own(&EQ::ATMEQV(1, T, S), static_cast<std::size_t>(EQ::MEQVATM));
  const int q = STRING_ROUTINES::IFINDWORD(x, own, count);
  if (q == 0) return 0;
  return STRING_ROUTINES::IFINDWORD(EQ::ATMEQV(q, S, T), names, n);
}

namespace {

// Model residue type T and template residue type S are one type or of one
// side-chain shape (types by their one-letter codes in RESIDUES_COMMON, so
// that two types of one code, a residue and its modified form, count as
// one).
bool like_shape(int T, int S) {
  if (T == S) return true;
  const auto code = [](int type) {
    if (type < 1 || type > RESIDUES_COMMON::MODRES.ubound()) return ' ';
    const std::string& c = RESIDUES_COMMON::MODRES(type);
    return c.empty() ? ' ' : c.front();
  };
  const char t = code(T), s = code(S);
  return (t != ' ' && t == s) || SIDE_CHAIN_START_MODULE::SAME_SHAPE(t, s);
}

// True when the residue of template t aligned to model residue i (entry
// e) holds its chi1 between the rotamers of the model residue's type
// (BETWEEN_CHI1_CLASSES), measured on the atoms of the model residue's
// chi1 names; false when the template residue lacks one of them.
bool template_between_classes(int i, int e, int t) {
  std::array<std::string_view, 4> names{};
  for (int j = 0; j < 4; ++j) {
    const int a = M::IDIHRES(j + 1, 5, i);
    if (a < 1 || a > M::NATM) return false;
    names[static_cast<std::size_t>(j)] = velk::trimmed(M::ATMNAM(a));
  }
  const auto chi1 = SIDE_CHAIN_START_MODULE::TEMPLATE_DIHEDRAL(i, e, t, names);
  return chi1 && SIDE_CHAIN_START_MODULE::BETWEEN_CHI1_CLASSES(*chi1, M::IRESTYP(i));
}

}  // namespace

void GETINDSN(int s, int e, bool same_shape) {
  namespace MD = MDT_DAT_COMMON;
  auto& I = MD::INDATS2N;
  if (!I.allocated() || s < 1 || s > 2) return;
  const int ntpl = std::min(e - 1, I.ubound(3));
  const int nsel = std::min(M::NATMS(s + 1), I.ubound(2));
  for (int t = 1; t <= ntpl; ++t)
    for (int k = 1; k <= I.ubound(2); ++k) I(s, k, t) = 0;
  for (int t = 1; t <= ntpl; ++t) {
    // A template whose structure is not in memory has no atoms to offer.
    if (!MD::ACCEPTS.allocated() || t > MD::ACCEPTS.ubound() || !MD::ACCEPTS(t)) continue;
    const int nres = AL::NRESN(t), natm = MD::NATMN(t);
    const std::span<const int> first(&MD::IATMR1N(1, t), static_cast<std::size_t>(std::max(nres, 0)));
    for (int k = 1; k <= nsel; ++k) {
      const int a = M::INDATS(k, s + 1);
      const int ra = M::IRESATM(a), p = AL::INVALN(ra, e);
      if (p < 1 || p > AL::NALN) continue;
      const int r = AL::IALN(p, t);
      if (r < 1 || r > nres) continue;
      const int f = first[static_cast<std::size_t>(r - 1)];
      const int n = ATOM_RESIDUE_ROUTINES::NATMRES(first, r, nres, natm);
      if (f < 1 || n < 1 || f + n - 1 > natm) continue;
      const std::span<const std::string> names(&MD::ATMNAMN(f, t), static_cast<std::size_t>(n));
      const int T = M::IRESTYP(ra), S = AL::IRESTYPN(r, t);
      if (same_shape && !SIDE_CHAIN_START_MODULE::FIXED_BY_CHI1(M::ATMNAM(a)) &&
          (!like_shape(T, S) || template_between_classes(ra, e, t)))
        continue;
      const int i = IEQVATM(M::ATMNAM(a), T, S, names, n);
      if (i > 0) I(s, k, t) = f + i - 1;
    }
  }
}

namespace {

// One template's share of a selection atom: the equivalent atom's
// coordinates and the template residue that holds it (0: none, or no
// defined coordinates).
struct TemplateAtom {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  int residue = 0;
};

// The template atoms of every atom of selection s + 1, k-major: entry
// (k - 1) * ntpl + t - 1.
std::vector<TemplateAtom> template_atoms(int s, int ntpl, int e) {
  namespace MD = MDT_DAT_COMMON;
  const int nsel = M::NATMS(s + 1);
  std::vector<TemplateAtom> out(static_cast<std::size_t>(nsel) * static_cast<std::size_t>(ntpl));
  for (int k = 1; k <= nsel; ++k) {
    const int p = AL::INVALN(M::IRESATM(M::INDATS(k, s + 1)), e);
    for (int t = 1; t <= ntpl; ++t) {
      const int a = MD::INDATS2N(s, k, t);
      if (a < 1) continue;
      const float x = MD::XN(a, t), y = MD::YN(a, t), z = MD::ZN(a, t);
      // No restraint comes from a template atom without coordinates.
      if (!ALGEBRA_ROUTINES::DEFINED_R(x) || !ALGEBRA_ROUTINES::DEFINED_R(y) || !ALGEBRA_ROUTINES::DEFINED_R(z)) continue;
      out[static_cast<std::size_t>(k - 1) * ntpl + t - 1] = {x, y, z, AL::IALN(p, t)};
    }
  }
  return out;
}

}  // namespace

void R_DISTANCE(const Settings& s, int e) {
  namespace MD = MDT_DAT_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  namespace H = HASH_COMMON;
  constexpr std::string_view tag = "r_distance";
  // Nothing to do without both selections.
  const int n2 = M::NATMS(2), n3 = M::NATMS(3);
  if (n2 <= 0 || n3 <= 0 || e < 1) return;
  if (!MD::INDATS2N.allocated() || std::max(n2, n3) > MD::INDATS2N.ubound(2) || e - 1 > MD::INDATS2N.ubound(3)) {
    IO_ROUTINES::WRTMSG(223, tag,
                        {.I1 = std::max(n2, n3), .I2 = MD::INDATS2N.allocated() ? MD::INDATS2N.ubound(2) : 0,
                         .S1 = "MAXATM"});
    return;
  }
  // The model is entry e.
  if (!MDT_ROUTINES::MODEL_TO_ENTRY(e, tag)) return;
  // The template structures, their neighbours and accessibilities.
  const int ntpl = e - 1;
  const auto& r = s.reading;
  if (ntpl >= 1 && !r.ATMCODES.empty()) {
    if (!MD::ACCEPTS.allocated() || MD::ACCEPTS.extent() < ntpl) {
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = ntpl, .I2 = MD::ACCEPTS.extent(), .S1 = "MAXSEQ"});
      return;
    }
    const std::span<bool> accept(MD::ACCEPTS.data(), MD::ACCEPTS.size());
    GETDATA_ROUTINES::RDABRK(11, r.LSEQ, r.DIRS, ntpl, AL::NALN, accept, r.PROTTYP, r.ATMCODES, r.ATMFULL, r.RANGE,
                             r.ALNCHN, r.A);
    GETDATA_ROUTINES::MKANGH(ntpl, accept, r.ATMFULL, r.RANGE, r.ALNCHN, r.A, r.S);
    GETDATA_ROUTINES::MKAPSA(ntpl, accept, r.ATMFULL, r.RANGE, r.ALNCHN, r.A, r.S);
  }
  // The identity of every pair of entries.
  MDT_ROUTINES::IDBIN(e, {}, {}, -1);
  // Equivalent atoms.
  GETINDSN(1, e, s.same_shape_side_chains);
  GETINDSN(2, e, s.same_shape_side_chains);

  // Once per call: per template the gap distance of every alignment
  // position and the local similarity of every residue, and the
  // coordinates of the equivalent atoms; the pair loop only looks them up.
  const int naln = AL::NALN;
  std::vector<float> gapd(static_cast<std::size_t>(std::max(ntpl, 0)) * (naln + 1), 0.0f);
  std::vector<std::vector<float>> locsim(static_cast<std::size_t>(std::max(ntpl, 0)));
  for (int t = 1; t <= ntpl; ++t) {
    for (int p = 1; p <= naln; ++p)
      gapd[static_cast<std::size_t>(t - 1) * (naln + 1) + p] = static_cast<float>(MDT_ROUTINES::IGAP(p, t, e, naln));
    const bool in_memory = MD::ACCEPTS.allocated() && t <= MD::ACCEPTS.ubound() && MD::ACCEPTS(t);
    const int nres = in_memory ? AL::NRESN(t) : 0;
    auto& ls = locsim[static_cast<std::size_t>(t - 1)];
    ls.assign(static_cast<std::size_t>(nres) + 1, 0.0f);
    for (int i = 1; i <= nres; ++i) {
      const std::span<const int> ngh(&MD::INEIGH(1, i, t), 50);
      ls[static_cast<std::size_t>(i)] = MDT_ROUTINES::SIMLOC(MD::NEIGH(i, t), ngh, t, e);
    }
  }
  const std::vector<TemplateAtom> A2 = template_atoms(1, ntpl, e), A3 = template_atoms(2, ntpl, e);

  // Every pair of the two selections that some template brings
  // within the limit, in the order of the two selection lists.  A pair
  // no template brings that close fails the limit test below, so only the
  // partners a cell search of each template finds are tried.
  const int rows = std::max(ntpl, 1);
  velk::FArray<float, 2> F = velk::fixed2<float>(rows, RESTRAINT_ROUTINES::NFCOL);
  std::vector<float> dist(static_cast<std::size_t>(rows));
  const float limit = s.limit;
  const bool every_pair = s.every_pair || !std::isfinite(limit);
  std::vector<NONB_PAIRS_ROUTINES::CellGrid> grids;
  if (!every_pair)
    for (int t = 0; t < ntpl; ++t) {
      std::vector<float> x(static_cast<std::size_t>(n3), ALGEBRA_ROUTINES::UNDEF_R), y = x, z = x;
      for (int l = 0; l < n3; ++l) {
        const TemplateAtom& b = A3[static_cast<std::size_t>(l) * ntpl + t];
        if (b.residue < 1) continue;
        x[static_cast<std::size_t>(l)] = b.x;
        y[static_cast<std::size_t>(l)] = b.y;
        z[static_cast<std::size_t>(l)] = b.z;
      }
      grids.emplace_back(x, y, z, n3, limit);
    }
  std::vector<int> partners, seen(static_cast<std::size_t>(n3) + 1, 0);
  for (int k = 1; k <= n2; ++k) {
    const int a = M::INDATS(k, 2), ra = M::IRESATM(a), pa = AL::INVALN(ra, e);
    const TemplateAtom* ta = A2.data() + static_cast<std::size_t>(k - 1) * ntpl;
    partners.clear();
    if (every_pair) {
      for (int l = 1; l <= n3; ++l) partners.push_back(l);
    } else {
      for (int t = 0; t < ntpl; ++t) {
        if (ta[t].residue < 1) continue;
        grids[static_cast<std::size_t>(t)].NEAR(ta[t].x, ta[t].y, ta[t].z, [&](int l) {
          const TemplateAtom& b = A3[static_cast<std::size_t>(l - 1) * ntpl + t];
          if (seen[static_cast<std::size_t>(l)] == k ||
              !(ALGEBRA_ROUTINES::DIST1(ta[t].x, ta[t].y, ta[t].z, b.x, b.y, b.z) <= limit))
            return;
          seen[static_cast<std::size_t>(l)] = k;
          partners.push_back(l);
        });
      }
      std::sort(partners.begin(), partners.end());
    }
    for (int l : partners) {
      const int b = M::INDATS(l, 3);
      if (a == b) continue;
      const int rb = M::IRESATM(b);
      if (!RESTRAINT_ROUTINES::COVALENT_DIST_PEPT2(rb, ra, s.signed_span, R::NRANG1, R::NRANG2)) continue;
      const TemplateAtom* tb = A3.data() + static_cast<std::size_t>(l - 1) * ntpl;
      // The distances first: most pairs are far apart in every template.
      int n = 0;
      for (int t = 0; t < ntpl; ++t) {
        if (ta[t].residue < 1 || tb[t].residue < 1) continue;
        dist[static_cast<std::size_t>(n++)] = ALGEBRA_ROUTINES::DIST1(ta[t].x, ta[t].y, ta[t].z, tb[t].x, tb[t].y, tb[t].z);
      }
      if (!RESTRAINT_ROUTINES::ACCEPT2(dist, n, limit)) continue;
      if (!RESTRAINT_ROUTINES::GETHASH2(std::min(a, b), std::max(a, b), csp(H::NENTRIES), csp(H::IENTRY),
                                        csp(H::JENTRY), 0, DA::NBUCKETS, kBucketCapacity, DA::MAXATM))
        continue;
      // The feature rows of the templates holding both atoms.
      const int pb = AL::INVALN(rb, e);
      n = 0;
      for (int t = 1; t <= ntpl; ++t) {
        const TemplateAtom& x = ta[t - 1];
        const TemplateAtom& y = tb[t - 1];
        if (x.residue < 1 || y.residue < 1) continue;
        ++n;
        F(n, 1) = dist[static_cast<std::size_t>(n - 1)];
        F(n, 2) = 0.5f * (MD::ACC(x.residue, t) + MD::ACC(y.residue, t));
        F(n, 3) = MD::FRACTGLSIM(t, e);
        const std::size_t g = static_cast<std::size_t>(t - 1) * (naln + 1);
        F(n, 6) = pa >= 1 && pa <= naln ? gapd[g + pa] : 0.0f;
        F(n, 7) = pb >= 1 && pb <= naln ? gapd[g + pb] : 0.0f;
        F(n, 4) = 0.5f * (F(n, 6) + F(n, 7));
        const auto& ls = locsim[static_cast<std::size_t>(t - 1)];
        auto sim = [&](int res) { return res < static_cast<int>(ls.size()) ? ls[static_cast<std::size_t>(res)] : 0.0f; };
        F(n, 5) = 0.5f * (sim(x.residue) + sim(y.residue));
      }
      if (!RESTRAINT_ROUTINES::ADDCC2(s.group, s.local, s.model, a, b, F, n, s.sd)) continue;
      finish_newest(s, tag, s.merge_spread);
    }
  }
}

}  // namespace R_DISTANCE_MODULE

namespace MAKE_RESTRAINTS_MODULE {

void OMGDEL() {
  const int before = R::NICSR;
  // The residue each residue's own identifier names: the first residue of
  // the same number and chain.  The look-up compares the numbers as words
  // (leading separators and trailing blanks left out); a number that is one
  // plain word is found in a table of those words, any other goes through
  // the general look-up.
  auto word = [](std::string_view t) {
    std::size_t b = 0;
    while (b < t.size() && (static_cast<unsigned char>(t[b]) < 33 || static_cast<unsigned char>(t[b]) == 255)) ++b;
    return std::string(velk::trimmed(t.substr(b)));
  };
  auto plain = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return c == ' ' || (u > 32 && u != 255 && c != '$' && c != ':');
    });
  };
  auto key = [&](int r) { return word(M::RESNUM(r)) + ':' + std::string(velk::trimmed(M::CHAIN(r))); };
  std::unordered_map<std::string, int> first_of;
  for (int r = M::NRES; r >= 1; --r) first_of[key(r)] = r;
  auto atom_of = [&](std::string_view name, int r, const std::string& id) {
    const std::string w = word(M::RESNUM(r));
    if (!w.empty() && w.find(' ') == std::string::npos && plain(M::RESNUM(r)) && M::CHAIN(r) != ":")
      return ATOM_RESIDUE_ROUTINES::INDXATM(name, first_of[key(r)], csp(M::ATMNAM), csp(M::IATMR1), M::NRES, M::NATM);
    int ires = 0;
    return ATOM_RESIDUE_ROUTINES::INDXATM2(id, csp(M::RESNUM), csp(M::CHAIN), M::NRES, csp(M::ATMNAM), csp(M::IATMR1),
                                           M::NATM, ires);
  };
  // The four peptide atoms of every residue pair, as a sorted set of atom
  // indices; a pair with an atom missing is reported and takes nothing out.
  std::set<std::array<int, 4>> peptides;
  for (int i = 1; i + 1 <= M::NRES; ++i) {
    const std::string ids[4] = {
        ATOM_RESIDUE_ROUTINES::ATMRESCHN("O", M::RESNUM(i), M::CHAIN(i)),
        ATOM_RESIDUE_ROUTINES::ATMRESCHN("C", M::RESNUM(i), M::CHAIN(i)),
        ATOM_RESIDUE_ROUTINES::ATMRESCHN("N", M::RESNUM(i + 1), M::CHAIN(i + 1)),
        ATOM_RESIDUE_ROUTINES::ATMRESCHN("CA", M::RESNUM(i + 1), M::CHAIN(i + 1)),
    };
    std::array<int, 4> atoms = {atom_of("O", i, ids[0]), atom_of("C", i, ids[1]), atom_of("N", i + 1, ids[2]),
                                atom_of("CA", i + 1, ids[3])};
    if (std::any_of(atoms.begin(), atoms.end(), [](int a) { return a <= 0; })) {
      IO_ROUTINES::WRTMSG(442, "delete_restraint", {.stop = 0, .s1 = std::span<const std::string>(ids, 4)});
      continue;
    }
    std::sort(atoms.begin(), atoms.end());
    peptides.insert(atoms);
  }
  // One pass over the selected restraints: a restraint on exactly those
  // four atoms (as a multiset, in any order) leaves the selection.
  for (int i = 1; i <= R::NICSR && !peptides.empty(); ++i) {
    const int k = R::INDCSR(i);
    if (k <= 0 || R::ITCSR(5, k) != 4) continue;
    const int a = R::IATM(k);
    std::array<int, 4> own = {R::INDATM(a), R::INDATM(a + 1), R::INDATM(a + 2), R::INDATM(a + 3)};
    std::sort(own.begin(), own.end());
    if (peptides.count(own) > 0) R::INDCSR(i) = 0;
  }
  if (R::NICSR > 0) RESTRAINT_ROUTINES::RMRSRS(sp(R::INDCSR), R::NICSR);
  IO_ROUTINES::WRTMSG(425, "omgdel", {.I1 = before - R::NICSR});
}

void OMGCHK(int base) {
  for (int i = base + 1; i <= R::NCSR; ++i) {
    if (R::ITCSR(3, i) != 3) continue;
    const int p = R::IPCSR(i), form = R::ITCSR(1, i), nmod = R::ITCSR(2, i);
    bool cis = false;
    if (form == 3 && nmod == 1) {
      cis = ALGEBRA_ROUTINES::ZERO_R(R::PCSR(p));
    } else if (form == 4 && nmod == 2) {
      const float w1 = R::PCSR(p), w2 = R::PCSR(p + 1), m1 = R::PCSR(p + 2), m2 = R::PCSR(p + 3);
      cis = (w1 > w2 && ALGEBRA_ROUTINES::ZERO_R(m1)) || (w1 < w2 && ALGEBRA_ROUTINES::ZERO_R(m2));
    }
    if (!cis) continue;
    const int a = R::IATM(i);
    const int r = M::IRESATM(R::INDATM(a));
    const int atoms[4] = {R::INDATM(a), R::INDATM(a + 1), R::INDATM(a + 2), R::INDATM(a + 3)};
    const int r2 = std::min(r + 1, M::NRES);
    const std::string words[4] = {M::RESNUM(r), M::RESNUM(r2), M::RESNAM(r), M::RESNAM(r2)};
    IO_ROUTINES::WRTMSG(424, "omgchk",
                        {.I1 = r, .I2 = r + 1, .i1 = atoms, .S1 = words[0], .S2 = words[1], .S3 = words[2],
                         .S4 = words[3]});
  }
}

}  // namespace MAKE_RESTRAINTS_MODULE
