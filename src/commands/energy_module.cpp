// ENERGY_MODULE: the energy command and its reports (violation summary per
// physical restraint group, symmetry-breaking pairs, short contacts), the
// residue profiles with their plot data table and the minimal-distance
// histogram file "dmin.grevo".
//
// Profile file: "#" comment lines, "#COLUMNS S S N ... N" (residue number,
// residue name, one numeric column per group and the total), a column head,
// an empty line, then per residue its number (5 characters), name (4) and
// the NPHYCNS + 1 values in G12.2.
#include "commands/energy_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "commands/optimize_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/io_routines.h"
#include "routines/nonb_pairs_routines.h"
#include "routines/objective_function_routines.h"
#include "routines/restraint_routines.h"
#include "routines/string_routines.h"
#include "routines/violations_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace ENERGY_MODULE {

namespace {

namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;
namespace VR = VIOLATIONS_ROUTINES;
using velk::fmt_A;
using velk::fmt_F;
using velk::fmt_G;
using velk::fmt_I;

void put(int unit, const std::string& line) { velk::units::write_line(unit, line); }

// Bucket depth of the excluded-pair hash (as the objective function uses it).
constexpr int MAXBCK = 4;
constexpr float BIG = 8.5e37f;
constexpr float CLASH = 2.3f;

// The i-th value of a per-group list, or the fallback when the list is short.
float value_of(const std::vector<float>& v, int i, float fallback) {
  return i >= 1 && i <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i - 1)] : fallback;
}

// True when atoms i < j may interact (not an excluded pair).
bool may_interact(int i, int j) {
  return RESTRAINT_ROUTINES::GETHASH(i, j, std::span<const int>(M::IATTYP.data(), M::IATTYP.size()),
                                     std::span<const int>(M::IRESATM.data(), M::IRESATM.size()), 0,
                                     std::span<const int>(HASH_COMMON::NENTRIES.data(), HASH_COMMON::NENTRIES.size()),
                                     std::span<const int>(HASH_COMMON::IENTRY.data(), HASH_COMMON::IENTRY.size()),
                                     std::span<const int>(HASH_COMMON::JENTRY.data(), HASH_COMMON::JENTRY.size()), 0,
                                     DA::NBUCKETS, MAXBCK, DA::MAXATM);
}

// Atoms without a position (x = -999) take no part in the contact counts,
// as in the pair search.
bool placed(int i) { return ALGEBRA_ROUTINES::DEFINED_R(M::X(i)); }

float distance(int i, int j) { return ALGEBRA_ROUTINES::DIST1(M::X(i), M::Y(i), M::Z(i), M::X(j), M::Y(j), M::Z(j)); }

// Symmetry-breaking atom pairs: within each symmetry segment, the pairs of
// entries whose distances in the two copies differ by more than the cutoff.
void symmetry_report(int log, float cutoff) {
  namespace SY = SYMMETRY_COMMON;
  put(log, "");
  put(log, "report__> Symmetry breaking contribution to -Ln[Molec.pdf]:");
  put(log, "          All Diff larger than cutoff are reported: " + fmt_F(cutoff, 10, 5));
  put(log, "");
  std::string head;
  for (const char* h : {"Atm1A", "Atm2A", "Atm1B", "Atm2B"}) head += fmt_A(h, 6);
  for (const char* h : {"WghA", "WghB", "DistA", "DistB", "Diff", "Term"}) head += fmt_A(h, 8);
  put(log, head);
  put(log, std::string(72, '-'));
  for (int k = 1; k <= SY::NSEGSYM; ++k) {
    const int first = SY::ISEGSYM(k);
    const int last = k < SY::NSEGSYM ? SY::ISEGSYM(k + 1) - 1 : SY::NATMSYM;
    for (int i = first; i <= last; ++i)
      for (int j = i + 1; j <= last; ++j) {
        const float da = distance(SY::IATSYM1(i), SY::IATSYM1(j));
        const float db = distance(SY::IATSYM2(i), SY::IATSYM2(j));
        const float d = da - db;
        if (!(std::fabs(d) > cutoff)) continue;
        std::string l = fmt_I(SY::IATSYM1(i), 6) + fmt_I(SY::IATSYM1(j), 6) + fmt_I(SY::IATSYM2(i), 6) +
                        fmt_I(SY::IATSYM2(j), 6);
        for (float v : {SY::WGHSYM(i), SY::WGHSYM(j), da, db, d, SY::WGHSYM(i) * SY::WGHSYM(j) * d * d})
          l += fmt_F(v, 8, 3);
        put(log, l);
      }
  }
}

// The pairs i < j of placed atoms that may interact and lie closer than
// `below` (DIST1), in the order (i, j).  The cell search finds the close
// pairs among atoms with all three coordinates defined; an atom placed
// along x alone (y or z still undefined) is paired with every other atom.
struct Contact {
  int i, j;
  float d;
};
std::vector<Contact> close_pairs(float below) {
  const int n = M::NATM;
  std::vector<Contact> out;
  if (n < 2) return out;
  auto keep = [&](int i, int j) {
    if (j <= i || !placed(j)) return;
    const float d = distance(i, j);
    if (d < below && may_interact(i, j)) out.push_back({i, j, d});
  };
  const std::span<const float> x(M::X.data(), static_cast<std::size_t>(n)), y(M::Y.data(), static_cast<std::size_t>(n)),
      z(M::Z.data(), static_cast<std::size_t>(n));
  const NONB_PAIRS_ROUTINES::CellGrid grid(x, y, z, n, below);
  std::vector<int> partial;
  for (int i = 1; i <= n; ++i) {
    if (!placed(i)) continue;
    if (!ALGEBRA_ROUTINES::DEFINED_R(M::Y(i)) || !ALGEBRA_ROUTINES::DEFINED_R(M::Z(i))) {
      partial.push_back(i);
      continue;
    }
    grid.NEAR(M::X(i), M::Y(i), M::Z(i), [&](int j) { keep(i, j); });
  }
  // Pairs with a partly placed atom: each pair once, whichever is lower.
  std::vector<bool> is_partial(static_cast<std::size_t>(n) + 1, false);
  for (int i : partial) is_partial[static_cast<std::size_t>(i)] = true;
  for (int p : partial)
    for (int j = 1; j <= n; ++j) {
      if (is_partial[static_cast<std::size_t>(j)] && j < p) continue;
      keep(std::min(p, j), std::max(p, j));
    }
  std::sort(out.begin(), out.end(), [](const Contact& a, const Contact& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
  return out;
}

// The first placed atom above i that i may interact with; 0 when none.
// Only the excluded partners of i are passed over, so the walk is short.
int next_partner(int i, const std::vector<int>& next_placed) {
  for (int j = next_placed[static_cast<std::size_t>(i)]; j > 0; j = next_placed[static_cast<std::size_t>(j)])
    if (may_interact(i, j)) return j;
  return 0;
}

// Distribution of short non-bonded contacts over every pair of the model
// that may interact; distances below 2.3 A are reported as clashes.  Only
// pairs below 3.5 A reach a printed bin (bin 16 is not printed), so the
// close pairs of the cell search are all that is counted.
void contact_histogram(int log) {
  int bins[16] = {};
  put(log, "");
  put(log, "");
  put(log, "report______> Distribution of short non-bonded contacts:");
  put(log, "");
  for (const Contact& c : close_pairs(3.6f)) {
    if (c.d < CLASH) put(log, "  serious non-bonded atom clash: " + fmt_I(c.i, 5) + fmt_I(c.j, 5) + fmt_F(c.d, 8, 3));
    const int k = std::min(static_cast<int>(std::max(c.d - 2.0f, 0.0f) / 0.1f) + 1, 16);
    ++bins[k - 1];
  }
  put(log, "");
  std::string d1 = "DISTANCE1: " + fmt_F(0.0, 5, 2), d2 = "DISTANCE2: ", fr = "FREQUENCY: ";
  for (int k = 1; k <= 14; ++k) d1 += fmt_F(2.0f + 0.1f * static_cast<float>(k), 5, 2);
  for (int k = 1; k <= 15; ++k) d2 += fmt_F(2.0f + 0.1f * static_cast<float>(k), 5, 2);
  for (int k = 1; k <= 15; ++k) fr += fmt_I(bins[k - 1], 5);
  put(log, d1);
  put(log, d2);
  put(log, fr);
  put(log, "");
  put(log, "");
}

// The histogram of each atom's shortest distance to an atom of higher
// index that it may interact with, written to "dmin.grevo".  Minima from
// 4.98 A on share the last bin, so the close pairs below 5.1 A give every
// minimum that matters; an atom with none there falls into the last bin
// when it has any partner above it at all.
void dmin_histogram(int file) {
  int bins[150] = {};
  const int n = M::NATM;
  std::vector<float> nearest(static_cast<std::size_t>(std::max(n, 0)) + 1, BIG);
  for (const Contact& c : close_pairs(5.1f)) {
    float& m = nearest[static_cast<std::size_t>(c.i)];
    m = std::min(m, c.d);
  }
  std::vector<int> next_placed(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
  for (int i = n - 1, up = 0; i >= 0; --i) {
    if (i + 1 <= n && placed(i + 1)) up = i + 1;
    next_placed[static_cast<std::size_t>(i)] = up;
  }
  for (int i = 1; i < n; ++i) {
    if (!placed(i)) continue;
    float m = nearest[static_cast<std::size_t>(i)];
    if (ALGEBRA_ROUTINES::EQUAL(m, BIG)) {
      if (next_partner(i, next_placed) == 0) continue;
      m = 5.1f;
    }
    const int k = std::min(static_cast<int>(std::max(m - 2.0f, 0.0f) / 0.02f) + 1, 150);
    ++bins[k - 1];
  }
  double sum = 0.0;
  int count = 0;
  for (int k = 1; k <= 150; ++k) {
    sum += bins[k - 1] * ((k - 0.5) * 0.02 + 2.0);
    count += bins[k - 1];
  }
  const float average = static_cast<float>(sum / std::max(count, 1));
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(file, "dmin.grevo", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  put(file, "# AVERAGE: " + fmt_F(average, 8, 3));
  for (int k = 1; k <= 150; ++k) put(file, fmt_F(2.0f + 0.02f * static_cast<float>(k), 8, 3) + fmt_I(bins[k - 1], 6));
  velk::units::close(file);
}

// Finishes the profile table, writes it to the profile file and copies the
// total column into the B factors.
void write_profile(int log, int file, EnergySettings& s, Profile& prof, bool energy, float E) {
  const int ng = RC::NPHYCNS, tot = ng + 1;
  // Totals, with normalisation the averages per contribution.
  if (energy && s.normalize) IO_ROUTINES::WRTMSG(492, "energy");
  for (int r = 1; r <= M::NRES; ++r) {
    float sum = 0.0f;
    int count = 0;
    for (int g = 1; g <= ng; ++g) {
      sum += prof.P(r, g);
      count += prof.C(r, g);
    }
    prof.P(r, tot) = s.normalize ? sum / static_cast<float>(std::max(count, 1)) : sum;
    prof.C(r, tot) = count;
    if (s.normalize)
      for (int g = 1; g <= ng; ++g) prof.P(r, g) /= static_cast<float>(std::max(prof.C(r, g), 1));
  }

  for (int k = 0; k < 3; ++k) put(log, "");
  int ios = 0;
  bool compressed = false;
  const std::string name(velk::trimmed(s.profile_file));
  IO_ROUTINES::OPENF4(file, name, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  const bool open = ios == IO_ROUTINES::OPEN_OK;
  auto both = [&](const std::string& l) {
    put(log, l);
    if (open) put(file, l);
  };
  both((energy ? "# Energy of each residue is written to: " : "# Heavy relative violation of each residue is written to: ") +
       name);
  both(s.normalize ? "# The profile IS normalized by the number of restraints."
                   : "# The profile is NOT normalized by the number of restraints.");
  // The residue sums of an energy profile should add up to the energy.
  if (energy && !s.normalize) {
    float sum = 0.0f;
    for (int r = 1; r <= M::NRES; ++r) sum += prof.P(r, tot);
    if (std::fabs(E - sum) > 0.01f * std::fabs(E)) IO_ROUTINES::WRTMSG(573, "energy", {.R1 = E, .R2 = sum});
  }
  // Smoothing window: half-width trunc(W / 2) - 1, and the window actually
  // used, 2h + 1, goes back into the keyword (a second run with it
  // smooths less).
  const int h = std::max(s.window / 2 - 1, 0);
  s.window = 2 * h + 1;
  both("# The profiles are smoothed over a window of residues: " + fmt_I(2 * h + 1, 4));
  if (h > 0) AVRTAB(h, prof.P, M::NRES, prof.P.ubound(1), tot);
  double total = 0.0;
  for (int g = 1; g <= ng; ++g)
    for (int r = 1; r <= M::NRES; ++r) total += prof.P(r, g);
  // A sum beyond the twelve columns is written wider, never as asterisks.
  both("# The sum of all numbers in the file: " + velk::fmt_F_wide(total, 12, 4));

  if (open) {
    std::string columns = "#COLUMNS S S ";
    for (int c = 1; c <= tot; ++c) columns += " N";
    put(file, columns);
    std::string head = "# RESID " + fmt_A("RES", 4) + " ";
    for (int g = 1; g <= ng; ++g) head += fmt_I(g, 12);
    head += " " + fmt_A("TOTAL", 9);
    put(file, head);
    put(file, "");
  }
  for (int r = 1; r <= M::NRES; ++r) {
    if (open) {
      std::string l = "  " + velk::fit(M::RESNUM(r), 5) + " " + velk::fit(M::RESNAM(r), 4) + " ";
      for (int c = 1; c <= tot; ++c) l += fmt_G(prof.P(r, c), 12, 2);
      put(file, l);
    }
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(std::span<const int>(M::IATMR1.data(), M::IATMR1.size()),
                                                   M::NRES, M::NATM, r);
    for (int a = M::IATMR1(r); a <= last; ++a) M::BISO(a) = prof.P(r, tot);
  }
  if (open) velk::units::close(file);
}

}  // namespace

// ---------------------------------------------------------------------------
// Profiles and statistics

void UPDATE_PROFILE(bool energy, float q, float T, Profile& prof, int g, std::span<const int> IRESATM, int,
                    std::span<const int> atoms, int n, int) {
  const float a = energy ? T / static_cast<float>(n) : std::fabs(q);
  for (int k = 0; k < n; ++k) {
    const int r = IRESATM[static_cast<std::size_t>(atoms[static_cast<std::size_t>(k)] - 1)];
    prof.P(r, g) += a;
    prof.C(r, g) += 1;
  }
}

void RMS_PROFILE(std::span<const float> SCALES, int g, float& RMS_1, float& RMS_2, int& NUM, int& NUMVI, int& NUMVP,
                 float CUT, float CUT2, const RunSettings& s, Profile& prof, bool energy, bool violation,
                 const SelectedByGroup* by_group, std::span<const float> terms) {
  RMS_1 = RMS_2 = 0.0f;
  NUM = NUMVI = NUMVP = 0;
  const bool profile = energy || violation;
  if (profile)
    for (int r = 1; r <= M::NRES; ++r) {
      prof.P(r, g) = 0.0f;
      prof.C(r, g) = 0;
    }
  const NonBondedSettings nb = OBJECTIVE_FUNCTION_ROUTINES::nonbonded_settings(s);
  const EvalData d = EvalData::current();
  const std::span<const int> iresatm(M::IRESATM.data(), M::IRESATM.size());
  int last_feature = 0;
  double sum1 = 0.0, sum2 = 0.0;
  const bool terms_known = static_cast<int>(terms.size()) == RC::NICSR;
  for_each_entry(
      g, s, [] {},
      [&](const Entry& e) {
        const int na = static_cast<int>(e.atoms.size()), np = static_cast<int>(e.prm.size());
        const VR::Violations m =
            VR::VIOLATIONS(e.form, e.nmod, e.feat, e.atoms, na, e.prm, np, d.X, d.Y, d.Z, d.ATMACC, d.NATM, d.NATNGH, nb);
        const float v = m.vmin, h = m.vheavy, q = m.rvheavy;
        // An undefined dihedral's term is zero; the evaluation of the
        // objective function has counted its warning 961 already.
        const float T = m.undefined                   ? 0.0f
                        : terms_known && e.index > 0 ? terms[static_cast<std::size_t>(e.position - 1)]
                                                     : OBJECTIVE_FUNCTION_ROUTINES::FEATPDF2(
                                                           false, SCALES[static_cast<std::size_t>(g - 1)], e.form,
                                                           e.nmod, e.feat, e.atoms, na, e.prm, np, s);
        if (profile) UPDATE_PROFILE(energy, q, T, prof, g, iresatm, M::NATMP, e.atoms, na, M::NRES);
        ++NUM;
        sum1 += static_cast<double>(v) * v;
        sum2 += static_cast<double>(h) * h;
        if (std::fabs(q) > CUT) ++NUMVI;
        if (T > CUT2) ++NUMVP;
        // The dynamic groups count as distances, the solvent term as type 7.
        last_feature = e.index > 0 ? e.feat : (g == OBJECTIVE_FUNCTION_ROUTINES::GROUP_SOLVENT ? 7 : 1);
      },
      [](int a) { IO_ROUTINES::WRTMSG(570, "rms_profile", {.I1 = a}); }, by_group);
  if (NUM > 0) {
    RMS_1 = static_cast<float>(std::sqrt(sum1 / NUM));
    RMS_2 = static_cast<float>(std::sqrt(sum2 / NUM));
    if (CHECK_ROUTINES::ISANGLE(last_feature)) {
      RMS_1 = ALGEBRA_ROUTINES::DEGREES(RMS_1);
      RMS_2 = ALGEBRA_ROUTINES::DEGREES(RMS_2);
    }
  }
}

void SMTH(std::span<float> x, int n, int h) {
  std::vector<float> y(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i) y[static_cast<std::size_t>(i - 1)] = AVERAGE(x, i, h, n);
  std::copy(y.begin(), y.end(), x.begin());
}

float AVERAGE(std::span<const float> x, int i, int h, int n) {
  float sw = 0.0f, sx = 0.0f;
  const int lo = std::max(i - h, 1), hi = std::min(i + h, n);
  if (lo > hi) return 0.0f;
  for (int j = lo; j <= hi; ++j) {
    const float w = 0.1f * static_cast<float>(h + 1 - std::abs(j - i));
    sw += w;
    sx += w * x[static_cast<std::size_t>(j - 1)];
  }
  return sx / std::max(sw, 0.1f);
}

void AVRTAB(int h, velk::FArray<float, 2>& P, int NRES, int MAXRES, int ncol) {
  for (int c = 1; c <= ncol; ++c) SMTH(std::span<float>(&P(1, c), static_cast<std::size_t>(MAXRES)), NRES, h);
}

void FNDRES(std::span<const int> IRESATM, int, std::span<const int> atoms, int n, std::span<int> res, int,
            int& nres) {
  nres = 0;
  for (int k = 0; k < n; ++k) {
    const int r = IRESATM[static_cast<std::size_t>(atoms[static_cast<std::size_t>(k)] - 1)];
    if (std::find(res.begin(), res.begin() + nres, r) == res.begin() + nres && nres < static_cast<int>(res.size()))
      res[static_cast<std::size_t>(nres++)] = r;
  }
}

void REPMOD(int unit, std::span<const int> counts, std::span<const int> limits) {
  static const char* const labels[10] = {
      "  Number of residues                       : ", "  Number of atoms                          : ",
      "  Length of alignment                      : ", "  Number of sequences in alignment         : ",
      "  Number of restraints                     : ", "  Number of restraint parameters           : ",
      "  Number of restraint atoms                : ", "  Number of explicitly excluded pairs      : ",
      "  Number of pseudo atoms                   : ", "  Optimization schedule length             : "};
  // The residue limit serves both the residue and the alignment-length line.
  static const int limit_of[10] = {0, 1, 0, 2, 3, 4, 5, 6, 7, 8};
  put(unit, "");
  put(unit, "Memory usage (maximal/actual): ");
  for (int k = 0; k < 10; ++k)
    put(unit, labels[k] + fmt_I(limits[static_cast<std::size_t>(limit_of[k])], 10) +
                  fmt_I(counts[static_cast<std::size_t>(k)], 10));
}

// ---------------------------------------------------------------------------
// The command

float ENERGY(int log, int file, EnergySettings& s) {
  const int ng = RC::NPHYCNS;
  put(log, "");
  put(log, "");
  put(log, ">> ENERGY; Differences between the model's features and restraints:");

  // Group weights on the current step's factors, for this command only.
  const int st = s.run.schedule_step;
  const bool step_ok = st >= 1 && st <= SCHED_COMMON::SCALN.ubound(2);
  std::vector<float> saved(static_cast<std::size_t>(ng), 0.0f);
  if (step_ok)
    for (int g = 1; g <= ng; ++g) {
      saved[static_cast<std::size_t>(g - 1)] = SCHED_COMMON::SCALN(g, st);
      SCHED_COMMON::SCALN(g, st) *= value_of(s.weights, g, 1.0f);
    }

  // One evaluation with the gradient and the per-group sums.
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s.run);
  OPT_COMMON::TERMS.clear();
  const float E = OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, true, s.run);
  M::REMARK = velk::fit("REMARK VELKORAN OBJECTIVE FUNCTION:" + fmt_F(E, 15, 4), 80);

  const bool energy = STRING_ROUTINES::STRGIN(s.words, "ENERGY_PROFILE");
  const bool violation = !energy && STRING_ROUTINES::STRGIN(s.words, "VIOLATIONS_PROFILE");

  // Run summary: the report's items 1 to 34 only.
  namespace OC = OPT_COMMON;
  const RunSettings& r = s.run;
  OPTIMIZE_MODULE::REPORT({.unit = log, .NRES = M::NRES, .NATM = M::NATM, .NATMS = M::NATMS(1), .NATMP = M::NATMP,
                           .NATMSP = M::NATMSP, .NCSR = RC::NCSR, .NICSR = RC::NICSR, .NPAIRS = RC::NPAIRS,
                           .IPAIR = OC::IPAIR, .NRANG1 = RC::NRANG1, .NRANG2 = RC::NRANG2,
                           .UPDATE_DYNAMIC = r.update_dynamic, .NLOGN_USE = r.nlogn_use,
                           .CONTACT_SHELL = r.contact_shell, .SPHERE_STDV = r.sphere_stdv, .energy = E,
                           .SCHEDULE_STEP = r.schedule_step, .N_SCHEDULE = r.n_schedule,
                           .DYNAMIC_PAIRS = r.dynamic_pairs, .sphere = r.sphere, .coulomb = r.coulomb,
                           .lennard = r.lennard, .statpot = r.statpot, .COVALENT_CYS = r.covalent_cys,
                           .lj_ron = r.lj_ron, .lj_roff = r.lj_roff, .coul_ron = r.coul_ron, .coul_roff = r.coul_roff,
                           .NONBONDED_SEL_ATOMS = r.nonbonded_sel_atoms, .ID1 = s.id1, .ID2 = s.id2,
                           .SYMOBJ = SYMMETRY_COMMON::SYMOBJ, .RADII_FACTOR = r.radii_factor});

  // Violation summary per group.
  for (const char* l : {"", "", "Summary of the restraint violations: ", "",
                        "   NUM     ... number of restraints.",
                        "   NUMVI   ... number of restraints with RVIOL > VIOL_REPORT_CUT[i].",
                        "   RVIOL   ... relative difference from the best value.",
                        "   NUMVP   ... number of restraints with -Ln(pdf) > VIOL_REPORT_CUT2[i].",
                        "   RMS_1   ... RMS(feature, minimally_violated_basis_restraint, NUMB).",
                        "   RMS_2   ... RMS(feature, best_value, NUMB).",
                        "   MOL.PDF ... scaled contribution to -Ln(Molecular pdf).", ""})
    put(log, l);
  put(log, fmt_A("#", 2) + " " + fmt_A("RESTRAINT_GROUP", 35) + "  " + fmt_A("NUM", 7) + " " + fmt_A("NUMVI", 7) +
               fmt_A("NUMVP", 7) + fmt_A("RMS_1", 8) + fmt_A("RMS_2", 8) + " " + fmt_A("MOL.PDF", 15) + " " +
               fmt_A("S_i", 7));
  put(log, std::string(102, '-'));
  Profile prof;
  if (energy || violation) {
    prof.P.resize2(1, std::max(DA::MAXRES, M::NRES), 1, ng + 1, false);
    prof.C.resize2(1, std::max(DA::MAXRES, M::NRES), 1, ng + 1, false);
  }
  const int sc = step_ok ? st : 1;
  const std::span<const float> scales(&SCHED_COMMON::SCALN(1, sc), static_cast<std::size_t>(ng));
  s.numvi.assign(static_cast<std::size_t>(std::max(ng, 0)), 0);
  // The sorted selection's storage outlives the command (see sort_current).
  static SelectedByGroup by_group;
  static std::vector<int> by_group_work;
  by_group.sort_current(ng, by_group_work);
  s.by_group = &by_group;
  for (int g = 1; g <= ng; ++g) {
    float rms1 = 0.0f, rms2 = 0.0f;
    int num = 0, numvi = 0, numvp = 0;
    RMS_PROFILE(scales, g, rms1, rms2, num, numvi, numvp, value_of(s.cut, g, BIG), value_of(s.cut2, g, BIG), s.run,
                prof, energy, violation, &by_group, OPT_COMMON::TERMS);
    s.numvi[static_cast<std::size_t>(g - 1)] = numvi;
    put(log, fmt_I(g, 2) + " " + velk::fit(RC::CSRNAM(g), 35) + ": " + fmt_I(num, 7) + " " + fmt_I(numvi, 7) +
                 fmt_I(numvp, 7) + " " + velk::fmt_F_wide(rms1, 7, 3) + " " + velk::fmt_F_wide(rms2, 7, 3) + " " +
                 fmt_G(OPT_COMMON::VIOLTYP(g), 15, 5) + " " + fmt_F(scales[static_cast<std::size_t>(g - 1)], 7, 3));
  }

  if (energy || violation) write_profile(log, file, s, prof, energy, E);

  // Listings of the violated restraints: short, then detailed.
  std::vector<float> cuts(static_cast<std::size_t>(ng));
  for (int g = 1; g <= ng; ++g) cuts[static_cast<std::size_t>(g - 1)] = value_of(s.cut, g, BIG);
  if (STRING_ROUTINES::STRGIN(s.words, "LONG")) WRT_RESTRAINTS(log, false, cuts, s.run.dielectric, s.run);
  if (STRING_ROUTINES::STRGIN(s.words, "VERY_LONG")) WRT_RESTRAINTS(log, true, cuts, s.run.dielectric, s.run);

  if (STRING_ROUTINES::STRGIN(s.words, "SYMMETRY")) symmetry_report(log, s.symmetry_cutoff);

  // Gradient magnitudes in the B factors.
  if (STRING_ROUTINES::STRGIN(s.words, "GRADIENT") && M::NATM > 0)
    for (int a = 1; a <= M::NATM; ++a) {
      const float q = OPT_COMMON::DVX(a) * OPT_COMMON::DVX(a) + OPT_COMMON::DVY(a) * OPT_COMMON::DVY(a) +
                      OPT_COMMON::DVZ(a) * OPT_COMMON::DVZ(a);
      M::BISO(a) = q <= 1e-37f ? 0.0f : std::sqrt(q);
    }

  if (s.run.dynamic_pairs) {
    contact_histogram(log);
    if (s.histogram_file) dmin_histogram(file);
  }

  if (step_ok)
    for (int g = 1; g <= ng; ++g) SCHED_COMMON::SCALN(g, st) = saved[static_cast<std::size_t>(g - 1)];
  put(log, "");
  put(log, "<< end of ENERGY.");
  return E;
}

namespace {

// Whether omega restraint ic has a lower term at cis (0) than at trans
// (180 degrees, either end of the circle).
bool holds_cis(int ic) {
  const int form = RC::ITCSR(1, ic), nmod = RC::ITCSR(2, ic), feat = RC::ITCSR(3, ic), nprm = RC::ITCSR(6, ic);
  const int first = RC::IPCSR(ic);
  if (first < 1 || nprm < 1 || first + nprm - 1 > RC::NPRMCNS) return false;
  const std::span<const float> prm(&RC::PCSR(first), static_cast<std::size_t>(nprm));
  auto term = [&](float omega) {
    const float x[1] = {omega};
    return OBJECTIVE_FUNCTION_ROUTINES::FEATPDF(1.0f, x, 1, form, nmod, feat, prm, nprm, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                0.0f, 0.0f);
  };
  const float pi = std::numbers::pi_v<float>;
  return term(0.0f) < std::min(term(pi), term(-pi));
}

}  // namespace

// The counts of CHAIN_FAULTS.  Atoms are found by name within their
// residue; hydrogens take no part (a heavy-atom model has none, and an
// all-atom model's hydrogens come closer than CONTACT by design).
ChainFaults CHAIN_FAULTS(std::vector<int>* atoms, float bond_cut, float angle_cut, const SelectedByGroup* by_group) {
  ChainFaults f;
  auto fault_atoms = [&](std::initializer_list<int> list) {
    if (atoms) atoms->insert(atoms->end(), list);
  };
  const int natm = M::NATM, nres = M::NRES;
  if (natm < 2 || nres < 1) return f;
  // Coordinates made infinite leave no chain to judge; the evaluation of
  // the energy has reported them (message 880), and a cell search on them
  // would report them again.
  for (int a = 1; a <= natm; ++a)
    if (placed(a) && !(std::isfinite(M::X(a)) && std::isfinite(M::Y(a)) && std::isfinite(M::Z(a)))) return f;
  const std::span<const int> first(M::IATMR1.data(), static_cast<std::size_t>(nres));
  auto atom_of = [&](int r, std::string_view name) {
    const int a2 = ATOM_RESIDUE_ROUTINES::IATMR2(first, nres, natm, r);
    for (int a = std::max(M::IATMR1(r), 1); a <= std::min(a2, natm); ++a)
      if (velk::trimmed(M::ATMNAM(a)) == name) return placed(a) ? a : 0;
    return 0;
  };
  // Heavy atoms by index, told by name once rather than at each pair.
  std::vector<char> is_heavy(static_cast<std::size_t>(natm) + 1, 0);
  for (int a = 1; a <= natm; ++a) is_heavy[static_cast<std::size_t>(a)] = !velk::trimmed(M::ATMNAM(a)).starts_with("H");
  auto heavy = [&](int a) { return is_heavy[static_cast<std::size_t>(a)] != 0; };
  auto number = [&](int r) {
    int n = 0, ierr = 0;
    STRING_ROUTINES::STR_I(velk::trimmed(M::RESNUM(r)), n, ierr);
    return ierr == 0 ? n : 0;
  };
  const std::span<const float> x(M::X.data(), static_cast<std::size_t>(natm)),
      y(M::Y.data(), static_cast<std::size_t>(natm)), z(M::Z.data(), static_cast<std::size_t>(natm));
  // follows[r]: residue r + 1 follows residue r in its segment.
  std::vector<bool> follows(static_cast<std::size_t>(nres) + 2, false);
  for (int s = 1; s <= M::NSEGM; ++s)
    for (int r = std::max(M::IRESS1(s), 1); r < std::min(M::IRESS2(s), nres); ++r) {
      const int a = number(r), b = number(r + 1);
      follows[static_cast<std::size_t>(r)] = a == 0 || b == 0 || b - a == 1;
    }

  // C-alpha breaks.
  for (int r = 1; r < nres; ++r) {
    if (!follows[static_cast<std::size_t>(r)]) continue;
    const int a = atom_of(r, "CA"), b = atom_of(r + 1, "CA");
    if (a > 0 && b > 0 && distance(a, b) > CA_BREAK) {
      ++f.ca_breaks;
      fault_atoms({a, b});
    }
  }

  // Calls found(atoms) for every selected restraint of a group on natoms
  // atoms that is violated beyond cut (relative heavy violation, as ENERGY
  // counts it); none with an infinite cut.
  auto for_each_heavy = [by_group](int group, int natoms, float cut, const auto& found) {
    if (!std::isfinite(cut)) return;
    const EvalData d = EvalData::current();
    const OBJECTIVE_FUNCTION_ROUTINES::NonBondedSettings nb{};
    const std::span<const int> places = by_group ? by_group->of(group) : std::span<const int>();
    const int count = by_group ? static_cast<int>(places.size()) : RC::NICSR;
    for (int n = 1; n <= count; ++n) {
      const int ic = RC::INDCSR(by_group ? places[static_cast<std::size_t>(n - 1)] : n);
      if (RC::ITCSR(4, ic) != group || RC::ITCSR(5, ic) != natoms) continue;
      const int first = RC::IPCSR(ic), nprm = RC::ITCSR(6, ic);
      if (first < 1 || nprm < 1 || first + nprm - 1 > RC::NPRMCNS) continue;
      const std::span<const int> atoms(&RC::INDATM(RC::IATM(ic)), static_cast<std::size_t>(natoms));
      const std::span<const float> prm(&RC::PCSR(first), static_cast<std::size_t>(nprm));
      const VR::Violations v = VR::VIOLATIONS(RC::ITCSR(1, ic), RC::ITCSR(2, ic), RC::ITCSR(3, ic), atoms, natoms,
                                              prm, nprm, d.X, d.Y, d.Z, d.ATMACC, d.NATM, d.NATNGH, nb);
      if (std::fabs(v.rvheavy) > cut) found(atoms);
    }
  };

  // Main-chain bonds off their observed lengths: a residue's own rows, or
  // the rows for any residue where its type has none.
  auto observed = [&](std::string_view type, std::string_view a1, std::string_view a2, bool peptide) {
    float any = 0.0f;
    for (const MainChainBond& b : MAIN_CHAIN_BONDS) {
      if (b.atom1 != a1 || b.atom2 != a2 || b.peptide != peptide) continue;
      if (b.residue == type) return b.length;
      if (b.residue.empty()) any = b.length;
    }
    return any;
  };
  // The atom pairs whose bond-length restraint is heavily violated (as
  // ENERGY counts the selected restraints of the group), found once.
  std::vector<std::pair<int, int>> heavy_bonds;
  for_each_heavy(BOND_GROUP, 2, bond_cut,
                 [&](std::span<const int> pair) { heavy_bonds.emplace_back(std::minmax(pair[0], pair[1])); });
  std::ranges::sort(heavy_bonds);
  for (int r = 1; r <= nres; ++r) {
    const std::string_view type = velk::trimmed(M::RESNAM(r));
    for (const MainChainBond& b : MAIN_CHAIN_BONDS) {
      if (!b.residue.empty()) continue;  // each bond once, by its row for any residue
      const int r2 = b.peptide ? r + 1 : r;
      if (b.peptide && (r >= nres || !follows[static_cast<std::size_t>(r)])) continue;
      const int a = atom_of(r, b.atom1), c = atom_of(r2, b.atom2);
      if (a == 0 || c == 0) continue;
      const std::string_view of = b.peptide ? velk::trimmed(M::RESNAM(r2)) : type;
      if (std::fabs(distance(a, c) - observed(of, b.atom1, b.atom2, b.peptide)) > BOND_OFF &&
          !std::ranges::binary_search(heavy_bonds, std::pair<int, int>(std::minmax(a, c)))) {
        ++f.bonds;
        fault_atoms({a, c});
      }
    }
  }

  // Bond angles off their observed values.  The angles whose own angle
  // restraint is heavily violated (as ENERGY counts the selected
  // restraints of the group), found once: the two end atoms in order and
  // the middle one.
  std::vector<std::array<int, 3>> heavy_angles;
  for_each_heavy(ANGLE_GROUP, 3, angle_cut, [&](std::span<const int> triple) {
    heavy_angles.push_back({std::min(triple[0], triple[2]), triple[1], std::max(triple[0], triple[2])});
  });
  std::ranges::sort(heavy_angles);
  // A histidine is named by its protonation in some topologies.
  auto angle_type = [&](int r) {
    const std::string_view t = velk::trimmed(M::RESNAM(r));
    return t == "HSD" || t == "HSE" || t == "HSP" ? std::string_view("HIS") : t;
  };
  // The observed value of a main-chain angle for the residue type of its
  // middle atom: the type's own row, or the row for any residue.
  auto main_chain_angle = [&](std::string_view type, const ObservedAngle& row) {
    for (const ObservedAngle& o : OBSERVED_ANGLES)
      if (o.residue == type && o.atom1 == row.atom1 && o.atom2 == row.atom2 && o.atom3 == row.atom3) return o.degrees;
    return row.degrees;
  };
  auto bond_angle = [&](int i, int j, int k) {
    const std::array<float, 3> u{M::X(i) - M::X(j), M::Y(i) - M::Y(j), M::Z(i) - M::Z(j)};
    const std::array<float, 3> v{M::X(k) - M::X(j), M::Y(k) - M::Y(j), M::Z(k) - M::Z(j)};
    return ALGEBRA_ROUTINES::ANGLE2(u, v) * 180.0 / std::numbers::pi;
  };
  for (int r = 1; r <= nres; ++r) {
    const std::string_view type = angle_type(r);
    const bool next = r < nres && follows[static_cast<std::size_t>(r)];
    for (const ObservedAngle& row : OBSERVED_ANGLES) {
      const bool main_chain = row.residue.empty();
      if (!main_chain && row.residue != type) continue;
      // The main chain's glycine and proline rows give values only.
      if (!main_chain && (row.residue == "GLY" || row.residue == "PRO")) continue;
      std::array<int, 3> t{};
      bool complete = true;
      const std::array<std::string_view, 3> names{row.atom1, row.atom2, row.atom3};
      for (std::size_t k = 0; k < 3 && complete; ++k) {
        const bool in_next = names[k].starts_with('+');
        if (in_next && !next) complete = false;
        else t[k] = atom_of(in_next ? r + 1 : r, in_next ? names[k].substr(1) : names[k]);
        complete = complete && t[k] > 0;
      }
      if (!complete) continue;
      const double ideal =
          main_chain ? main_chain_angle(angle_type(row.atom2.starts_with('+') ? r + 1 : r), row) : row.degrees;
      if (std::fabs(bond_angle(t[0], t[1], t[2]) - ideal) > ANGLE_OFF &&
          !std::ranges::binary_search(heavy_angles,
                                      std::array<int, 3>{std::min(t[0], t[2]), t[1], std::max(t[0], t[2])})) {
        ++f.angles;
        fault_atoms({t[0], t[1], t[2]});
      }
    }
  }

  // Cis peptides before a non-proline that no restraint holds.  A
  // Gaussian omega restraint (or a sum of them) comes from a template:
  // when the template's peptide is cis it holds the peptide there, and
  // when it is trans a cis peptide is its heavy violation, counted
  // already.  Any other omega restraint (a spline, which a restraint of
  // several classes becomes: a template's cis peptide with the
  // statistics' trans class, or the statistics of a residue without
  // template with a shallow cis well) holds it when its term is lower at
  // cis than at trans; a peptide caught in a shallow cis well during
  // optimisation is a fault that no violation shows.
  std::vector<bool> from_template(static_cast<std::size_t>(natm) + 1, false);
  for (int ic = 1; ic <= RC::NCSR; ++ic) {
    if (RC::ITCSR(4, ic) != OMEGA_GROUP || RC::ITCSR(5, ic) != 4) continue;
    const int form = RC::ITCSR(1, ic), c = RC::INDATM(RC::IATM(ic) + 1);
    if (c < 1 || c > natm) continue;
    if (form == 3 || form == 4 || holds_cis(ic)) from_template[static_cast<std::size_t>(c)] = true;
  }
  for (int r = 1; r < nres; ++r) {
    if (!follows[static_cast<std::size_t>(r)] || velk::trimmed(M::RESNAM(r + 1)) == "PRO") continue;
    const std::array<int, 4> w{atom_of(r, "CA"), atom_of(r, "C"), atom_of(r + 1, "N"), atom_of(r + 1, "CA")};
    if (std::ranges::find(w, 0) != w.end() || from_template[static_cast<std::size_t>(w[1])]) continue;
    const float omega = DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(x, y, z, natm, w);
    if (omega != -999.0f && std::fabs(omega) < CIS_OMEGA) {
      ++f.cis_peptides;
      fault_atoms({w[0], w[1], w[2], w[3]});
    }
  }

  // Close contacts of heavy atoms of different residues.
  auto covalent = [&](int i, int j) {
    const int ri = M::IRESATM(i), rj = M::IRESATM(j);
    const std::string_view ni = velk::trimmed(M::ATMNAM(i)), nj = velk::trimmed(M::ATMNAM(j));
    if (ni == "SG" && nj == "SG") return true;
    if (rj != ri + 1 || !follows[static_cast<std::size_t>(ri)]) return false;
    return (nj == "N" && (ni == "C" || ni == "O" || ni == "CA")) || (ni == "C" && (nj == "CA" || nj == "CD"));
  };
  const NONB_PAIRS_ROUTINES::CellGrid grid(x, y, z, natm, CONTACT);
  for (int i = 1; i <= natm; ++i) {
    if (!placed(i) || !ALGEBRA_ROUTINES::DEFINED_R(M::Y(i)) || !ALGEBRA_ROUTINES::DEFINED_R(M::Z(i)) || !heavy(i))
      continue;
    grid.NEAR(M::X(i), M::Y(i), M::Z(i), [&](int j) {
      if (j <= i || !placed(j) || !heavy(j) || M::IRESATM(j) == M::IRESATM(i)) return;
      const int lo = std::min(i, j), hi = std::max(i, j);
      if (!(distance(lo, hi) < CONTACT) || covalent(lo, hi)) return;
      ++f.contacts;
      fault_atoms({lo, hi});
      f.nn_contacts += velk::trimmed(M::ATMNAM(lo)) == "N" && velk::trimmed(M::ATMNAM(hi)) == "N" &&
                       M::IRESATM(hi) == M::IRESATM(lo) + 1;
    });
  }
  return f;
}

}  // namespace ENERGY_MODULE
