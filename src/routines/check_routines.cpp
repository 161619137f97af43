// CHECK_ROUTINES: consistency checks of the restraint store, the schedule,
// the model and the alignment; two of them repair what they find (the
// schedule step and the standard deviations of overlapping Gaussians).
#include "routines/check_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace CHECK_ROUTINES {

namespace {

// Tables are stored record after record with LD fields each, and both indices count from 1: with
// LD 8, field 2 of record 3 is element 17.
inline std::size_t at(int LD, int f, int i) {
  return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(LD) + static_cast<std::size_t>(f - 1);
}

// Atoms that each feature type measures (0: the type measures nothing).
constexpr int kFeatureAtoms[13] = {0, 2, 3, 4, 8, 0, 2, 1, 1, 1, 1, 1, 8};
// Parameters that each form reads for modality n (wide: a modality read
// from a file can be any integer).
long long form_parameters(int form, int n) {
  // Form 4 holds n weights, n means and n standard deviations, so two components need 6 values.
  // Form 10 has 6 leading values and two per point, so 5 points need 16. The default of 2 is a
  // mean and a standard deviation.
  switch (form) {
    case 4: return 3LL * n;
    case 8: return 0;
    case 9: return 6LL * n;
    case 10: return 6 + 2LL * n;
    default: return 2;
  }
}

}  // namespace

void CHK_SCHEDULE(int& step, int nsteps, std::string_view tag) {
  // The message goes out before the repair so that it shows the bad value: step 7 of 5 is reported
  // as 7 and then becomes 5. With nsteps below 1 every step is out of range, so both messages
  // appear and step ends equal to nsteps.
  if (step < 1 || step > nsteps) {
    IO_ROUTINES::WRTMSG(451, tag, {.I1 = step});
    step = nsteps;
  }
  if (nsteps < 1) IO_ROUTINES::WRTMSG(452, tag);
}

void CHK_RSR_MDT(int KIND, int NA, int NB, int N, int NLIM, int NREF, std::string_view tag, int NMAX) {
  // The two atom counts must agree on whether one or two sets are involved. These messages don't
  // stop the checks that follow.
  if (NA > 1 && NB == 1) IO_ROUTINES::WRTMSG(386, tag);
  if (NA <= 1 && NB > 1) IO_ROUTINES::WRTMSG(446, tag);
  // Kinds 1 to 8 may use one more than NLIM, kind 9 needs exactly NREF and no more than NMAX, and
  // kinds 10 to 24 pass without a test of N.
  if (KIND >= 1 && KIND <= 8) {
    if (N > NLIM + 1) IO_ROUTINES::WRTMSG(223, tag, {.I1 = N, .I2 = NLIM + 1, .S1 = "NDIHC"});
  } else if (KIND == 9) {
    if (N != NREF) IO_ROUTINES::WRTMSG(447, tag, {.I1 = N, .I2 = NREF});
    if (N > NMAX) IO_ROUTINES::WRTMSG(223, tag, {.I1 = N, .I2 = NMAX, .S1 = "MRNGCORR"});
  } else if (KIND < 1 || KIND > 24) {
    IO_ROUTINES::WRTMSG(235, tag, {.I1 = KIND});
  }
}

void CHK_RSR_CONSISTENCY(std::span<const int> INDATM, int NATM, int, std::span<const int> ITCSR, int I,
                         std::span<const int> IATM, std::span<const float> PCSR, int, std::span<const int> IPCSR,
                         int LD, std::string_view tag) {
  const int form = ITCSR[at(LD, 1, I)];
  // The start position counts from 1, so the first parameter is PCSR[first - 1] and PCSR[first],
  // read for form 3, is the second one, the standard deviation.
  const int first = IPCSR[I - 1];
  if (form == 4) {
    // Weight k then standard deviation k, component after component.
    const int n = ITCSR[at(LD, 2, I)];
    for (int k = 1; k <= n; ++k) {
      // With n = 2 and first = 11 this visits the weights at elements 10 and 11 and the standard
      // deviations at 14 and 15; the means between them may have any sign and aren't tested.
      for (const float v : {PCSR[first + k - 2], PCSR[first + 2 * n + k - 2]})
        if (v < 0.0f) IO_ROUTINES::WRTMSG(448, tag, {.I1 = I, .R1 = v});
    }
  } else if (form == 3) {
    const float sd = PCSR[first];
    if (sd < 0.0f) IO_ROUTINES::WRTMSG(962, tag, {.I1 = I, .R1 = sd});
  }
  const int na = ITCSR[at(LD, 5, I)];
  for (int k = 1; k <= na; ++k) {
    // IATM gives the 1-based start of the restraint's atoms in INDATM, hence the offset of 2 with
    // k starting at 1.
    const int a = INDATM[IATM[I - 1] + k - 2];
    if (a < 1 || a > NATM) IO_ROUTINES::WRTMSG(299, tag, {.I1 = I, .I2 = a});
  }
}

bool CHK_RSR_SPACE(int NCSR, int NADD, int MAXCNS, int NPRMCNS, int NPRM, int MPRMCNS, int NATMCNS, int NATOMS,
                   int MATMCNS, std::string_view tag) {
  bool fits = true;
  // Stricter than the two tests below: a total equal to MAXCNS is refused, while parameters and
  // atoms may fill their arrays exactly. No test returns early, so one call reports every limit
  // that is exceeded.
  if (NCSR + NADD >= MAXCNS) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = NCSR + NADD, .I2 = MAXCNS, .S1 = "MAXCNS"});
    fits = false;
  }
  if (NPRMCNS + NPRM > MPRMCNS) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = NPRMCNS + NPRM, .I2 = MPRMCNS, .S1 = "MPRMCNS"});
    fits = false;
  }
  if (NATMCNS + NATOMS > MATMCNS) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = NATMCNS + NATOMS, .I2 = MATMCNS, .S1 = "MATMCNS"});
    fits = false;
  }
  return fits;
}

// Returns the 1-based position of the first standard deviation that can't be used, or 0. The sign
// isn't tested, since only the square matters here; CHK_RSR_SHAPE tests for positive values before
// it calls this.
int UNUSABLE_SD(int IFORM, int NMOD, std::span<const float> PRM, int NPRM) {
  // Must precede the switch, whose positions are computed from NMOD and would be meaningless for a
  // negative or oversized modality.
  if (NMOD < 0 || NMOD > NPRM) return 0;  // no standard deviation inside the parameters
  int first = 0, count = 0;
  switch (IFORM) {
    case 1: case 2: case 3: first = 2; count = 1; break;
    // For two components form 4 has its standard deviations at 5 and 6, and form 9 has them at 7
    // to 10, two per component.
    case 4: first = 2 * NMOD + 1; count = NMOD; break;
    case 9: first = 3 * NMOD + 1; count = 2 * NMOD; break;
    default: return 0;
  }
  // Cut to both the stated count and the real length, so a short record is checked as far as it
  // goes and never read past its end.
  const int last = std::min({first + count - 1, NPRM, static_cast<int>(PRM.size())});
  for (int k = first; k <= last; ++k) {
    const float s = PRM[static_cast<std::size_t>(k - 1)];
    // The square must be a normal float, or a division by it could overflow. 1e-20 is positive but
    // its square, 1e-40, is below the smallest normal float of about 1.2e-38.
    if (!std::isfinite(s) || !(s * s >= std::numeric_limits<float>::min())) return k;
  }
  return 0;
}

// Returns the reason as text, or nullptr for a usable grid and for every form but 10.
const char* BAD_SPLINE_GRID(int IFORM, int NMOD, std::span<const float> PRM, int NPRM) {
  if (IFORM != 10) return nullptr;
  if (NMOD < 2) return "a spline of fewer than 2 points";
  if (NPRM < 6 || PRM.size() < 6) return "too few parameters for the form";
  // The range and step are the second to fourth parameters. Double keeps the quotient below from
  // adding float rounding of its own.
  const double lo = PRM[1], hi = PRM[2], dx = PRM[3];
  if (!std::isfinite(lo) || !std::isfinite(hi)) return "spline range not finite";
  if (!std::isfinite(dx) || !(dx > 0.0)) return "spline step not positive and finite";
  const double steps = (hi - lo) / dx, want = NMOD - 1;
  // n points span n - 1 steps, and the tolerance absorbs rounding in the stored step. From 0 to 10
  // by 0.5 gives 20 steps: 21 points fit, while 22 want 21 steps and miss the tolerance of 0.22.
  if (!(std::fabs(steps - want) <= 0.01 * want + 0.01)) return "spline range, step and point count disagree";
  return nullptr;
}

// Tells whether a record holds fewer parameters or atoms than its form and feature type read.
// Unknown forms and form 8 give false: this function doesn't judge them.
bool SHORT_RECORD(int IFORM, int NMOD, int IFEAT, int NATOMS, int NPRM) {
  if (IFORM < 1 || IFORM > 10 || IFORM == 8) return false;
  // With a modality of 0 these forms would need 0 parameters and pass the count test below, so
  // they are caught here.
  if ((IFORM == 4 || IFORM == 9) && NMOD < 1) return true;
  if (NPRM < form_parameters(IFORM, NMOD)) return true;
  return IFEAT >= 1 && IFEAT <= 12 && NATOMS < kFeatureAtoms[IFEAT];
}

bool CHK_RSR_SHAPE(int IFORM, int NMOD, int IFEAT, int IGROUP, int NATOMS, std::span<const float> PRM, int NPRM,
                   int NPHYCNS, std::string_view tag) {
  const char* reason = nullptr;
  const bool multi = IFORM == 4 || IFORM == 9 || IFORM == 10;
  // The order of this chain matters: the feature type is checked before it indexes kFeatureAtoms,
  // and the parameter count before any parameter is read. Only the first reason found is reported.
  if (IFORM < 1 || IFORM > 10) {
    reason = "no such mathematical form";
  } else if (IFEAT < 1 || IFEAT > 12 || IFEAT == 5) {
    reason = "no such feature type";
  } else if (IGROUP < 1 || IGROUP > NPHYCNS) {
    reason = "physical restraint group out of range";
  } else if (IFORM != 8 && NATOMS < kFeatureAtoms[IFEAT]) {
    // Form 8 is exempt from the atom, pairing and parameter count tests.
    reason = "too few atoms for the feature type";
  } else if (IFORM != 8 && ((IFEAT == 4) != (IFORM == 9))) {
    // Feature type 4 and form 9 are accepted only together; either one without the other is
    // refused.
    reason = "form and feature type do not go together";
  } else if (multi && NMOD < (IFORM == 10 ? 2 : 1)) {
    reason = "modality too small for the form";
  } else if (NPRM < 0 || NATOMS < 0 || (IFORM != 8 && NPRM < form_parameters(IFORM, NMOD))) {
    // Passing this makes the reads below stay within NPRM, so PRM must really hold NPRM values.
    reason = "too few parameters for the form";
  } else {
    const int n = NMOD;
    auto positive = [&](int first, int count) {
      // Written as a negated comparison so that not-a-number fails as well.
      for (int k = first; k < first + count; ++k)
        if (!(PRM[k - 1] > 0.0f)) return false;
      return true;
    };
    switch (IFORM) {
      case 1: case 2: case 3:
        if (!positive(2, 1)) reason = "standard deviation not positive";
        break;
      case 4:
        if (!positive(2 * n + 1, n)) reason = "standard deviation not positive";
        break;
      case 9:
        if (!positive(3 * n + 1, 2 * n)) {
          reason = "standard deviation not positive";
        } else {
          // Form 9 keeps its correlations last: for n = 2 the standard deviations are 7 to 10 and
          // the correlations 11 and 12. Exactly 1 or -1 is refused, as is not-a-number.
          for (int k = 5 * n + 1; k <= 6 * n; ++k)
            if (!(std::fabs(PRM[k - 1]) < 1.0f)) reason = "correlation not inside (-1, 1)";
        }
        break;
      case 10:
        if (!positive(4, 1)) reason = "spline spacing not positive";
        else reason = BAD_SPLINE_GRID(IFORM, NMOD, PRM, NPRM);
        break;
      default:
        break;
    }
    // Runs after the tests for positive values and catches what they let through, such as 1e-25 or
    // infinity.
    if (reason == nullptr && UNUSABLE_SD(IFORM, NMOD, PRM, NPRM) != 0)
      reason = "standard deviation too small to square or not finite";
  }
  if (reason == nullptr) return true;
  const int values[6] = {IFORM, NMOD, IFEAT, IGROUP, NATOMS, NPRM};
  IO_ROUTINES::WRTMSG(960, tag, {.i1 = std::span<const int>(values), .S1 = reason});
  return false;
}

void CHK_MODEL(int NSEL, int NATM, std::string_view tag) {
  // Zero selected atoms is reported in any case; the second message adds that the model itself has
  // none.
  if (NSEL > 0) return;
  IO_ROUTINES::WRTMSG(449, tag);
  if (NATM <= 0) IO_ROUTINES::WRTMSG(450, tag);
}

bool CHK_XYZ_FINITE(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N,
                    std::string_view tag) {
  for (int i = 0; i < N; ++i) {
    // Stops at the first atom with a bad coordinate, so a model full of them gives one message.
    if (std::isfinite(X[i]) && std::isfinite(Y[i]) && std::isfinite(Z[i])) continue;
    IO_ROUTINES::WRTMSG(880, tag, {.I1 = i + 1, .R1 = X[i], .R2 = Y[i], .R3 = Z[i]});
    return false;
  }
  return true;
}

namespace {
// Tries each value in the F format of the given width and decimals; an empty result counts as not
// fitting. It goes row by row over all columns, so the reported value belongs to the first row
// that fails, whichever column it is in.
template <typename T>
bool fields_fit(std::initializer_list<std::span<const T>> columns, int N, int W, int D, std::string_view file,
                std::string_view tag) {
  for (int i = 1; i <= N; ++i)
    for (std::span<const T> c : columns) {
      const T v = c[static_cast<std::size_t>(i - 1)];
      if (!velk::fmt_F_fitting(v, W, D).empty()) continue;
      IO_ROUTINES::WRTMSG(830, tag, {.I1 = i, .S1 = velk::number_text(v), .S2 = velk::trimmed(file)});
      return false;
    }
  return true;
}
}  // namespace

// One overload for each element type passes on to the shared template, which stays private to this
// source.
bool CHK_FIELDS_FIT(std::initializer_list<std::span<const float>> columns, int N, int W, int D,
                    std::string_view file, std::string_view tag) {
  return fields_fit(columns, N, W, D, file, tag);
}
bool CHK_FIELDS_FIT(std::initializer_list<std::span<const double>> columns, int N, int W, int D,
                    std::string_view file, std::string_view tag) {
  return fields_fit(columns, N, W, D, file, tag);
}

void CHK_RSR(int NCSR, int NICSR, std::string_view tag) {
  if (NICSR > 0) return;
  IO_ROUTINES::WRTMSG(453, tag);
  if (NCSR <= 0) IO_ROUTINES::WRTMSG(454, tag);
}

void CHK_RSR_COMBINATION(bool SPHERE, bool LENNARD, bool STATPOT, std::string_view tag) {
  // The flags are tested in pairs and independently, so all three set give messages 456, 457 and
  // 458.
  if (!SPHERE && !LENNARD && !STATPOT) IO_ROUTINES::WRTMSG(455, tag);
  if (SPHERE && LENNARD) IO_ROUTINES::WRTMSG(456, tag);
  if (SPHERE && STATPOT) IO_ROUTINES::WRTMSG(457, tag);
  if (LENNARD && STATPOT) IO_ROUTINES::WRTMSG(458, tag);
}

// For each pair of components of a form 4 restraint, widens both standard deviations when the
// means lie more than CUTOFF of them apart. The change is made in place in PCSR; the means and
// weights stay as they are.
void CHK_RSR_MEAN(std::span<const int> ITCSR, std::span<float> PCSR, int I, int, std::span<const int> IPCSR,
                  float CUTOFF, int LD, std::string_view tag) {
  if (ITCSR[at(LD, 1, I)] != 4) return;
  const int n = ITCSR[at(LD, 2, I)];
  const bool angular = ISANGLE(ITCSR[at(LD, 3, I)]);
  // The weights come first, so with a 1-based start of 11 and n = 2 the means are at elements 12
  // and 13 and the standard deviations at 14 and 15.
  float* mean = PCSR.data() + IPCSR[I - 1] + n - 1;  // mean(1..n) at mean[0..n-1]
  float* sd = mean + n;
  for (int k = 0; k < n; ++k) {
    for (int j = k + 1; j < n; ++j) {
      // Separation of the two means, periodic for angles.
      const float d = std::fabs(angular ? ALGEBRA_ROUTINES::DIFFRAD(mean[k], mean[j]) : mean[k] - mean[j]);
      const float zk = d / sd[k], zj = d / sd[j];
      const float t = std::max(zk, zj);
      if (!(t > CUTOFF)) continue;
      // Widen both so that the larger ratio becomes exactly the cut-off.
      const float f = t / CUTOFF;
      std::string line = velk::fmt_I(I, 5) + " ";
      for (const float v : {mean[k], mean[j], sd[k], sd[j], zk, zj, f * sd[k], f * sd[j]}) line += velk::fmt_F(v, 8, 3);
      IO_ROUTINES::WRTMSG(644, tag, {.S1 = line});
      // Later pairs use the widened values. With a positive cut-off f is above 1, so widening only
      // lowers ratios and pairs already handled stay within the cut-off; one pass is enough. The
      // message is built before this because it shows both old and new values.
      sd[k] *= f;
      sd[j] *= f;
    }
  }
}

void CHK_SEQUENCE(std::string_view SOURCE, int ISEQ, int NRES, std::span<const std::string> RESNAM, int& IERR,
                  std::span<const int> NRESN, std::span<const int> IRESTYPN, int, std::span<const std::string> ALNCHR,
                  int LDRES, int, std::string_view tag, std::span<const std::string> RESNUM,
                  std::span<const std::string> CHAIN) {
  IERR = 0;
  // Residue counts.
  if (NRESN[ISEQ - 1] != NRES) {
    IO_ROUTINES::WRTMSG(290, tag, {.I1 = NRESN[ISEQ - 1], .I2 = NRES, .I3 = ISEQ, .S1 = SOURCE});
    // If RECOVER lets the run go on, the types are still compared, and a mismatch there replaces
    // this 2 by 1.
    IERR = 2;
    if (IO_ROUTINES::RECOVER(0)) return;
  }
  // Residue types, the block type of the alignment matching anything.
  const int nentry = NRESN[ISEQ - 1];
  // Only positions that both sequences have are compared, so unequal lengths can't lead to a read
  // past the shorter one.
  const int nres = std::min(NRES, nentry);
  for (int i = 1; i <= nres; ++i) {
    const int read_type = ATOM_RESIDUE_ROUTINES::ICRM2INT(RESNAM[i - 1]);
    const int aln_type = IRESTYPN[at(LDRES, i, ISEQ)];
    if (read_type == aln_type || aln_type == RESIDUES_COMMON::IBLKTYP) continue;
    // The first mismatch only: a table of one row.
    if (IO_ROUTINES::WRT_LEVEL(4)) {
      // The residue in the file: its number and chain as written there.
      std::string_view number = i <= static_cast<int>(RESNUM.size()) ? velk::trimmed(RESNUM[i - 1]) : "?";
      // An all-blank number has no first non-blank position, and the minimum with its size then
      // removes just what is there.
      number.remove_prefix(std::min(number.find_first_not_of(' '), number.size()));
      std::string place = "residue " + std::string(number);
      if (i <= static_cast<int>(CHAIN.size()) && velk::len_trim(CHAIN[i - 1]) > 0)
        place += " chain " + std::string(velk::trimmed(CHAIN[i - 1]));
      IO_ROUTINES::WRTMSG(291, tag,
                          {.I1 = ISEQ, .I2 = i, .S1 = velk::trimmed(ATOM_RESIDUE_ROUTINES::INT2CRM(aln_type)),
                           .S2 = velk::trimmed(RESNAM[i - 1]), .S3 = place, .S4 = SOURCE});
      velk::units::write_line(6, "");
      velk::units::write_line(6, "   STRUCTURE RES_IND  ALN_ITYP  ALN_RES  X_ITYP  X_RES  -----*-----");
      // Codes of residues i-5 .. i+5 of the entry, blank outside it.
      std::string window;
      // Always 11 places, so the mismatch stands sixth, under the star of the heading. For i = 3
      // the first three places, residues -2 to 0, are blank.
      for (int r = i - 5; r <= i + 5; ++r)
        window += (r >= 1 && r <= nentry) ? ALNCHR[at(LDRES, r, ISEQ)].substr(0, 1) : std::string(" ");
      std::string row = std::string(6, ' ') + velk::fmt_I(ISEQ, 6) + "  " + velk::fmt_I(i, 6) + "  " +
                        velk::fmt_I(aln_type, 8) + std::string(5, ' ') +
                        velk::fmt_A(ATOM_RESIDUE_ROUTINES::INT2CRM(aln_type), 4) + velk::fmt_I(read_type, 8) + "   " +
                        velk::fmt_A(RESNAM[i - 1], 4) + "  " + window;
      velk::units::write_line(6, row);
    }
    // Set even when the message level suppresses the table, so the caller learns of the mismatch
    // either way.
    IERR = 1;
    IO_ROUTINES::RECOVER(0);
    return;
  }
}

void CHK_ALN_MODEL(std::span<const int> IRES, int NPOS, std::span<const std::string> ALNCHR,
                   std::span<const int> IRESTYP, int NRES, std::string_view tag) {
  for (int p = 1; p <= NPOS; ++p) {
    const int r = IRES[p - 1];
    // Comes before the lookup below because r indexes IRESTYP. The loop goes on after each
    // message, so every disagreeing position is reported.
    if (r > NRES) {
      IO_ROUTINES::WRTMSG(340, tag, {.I1 = r, .I2 = NRES});
      continue;
    }
    // Positions with no residue carry 0 or less and have nothing to compare.
    if (r <= 0) continue;
    const std::string model = ATOM_RESIDUE_ROUTINES::INT2CHR(IRESTYP[r - 1]);
    const std::string aln = ALNCHR[p - 1].substr(0, 1);
    if (model != aln) IO_ROUTINES::WRTMSG(339, tag, {.I1 = r, .I2 = p, .S1 = model, .S2 = aln});
  }
}

void CHK_RSR_TYPE(int IFORM, int IFEAT, int IGROUP, int NMTHCNS, int NFEATS, int NPHYCNS, int IREST,
                  std::string_view tag) {
  if (IFORM < 1 || IFORM > NMTHCNS) IO_ROUTINES::WRTMSG(309, tag, {.I1 = IFORM, .I2 = IREST});
  if (IFEAT < 1 || IFEAT > NFEATS) IO_ROUTINES::WRTMSG(310, tag, {.I1 = IFEAT, .I2 = IREST});
  // Group 0 is accepted here, whereas CHK_RSR_SHAPE requires at least 1. The three tests are
  // independent and only report; nothing is changed or returned.
  if (IGROUP < 0 || IGROUP > NPHYCNS) IO_ROUTINES::WRTMSG(311, tag, {.I1 = IGROUP, .I2 = IREST});
}

}  // namespace CHECK_ROUTINES
