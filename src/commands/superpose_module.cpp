// SUPERPOSE_MODULE: the superpose command (second model onto the current
// one), its exchange of equivalent side-chain atoms and its log report.
#include "commands/superpose_module.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/fit_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace SUPERPOSE_MODULE {

namespace {

constexpr std::string_view kTag = "superpose";
// Caps the refinement loop of SUPERPOSE, so one call makes at most 21 fits: the first one and 20
// cycles.
constexpr int kMaxRefinements = 20;

// Equivalent atoms exchanged per residue type (types 1..20 in the order of
// the one-letter codes ACDEFGHIKLMNPQRSTVWY), in the order they are applied.
struct Exchange {
  int restyp;
  std::string_view a, b;
};
// A type may have several rows, and SWAPATS applies all of them as one step: type 5 (F) exchanges
// CD1 with CD2 and CE1 with CE2, so both sides of the ring turn over together. The rows of one
// type must name disjoint atoms, because MATCH undoes a trial by applying the same rows a second
// time.
constexpr Exchange kExchanges[] = {
    {3, "OD1", "OD2"},  {4, "OE1", "OE2"},  {5, "CD1", "CD2"},  {5, "CE1", "CE2"},  {7, "ND1", "CD2"},
    {7, "NE2", "CE1"},  {10, "CD1", "CD2"}, {12, "OD1", "ND2"}, {14, "OE1", "NE2"}, {15, "NH1", "NH2"},
    {18, "CG1", "CG2"}, {20, "CD1", "CD2"}, {20, "CE1", "CE2"},
};

// Turns a 1-based start and a count into a view cut to what the span holds. With 6 elements, first
// = 5 and n = 3 the offset is 4 and only 2 elements are returned. A start past the end gives an
// empty span, a start below 1 counts as 1, and a negative n counts as 0.
template <typename T>
std::span<T> from(std::span<T> s, int first, int n) {
  const std::size_t a = static_cast<std::size_t>(std::max(first - 1, 0));
  if (a >= s.size()) return {};
  return s.subspan(a, std::min(static_cast<std::size_t>(std::max(n, 0)), s.size() - a));
}

void line(int u, std::string_view s) { velk::units::write_line(u, s); }

}  // namespace

// Only coordinates move; the names stay where they are, so after the call each name labels the
// other atom's former position. A second call with the same names therefore restores the first
// state.
void SWAPAT(std::span<float> x, std::span<float> y, std::span<float> z, std::span<const std::string> names, int natm,
            std::string_view n1, std::string_view n2) {
  const int n = std::min({natm, static_cast<int>(names.size()), static_cast<int>(x.size()),
                          static_cast<int>(y.size()), static_cast<int>(z.size())});
  const int i = STRING_ROUTINES::IFIND2WORD(n1, names, n);
  const int j = STRING_ROUTINES::IFIND2WORD(n2, names, n);
  // With either atom missing the pair is left alone as a whole, so a residue with an incomplete
  // side chain still comes back unchanged when the exchange is repeated.
  if (i < 1 || j < 1) return;
  const std::size_t a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
  ALGEBRA_ROUTINES::SWAP_R(x[a], x[b]);
  ALGEBRA_ROUTINES::SWAP_R(y[a], y[b]);
  ALGEBRA_ROUTINES::SWAP_R(z[a], z[b]);
}

void SWAPATS(std::span<float> x, std::span<float> y, std::span<float> z, std::span<const std::string> names,
             int natm, int restyp) {
  // The scan does not stop at the first hit, since types 5, 7 and 20 have two rows each. A type
  // without a row, such as 1 (A), passes through unchanged.
  for (const Exchange& e : kExchanges)
    if (e.restyp == restyp) SWAPAT(x, y, z, names, natm, e.a, e.b);
}

// Pairs residue r with residue r and atom k with atom k by index, without using the alignment.
// Each listed residue is judged by its RMS before and after a trial exchange, on the coordinates
// as they stand at the call; no fit is made in here.
void MATCH(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
           std::span<const int> IATMR1, std::span<const int> IRESTYP, std::span<const std::string> ATMNAM, int NRES,
           int NATM, std::span<float> X2, std::span<float> Y2, std::span<float> Z2, std::span<const int> KATMR1,
           std::span<const std::string> ATM2NAM, int NRES2, int NATM2, std::string_view SWAPRES) {
  constexpr std::string_view tag = "match";
  // 1. The step is on for non-blank residue codes and equal model sizes.
  if (velk::len_trim(SWAPRES) == 0) return;
  if (NRES != NRES2 || NATM != NATM2) {
    IO_ROUTINES::WRTMSG(360, tag, {.I1 = NRES, .I2 = NRES2, .I3 = NATM, .I4 = NATM2});
    return;
  }
  // Trailing blanks are cut so that the padding of the setting cannot match a blank residue code
  // in the search below.
  const std::string_view codes = SWAPRES.substr(0, static_cast<std::size_t>(velk::len_trim(SWAPRES)));
  IO_ROUTINES::WRTMSG(359, tag, {.S1 = codes});

  // 2. Every residue whose one-letter code is among the codes.
  const int nres = std::min({NRES, static_cast<int>(IATMR1.size()), static_cast<int>(KATMR1.size()),
                             static_cast<int>(IRESTYP.size())});
  const int natm = std::min({NATM, static_cast<int>(ATMNAM.size()), static_cast<int>(ATM2NAM.size()),
                             static_cast<int>(X.size()), static_cast<int>(X2.size())});
  for (int r = 1; r <= nres; ++r) {
    const std::size_t ur = static_cast<std::size_t>(r - 1);
    const std::string code = ATOM_RESIDUE_ROUTINES::INT2CHR(IRESTYP[ur]);
    if (code.empty() || codes.find(code[0]) == std::string_view::npos) continue;
    // The index pairing holds only while both models start the residue at the same atom. A
    // mismatch ends the whole step, not just this residue; exchanges already accepted for earlier
    // residues stay.
    if (IATMR1[ur] != KATMR1[ur]) {
      IO_ROUTINES::WRTMSG(357, tag, {.I1 = IATMR1[ur], .I2 = KATMR1[ur], .I3 = r});
      return;
    }
    const int first = IATMR1[ur];
    // Residues reaching beyond the stored atoms take no part.
    const int n = std::min(ATOM_RESIDUE_ROUTINES::NATMRES(IATMR1, r, nres, NATM), natm - first + 1);
    if (first < 1 || n < 1) continue;
    // The RMS compares atoms by position, so every name of the residue must agree before anything
    // is exchanged. As above, one difference ends the step for the remaining residues too.
    for (int k = first; k < first + n; ++k) {
      const std::size_t uk = static_cast<std::size_t>(k - 1);
      if (!velk::eq_trim(ATMNAM[uk], ATM2NAM[uk])) {
        IO_ROUTINES::WRTMSG(356, tag, {.I1 = k, .I2 = r, .S1 = ATMNAM[uk], .S2 = ATM2NAM[uk]});
        return;
      }
    }
    auto x1 = from(X, first, n), y1 = from(Y, first, n), z1 = from(Z, first, n);
    // These are views into the caller's arrays, not copies: the trial exchange changes the second
    // model directly and has to be undone if it is rejected.
    auto x2 = from(X2, first, n), y2 = from(Y2, first, n), z2 = from(Z2, first, n);
    auto names2 = from(ATM2NAM, first, n);
    const float rms0 = ALGEBRA_ROUTINES::RMSQ3(x1, y1, z1, x2, y2, z2, n);
    SWAPATS(x2, y2, z2, names2, n, IRESTYP[ur]);
    const float rms1 = ALGEBRA_ROUTINES::RMSQ3(x1, y1, z1, x2, y2, z2, n);
    // A tie counts as accepted. A listed residue type without exchange rows has rms1 equal to
    // rms0, so message 358 appears for it although no atom moved.
    if (rms1 <= rms0)
      IO_ROUTINES::WRTMSG(358, tag, {.I1 = r, .R1 = rms0, .R2 = rms1, .S1 = code});
    else
      SWAPATS(x2, y2, z2, names2, n, IRESTYP[ur]);  // the exchange again restores the coordinates
  }
}

// Pairs the residues, lets MATCH exchange atoms, fits, and writes the report to unit IOUT; the
// numbers stay available in LAST. The exchanges of MATCH are made in X2, Y2 and Z2 even when FIT
// is false.
void SUPERPOSE(int IOUT, velk::FArray<int, 2>& IALN, const velk::FArray<std::string, 2>& CALN, int& NALN,
               std::string_view code1, std::string_view code2, std::span<const float> X, std::span<const float> Y,
               std::span<const float> Z, std::span<float> X2, std::span<float> Y2, std::span<float> Z2, int NATM,
               int NRES, int NATM2, int NRES2, std::span<const std::string> ATMNAM,
               std::span<const std::string> ATM2NAM, std::span<const int> IATMR1, std::span<const int> KATMR1,
               std::span<const int> IRESTYP, std::span<const int> KRESTYP, std::span<const bool> PICATM,
               float CUTOFF, int NATMS, bool NOALN, bool REFINE, bool FIT, std::string_view SWAPRES, int MAXRES,
               std::string_view REPNAME, float REPCUT) {
  // Counts that the arrays cannot hold are cut to what they hold, so that no
  // index leaves them.
  NATM = std::clamp(NATM, 0, static_cast<int>(std::min({X.size(), Y.size(), Z.size(), ATMNAM.size(), PICATM.size()})));
  NATM2 = std::clamp(NATM2, 0, static_cast<int>(std::min({X2.size(), Y2.size(), Z2.size(), ATM2NAM.size()})));
  NRES = std::clamp(NRES, 0, static_cast<int>(std::min(IATMR1.size(), IRESTYP.size())));
  NRES2 = std::clamp(NRES2, 0, static_cast<int>(std::min(KATMR1.size(), KRESTYP.size())));
  const int rows = std::min(IALN.extent(1), MAXRES);
  // Without two columns there is nowhere to read or store a pairing, so the position count becomes
  // 0 and the fit routine is called with no pairs.
  const bool two_columns = IALN.extent(2) >= 2;

  // 1. Title.
  line(IOUT, "");
  line(IOUT, "");
  line(IOUT, "SUPERPOSITION OF TWO 3D STRUCTURES (MODEL2 onto MODEL):");
  line(IOUT, "");

  // 2. Residue correspondence.
  if (NOALN) {
    ATOM_RESIDUE_ROUTINES::COMPATM(ATMNAM, ATM2NAM, NATM, NATM2);
    // NALN is the caller's variable and is overwritten here. With 120 and 118 residues and 200
    // rows it becomes 118, leaving the last two residues of the longer model unpaired.
    NALN = two_columns ? std::min({NRES, NRES2, rows}) : 0;
    for (int i = 1; i <= NALN; ++i) IALN(i, 1) = IALN(i, 2) = i;
  } else {
    line(IOUT, velk::fmt_A("#", 3) + "  ALGNMT CODE");
    line(IOUT, "");
    line(IOUT, velk::fmt_I(1, 3) + "  " + velk::fmt_A(code1, 15));
    line(IOUT, velk::fmt_I(2, 3) + "  " + velk::fmt_A(code2, 15));
    if (two_columns) {
      const int npos = std::min(NALN, rows);
      // Views the first npos entries of a column. The element type follows the array's constness,
      // so the same lambda serves the writable IALN and the constant CALN.
      auto col = [&](auto& a, int j) {
        using E = std::remove_reference_t<decltype(*a.column(j))>;
        return std::span<E>(a.column(j), static_cast<std::size_t>(npos));
      };
      const std::span<const std::string> c1 = CALN.extent(2) >= 2 ? col(CALN, 1) : std::span<const std::string>();
      const std::span<const std::string> c2 = CALN.extent(2) >= 2 ? col(CALN, 2) : std::span<const std::string>();
      CHECK_ROUTINES::CHK_ALN_MODEL(col(IALN, 1), npos, c1, IRESTYP, NRES, kTag);
      CHECK_ROUTINES::CHK_ALN_MODEL(col(IALN, 2), npos, c2, KRESTYP, NRES2, kTag);
    }
  }

  // The pairing columns: positions with an index beyond either model (after
  // the checks' messages) become gaps, so the fit never reads past a model.
  const int naln = two_columns ? std::clamp(NALN, 0, rows) : 0;
  // The pairing is copied so that turning positions into gaps does not alter the caller's IALN.
  std::vector<int> aln1(static_cast<std::size_t>(naln)), aln2(static_cast<std::size_t>(naln));
  for (int i = 1; i <= naln; ++i) {
    const int r1 = IALN(i, 1), r2 = IALN(i, 2);
    // One index out of range clears both sides: with NRES = 100, the pair 101 and 50 becomes 0 and
    // 0, since half a pair cannot be fitted.
    const bool inside = r1 <= NRES && r2 <= NRES2;
    aln1[static_cast<std::size_t>(i - 1)] = inside ? r1 : 0;
    aln2[static_cast<std::size_t>(i - 1)] = inside ? r2 : 0;
  }

  // 3. Exchange of equivalent atoms.
  MATCH(X, Y, Z, IATMR1, IRESTYP, ATMNAM, NRES, NATM, X2, Y2, Z2, KATMR1, ATM2NAM, NRES2, NATM2, SWAPRES);

  // 4. First fit; 5. refinement over the pairs within the cutoff.
  RESULT& L = LAST;
  // Clears what an earlier call left, including the fit counter that the lambda below increments.
  L = RESULT{};
  // At least one element is kept, so the work arrays are not empty when no position is aligned.
  std::vector<float> dave(static_cast<std::size_t>(std::max(naln, 1))), drmspos(dave.size());
  // Every call writes into the same LAST fields, so the report shows the figures of the latest
  // fit; only the counter adds up over the calls.
  auto fit = [&](bool fitting, bool pairmode) {
    FIT_ROUTINES::FITXYZ(fitting, X, Y, Z, X2, Y2, Z2, ATMNAM, NATM, ATM2NAM, NATM2, NRES, NRES2, L.rms_before,
                         L.rms_after, L.R, L.T, L.C1, L.C2, L.drms, aln1, aln2, naln, IATMR1, KATMR1, dave, drmspos,
                         L.npairs, CUTOFF, CUTOFF, CUTOFF, L.rms_cut, L.drms_cut, L.ncut_pairs, L.ncut_distances,
                         PICATM, pairmode, REPNAME, REPCUT);
    ++L.fits;
  };
  // This call is made even when FIT is false, because the report below needs its figures either
  // way.
  fit(FIT, false);
  if (REFINE && FIT) {
    const int n0 = L.ncut_pairs;
    for (int cycle = 1; cycle <= kMaxRefinements; ++cycle) {
      fit(true, true);
      if (L.ncut_pairs == n0) break;
    }
  }

  // 6. Report.
  const long long p = L.npairs;
  auto row = [&](std::string_view label, const std::string& value) { line(IOUT, std::string(label) + value); };
  line(IOUT, "");
  line(IOUT, "");
  line(IOUT, "Least-squares superposition: ");
  line(IOUT, "");
  line(IOUT, "     PICKed MODEL atoms are used for superposition if");
  line(IOUT, "     they have equivalent atoms in MODEL2");
  line(IOUT, "");
  row("     Superposition done               : ", velk::fmt_L(FIT, 9));
  row("     Numb of residues in MODEL        : ", velk::fmt_I(NRES, 9));
  row("     Numb of atoms/sel atoms in MODEL : ", velk::fmt_I(NATM, 9) + velk::fmt_I(NATMS, 9));
  row("     Numb of residues in MODEL2       : ", velk::fmt_I(NRES2, 9));
  row("     Numb of atoms in MODEL2          : ", velk::fmt_I(NATM2, 9));
  row("     Equivalences refinement          : ", velk::fmt_L(REFINE, 9));
  row("     Numb of aligned equiv positions  : ", velk::fmt_I(p, 9));
  // The number of distinct pairs among p positions, for example 6 for p = 4. The product is taken
  // in 64 bits because from p = 46342 on, p * (p - 1) no longer fits in 32.
  row("     Numb of aligned equiv distances  : ", velk::fmt_I(p * (p - 1) / 2, 9));
  row("     RMS before superposition         : ", velk::fmt_F(L.rms_before, 9, 4));
  row("     RMS after superposition          : ", velk::fmt_F(L.rms_after, 9, 4));
  row("     DRMS                             : ", velk::fmt_F(L.drms, 9, 4));
  line(IOUT, "");
  row("     Distance cutoff                  : ", velk::fmt_F(CUTOFF, 9, 4));
  row("     Numb of equiv cutoff positions   : ", velk::fmt_I(L.ncut_pairs, 9));
  row("     Numb of equiv cutoff distances   : ", velk::fmt_I(L.ncut_distances, 9));
  row("     Cutoff RMS after superposition   : ", velk::fmt_F(L.rms_cut, 9, 4));
  row("     Cutoff DRMS                      : ", velk::fmt_F(L.drms_cut, 9, 4));
  line(IOUT, "");

  // 7. The transformation of a single fit.
  if (FIT && !REFINE) {
    // Printed for a single fit only: each refinement cycle overwrites the rotation and translation
    // and starts from coordinates already moved, so the last values would not describe the whole
    // movement.
    line(IOUT, "");
    line(IOUT, "X_new = Rotation * X  +  Translation");
    line(IOUT, "");
    auto r3 = [](float a, float b, float c) { return velk::fmt_F(a, 10, 4) + velk::fmt_F(b, 10, 4) + velk::fmt_F(c, 10, 4); };
    // R is stored by columns, so the first printed row takes elements 0, 3 and 6. The 20 blanks
    // before the next two rows equal the width of this label and keep the columns aligned.
    line(IOUT, "Rotation matrix   : " + r3(L.R[0], L.R[3], L.R[6]));
    line(IOUT, std::string(20, ' ') + r3(L.R[1], L.R[4], L.R[7]));
    line(IOUT, std::string(20, ' ') + r3(L.R[2], L.R[5], L.R[8]));
    line(IOUT, "Translation vector: " + r3(L.T[0], L.T[1], L.T[2]));
  }
}

}  // namespace SUPERPOSE_MODULE
