// Static non-bonded restraints: soft-sphere lower bounds, Lennard-Jones or
// Coulomb terms for the atom pairs that are in contact in the current
// model, made once and kept in the restraint store.  Contacts are found
// through a grid of cells whose edge is the contact shell; the pairs are
// then taken in the order of the first selection list and, for each of its
// atoms, of the second atom's index, as a plain double loop would give them.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "commands/make_restraints_module.h"
#include "commands/restraint_generators.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/nonb_pairs_routines.h"
#include "routines/restraint_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace R_NONB_PAIR_MODULE {

namespace {

namespace M = MODEL_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;
constexpr int MAXBCK = 4;  // pairs per bucket of the excluded-pair hash

template <class T, int R>
std::span<const T> csp(const velk::FArray<T, R>& a) {
  return {a.data(), a.allocated() ? a.size() : 0};
}
template <class T, int R>
std::span<T> sp(velk::FArray<T, R>& a) {
  return {a.data(), a.allocated() ? a.size() : 0};
}

bool placed(int i) {
  using ALGEBRA_ROUTINES::DEFINED_R;
  return DEFINED_R(M::X(i)) && DEFINED_R(M::Y(i)) && DEFINED_R(M::Z(i));
}

// The atoms within `shell` of each atom, by cells of edge `shell`: for atom
// i, neighbours(i) lists every j > i closer than shell, ascending.  Atoms
// without coordinates have no neighbours.
class ContactCells {
 public:
  ContactCells(int natm, float shell) : natm_(natm), shell_(shell) {
    cell_ = shell;
    NONB_PAIRS_ROUTINES::GETDIM(csp(M::X).first(natm), csp(M::Y).first(natm), csp(M::Z).first(natm), natm, xmin_,
                                ymin_, zmin_, nx_, ny_, nz_, ncell_, cell_);
    if (ncell_ <= 0) return;
    icell_.assign(static_cast<std::size_t>(natm), 0);
    NONB_PAIRS_ROUTINES::GETCELLS(csp(M::X).first(natm), csp(M::Y).first(natm), csp(M::Z).first(natm), natm, xmin_,
                                  ymin_, zmin_, nx_, ny_, cell_, icell_, ncell_);
    // Atoms sorted by cell, and each cell's run in that order.
    key_ = icell_;
    order_.assign(static_cast<std::size_t>(natm), 0);
    NONB_PAIRS_ROUTINES::HEAPSRT(natm, key_, order_);
    first_.assign(static_cast<std::size_t>(ncell_), 0);
    last_.assign(static_cast<std::size_t>(ncell_), 0);
    NONB_PAIRS_ROUTINES::INTERVALS(nx_, ny_, nz_, first_, last_, ncell_, key_, natm);
  }

  void neighbours(int i, std::vector<int>& out) const {
    out.clear();
    if (ncell_ <= 0 || i < 1 || i > natm_) return;
    const int c = icell_[static_cast<std::size_t>(i - 1)];
    if (c <= 0) return;
    const int ix = (c - 1) % nx_, iy = ((c - 1) / nx_) % ny_, iz = (c - 1) / (nx_ * ny_);
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = ix + dx, y = iy + dy, z = iz + dz;
          if (x < 0 || y < 0 || z < 0 || x >= nx_ || y >= ny_ || z >= nz_) continue;
          const int cc = 1 + x + nx_ * (y + ny_ * z);
          for (int p = first_[cc - 1]; p <= last_[cc - 1]; ++p) {
            const int j = order_[static_cast<std::size_t>(p - 1)];
            if (j > i && ATDSTF(i, j, shell_)) out.push_back(j);
          }
        }
    std::sort(out.begin(), out.end());
  }

 private:
  int natm_;
  float shell_, cell_ = 0.0f, xmin_ = 0.0f, ymin_ = 0.0f, zmin_ = 0.0f;
  int nx_ = 0, ny_ = 0, nz_ = 0, ncell_ = 0;
  std::vector<int> icell_, key_, order_, first_, last_;
};

// One report line: the 48-character label and its values.
void report(const std::string& label, const std::string& values) {
  velk::units::write_line(6, "r_nonb_pair____> " + velk::fit(label, 29) + ": " + values);
}

}  // namespace

int IATMSGM(int i, int NSEGM, std::span<const int> IATMS2) {
  for (int s = 1; s <= NSEGM && s <= static_cast<int>(IATMS2.size()); ++s)
    if (IATMS2[static_cast<std::size_t>(s - 1)] >= i) return s;
  IO_ROUTINES::WRTMSG(247, "iatmsgm");
  return NSEGM + 1;
}

bool ATDSTF(int i, int j, float cutoff) {
  return ALGEBRA_ROUTINES::DIST1(M::X(i), M::Y(i), M::Z(i), M::X(j), M::Y(j), M::Z(j)) < cutoff;
}

void R_NONB_PAIR(const Settings& s) {
  namespace K = MKILST_COMMON;
  namespace R = RESTR_COMMON;
  const int natm = M::NATM;

  // The excluded pairs (only the 1-4 pairs for the 1-4 kinds).
  RESTRAINT_ROUTINES::MKEXCL(R::NEXCL, csp(R::IEXCL), csp(K::IATB), K::NBND, csp(K::IATA), K::NANG, csp(K::IATD),
                             K::NDIH, !s.only14, !s.only14, true, !s.only14, sp(HASH_COMMON::NENTRIES),
                             sp(HASH_COMMON::IENTRY), sp(HASH_COMMON::JENTRY), csp(M::IATTYP), csp(M::IRESATM), natm,
                             0, DA::NBUCKETS, MAXBCK, DA::MAXATM);

  // The Lennard-Jones coefficients of every type pair.
  const int ntyp = RADII_COMMON::NVDWTYP;
  std::vector<float> lja, ljb;
  if (s.lennard && ntyp > 0) {
    lja.assign(static_cast<std::size_t>(ntyp) * ntyp, 0.0f);
    ljb.assign(static_cast<std::size_t>(ntyp) * ntyp, 0.0f);
    RESTRAINT_ROUTINES::LNRDCRM(1.0f, csp(PARAM_COMMON::EMINAT2), csp(PARAM_COMMON::RMINAT2), lja, ljb, ntyp);
  }
  const bool radii_ok = s.radii_set >= 1 && s.radii_set <= RADII_COMMON::VDWCNT.ubound(2);

  // Segment of every atom, once.
  std::vector<int> segment(static_cast<std::size_t>(std::max(natm, 0)) + 1, 0);
  if (!s.intersegment)
    for (int i = 1; i <= natm; ++i) segment[i] = IATMSGM(i, M::NSEGM, csp(M::IATMS2));

  // The candidate pairs, in selection-list order, then by j.
  int nsphere = 0, nlj = 0, ncoul = 0;
  const int nsel = std::min(M::NATMS(1), natm);
  if (natm > 0 && nsel > 0 && s.contact_shell > 0.0f) {
    const ContactCells cells(natm, s.contact_shell);
    std::vector<int> near;
    for (int k = 1; k <= nsel; ++k) {
      const int i = M::INDATS(k, 1);
      if (i < 1 || i > natm || !placed(i)) continue;
      cells.neighbours(i, near);
      for (int j : near) {
        if (s.nonbonded_sel_atoms < 1 && !M::PICATM(j, 1)) continue;
        const bool free = RESTRAINT_ROUTINES::GETHASH(i, j, csp(M::IATTYP), csp(M::IRESATM), natm,
                                                      csp(HASH_COMMON::NENTRIES), csp(HASH_COMMON::IENTRY),
                                                      csp(HASH_COMMON::JENTRY), 0, DA::NBUCKETS, MAXBCK, DA::MAXATM);
        if (free == s.only14) continue;
        if (!s.intersegment && segment[i] != segment[j]) continue;
        if (!RESTRAINT_ROUTINES::COVALENT_DIST_PEPT2(M::IRESATM(i), M::IRESATM(j), s.signed_span, R::NRANG1,
                                                     R::NRANG2))
          continue;

        // The restraints of the pair.
        const int pair[2] = {i, j};
        const int ti = M::IATTYP(i), tj = M::IATTYP(j);
        const bool types_ok = ti >= 1 && tj >= 1 && ti <= ntyp && tj <= ntyp;
        if (s.sphere) {
          ++nsphere;
          if (!types_ok || !radii_ok) {
            IO_ROUTINES::WRTMSG(597, "r_nonb_pair", {.I1 = ti, .I2 = tj});
          } else {
            const float prm[2] = {
                (RADII_COMMON::VDWCNT(ti, s.radii_set) + RADII_COMMON::VDWCNT(tj, s.radii_set)) * s.radii_factor, 1.0f};
            MAKE_RESTRAINTS_MODULE::append_restraint(pair, prm, 1, 1, 1, 5);
          }
        }
        if (s.lennard) {
          if (!types_ok) {
            IO_ROUTINES::WRTMSG(597, "r_nonb_pair", {.I1 = ti, .I2 = tj});
          } else {
            const std::size_t at = static_cast<std::size_t>(ti - 1) + static_cast<std::size_t>(tj - 1) * ntyp;
            const float prm[2] = {lja[at], ljb[at]};
            if (prm[0] != 0.0f && prm[1] != 0.0f && MAKE_RESTRAINTS_MODULE::append_restraint(pair, prm, 5, 1, 1, 6))
              ++nlj;
          }
        }
        if (s.coulomb) {
          const float prm[2] = {M::CHARGE(i), M::CHARGE(j)};
          if (prm[0] != 0.0f && prm[1] != 0.0f && MAKE_RESTRAINTS_MODULE::append_restraint(pair, prm, 6, 1, 1, 7))
            ++ncoul;
        }
      }
    }
  }

  // The report.
  report("All atoms, selected atoms", velk::fmt_I(natm, 10) + velk::fmt_I(M::NATMS(1), 10));
  report("1--4 pairs only", velk::fmt_L(s.only14, 10));
  report("Intersegment restraints", velk::fmt_L(s.intersegment, 10));
  report("NONBONDED_SEL_ATOMS", velk::fmt_I(s.nonbonded_sel_atoms, 10));
  report("CONTACT_SHELL", velk::fmt_F(s.contact_shell, 10, 2));
  report("RADII_FACTOR", velk::fmt_F(s.radii_factor, 15, 5));
  report("New soft sphere   restraints", velk::fmt_I(nsphere, 10));
  report("New Lennard-Jones restraints", velk::fmt_I(nlj, 10));
  report("New Coulomb       restraints", velk::fmt_I(ncoul, 10));
  velk::units::write_line(6, "");
}

}  // namespace R_NONB_PAIR_MODULE
