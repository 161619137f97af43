// Dihedral rotation of the selected residues, at random or to the means of
// the dihedral restraints.
#include "commands/rotate_dihedrals_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/io_routines.h"
#include "routines/ranlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace {

using Atoms = std::array<int, 4>;

// Restraint feature types of one and of two dihedrals; the forms whose
// mean the rotation can take.
constexpr int kDihedral = 3, kDihedralPair = 4;

// Converts a 1-based number to a 0-based offset. Zero wraps round to a huge value, so callers
// check the range first or compare the result with a size.
std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

}  // namespace

namespace ROTATE_DIHEDRALS_MODULE {

// Walks a forwards while k steps through b, stopping at the first difference. With n = 4 and s =
// -1, k runs 4, 3, 2, 1. For n = 0 nothing is compared and the answer is true.
bool SERIES(std::span<const int> a, std::span<const int> b, int n, int s) {
  if (n < 0 || static_cast<int>(a.size()) < n) return false;
  long k = s >= 0 ? 1 : n;
  for (int i = 1; i <= n; ++i, k += s) {
    // Tested before b is read, so a span shorter than n gives false instead of a read past its
    // end.
    if (k < 1 || k > static_cast<long>(b.size())) return false;
    if (a[ix(i)] != b[static_cast<std::size_t>(k - 1)]) return false;
  }
  return true;
}

// Cysteines keep their side-chain dihedrals beyond chi1 (a disulfide), and
// prolines everything but omega (their ring closes phi and the chis).
bool RNGSTR(int r, int k, std::span<const int> IRESTYP) {
  // A residue without a type entry counts as free to turn; ROTATE_DIHEDRALS does its own checks on
  // the atoms.
  if (r < 1 || r > static_cast<int>(IRESTYP.size())) return false;
  const int type = IRESTYP[ix(r)];
  if (type == RESIDUES_COMMON::ICYSTYP) return k > 5;
  if (type == RESIDUES_COMMON::IPROTYP) return k != 4;
  return false;
}

}  // namespace ROTATE_DIHEDRALS_MODULE

namespace {

// True when the four atoms equal a, in order or reversed.
bool same_dihedral(std::span<const int> r, std::span<const int, 4> a) {
  return ROTATE_DIHEDRALS_MODULE::SERIES(a, r, 4, 1) || ROTATE_DIHEDRALS_MODULE::SERIES(a, r, 4, -1);
}

}  // namespace

namespace ROTATE_DIHEDRALS_MODULE {

// Goes through the selected restraints in INDCSR order and returns at the first match, so when
// several restrain the same dihedral the earliest selected one decides. The sign of the result
// tells BIGMEAN which of a pair's two means to take.
int IFNDCSR(std::span<const int, 4> a, std::span<const int> INDATM, int NATMCNS, std::span<const int> IATM,
            int NCSR, std::span<const int> INDCSR, int NICSR, std::span<const int> ITCSR, int ldt) {
  for (int s = 1; s <= NICSR; ++s) {
    const int c = INDCSR[ix(s)];
    if (c < 1 || c > NCSR) continue;
    // Column c of ITCSR starts at (c - 1) * ldt. Within it this module reads offset 0 as the form,
    // 1 as the number of components, 2 as the feature and 4 as the atom count, so ldt must be at
    // least 5.
    const int feat = ITCSR[ix(c) * static_cast<std::size_t>(ldt) + 2];
    const int natoms = ITCSR[ix(c) * static_cast<std::size_t>(ldt) + 4];
    const int first = IATM[ix(c)];
    auto atoms = [&](int from, int count) -> std::span<const int> {
      // An empty span stands for atoms the restraint does not have. With from = 5 and count = 4, a
      // restraint of 8 atoms passes and one of 7 is refused, as is one whose atoms would run past
      // NATMCNS.
      if (first < 1 || first + from - 1 + count - 1 > NATMCNS || count > natoms - from + 1) return {};
      return INDATM.subspan(ix(first + from - 1), static_cast<std::size_t>(count));
    };
    if (feat == kDihedral) {
      const auto r = atoms(1, 4);
      if (!r.empty() && same_dihedral(r, a)) return c;
    } else if (feat == kDihedralPair) {
      const auto r1 = atoms(1, 4), r2 = atoms(5, 4);
      if (!r1.empty() && same_dihedral(r1, a)) return c;
      if (!r2.empty() && same_dihedral(r2, a)) return -c;
    }
  }
  return 0;
}

// Reads the mean straight from the restraint's parameters, whose layout depends on the form.
// Angles come back in radians; the caller must test for the undefined marker before turning
// anything.
float BIGMEAN(int ic, std::span<const int> ITCSR, std::span<const float> PCSR, std::span<const int> IPCSR, int NCSR,
              int NPRMCNS, int ldt) {
  const int c = std::abs(ic);
  if (c < 1 || c > NCSR) return ALGEBRA_ROUTINES::UNDEF_R;
  const int form = ITCSR[ix(c) * static_cast<std::size_t>(ldt)];
  const int n = ITCSR[ix(c) * static_cast<std::size_t>(ldt) + 1];
  const int p = IPCSR[ix(c)];
  // A parameter number outside 1..NPRMCNS reads as the undefined marker, not as memory beyond the
  // table.
  auto prm = [&](int k) { return k >= 1 && k <= NPRMCNS ? PCSR[ix(k)] : ALGEBRA_ROUTINES::UNDEF_R; };
  // The first component of largest weight among n weights from p.
  auto heaviest = [&] {
    int best = 1;
    for (int i = 2; i <= n; ++i)
      if (prm(p + i - 1) > prm(p + best - 1)) best = i;
    return best;
  };
  switch (form) {
    case 1:
    case 2:
    case 3:
      return prm(p);
    case 4:
      // The n weights come first, then the n means. With n = 3 and the second component heaviest,
      // the mean is at p + 4.
      return n >= 1 ? prm(p + n + heaviest() - 1) : ALGEBRA_ROUTINES::UNDEF_R;
    case 7: {
      // n is the divisor below, so zero is turned away first.
      if (n == 0) return ALGEBRA_ROUTINES::UNDEF_R;
      const float phase = prm(p), k = prm(p + 1);
      // With n = 3 and phase 0, a positive k gives -2.094 (-120 degrees) and a k of zero or less
      // gives 1.047 (60 degrees).
      return k <= 0.0f ? (3.141593f - phase) / static_cast<float>(n) : -(phase + 6.283185f) / static_cast<float>(n);
    }
    case 9: {
      if (n < 1) return ALGEBRA_ROUTINES::UNDEF_R;
      const int i = heaviest();
      // After the n weights the means lie in pairs, first and second dihedral together. With n = 2
      // and component 2 heaviest they are at p + 4 and p + 5.
      return ic > 0 ? prm(p + n + 2 * i - 2) : prm(p + n + 2 * i - 1);
    }
    // The rotation goes on past these restraints: the messages must not end
    // the run, whatever their library stop flags.
    case 5:
    case 6:
    case 8:
    case 10:
      IO_ROUTINES::WRTMSG(202, "bigmean", {.stop = 0});
      return ALGEBRA_ROUTINES::UNDEF_R;
    default:
      IO_ROUTINES::WRTMSG(235, "bigmean", {.stop = 0, .I1 = form});
      return ALGEBRA_ROUTINES::UNDEF_R;
  }
}

// A breadth-first search over the bond table. Neither a nor b enters the list: both lie on the
// axis, and marking a as seen stops the search from crossing back over the turning bond.
void MOVIND(int a, int b, std::vector<int>& moved, int NATM, std::span<const int> NATC, std::span<const int> IATC,
            std::span<const int> IRESATM, int ldc) {
  moved.clear();
  if (a < 1 || a > NATM || b < 1 || b > NATM) return;
  std::vector<char> seen(static_cast<std::size_t>(NATM) + 1, false);
  seen[static_cast<std::size_t>(a)] = seen[static_cast<std::size_t>(b)] = true;
  std::deque<int> queue{b};
  while (!queue.empty()) {
    const int q = queue.front();
    queue.pop_front();
    // Capped at ldc, the room one atom has in IATC; a larger count would read the next atom's
    // neighbours.
    const int nq = ix(q) < NATC.size() ? std::min(NATC[ix(q)], ldc) : 0;
    for (int j = 1; j <= nq; ++j) {
      const int nb = IATC[ix(q) * static_cast<std::size_t>(ldc) + ix(j)];
      if (nb < 1 || nb > NATM || seen[static_cast<std::size_t>(nb)]) continue;
      // Bonds to residues further along the chain (disulfides) are not
      // followed: the turn must stay local.
      if (std::abs(IRESATM[ix(nb)] - IRESATM[ix(q)]) >= 2) continue;
      seen[static_cast<std::size_t>(nb)] = true;
      moved.push_back(nb);
      queue.push_back(nb);
    }
  }
  std::sort(moved.begin(), moved.end());
}

// SCROT3 is given an axis direction but no point, so the pivot is shifted to the origin first and
// shifted back afterwards. All three calls must use the same moved list.
void TRISCR(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float px, float py, float pz,
            float ax, float ay, float az, float angle, const std::vector<int>& moved) {
  using namespace ALGEBRA_ROUTINES;
  const int n = static_cast<int>(moved.size());
  TRANS3(X, Y, Z, NATM, -px, -py, -pz, moved, n);
  SCROT3(X, Y, Z, NATM, ax, ay, az, angle, moved, n);
  TRANS3(X, Y, Z, NATM, px, py, pz, moved, n);
}

void CHGIDIH(float current, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float change,
             std::span<const int, 4> a, const std::vector<int>& moved) {
  using namespace ALGEBRA_ROUTINES;
  // a[1] and a[2] are the dihedral's second and third atoms, the ends of the central bond. MOVIND
  // must have been called with the same two in this order, so that the fourth atom's side turns.
  const std::size_t a2 = ix(a[1]), a3 = ix(a[2]);
  TRISCR(X, Y, Z, NATM, X[a3], Y[a3], Z[a3], X[a3] - X[a2], Y[a3] - Y[a2], Z[a3] - Z[a2], change, moved);
  const float now = DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(X, Y, Z, NATM, a);
  // The sum can leave the range of a measured angle: 3.0 + 0.5 = 3.5 is measured as about -2.78.
  // DIFFRAD therefore compares them, not a plain subtraction. The tolerance is about 0.06 degrees,
  // and the turn is not undone here.
  if (std::fabs(DIFFRAD(current + change, now)) > 0.001f) IO_ROUTINES::WRTMSG(247, "chgidih");
}

void SETIDIH(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float target,
             std::span<const int, 4> a, const std::vector<int>& moved) {
  const float current = DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(X, Y, Z, NATM, a);
  // Without a measurable angle there is no change to work out, so the coordinates stay as they
  // are.
  if (ALGEBRA_ROUTINES::UNDEFINED_R(current)) {
    IO_ROUTINES::WRTMSG(512, "setidih", {.I1 = a[0], .I2 = a[1], .I3 = a[2], .I4 = a[3]});
    return;
  }
  CHGIDIH(current, X, Y, Z, NATM, ALGEBRA_ROUTINES::DIFFRAD(target, current), a, moved);
}

void RANDIH(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float d, int& seed,
            std::span<const int, 4> a, const std::vector<int>& moved) {
  const float current = DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(X, Y, Z, NATM, a);
  if (ALGEBRA_ROUTINES::UNDEFINED_R(current)) {
    IO_ROUTINES::WRTMSG(512, "randih", {.I1 = a[0], .I2 = a[1], .I3 = a[2], .I4 = a[3]});
    return;
  }
  // A draw of 0.75 gives half of d, a draw of 0 gives -d. The draw comes after the undefined test,
  // so a skipped dihedral uses no random number.
  CHGIDIH(current, X, Y, Z, NATM, (RANLIB_ROUTINES::RAN4(seed) - 0.5f) * 2.0f * d, a, moved);
}

// Works type by type, and within a type by ascending residue. Each turn changes the coordinates in
// place, so later dihedrals are measured and turned on the already altered model.
void ROTATE_DIHEDRALS(int NCSR, std::span<const int> INDATM, std::span<const int> IATM, int NATMCNS, int NRES,
                      std::span<const std::string> names, int nnames, std::span<float> X, std::span<float> Y,
                      std::span<float> Z, std::span<const int> INDCSR, int NICSR, std::span<const int> IDIHRES,
                      int NDIHT, int ndih, int& seed, float deviation, std::string_view mode,
                      std::span<const bool> PICRES, std::span<const std::string> DIHNAM,
                      std::span<const int> IRESTYP, int NATM, std::span<const int> NATC, std::span<const int> IATC,
                      std::span<const int> IRESATM, std::span<const int> ITCSR, std::span<const float> PCSR,
                      std::span<const int> IPCSR, int ldt, int ldc, int NPRMCNS) {
  using namespace ALGEBRA_ROUTINES;
  const bool random = STRING_ROUTINES::STRGIN(mode, "RANDOMIZE");
  std::vector<int> moved;

  // The dihedral k of residue r when it is to be changed: selected residue,
  // dihedral present with all four atoms in the model, not a fixed one.
  auto taken = [&](int r, int k, Atoms& a) {
    if (r > static_cast<int>(PICRES.size()) || !PICRES[ix(r)] || RNGSTR(r, k, IRESTYP)) return false;
    // Four atoms per dihedral, ndih dihedrals per residue. With ndih = 9, type 4 of residue 2
    // starts at 4 * (3 + 9) = 48.
    const std::size_t base = 4 * (ix(k) + static_cast<std::size_t>(ndih) * ix(r));
    if (base + 3 >= IDIHRES.size() || !DEFINED_I(IDIHRES[base])) return false;
    for (int j = 0; j < 4; ++j) {
      a[static_cast<std::size_t>(j)] = IDIHRES[base + static_cast<std::size_t>(j)];
      // On false, a may be partly filled, so callers must not use it.
      if (a[static_cast<std::size_t>(j)] < 1 || a[static_cast<std::size_t>(j)] > NATM) return false;
    }
    return true;
  };

  // Types beyond ndih have no place in a residue's block of IDIHRES; going on would read the next
  // residue's dihedrals.
  for (int k = 1; k <= std::min(NDIHT, ndih); ++k) {
    const std::string_view dname = velk::trimmed(DIHNAM[ix(k)]);
    if (dname.empty() || STRING_ROUTINES::IFIND5WORD(dname, names, nnames) < 1) continue;
    if (random) {
      IO_ROUTINES::WRTMSG(518, "rotate_dihedrals", {.R1 = deviation, .S1 = dname});
      if (ZERO_R(deviation)) {
        IO_ROUTINES::WRTMSG(519, "rotate_dihedrals");
        continue;
      }
      // SETRDIHS: every dihedral of the type turned within d.
      const float d = std::fabs(RADIANS2(deviation));
      int count = 0;
      for (int r = 1; r <= NRES; ++r) {
        Atoms a{};
        if (!taken(r, k, a)) continue;
        ++count;
        // The list is rebuilt for each dihedral, since it depends on the central bond; MOVIND
        // clears what the last one left.
        MOVIND(a[1], a[2], moved, NATM, NATC, IATC, IRESATM, ldc);
        RANDIH(X, Y, Z, NATM, d, seed, a, moved);
      }
      IO_ROUTINES::WRTMSG(516, "setodih", {.I1 = NRES, .I2 = k, .I3 = count});
    } else {
      IO_ROUTINES::WRTMSG(517, "rotate_dihedrals", {.S1 = dname});
      // SETODIHS: every dihedral of the type set to its restraint's mean.
      if (NCSR < 1) {
        IO_ROUTINES::WRTMSG(513, "setodih");
        continue;
      }
      int found = 0, set = 0;
      for (int r = 1; r <= NRES; ++r) {
        Atoms a{};
        if (!taken(r, k, a)) continue;
        ++found;
        const int ic = IFNDCSR(a, INDATM, NATMCNS, IATM, NCSR, INDCSR, NICSR, ITCSR, ldt);
        // Dihedrals without a selected restraint keep their angle. They are the difference between
        // found and set in message 515.
        if (ic == 0) continue;
        ++set;
        const float mean = BIGMEAN(ic, ITCSR, PCSR, IPCSR, NCSR, NPRMCNS, ldt);
        // The undefined marker must not reach SETIDIH, which would take it for a target angle.
        if (UNDEFINED_R(mean)) {
          IO_ROUTINES::WRTMSG(514, "setodih");
          continue;
        }
        MOVIND(a[1], a[2], moved, NATM, NATC, IATC, IRESATM, ldc);
        SETIDIH(X, Y, Z, NATM, mean, a, moved);
      }
      IO_ROUTINES::WRTMSG(515, "setodih", {.I1 = NRES, .I2 = k, .I3 = found, .I4 = set});
    }
  }
}

}  // namespace ROTATE_DIHEDRALS_MODULE
