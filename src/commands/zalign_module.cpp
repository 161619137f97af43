// The multi-feature alignment driver (see the header): the driver, its
// parameter report, the dissimilarity features, the guide tree and join
// step, and the alignment log.
#include "commands/zalign_module.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "commands/align3d_module.h"
#include "commands/alignment_state.h"
#include "commands/dendrogram_module.h"
#include "commands/malign3d_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/sstruc_common.h"
#include "definitions/topol_common.h"
#include "commands/write_model_module.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/compare_routines_blocks.h"
#include "routines/compare_routines_dp.h"
#include "routines/compare_routines_identity.h"
#include "routines/compare_routines_scores.h"
#include "routines/fit_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/stop.h"
#include "support/fortran_format.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace ZALIGN_MODULE {

namespace {
namespace AL = ALIGN_COMMON;
namespace MD = MDT_DAT_COMMON;
using velk::fmt_F;
using velk::fmt_I;
using velk::fmt_L;
using velk::units::write_line;

constexpr int kSide = 21;  // residue types with the gap type
// MKFRW2 stores this in x for a position where no member has an atom. Later code tests only x with
// DEFINED_R, so y and z of such a position carry no meaning and must not be read without that
// test.
constexpr float kUndef = -999.0f;

// Turns one-based indices into a column-major offset, the layout shared by the score matrices
// here: at(2, 3, 21) is 1 + 21 * 2 = 43. The ld given must be the first dimension the matrix was
// built with, or the wrong cell is read without notice.
std::size_t at(int i, int j, int ld) { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * (j - 1); }

bool has_word(std::string_view text, std::string_view word) { return STRING_ROUTINES::STRGIN(text, word); }

// Residue type of residue r of entry k as the residue scores count it: a
// gap, a missing residue or any type not below the gap type is the gap type.
int rtype(int r, int k) {
  // Folding gaps and unusual types into index 21 keeps the result within 1..21, so callers can
  // index a 21 x 21 matrix without a range test of their own.
  if (r <= 0) return kSide;
  const int t = AL::IRESTYPN(r, k);
  return (t >= 1 && t < kSide) ? t : kSide;
}

// FIT_ATOMS atom of residue r of entry k with defined coordinates, else 0.
int fit_atom(int r, int k) {
  // The upper bound matters because an alignment row can hold a residue number beyond the atom
  // table. Only x is tested, in keeping with the rule that an undefined x marks the whole atom.
  // Callers read 0 as "leave this residue out".
  if (r <= 0 || r > MD::IDSTA1.extent(1)) return 0;
  const int a = MD::IDSTA1(r, k);
  return (a > 0 && ALGEBRA_ROUTINES::DEFINED_R(MD::XN(a, k))) ? a : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameter report.

void OP_PARAMETERS(int LOGU, std::span<const std::string> codes, const Options& o) {
  // ZALIGN calls this before it normalises the feature weights and before it corrects ALIGN_BLOCK,
  // so the report shows the options as the caller gave them.
  auto line = [&](std::string_view label, const std::string& v) { write_line(LOGU, std::string(label) + v); };
  auto trim = [](std::string_view s) { return std::string(velk::both_trimmed(s)); };
  std::string list;
  for (std::size_t k = 0; k < codes.size() && k < 999; ++k) list += trim(codes[k]) + " ";
  line("  ALIGN_CODES                                   : ", list);
  line("  Atom type for alignment (FIT_ATOMS)           : ", trim(o.FIT_ATOMS));
  line("  FIT                                           : ", fmt_L(o.FIT, 9));
  line("  IMPROVE_ALIGNMENT                             : ", fmt_L(o.IMPROVE_ALIGNMENT, 9));
  line("  ATOM_FILES_DIRECTORY                          : ", trim(o.ATOM_FILES_DIRECTORY));
  line("  WATER_IO, HETATM_IO, HYDROGEN_IO              : ",
       fmt_L(o.WATER_IO, 9) + fmt_L(o.HETATM_IO, 9) + fmt_L(o.HYDROGEN_IO, 9));
  line("  NO_TER                                        : ", fmt_L(o.NO_TER, 9));
  line("  OUTPUT                                        : ", trim(o.OUTPUT));
  line("  FIT_ON_FIRST                                  : ", fmt_L(o.FIT_ON_FIRST, 9));
  line("  WRITE_FIT                                     : ", fmt_L(o.WRITE_FIT, 9));
  line("  FIT_PDBNAM                                    : ", fmt_L(o.FIT_PDBNAM, 9));
  line("  WRITE_WHOLE_PDB                               : ", fmt_L(o.WRITE_WHOLE_PDB, 9));
  line("  CURRENT_DIRECTORY                             : ", fmt_L(o.CURRENT_DIRECTORY, 9));
  std::string w;
  for (float v : o.FEATURE_WEIGHTS) w += fmt_F(v, 9, 4);
  line("  Feature weights (FEATURE_WEIGHTS)             : ", w);
  line("  NORMALIZE_PP_SCORES                           : ", fmt_L(o.NORMALIZE_PP_SCORES, 9));
  line("  Gap initiation penalty (GAP_PENALTIES[1])     : ", fmt_F(o.GAP_PENALTIES[0], 10, 4));
  line("  Gap extension penalty (GAP_PENALTIES[2])      : ", fmt_F(o.GAP_PENALTIES[1], 10, 4));
  line(" gap_function (align2d flag)                    : ", fmt_L(o.gap_function, 9));
  std::string g2;
  for (float v : o.GAP_PENALTIES_2D) g2 += fmt_F(v, 6, 2);
  line("  2-D Gap penalties                             :", g2);
  line("  GAP-GAP_SCORE                                 : ", fmt_F(o.GAP_GAP_SCORE, 9, 4));
  line("  GAP-RESIDUE_SCORE                             : ", fmt_F(o.GAP_RESIDUE_SCORE, 9, 4));
  // The same test guards the gap correction in RR_DISTANCE_MATRIX: both scores must be defined,
  // and setting only one of them switches the correction off. Keep the two tests alike, or the
  // report will contradict the run.
  const bool correction =
      ALGEBRA_ROUTINES::DEFINED_R(o.GAP_GAP_SCORE) && ALGEBRA_ROUTINES::DEFINED_R(o.GAP_RESIDUE_SCORE);
  line("  Perform gap-residue and gap-gap correction    : ", fmt_L(correction, 9));
  line("  Residue type - residue type file (RR_FILE)    : ", trim(o.RR_FILE));
  line("  OFF_DIAGONAL                                  : ", fmt_I(o.OFF_DIAGONAL, 9));
  line("  OVERHANG                                      : ", fmt_I(o.OVERHANG, 9));
  line("  LOCAL_ALIGNMENT                               : ", fmt_L(o.LOCAL_ALIGNMENT, 9));
  line("  MATRIX_OFFSET                                 : ", fmt_F(o.MATRIX_OFFSET, 9, 4));
  line("  N_SUBOPT                                      : ", fmt_I(o.N_SUBOPT, 9));
  line("  SUBOPT_OFFSET                                 : ", fmt_F(o.SUBOPT_OFFSET, 9, 4));
  line("  Gap introduction penalty (GAP_PENALTIES_3D_1) : ", fmt_F(o.GAP_PENALTIES_3D[0], 9, 4));
  line("  Gap extension penalty (GAP_PENALTIES_3D_2)    : ", fmt_F(o.GAP_PENALTIES_3D[1], 9, 4));
  // This doubled value is the distance cut-off passed to the superpositions in
  // RR_DISTANCE_MATRIX2, unless ALIGN3D_TRF is set, and in write_fit_files.
  line("  Max dist for equiv (2 * GAP_PENALTIES_3D_2)   : ", fmt_F(2.0f * o.GAP_PENALTIES_3D[1], 9, 4));
  line("  ALIGN3D_TRF                                   : ", fmt_L(o.ALIGN3D_TRF, 9));
  std::string c;
  for (float v : o.RMS_CUTOFFS) c += fmt_F(v, 6, 1);
  line("  RMS_CUTOFFS                                   : ", c);
  write_line(LOGU, "");
  write_line(LOGU, "");
  write_line(LOGU, "");
}

// ---------------------------------------------------------------------------
// Combination routines.

void NORMALIZE_MATRIX(std::span<float> M, int L1, int L2) {
  // Shifts the cells to mean 0 and scales them to unit standard deviation, dividing by n and not n
  // - 1: cells 1 and 3 have mean 2 and deviation 1 and become -1 and 1. The sums run in double so
  // that large matrices keep their precision.
  const std::size_t n = static_cast<std::size_t>(L1) * L2;
  if (n == 0) return;
  double mean = 0.0;
  for (std::size_t k = 0; k < n; ++k) mean += M[k];
  mean /= static_cast<double>(n);
  double ss = 0.0;
  for (std::size_t k = 0; k < n; ++k) ss += (M[k] - mean) * (M[k] - mean);
  // The floor keeps a constant matrix from dividing by zero. Its cells equal the mean, so they
  // come out as 0 and the feature adds nothing to the total.
  const double s = std::max(std::sqrt(ss / static_cast<double>(n)), 0.0001);
  for (std::size_t k = 0; k < n; ++k) M[k] = static_cast<float>((M[k] - mean) / s);
}

// Adds one weighted feature to the running total D. Normalisation works in place, so M no longer
// holds the raw feature afterwards; the caller has to refill it before the next call.
void UPDATE_RRDIST(float w, std::span<float> M, std::span<float> D, int L1, int L2, bool normalise) {
  if (normalise) NORMALIZE_MATRIX(M, L1, L2);
  const std::size_t n = static_cast<std::size_t>(L1) * L2;
  for (std::size_t k = 0; k < n; ++k) D[k] += w * M[k];
}

// Brings a feature to a scale of roughly 0 to 1000, so that features in different units can be
// summed under the same weights and gap penalties. An empty matrix is left alone.
void RESCALE_RR(std::span<float> M, int L1, int L2) {
  const std::size_t n = static_cast<std::size_t>(L1) * L2;
  if (n == 0) return;
  const auto [lo, hi] = std::minmax_element(M.begin(), M.begin() + static_cast<std::ptrdiff_t>(n));
  // Converting an infinite or undefined end to an integer has no defined result, so such a matrix
  // is passed on unscaled.
  if (!std::isfinite(*lo) || !std::isfinite(*hi)) return;
  // Both ends are truncated toward zero to integers, and their difference
  // is taken in integers (0.5 .. 3.7 maps with 0 and 3).
  const auto a = static_cast<long long>(std::trunc(static_cast<double>(*lo)));
  const auto b = static_cast<long long>(std::trunc(static_cast<double>(*hi)));
  // Equal ends (a matrix that is constant, or spans less than one unit
  // between two integers) would divide by zero: the matrix is left as it is.
  if (b == a) return;
  // Because the ends are truncated, the result can leave 0..1000. With ends 0.5 and 3.7 the range
  // is 3, so 0.5 becomes about 167 and 3.7 about 1233. Code that uses the result must not take
  // 1000 as a hard limit.
  const float range = static_cast<float>(b - a);
  for (std::size_t k = 0; k < n; ++k) M[k] = (M[k] - static_cast<float>(a)) / range * 1000.0f;
}

// The limits belong to the higher class: 15.0 is class 2 and 30.0 is class 3. RR_DISTANCE_MATRIX3
// subtracts 1 to index its 3 x 3 table, so the result has to stay within 1..3.
int ACCESS_CLASS(float a) { return a < 15.0f ? 1 : (a < 30.0f ? 2 : 3); }

namespace {

// The next n list-directed reals of a unit, over as many records as they
// take; false at the end of the file or at a value that is not a number.
bool read_reals(int unit, int n, std::vector<float>& out) {
  // Reading goes by whole records. Values left over on the last record are dropped, so the next
  // call starts on a new line: with n = 2 the line "5 7 9" gives 5 and 7, and the 9 is lost. With
  // n = 0 no line is consumed. After a false return, out may hold a partial list.
  out.clear();
  std::string line;
  while (static_cast<int>(out.size()) < n) {
    if (velk::units::read_line(unit, line) != 0) return false;
    for (const auto& v : velk::list_values(line)) {
      if (static_cast<int>(out.size()) >= n) break;
      double x = 0.0;
      if (v.null || !velk::parse_real(v.text, x)) return false;
      out.push_back(static_cast<float>(x));
    }
  }
  return true;
}

}  // namespace

// Reads the two sizes, then L1 rows of L2 numbers, each row starting on a new record. The cells go
// to a separate buffer first and reach M only when the whole file has passed the tests, so a false
// return leaves M exactly as it was.
bool READ_EXTERNAL_MATRIX(int unit, std::span<float> M, int L1, int L2, const std::string& fname) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, velk::trimmed(fname), "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return false;
  std::vector<float> v;
  // The stated sizes are tested as the reals read before they become
  // integers; a size that is not a whole number shows as -1.
  int n1 = -1, n2 = -1;
  // Both sizes are reset when either is bad, since the first may already have been converted: "5
  // 4.5" gives -1 and -1, not 5 and -1. If the line cannot be read at all, the starting values of
  // -1 stay.
  if (read_reals(unit, 2, v) && !(velk::whole_int(v[0], n1) && velk::whole_int(v[1], n2))) n1 = n2 = -1;
  // The file must describe exactly the two groups being joined, in full,
  // with a number in every cell.
  std::vector<float> rows(static_cast<std::size_t>(std::max(L1, 0)) * std::max(L2, 0), 0.0f);
  // A size mismatch skips the loop, so it is reported by its own message with both pairs of sizes
  // and not as a bad row.
  bool ok = n1 == L1 && n2 == L2;
  std::string problem;
  for (int i = 1; i <= L1 && ok && problem.empty(); ++i) {
    if (!read_reals(unit, L2, v)) {
      problem = "row " + std::to_string(i) + " short or unreadable";
      break;
    }
    for (int j = 1; j <= L2 && problem.empty(); ++j) {
      const float x = v[static_cast<std::size_t>(j - 1)];
      if (!std::isfinite(x))
        problem = "row " + std::to_string(i) + ", column " + std::to_string(j) + " is " + velk::number_text(x);
      // The file lists the cells row by row while the buffer is column-major, so at() does the
      // transposition.
      rows[at(i, j, L1)] = x;
    }
  }
  // The close comes before either error return, so the unit is free again whichever way the tests
  // went.
  velk::units::close(unit);
  if (!ok) {
    IO_ROUTINES::WRTMSG(915, "read_external_matrix",
                        {.I1 = n1, .I2 = n2, .I3 = L1, .I4 = L2});
    return false;
  }
  if (!problem.empty()) {
    IO_ROUTINES::WRTMSG(783, "read_external_matrix", {.S1 = velk::trimmed(fname), .S2 = problem});
    return false;
  }
  std::copy(rows.begin(), rows.end(), M.begin());
  return true;
}

// Counts the members that have a residue at each of the positions 1..n. RR_DISTANCE_MATRIX
// subtracts the count from the group size to get the number of gaps. npos must hold at least n
// elements.
void GET_NPOS(const Group& g, std::span<int> npos, int n) {
  for (int p = 1; p <= n; ++p) {
    int c = 0;
    for (int m : g.members) c += AL::IALN(p, m) > 0;
    npos[static_cast<std::size_t>(p - 1)] = c;
  }
}

// Looks up the matrix cell behind alignment position k. The maps hold the position within each
// group, or 0 where that group has a gap, and a gap on either side scores 0. L1 is the leading
// dimension of D, so it must be the length group 1 had when D was built.
float PAIR_RR_SCORE(bool flag, int k, std::span<const int> map1, std::span<const int> map2, std::span<const float> D,
                    int L1) {
  if (!flag) return 0.0f;
  const int i = map1[static_cast<std::size_t>(k - 1)], j = map2[static_cast<std::size_t>(k - 1)];
  return (i > 0 && j > 0) ? D[at(i, j, L1)] : 0.0f;
}

// Tells a real position from a gap-only one: a single member with a residue is enough. A group
// without members has no residue anywhere, so RM3EMPTY_AZ would reduce it to length 0.
bool ONEHERE2(int p, const Group& g) {
  return std::any_of(g.members.begin(), g.members.end(), [&](int m) { return AL::IALN(p, m) > 0; });
}

// Closes up the positions where no member has a residue, and records where each old position went.
// With L = 5 and only position 2 empty, the map becomes 1 0 2 3 4 and L becomes 4. The map may be
// empty when the caller does not need it; otherwise it must hold at least g.L elements.
void RM3EMPTY_AZ(Group& g, std::span<int> map) {
  std::fill(map.begin(), map.end(), 0);
  int kept = 0;
  for (int p = 1; p <= g.L; ++p) {
    if (!ONEHERE2(p, g)) continue;
    ++kept;
    // kept never exceeds p, so the rows can be closed up in place: a row is written only after it
    // has been read.
    for (int m : g.members) AL::IALN(kept, m) = AL::IALN(p, m);
    if (!map.empty()) map[static_cast<std::size_t>(p - 1)] = kept;
  }
  // The positions behind the shortened group still hold copies of moved residues. They are cleared
  // so that no residue appears twice in a member's row.
  for (int p = kept + 1; p <= g.L; ++p)
    for (int m : g.members) AL::IALN(p, m) = 0;
  g.L = kept;
}

namespace {

// Inserts a gap position in every member's row (and a row of -1 in the
// annotation table, when given) wherever IA has a gap for this group.
void spread_over_members(std::span<const int> IA, int NALN, Group& g, std::vector<float>* annotation, int K,
                         const char* tag) {
  // Walks the joint alignment from left to right, so everything before p is already in its final
  // place. For a group of three positions and IA = 1 0 2 3, the gap at p = 2 moves old positions 2
  // and 3 to 3 and 4, leaving length 4.
  const int MAXRES = AL::IALN.extent(1);
  int L = g.L;
  for (int p = 1; p <= NALN; ++p) {
    if (IA[static_cast<std::size_t>(p - 1)] != 0) continue;
    // The shift writes to q + 1, so it starts no higher than MAXRES - 1. In a full table the
    // residue in the last position is therefore overwritten.
    const int top = std::min(L, MAXRES - 1);
    for (int m : g.members) {
      // The copy has to run from the top downwards. Upwards, the first residue moved would be
      // copied into all the later positions.
      for (int q = top; q >= p; --q) AL::IALN(q + 1, m) = AL::IALN(q, m);
      AL::IALN(p, m) = 0;
    }
    if (annotation && K > 0) {
      auto& a = *annotation;
      // The annotation is stored by position, K values together, unlike the column-major matrices.
      // It is enlarged before the shift because the last row moves into a place that may not exist
      // yet; rows added here start at -1.
      a.resize(std::max(a.size(), static_cast<std::size_t>(top + 1) * K), -1.0f);
      for (int q = top; q >= p; --q)
        for (int c = 0; c < K; ++c) a[static_cast<std::size_t>(q) * K + c] = a[static_cast<std::size_t>(q - 1) * K + c];
      for (int c = 0; c < K; ++c) a[static_cast<std::size_t>(p - 1) * K + c] = -1.0f;
    }
    ++L;
  }
  // The lengths agree only when IA names as many positions as the group has. A difference is
  // reported and the length actually reached is kept.
  if (L != NALN) IO_ROUTINES::WRTMSG(247, tag, {.I1 = L, .I2 = NALN});
  g.L = L;
}

}  // namespace

// Applies one side of a finished alignment to a group, moving the gap annotation along when one is
// given. ZALIGN calls it once with IA for group 1 and once with IB for group 2; both groups then
// share the numbering of the joint alignment.
void DISPERSE3(std::span<const int> IA, int NALN, Group& g, std::vector<float>* annotation, int K) {
  spread_over_members(IA, NALN, g, annotation, K, "disperse3");
}

// The same insertion for a group without annotation; the tag only changes the name shown in a
// length message.
void DISPERSE4(std::span<const int> IA, int NALN, Group& g) { spread_over_members(IA, NALN, g, nullptr, 0, "disperse4"); }

// ---------------------------------------------------------------------------
// Residue and profile feature.

namespace {

// Position-based weights (Henikoff & Henikoff) and weighted frequencies
// F (20 x L by columns) of a group; r(p) the number of types present.
void GET_SEQ_WGHT(const Group& g, std::vector<float>& F, std::vector<int>& r) {
  // Members that carry rarer types get more weight, so near copies do not dominate the profile. In
  // a column A, A, G there are two kinds: each A adds 1/(2 * 2) = 0.25 and the G adds 1/(1 * 2) =
  // 0.5, so a column with residues hands out a total of 1.
  const int L = g.L;
  std::vector<double> w(g.members.size(), 0.0);
  F.assign(static_cast<std::size_t>(20) * std::max(L, 1), 0.0f);
  r.assign(static_cast<std::size_t>(std::max(L, 1)), 0);
  double total = 0.0;
  for (int p = 1; p <= L; ++p) {
    int n[21] = {};
    for (int m : g.members) {
      const int t = rtype(AL::IALN(p, m), m);
      if (t <= 20) ++n[t];
    }
    const int kinds = static_cast<int>(std::count_if(n + 1, n + 21, [](int c) { return c > 0; }));
    r[static_cast<std::size_t>(p - 1)] = kinds;
    for (std::size_t k = 0; k < g.members.size(); ++k) {
      const int t = rtype(AL::IALN(p, g.members[k]), g.members[k]);
      // Gaps and unusual types take no share, so a member with many gaps gathers less weight.
      if (t > 20) continue;
      const double c = 1.0 / (n[t] * kinds);
      w[k] += c;
      total += c;
    }
  }
  // The weights are scaled to sum to 1 over the group. When no member has a standard residue the
  // total is 0, the weights stay 0 and so do the frequencies.
  if (total > 0.0)
    for (double& x : w) x /= total;
  const double sum = std::accumulate(w.begin(), w.end(), 0.0);
  for (int p = 1; p <= L; ++p)
    for (std::size_t k = 0; k < g.members.size(); ++k) {
      const int t = rtype(AL::IALN(p, g.members[k]), g.members[k]);
      // A member adds its whole weight to its type. In a column with gaps the frequencies
      // therefore sum to less than 1; they are not scaled up again.
      if (t <= 20 && sum > 0.0) F[static_cast<std::size_t>(p - 1) * 20 + (t - 1)] += static_cast<float>(w[k] / sum);
    }
}

// Sum of weight(a, b) R(ta, tb) over the member pairs at positions i and j,
// divided by the number of pairs; stops with `text` when the matrix has no
// row for the gap type.
template <typename Weight>
float member_pair_mean(const Group& g1, const Group& g2, int i, int j, std::span<const float> R, int side,
                       std::string_view text, Weight weight) {
  // The gap type is looked up like any other type, so the matrix needs a row and a column for it.
  // Stopping here prevents a read outside R.
  if (side < RESIDUES_COMMON::IGAPTYP) velk::fixed_stop(text);
  double s = 0.0;
  for (int a : g1.members)
    for (int b : g2.members) s += weight(a, b) * R[at(rtype(AL::IALN(i, a), a), rtype(AL::IALN(j, b), b), side)];
  // The floor of 1 on the divisor gives 0 for a group without members instead of a division by
  // zero.
  return static_cast<float>(s / static_cast<double>(std::max<std::size_t>(1, g1.members.size() * g2.members.size())));
}

}  // namespace

// The weight is the product of the two members' weights. w is indexed by entry number, not by
// place in the group, so it must cover the highest member number. The sum is still divided by the
// plain number of pairs, not by the sum of the weights.
float DISTSEQ2Z(const Group& g1, const Group& g2, int i, int j, std::span<const float> R, int side,
                std::span<const float> w) {
  return member_pair_mean(g1, g2, i, j, R, side, "distseq2z_E> internal. nrtyp2 < 21", [&](int a, int b) {
    return static_cast<double>(w[static_cast<std::size_t>(a - 1)]) * w[static_cast<std::size_t>(b - 1)];
  });
}

// The unweighted mean for one cell. MEMBER_PAIR_MEANS computes the same quantity for a whole
// matrix with far fewer lookups, so a change to the definition belongs in both.
float DISTSEQ3_ZA(const Group& g1, const Group& g2, int i, int j, std::span<const float> R, int side) {
  return member_pair_mean(g1, g2, i, j, R, side, "distseq3_za_E> internal. nrtyp2 < 21",
                          [](int, int) { return 1.0; });
}

// Fills the matrix with the mean of R over the member pairs by splitting the double sum. P first
// gathers, for a position of group 1, the sum of R against each type; each cell then adds P times
// the type counts of group 2. With 10 and 20 members a cell needs at most 20 products in place of
// 200 lookups.
void MEMBER_PAIR_MEANS(const Group& g1, const Group& g2, std::span<const float> R, int side, std::span<float> M) {
  if (side < RESIDUES_COMMON::IGAPTYP) velk::fixed_stop("distseq3_za_E> internal. nrtyp2 < 21");
  // Types counted per position; only types present take part, so a small
  // group costs as little as its member pairs did.
  struct Count {
    int type, n;
  };
  // Gaps are counted as type 21, so the counts at a position add up to the number of members. That
  // is what makes division by the full number of pairs correct below.
  auto counted = [](const Group& g, std::vector<std::vector<Count>>& out) {
    out.assign(static_cast<std::size_t>(std::max(g.L, 0)), {});
    int n[kSide + 1];
    for (int p = 1; p <= g.L; ++p) {
      std::fill(n, n + kSide + 1, 0);
      for (int m : g.members) ++n[rtype(AL::IALN(p, m), m)];
      for (int t = 1; t <= kSide; ++t)
        if (n[t] != 0) out[static_cast<std::size_t>(p - 1)].push_back({t, n[t]});
    }
  };
  std::vector<std::vector<Count>> c1, c2;
  counted(g1, c1);
  counted(g2, c2);
  // Computed in size_t and double, so large groups do not overflow an int.
  const double pairs = static_cast<double>(std::max<std::size_t>(1, g1.members.size() * g2.members.size()));
  // P(tb, i): the sum of R(ta, tb) over the members of group 1 at position i.
  std::vector<double> P(static_cast<std::size_t>(kSide) * std::max(g1.L, 1), 0.0);
  for (int i = 1; i <= g1.L; ++i)
    for (int tb = 1; tb <= kSide; ++tb) {
      double s = 0.0;
      for (const Count& a : c1[static_cast<std::size_t>(i - 1)]) s += a.n * static_cast<double>(R[at(a.type, tb, side)]);
      P[static_cast<std::size_t>(i - 1) * kSide + (tb - 1)] = s;
    }
  for (int j = 1; j <= g2.L; ++j)
    for (int i = 1; i <= g1.L; ++i) {
      // P is stored with the 21 types of one position side by side, so one pointer serves the
      // whole inner sum.
      const double* p = &P[static_cast<std::size_t>(i - 1) * kSide];
      double s = 0.0;
      for (const Count& b : c2[static_cast<std::size_t>(j - 1)]) s += b.n * p[b.type - 1];
      M[at(i, j, g1.L)] = static_cast<float>(s / pairs);
    }
}

// Compares a pair of tables over the member pairs. B is read with the types swapped, because its
// rows belong to the residue of group 2. Each pair contributes two values, so "ave" divides by
// twice the number of pairs. A word other than "max", "sum" or "ave" gives 0.
float DISTSEQ7_ZA(std::string_view word, const Group& g1, const Group& g2, int i, int j, std::span<const float> A,
                  std::span<const float> B, int side) {
  // top starts at 0, so "max" cannot return less than 0 even when the values seen are negative.
  float sum = 0.0f, top = 0.0f;
  int n = 0;
  for (int a : g1.members)
    for (int b : g2.members) {
      const int ta = rtype(AL::IALN(i, a), a), tb = rtype(AL::IALN(j, b), b);
      const float x = A[at(ta, tb, side)], y = B[at(tb, ta, side)];
      sum += x + y;
      n += 2;
      top = std::max({top, x, y});
    }
  // The word is compared whole: "MAX" in capitals matches nothing.
  float v = 0.0f;
  if (velk::eq_trim(word, "max")) v = top;
  if (velk::eq_trim(word, "sum")) v = sum;
  if (velk::eq_trim(word, "ave")) v = n > 0 ? sum / static_cast<float>(n) : 0.0f;
  return v;
}

// Turns a group into a log-odds profile of 21 values a position, of which the first 20 are filled
// and the last stays 0. Weighted frequencies from GET_SEQ_WGHT are mixed with pseudocounts derived
// from the substitution scores and set against the background frequencies.
void SEQ_PROFILE_ZA(const Job& job, const Group& g, std::vector<float>& PSSM) {
  const int L = g.L;
  PSSM.assign(static_cast<std::size_t>(kSide) * std::max(L, 1), 0.0f);
  velk::FArray<float, 2> S;
  S.resize2(1, kSide, 1, kSide, false);
  float kind = 0.0f;
  // A matrix or background file that did not read leaves the profile at 0
  // rather than scores made of zeros (the error stands for the caller).
  const COMPARE_ROUTINES::ErrorWatch watch;
  RDLIB_ROUTINES::RDRRWGHT_AZ(job.IOUNIT, job.o.PROFILE_FILE, S, kSide, kind);
  float bg[20] = {};
  RDLIB_ROUTINES::RDBKGRND(job.IOUNIT, job.o.BACKGROUND_FILE, bg);
  if (watch.raised()) return;
  std::vector<float> F;
  std::vector<int> r;
  GET_SEQ_WGHT(g, F, r);
  // Pseudocount frequencies: each observed type b spreads over the types a
  // in proportion to the target frequency ratio of the scores (half bits),
  // g(a) = sum_b F(b) bg(a) 2^(S(a,b)/2), normalised to 1.
  const float beta = job.o.BETA;
  for (int p = 1; p <= L; ++p) {
    const float* f = &F[static_cast<std::size_t>(p - 1) * 20];
    double gp[20] = {}, gsum = 0.0;
    for (int a = 0; a < 20; ++a) {
      // The exponent halves the score because scores in half bits double the odds for every 2
      // units: S = 2 gives a factor of 2, and S = -2 a factor of 0.5.
      for (int b = 0; b < 20; ++b) gp[a] += f[b] * bg[a] * std::exp2(0.5 * S(a + 1, b + 1));
      gsum += gp[a];
    }
    // The observed frequencies count for more the more kinds a column shows. A column with a
    // single kind gets alpha = 0 and rests on pseudocounts alone. For a column without residues
    // alpha is -1, but f and ga are both 0 there, so q is 0.
    const float alpha = static_cast<float>(r[static_cast<std::size_t>(p - 1)] - 1);
    for (int a = 0; a < 20; ++a) {
      const double ga = gsum > 0.0 ? gp[a] / gsum : 0.0;
      // With five kinds and BETA = 10 this is (4 f + 10 g) / 14. The score is the natural
      // logarithm of q over the background, rounded to a whole number: twice the background gives
      // 0.69 and so 1. The floor on the divisor covers alpha + beta at or below zero.
      const double q = (alpha * f[a] + beta * ga) / std::max(alpha + beta, 1.0e-6f);
      // No residue at the position: no information, score 0.
      PSSM[static_cast<std::size_t>(p - 1) * kSide + a] =
          (q > 0.0 && bg[a] > 0.0f) ? static_cast<float>(std::nearbyint(std::log(q / bg[a]))) : 0.0f;
    }
  }
}

// Computes the residue feature in one of several ways: a matrix from a file, means over member
// pairs, the last members alone, or profiles. Except for the file matrix, the cells refer to group
// positions after RM3EMPTY_AZ has closed them up, so both groups must be in that state on entry.
void RR_DISTANCE_MATRIX1_ZA(Job& job, const Group& g1, const Group& g2, std::span<float> M) {
  const int L1 = g1.L, L2 = g2.L;
  // A matrix from a file replaces the residue comparison entirely. Its sizes must match the
  // lengths the groups have at this join, after gap-only positions are removed.
  if (job.o.READ_MATRIX) {
    READ_EXTERNAL_MATRIX(job.IOUNIT, M, L1, L2, job.o.MATRIX_FILE_IN);
    return;
  }
  const std::string_view w = job.o.COMPARISON;
  int kind = 1;
  // The tests run in rising order and a later match wins, so a text holding both ALIGNMENT and
  // PROFILE selects the profiles. Without any of the words the plain mean is used.
  if (has_word(w, "ALIGNMENT")) kind = 2;
  if (has_word(w, "LAST")) kind = 3;
  if (has_word(w, "PROFILE")) kind = 4;
  // This kind expects the two groups together to contain every entry. If they do not, the sizes
  // are reported and the computation goes on.
  if (kind == 2 && static_cast<int>(g1.members.size()) != job.NSEQ - static_cast<int>(g2.members.size()))
    IO_ROUTINES::WRTMSG(235, "rr_distance_matrix1_za",
                        {.I1 = static_cast<int>(g1.members.size()),
                         .I2 = job.NSEQ - static_cast<int>(g2.members.size())});
  if (kind == 4) {
    // The code is a variable outside this function and changes only when a word matches. With
    // neither word present, the value from an earlier call decides.
    if (has_word(job.o.PROFILE_KIND, "PSSM")) PROFILE_KIND_CODE = 41;
    if (has_word(job.o.PROFILE_KIND, "MAT")) PROFILE_KIND_CODE = 42;
    if (PROFILE_KIND_CODE == 42) {
      if (has_word(job.o.TABLE_COMPARISON, "CC")) TABLE_COMPARISON_CODE = 421;
      if (has_word(job.o.TABLE_COMPARISON, "MAX")) TABLE_COMPARISON_CODE = 422;
      if (has_word(job.o.TABLE_COMPARISON, "AVE")) TABLE_COMPARISON_CODE = 423;
      // The per-position 21 x 21 tables of this kind are never filled: every
      // position compares zero tables.
      const std::vector<float> table(static_cast<std::size_t>(kSide) * kSide, 0.0f);
      for (int j = 1; j <= L2; ++j)
        for (int i = 1; i <= L1; ++i) {
          if (TABLE_COMPARISON_CODE == 421)
            M[at(i, j, L1)] = COMPARE_ROUTINES::DISTSEQ6(table, table);
          else if (TABLE_COMPARISON_CODE == 422 || TABLE_COMPARISON_CODE == 423)
            M[at(i, j, L1)] = DISTSEQ7_ZA(job.o.TABLE_COMPARISON, g1, g2, i, j, table, table, kSide);
        }
      return;
    }
    // Another code leaves the matrix as it is.
    if (PROFILE_KIND_CODE != 41) return;
  }
  // Every weight is 1 in the first kind (no member weights are computed), so
  // both kinds are the plain mean over the member pairs.
  if (kind == 1 || kind == 2) return MEMBER_PAIR_MEANS(g1, g2, job.R, kSide, M);
  std::vector<float> P1, P2;
  if (kind == 4) {
    SEQ_PROFILE_ZA(job, g1, P1);
    SEQ_PROFILE_ZA(job, g2, P2);
  }
  for (int j = 1; j <= L2; ++j)
    for (int i = 1; i <= L1; ++i) {
      float v = 0.0f;
      switch (kind) {
        case 3: {
          // Only the member added last to each group is compared; the others have no influence on
          // the cell. Both groups therefore need at least one member.
          const int a = g1.members.back(), b = g2.members.back();
          v = job.R[at(rtype(AL::IALN(i, a), a), rtype(AL::IALN(j, b), b), kSide)];
          break;
        }
        default: {
          // Positions are 21 values apart, but only the 20 residue types enter the comparison.
          std::span<const float> p(&P1[static_cast<std::size_t>(i - 1) * kSide], 20);
          std::span<const float> q(&P2[static_cast<std::size_t>(j - 1) * kSide], 20);
          // Without MULTIPLY the profile distance is scaled by 1000. With it, the factor is the
          // residue matrix entry of the two first members, which residue_matrix has normally
          // spread over 0..1000 already, so no further factor is applied.
          if (!job.o.MULTIPLY) {
            v = 1000.0f * COMPARE_ROUTINES::DISTSEQ5(p, q);
          } else {
            const int a = g1.members.front(), b = g2.members.front();
            v = job.R[at(rtype(AL::IALN(i, a), a), rtype(AL::IALN(j, b), b), kSide)] *
                COMPARE_ROUTINES::DISTSEQ5(p, q);
          }
        }
      }
      M[at(i, j, L1)] = v;
    }
}

// ---------------------------------------------------------------------------
// Superposed-distance feature.

void MKFRW2(const Group& g, std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) {
  // Averages the FIT_ATOMS atoms of the members at each position. Members with a gap or without
  // coordinates are left out of both sum and count, so of three members with one gap the mean is
  // taken over two. The members should already share a frame, or the average has no geometric
  // meaning.
  const int L = g.L;
  x.assign(static_cast<std::size_t>(std::max(L, 1)), 0.0f);
  y = x;
  z = x;
  for (int p = 1; p <= L; ++p) {
    double sx = 0, sy = 0, sz = 0;
    int n = 0;
    for (int m : g.members) {
      const int a = fit_atom(AL::IALN(p, m), m);
      if (a <= 0) continue;
      sx += MD::XN(a, m);
      sy += MD::YN(a, m);
      sz += MD::ZN(a, m);
      ++n;
    }
    const std::size_t k = static_cast<std::size_t>(p - 1);
    if (n == 0) {
      // Only x gets the undefined mark; y and z stay 0.
      x[k] = kUndef;
    } else {
      x[k] = static_cast<float>(sx / n);
      y[k] = static_cast<float>(sy / n);
      z[k] = static_cast<float>(sz / n);
    }
  }
}

// Distance between the two averages for each pair of positions. A pair with an undefined side gets
// 0, the same as a perfect match, so missing coordinates carry no cost.
void DST_MATRIX(std::span<float> M, std::span<const float> x1, std::span<const float> y1, std::span<const float> z1,
                int L1, std::span<const float> x2, std::span<const float> y2, std::span<const float> z2, int L2,
                bool transformed) {
  for (int j = 1; j <= L2; ++j)
    for (int i = 1; i <= L1; ++i) {
      const std::size_t a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
      float v = 0.0f;
      if (ALGEBRA_ROUTINES::DEFINED_R(x1[a]) && ALGEBRA_ROUTINES::DEFINED_R(x2[b])) {
        const float d = ALGEBRA_ROUTINES::DIST1(x1[a], y1[a], z1[a], x2[b], y2[b], z2[b]);
        // The transformed form levels off at 20, so distant pairs stop mattering: d = 0 gives 0, d
        // = 1 gives 20 - 20/6 = 16.7, and large distances approach 20.
        v = transformed ? 20.0f - 20.0f / (5.0f * d * d + 1.0f) : d;
      }
      M[at(i, j, L1)] = v;
    }
}

// Each averaged position acts as a residue with one atom, whose index is the position itself. A
// position without coordinates gets 0, the same "no atom" mark that IDSTA1 uses.
void GET_IDSTA(std::span<const float> x, int n, std::span<int> idx) {
  for (int p = 1; p <= n; ++p)
    idx[static_cast<std::size_t>(p - 1)] = ALGEBRA_ROUTINES::DEFINED_R(x[static_cast<std::size_t>(p - 1)]) ? p : 0;
}

// Superposes two equally long point sets, with point k of one paired to point k of the other. The
// moved points are collected in separate arrays and then written over set 2, and the motion is
// kept in LAST_FIT.
void FIT2(std::span<const float> X1, std::span<const float> Y1, std::span<const float> Z1, std::span<float> X2,
          std::span<float> Y2, std::span<float> Z2, int n) {
  const std::size_t k = static_cast<std::size_t>(std::max(n, 0));
  std::vector<float> x(k), y(k), z(k);
  Superposition f;
  float C1[3], C2[3];
  FIT_ROUTINES::FITR(true, X1, Y1, Z1, X2, Y2, Z2, x, y, z, n, f.rms_before, f.rms_after, f.R, f.T, C1, C2);
  std::copy(x.begin(), x.end(), X2.begin());
  std::copy(y.begin(), y.end(), Y2.begin());
  std::copy(z.begin(), z.end(), Z2.begin());
  LAST_FIT = f;
}

namespace {

// Superposes point set 2 onto set 1 over the paired positions (e1, e2);
// set 2 is moved; the motion and its statistics are returned and kept as
// the module's last superposition.
Superposition fit_points(bool fit, const std::vector<float>& x1, const std::vector<float>& y1,
                         const std::vector<float>& z1, std::vector<float>& x2, std::vector<float>& y2,
                         std::vector<float>& z2, const std::vector<int>& e1, const std::vector<int>& e2, float cut) {
  Superposition f;
  const int n1 = static_cast<int>(x1.size()), n2 = static_cast<int>(x2.size());
  std::vector<int> i1(x1.size()), i2(x2.size());
  GET_IDSTA(x1, n1, i1);
  GET_IDSTA(x2, n2, i2);
  float C1[3], C2[3];
  // One averaged point stands for one residue, so the lengths are passed twice, as atom counts and
  // as residue counts. e1 and e2 take the place of two alignment rows: element k of one is paired
  // with element k of the other.
  FIT_ROUTINES::FIT2XYZ(fit, x1, y1, z1, x2, y2, z2, i1, i2, n1, n2, n1, n2, f.rms_before, f.rms_after, f.R, f.T, C1,
                        C2, f.drms, e1, e2, static_cast<int>(e1.size()), f.rms_cut, f.drms_cut, f.nrms, f.ndrms, cut);
  LAST_FIT = f;
  return f;
}

// Position of `value` in member m's row over first..last, else 0.
int IFIND(int value, int m, int first, int last) {
  // Starting at the caller's position instead of 1 keeps the search short when residues are looked
  // up in rising order. It also means that a residue placed before first is not found.
  for (int k = first; k <= last; ++k)
    if (AL::IALN(k, m) == value) return k;
  return 0;
}

}  // namespace

// Superposes the average structure of group 2 onto that of group 1 and fills M with the distances
// left between them. The equivalences start from the alignment at the beginning of the run and can
// be refined by repeated alignment. The coordinates of group 2's members are moved for good; group
// 1 stays where it is.
bool RR_DISTANCE_MATRIX2(Job& job, const Group& g1, const Group& g2, std::span<float> M) {
  const Options& o = job.o;
  const int L1 = g1.L, L2 = g2.L;
  std::vector<float> x1, y1, z1, x2, y2, z2;
  MKFRW2(g1, x1, y1, z1);
  MKFRW2(g2, x2, y2, z2);
  // Initial equivalences from the alignment as the run began, through the
  // first members of both groups.
  std::vector<int> e1, e2;
  const int a = g1.members.front(), b = g2.members.front();
  int from1 = 1, from2 = 1;
  for (int k = 1; k <= job.NALN0; ++k) {
    // IALN0 is used because earlier joins have inserted and removed positions in the current rows.
    // Residue numbers survive those changes, so IFIND can translate them into current positions.
    const int r1 = job.IALN0(k, a), r2 = job.IALN0(k, b);
    if (r1 <= 0 || r2 <= 0) continue;
    const int p1 = IFIND(r1, a, from1, L1), p2 = IFIND(r2, b, from2, L2);
    // The residue was in the starting alignment but is not in the current row at or after the last
    // match. The message names that residue and its entry, and the join is given up.
    if (p1 == 0 || p2 == 0) {
      IO_ROUTINES::WRTMSG(916, "rr_distance_matrix2", {.I1 = p1 == 0 ? r1 : r2, .I2 = p1 == 0 ? a : b});
      return false;
    }
    e1.push_back(p1);
    e2.push_back(p2);
    from1 = p1 + 1;
    from2 = p2 + 1;
  }
  // Groups of sequences only have no coordinates to superpose.
  auto structured = [](const Group& g) {
    return std::any_of(g.members.begin(), g.members.end(), [](int m) { return MD::ACCEPTS(m); });
  };
  if (o.FIT && structured(g1) && structured(g2)) {
    // With the transformed distances the cut-off is set to 999, which is wide enough to count
    // practically any pair. Otherwise it is twice the 3D extension penalty, the value
    // OP_PARAMETERS prints as the largest distance for an equivalence.
    const float cut = o.ALIGN3D_TRF ? 999.0f : 2.0f * o.GAP_PENALTIES_3D[1];
    // The average of group 2 as it stands: every superposition starts from
    // it, so the last one is the whole motion to apply to the members.
    const std::vector<float> x0 = x2, y0 = y2, z0 = z2;
    Superposition f = fit_points(true, x1, y1, z1, x2, y2, z2, e1, e2, cut);
    if (o.IMPROVE_ALIGNMENT) {
      const COMPARE_ROUTINES::ErrorWatch watch;
      int last_n = -1;
      float kept[9];
      // One cycle computes distances in the present superposition, aligns the two averages on
      // them, takes the aligned pairs as new equivalences and superposes again. Forty cycles bound
      // the work when the result swings between two solutions.
      for (int t = 1; t <= 40; ++t) {
        // The rotation is saved before the fit below replaces it, for the convergence test at the
        // end of the cycle.
        std::copy(std::begin(f.R), std::end(f.R), kept);
        DST_MATRIX(M, x1, y1, z1, L1, x2, y2, z2, L2, o.ALIGN3D_TRF);
        std::vector<int> ia, ib;
        int n = 0, overhang = 0;
        float score = 0.0f;
        // The table needs indices 0..L1+1 in both directions, hence L1 + 2. CALC_GAPDST fills it
        // with structure-dependent factors when the variable gap penalty is on.
        job.G.assign(static_cast<std::size_t>(L1 + 2) * (L1 + 2), 0.0f);
        std::vector<float> annotation;
        if (o.gap_function) CALC_GAPDST(job, g1, annotation);
        // The refinement uses a global alignment with the 3D gap penalties and no overhang or
        // offset, whatever the options say about the final alignment of the join.
        if (!ALIGN_TYPE(job, o.gap_function, false, L1, L2, M, o.GAP_PENALTIES_3D[0], o.GAP_PENALTIES_3D[1], overhang,
                        0.0f, ia, ib, n, score))
          return false;
        e1.clear();
        e2.clear();
        int pairs = 0;
        for (int k = 1; k <= n; ++k) {
          const int p = ia[static_cast<std::size_t>(k - 1)], q = ib[static_cast<std::size_t>(k - 1)];
          if (p <= 0 || q <= 0) continue;
          ++pairs;
          // A pair without coordinates on both sides still counts in pairs, which goes to the log,
          // but cannot take part in the superposition.
          if (!ALGEBRA_ROUTINES::DEFINED_R(x1[p - 1]) || !ALGEBRA_ROUTINES::DEFINED_R(x0[q - 1])) continue;
          e1.push_back(p);
          e2.push_back(q);
        }
        // Without this reset, f would describe only the last small step from the previous
        // position, and applying it to the members would leave them in the wrong place.
        x2 = x0;
        y2 = y0;
        z2 = z0;
        f = fit_points(true, x1, y1, z1, x2, y2, z2, e1, e2, cut);
        if (watch.raised()) return false;
        // Change of the rotation from the previous cycle.
        double c = 0.0;
        for (int r = 0; r < 3; ++r)
          for (int s = 0; s < 3; ++s) {
            // dot is an element of the new rotation times the transpose of the previous one, and
            // only the diagonal is summed. Equal rotations give 1 three times, so c becomes 3 - 3
            // = 0; a quarter turn about one axis leaves a single 1 and c = 2.
            double dot = 0.0;
            for (int u = 0; u < 3; ++u) dot += f.R[r + 3 * u] * kept[s + 3 * u];
            if (r == s) c += dot * dot;
          }
        c = 3.0 - c;
        const int neq = static_cast<int>(e1.size());
        IO_ROUTINES::WRTMSG(318, "rr_distance_matrix2",
                            {.I1 = t, .I2 = neq, .I3 = pairs, .R1 = f.rms_cut, .R2 = f.rms_after,
                             .R3 = static_cast<float>(c)});
        // The loop ends only when the rotation has settled and the number of equivalences equals
        // that of the previous cycle. last_n starts at -1, so the first cycle cannot end it.
        if (!(c > 0.0001 || neq != last_n)) break;
        last_n = neq;
      }
    }
    // Every atom of group 2's members follows the average.
    for (int m : g2.members) {
      const std::size_t ma = static_cast<std::size_t>(MD::XN.extent(1));
      // The averages were moved by f from the members' present frame, so the same motion brings
      // the members along. All their atoms are moved, not only those used for the fit.
      ALGEBRA_ROUTINES::TRNSF1_UNDF(std::span<float>(MD::XN.column(m), ma), std::span<float>(MD::YN.column(m), ma),
                                    std::span<float>(MD::ZN.column(m), ma), MD::NATMN(m), f.R, f.T);
    }
  }
  // M served as working space during the cycles. It is computed again here because the last
  // superposition came after the last matrix.
  DST_MATRIX(M, x1, y1, z1, L1, x2, y2, z2, L2, o.ALIGN3D_TRF);
  return true;
}

// ---------------------------------------------------------------------------
// Class and conformation features.

namespace {

// M(i, j): the mean, accumulated in Acc, of value(ra, a, rb, b) over the
// member pairs (a of g1, b of g2) with residues ra, rb at positions i, j.
template <typename Acc, typename Value>
void mean_over_member_pairs(const Group& g1, const Group& g2, std::span<float> M, Value value) {
  for (int j = 1; j <= g2.L; ++j)
    for (int i = 1; i <= g1.L; ++i) {
      // A pair counts only if both members have a residue at the position and were read as
      // structures. Sequence entries and gaps thus do not dilute the mean.
      Acc s = 0;
      int n = 0;
      for (int a : g1.members) {
        const int ra = AL::IALN(i, a);
        if (ra <= 0 || !MD::ACCEPTS(a)) continue;
        for (int b : g2.members) {
          const int rb = AL::IALN(j, b);
          if (rb <= 0 || !MD::ACCEPTS(b)) continue;
          s += value(ra, a, rb, b);
          ++n;
        }
      }
      // Without a usable pair the cell is 0, meaning no cost, and not an undefined value.
      M[at(i, j, g1.L)] = static_cast<float>(s / static_cast<Acc>(std::max(n, 1)));
    }
}

// Mean of table(class of a's residue at i, class of b's residue at j) over
// the member pairs with residues at both positions.
template <typename ClassOf>
void class_feature(const Group& g1, const Group& g2, std::span<float> M, const float (&table)[3][3], ClassOf cls) {
  // cls must return 0, 1 or 2, since its result indexes the table directly. The table's first
  // index belongs to group 1 and its second to group 2.
  mean_over_member_pairs<float>(g1, g2, M,
                                [&](int ra, int a, int rb, int b) { return table[cls(ra, a)][cls(rb, b)]; });
}

}  // namespace

// The cost is the number of classes between the two accessibilities: 10 and 40 fall in classes 1
// and 3 and cost 2. Values in the same class cost 0 however far apart they are.
void RR_DISTANCE_MATRIX3(const Group& g1, const Group& g2, std::span<float> M) {
  static constexpr float kAcc[3][3] = {{0, 1, 2}, {1, 0, 1}, {2, 1, 0}};
  class_feature(g1, g2, M, kAcc, [](int r, int k) { return ACCESS_CLASS(MD::ACC(r, k)) - 1; });
}

// Codes outside 0..2 are clamped so that they cannot index beyond the table. The cost is 2 between
// codes 0 and 1, and 1 between code 2 and either of them.
void RR_DISTANCE_MATRIX4(const Group& g1, const Group& g2, std::span<float> M) {
  static constexpr float kSs[3][3] = {{0, 2, 1}, {2, 0, 1}, {1, 1, 0}};
  class_feature(g1, g2, M, kSs, [](int r, int k) { return std::clamp(MD::ISSTRUC(r, k), 0, 2); });
}

// Compares the local chain shape by distances inside each structure, so no superposition is
// needed. The six offsets are the pairs two or more residues apart in a window of five residues
// centred on the position.
void RR_DISTANCE_MATRIX5(const Group& g1, const Group& g2, std::span<float> M) {
  static constexpr int kPairs[6][2] = {{-2, 0}, {-2, 1}, {-2, 2}, {-1, 1}, {-1, 2}, {0, 2}};
  auto dist = [](int r1, int r2, int k, float& d) {
    // Near the chain ends part of the window lies outside the entry. Such a distance is reported
    // as missing, not read from a neighbouring cell of the table.
    if (r1 < 1 || r2 < 1 || r1 > AL::NRESN(k) || r2 > AL::NRESN(k)) return false;
    const int a1 = fit_atom(r1, k), a2 = fit_atom(r2, k);
    if (a1 <= 0 || a2 <= 0) return false;
    d = ALGEBRA_ROUTINES::DIST1(MD::XN(a1, k), MD::YN(a1, k), MD::ZN(a1, k), MD::XN(a2, k), MD::YN(a2, k),
                                MD::ZN(a2, k));
    return true;
  };
  mean_over_member_pairs<double>(g1, g2, M, [&](int ra, int a, int rb, int b) {
    double s = 0.0;
    int n = 0;
    for (const auto& pr : kPairs) {
      float da = 0, db = 0;
      // A distance takes part only when it exists in both structures, so the mean compares like
      // with like. At the first residue, for example, only the offset pair (0, 2) remains.
      if (!dist(ra + pr[0], ra + pr[1], a, da) || !dist(rb + pr[0], rb + pr[1], b, db)) continue;
      s += (da - db) * (da - db);
      ++n;
    }
    // The root mean square difference of the shared distances; without any shared distance it is
    // 0.
    return std::sqrt(s / std::max(n, 1));
  });
}

// ---------------------------------------------------------------------------
// The dissimilarity matrix of two groups.

bool RR_DISTANCE_MATRIX(Job& job, Group& g1, Group& g2, std::vector<float>& D) {
  // Builds the total dissimilarity of two groups as a weighted sum of up to six features, then
  // adds the gap correction. The call changes more than D: both groups lose their gap-only
  // positions in the alignment rows, and the superposition feature moves the coordinates of group
  // 2. BUILD_TREE has to undo both after each trial.
  const Options& o = job.o;
  const COMPARE_ROUTINES::ErrorWatch watch;
  const int MAXRES = AL::IALN.extent(1);
  // Gap-only positions out; the maps give the new place of each old one.
  std::vector<int> map1(static_cast<std::size_t>(MAXRES), 0), map2(static_cast<std::size_t>(MAXRES), 0);
  // This must come first, since L1 and L2 give the size of the matrices below. A length taken
  // before it would be out of step with the rows.
  RM3EMPTY_AZ(g1, map1);
  RM3EMPTY_AZ(g2, map2);
  const int L1 = g1.L, L2 = g2.L;
  const std::size_t n = static_cast<std::size_t>(L1) * L2;
  // Fixed positions of the "_fix_pos" pseudo-entry.
  std::vector<float> F(n, 0.0f);
  if (job.fixed && !o.FIX_OFFSETS.empty()) {
    // The driver has taken the pseudo-entry out of NSEQ, so its row is the one after the last real
    // entry.
    const int e = job.NSEQ + 1, nfix = static_cast<int>(o.FIX_OFFSETS.size());
    for (int k = 1; k <= std::min(job.NALN0, MAXRES); ++k) {
      const char c = AL::CALN(k, e)[0];
      const auto pos = std::string_view(" 123456789").find(c);
      // The character picks the offset: one that is not listed takes the first, a blank the
      // second, "1" the third and so on up to "9", the eleventh. Levels beyond the supplied list
      // use its last offset.
      const int level = std::clamp(pos == std::string_view::npos ? 1 : static_cast<int>(pos) + 2, 1, nfix);
      const int p = map1[static_cast<std::size_t>(k - 1)], q = map2[static_cast<std::size_t>(k - 1)];
      // The offset goes only to the cell where position k of the starting alignment lies in both
      // groups, so it favours or hinders keeping that pair together.
      if (p > 0 && q > 0) F[at(p, q, L1)] = o.FIX_OFFSETS[static_cast<std::size_t>(level - 1)];
    }
  }
  D.assign(std::max<std::size_t>(n, 1), 0.0f);
  std::vector<float> M(std::max<std::size_t>(n, 1), 0.0f);
  const auto& w = o.FEATURE_WEIGHTS;
  // The features share the buffer M: each fills it, rescales it if needed and adds it to D here
  // before the next one overwrites it.
  auto add = [&](float weight) { UPDATE_RRDIST(weight, M, D, L1, L2, o.NORMALIZE_PP_SCORES); };
  if (w[0] > 0.0f) {
    RR_DISTANCE_MATRIX1_ZA(job, g1, g2, M);
    // The fixed-position offsets are added to the residue feature before normalisation and
    // weighting. They therefore scale with its weight and have no effect when that weight is 0.
    for (std::size_t k = 0; k < n; ++k) M[k] += F[k];
    add(w[0]);
  }
  if (w[1] > 0.0f) {
    std::fill(M.begin(), M.end(), 0.0f);
    if (!RR_DISTANCE_MATRIX2(job, g1, g2, M)) return false;
    // The residue matrix is already spread over 0..1000 by residue_matrix; the structural features
    // are brought to a similar scale here so that the weights are comparable.
    RESCALE_RR(M, L1, L2);
    add(w[1]);
  }
  if (w[2] > 0.0f) {
    RR_DISTANCE_MATRIX3(g1, g2, M);
    RESCALE_RR(M, L1, L2);
    add(w[2]);
  }
  if (w[3] > 0.0f) {
    RR_DISTANCE_MATRIX4(g1, g2, M);
    RESCALE_RR(M, L1, L2);
    add(w[3]);
  }
  if (w[4] > 0.0f) {
    RR_DISTANCE_MATRIX5(g1, g2, M);
    RESCALE_RR(M, L1, L2);
    add(w[4]);
  }
  // Unlike the other features, this one also accepts a negative weight. Its values are added
  // without RESCALE_RR, so the file has to be on a scale that suits the rest.
  if (w[5] != 0.0f) {
    if (!READ_EXTERNAL_MATRIX(job.IOUNIT, M, L1, L2, o.EXTERNAL_MATRIX_FILE)) return false;
    add(w[5]);
  }
  // Scores of gaps inside the groups.
  if (ALGEBRA_ROUTINES::DEFINED_R(o.GAP_GAP_SCORE) && ALGEBRA_ROUTINES::DEFINED_R(o.GAP_RESIDUE_SCORE)) {
    const float N1 = static_cast<float>(g1.members.size()), N2 = static_cast<float>(g2.members.size());
    std::vector<int> np1(static_cast<std::size_t>(std::max(L1, 1))), np2(static_cast<std::size_t>(std::max(L2, 1)));
    GET_NPOS(g1, np1, L1);
    GET_NPOS(g2, np2, L2);
    for (int j = 1; j <= L2; ++j)
      for (int i = 1; i <= L1; ++i) {
        const float a = static_cast<float>(np1[static_cast<std::size_t>(i - 1)]), g = N1 - a;
        const float b = static_cast<float>(np2[static_cast<std::size_t>(j - 1)]), h = N2 - b;
        // The member pairs are split by whether one or both sides have a gap. With two members,
        // one of them a gap, against a single residue: a = 1, g = 1, b = 1, h = 0, so half of the
        // residue score is added and nothing of the gap-gap score. Positions without gaps are
        // unchanged.
        D[at(i, j, L1)] += (a * h + g * b) / (N1 * N2) * o.GAP_RESIDUE_SCORE + g * h / (N1 * N2) * o.GAP_GAP_SCORE;
      }
  }
  if (has_word(o.OUTPUT, "DISSIMILARITY_MATRIX")) {
    const int LOGU = job.LOGU;
    write_line(LOGU, "");
    write_line(LOGU, "ZALIGN_____> Position-position dissimilarity matrix: ");
    auto members = [](const Group& g) {
      std::string s;
      for (std::size_t k = 0; k < g.members.size() && k < 9999; ++k) s += fmt_I(g.members[k], 4);
      return s;
    };
    write_line(LOGU, "ZALIGN_____> Group 1 : " + members(g1));
    write_line(LOGU, "ZALIGN_____> Group 2 : " + members(g2));
    write_line(LOGU, "");
    write_line(LOGU, "");
    for (int i = 1; i <= L1; ++i) {
      std::string row = fmt_I(i, 4);
      for (int j = 1; j <= L2; ++j) row += fmt_F(D[at(i, j, L1)], 8, 2);
      write_line(LOGU, row);
    }
    write_line(LOGU, "");
    write_line(LOGU, "");
  }
  // The residue feature's own matrix would go to the same file first; only
  // the complete matrix written here remains, so it is the one written.
  if (o.WRITE_MATRIX) COMPARE_ROUTINES::write_score_matrix(job.OUNIT, std::string(velk::trimmed(o.MATRIX_FILE_OUT)), L1, L2, D);
  // Covers errors raised while any of the features was computed, including those whose routines
  // return nothing.
  return !watch.raised();
}

// ---------------------------------------------------------------------------
// Guide tree and join step.

bool ALIGN_TYPE(Job& job, bool gap_function, bool local, int L1, int L2, std::span<const float> D, float GO, float GE,
                int& overhang, float matrix_offset, std::vector<int>& IA, std::vector<int>& IB, int& NALN,
                float& score) {
  // Runs the dynamic programming on a finished matrix, with constant or structure-dependent gap
  // penalties. IA and IB come back with the group position, or 0 for a gap, at each of the NALN
  // alignment positions. They are sized for MAXRES, so only the first NALN elements are
  // meaningful.
  const COMPARE_ROUTINES::ErrorWatch watch;
  const Options& o = job.o;
  const int MAXRES = AL::IALN.extent(1);
  IA.assign(static_cast<std::size_t>(MAXRES), 0);
  IB.assign(static_cast<std::size_t>(MAXRES), 0);
  NALN = 0;
  // D may hold one spare cell when a group is empty, so only the L1 * L2 cells in use are passed
  // on.
  std::span<const float> M = D.subspan(0, static_cast<std::size_t>(L1) * L2);
  if (!gap_function) {
    COMPARE_ROUTINES::ALIGN_LINGP(M, L1, L2, GO, GE, score, IA, IB, NALN, MAXRES, o.OFF_DIAGONAL, job.sense, overhang,
                                  local, matrix_offset, 1, 0.0f, true);
  } else {
    // A table that is too small would be read out of bounds. A replacement made here holds zeros;
    // the real factors come from CALC_GAPDST, which therefore has to run for the same group 1
    // before this call.
    if (job.G.size() < static_cast<std::size_t>(L1 + 2) * (L1 + 2))
      job.G.assign(static_cast<std::size_t>(L1 + 2) * (L1 + 2), 0.0f);
    COMPARE_ROUTINES::ALIGN_VARGP(M, L1, L2, GO, GE, o.GAP_PENALTIES_2D[7], score, IA, IB, NALN, MAXRES,
                                  o.OFF_DIAGONAL, job.sense, overhang, local, matrix_offset, job.G, o.MAX_GAP_LENGTH,
                                  o.N_SUBOPT, o.SUBOPT_OFFSET, true);
  }
  return !watch.raised();
}

// Prepares the variable gap penalty from the structures in group 1. It yields four averages a
// position in annotation, and in job.G a factor for each stretch i..j. Only group 1 is examined,
// so it must be repeated whenever that group changes, and after its gap-only positions are
// removed.
void CALC_GAPDST(Job& job, const Group& g1, std::vector<float>& annotation) {
  const Options& o = job.o;
  const float* c = o.GAP_PENALTIES_2D;
  const int L1 = g1.L, ld = L1 + 2;
  constexpr int K = 4;
  annotation.assign(static_cast<std::size_t>(std::max(L1, 1)) * K, 0.0f);
  std::vector<int> read;
  for (int m : g1.members)
    if (MD::ACCEPTS(m)) read.push_back(m);
  // Per position: helix and strand fractions, buriedness, straightness.
  for (int p = 1; p <= L1; ++p) {
    float helix = 0, strand = 0, buried = 0, straight = 0;
    int n = 0;
    for (int m : read) {
      const int r = AL::IALN(p, m);
      if (r <= 0) continue;
      const std::span<const int> ss(MD::ISSTRUC.column(m), static_cast<std::size_t>(MD::ISSTRUC.extent(1)));
      // The last argument selects the type asked for: 2 is summed as helix and 1 as strand.
      helix += GETDATA_ROUTINES::SSTYP(ss, r, AL::NRESN(m), 2);
      strand += GETDATA_ROUTINES::SSTYP(ss, r, AL::NRESN(m), 1);
      // The accessibility is limited to 0..100 and turned round, so 25 gives a buriedness of 0.75.
      // The curvature below is treated in the same way on 0..180: 45 gives a straightness of 0.75.
      buried += 1.0f - std::min(std::max(MD::ACC(r, m), 0.0f), 100.0f) / 100.0f;
      straight += 1.0f - std::min(std::max(MD::CURVN(r, m), 0.0f), 180.0f) / 180.0f;
      ++n;
    }
    // Means are taken over the structures that have a residue here. Where none has one, the four
    // values stay 0.
    const float d = static_cast<float>(std::max(n, 1));
    float* row = &annotation[static_cast<std::size_t>(p - 1) * K];
    row[0] = helix / d;
    row[1] = strand / d;
    row[2] = buried / d;
    row[3] = straight / d;
  }
  job.G.assign(static_cast<std::size_t>(ld) * ld, 0.0f);
  // Indices start at 0 here, unlike at(). Row 0 and column L1 + 1 are the borders for stretches
  // before the first and after the last position.
  auto G = [&](int i, int j) -> float& { return job.G[static_cast<std::size_t>(i) + static_cast<std::size_t>(ld) * j]; };
  // CA atoms of the members (their own table, so FIT_ATOMS keeps its atoms).
  std::vector<std::vector<int>> ca(read.size());
  for (std::size_t k = 0; k < read.size(); ++k) {
    const int m = read[k];
    ca[k].assign(static_cast<std::size_t>(std::max(AL::NRESN(m), 1)), 0);
    const std::size_t ma = static_cast<std::size_t>(MD::ATMNAMN.extent(1)), mr = static_cast<std::size_t>(MD::IATMR1N.extent(1));
    ATOM_RESIDUE_ROUTINES::FNDATMI(AL::NRESN(m), MD::NATMN(m), std::span<const std::string>(MD::ATMNAMN.column(m), ma),
                                   std::span<const int>(MD::IATMR1N.column(m), mr), "CA", ca[k]);
  }
  for (int i = 1; i <= L1; ++i)
    for (int j = i; j <= L1; ++j) {
      double s = 0.0;
      int n = 0;
      for (std::size_t k = 0; k < read.size(); ++k) {
        const int m = read[k], ri = AL::IALN(i, m), rj = AL::IALN(j, m);
        if (ri <= 0 || rj <= 0) continue;
        const int a = ca[k][static_cast<std::size_t>(ri - 1)], b = ca[k][static_cast<std::size_t>(rj - 1)];
        if (a <= 0 || b <= 0) continue;
        s += ALGEBRA_ROUTINES::DIST1(MD::XN(a, m), MD::YN(a, m), MD::ZN(a, m), MD::XN(b, m), MD::YN(b, m), MD::ZN(b, m));
        ++n;
      }
      // The mean distance between the CA atoms at both ends of the stretch, over the structures
      // that have both. When none does, 15 is assumed.
      const double d = n > 0 ? s / n : 15.0;
      // Only the part of the distance beyond c[5] counts. With c[5] = 8, c[6] = 2 and d = 10 the
      // term is 4; at d = 7 it is 0.
      const double T = std::pow(std::max(d - c[5], 0.0), static_cast<double>(c[6]));
      // Window means and minima of the annotation rows i..j.
      double bur = 0, str = 0, hmin = 1e30, smin = 1e30;
      // The window is summed afresh for each pair i, j, so the work grows with the cube of L1.
      for (int p = i; p <= j; ++p) {
        const float* row = &annotation[static_cast<std::size_t>(p - 1) * K];
        // The minimum makes helix and strand count only if the whole stretch has them: a single
        // position without helix brings the helix term to 0. Buriedness and straightness are
        // averaged over the stretch instead.
        hmin = std::min<double>(hmin, row[0]);
        smin = std::min<double>(smin, row[1]);
        bur += row[2];
        str += row[3];
      }
      const int w = j - i + 1;
      // The factor starts at 1, so with all coefficients at 0 it has no effect of its own. Only
      // cells with i up to j are filled; the rest stay 0 apart from the borders below.
      G(i, j) = static_cast<float>(1.0 + c[2] * bur / w + c[0] * hmin + c[1] * smin + c[3] * str / w + c[4] * T);
    }
  G(0, 0) = 0.0f;
  if (L1 >= 1) {
    const float* first = &annotation[0];
    const float* last = &annotation[static_cast<std::size_t>(L1 - 1) * K];
    for (int k = 1; k <= L1 + 1; ++k) {
      // Stretches at the ends have one neighbouring residue, so only its buriedness and
      // straightness count. No helix, strand or distance term is applied there.
      G(0, k) = 1.0f + c[3] * first[3] + c[2] * first[2];
      G(k, L1 + 1) = 1.0f + c[3] * last[3] + c[2] * last[2];
    }
  }
}

// Fills P with the pairs of groups to join, in order. Each pair of entries is aligned on its own,
// the scores are clustered into a tree, and the alignment rows and coordinates are put back after
// each trial, so the joins start from the original state.
bool BUILD_TREE(Job& job, bool block, std::span<const std::string> codes, std::vector<int>& P) {
  const int N = job.NSEQ;
  std::vector<float> dist(static_cast<std::size_t>(N) * N, 0.0f);
  // The groups are taken by value because RR_DISTANCE_MATRIX shortens them. The shared rows and
  // coordinates are still changed by the call, so restore() must follow.
  auto pair_distance = [&](Group g1, Group g2, float& d) {
    if (job.o.gap_function) {
      std::vector<float> ann;
      CALC_GAPDST(job, g1, ann);
    }
    std::vector<float> D;
    if (!RR_DISTANCE_MATRIX(job, g1, g2, D)) return false;
    std::vector<int> ia, ib;
    int n = 0, overhang = job.o.OVERHANG;
    float score = 0.0f;
    if (!ALIGN_TYPE(job, job.o.gap_function, job.o.LOCAL_ALIGNMENT, g1.L, g2.L, D, job.GO, job.GE, overhang,
                    job.o.MATRIX_OFFSET, ia, ib, n, score))
      return false;
    // The score is divided by the alignment length, so a long pair does not look more distant than
    // a short one merely for having more positions.
    d = score / static_cast<float>(std::max(n, 1));
    return true;
  };
  // The pair scores must not change the entries: each pair works on a copy
  // of the alignment rows and coordinates.
  const velk::FArray<int, 2> rows = AL::IALN;
  // Full copies are kept for the whole loop; with N entries they are written back N(N-1)/2 times.
  const auto X = MD::XN, Y = MD::YN, Z = MD::ZN;
  auto restore = [&] {
    AL::IALN = rows;
    MD::XN = X;
    MD::YN = Y;
    MD::ZN = Z;
  };
  if (block) {
    // Only the two blocks are compared: they are joined as they stand, so
    // no incomplete matrix is clustered.
    P = {1, job.o.ALIGN_BLOCK + 1};
    return true;
  }
  for (int i = 1; i < N; ++i)
    for (int j = i + 1; j <= N; ++j) {
      float d = 0.0f;
      const bool ok = pair_distance(Group{{i}, AL::NALN}, Group{{j}, AL::NALN}, d);
      // Restoring comes before the test of ok, so a failed pair also leaves the entries as they
      // were.
      restore();
      if (!ok) return false;
      // Both halves are filled because the matrix is printed in full and handed to the clustering
      // as a square one.
      dist[at(i, j, N)] = dist[at(j, i, N)] = d;
    }
  if (IO_ROUTINES::WRT_LEVEL(1)) {
    write_line(job.LOGU, "");
    write_line(job.LOGU, "ZALIGN______> Matrix of pairwise protein distances for the initial tree:");
    write_line(job.LOGU, "");
    COMPARE_ROUTINES::WRITMAT(job.LOGU, codes.subspan(0, static_cast<std::size_t>(N)), N, N, dist);
    write_line(job.LOGU, "");
    write_line(job.LOGU, "");
  }
  // Joining N entries takes N - 1 steps of two group numbers each, so four entries need six
  // elements.
  P.assign(static_cast<std::size_t>(2) * (N - 1), 0);
  std::vector<float> levels(static_cast<std::size_t>(N), 0.0f), dmin(static_cast<std::size_t>(N), 0.0f);
  DENDROGRAM_MODULE::WPGA(dist, N, N, P, levels, dmin);
  if (N > 2 && IO_ROUTINES::WRT_LEVEL(1)) {
    // The tree rows show codes of one width.
    int width = 1;
    for (int k = 0; k < N; ++k)
      width = std::max(width, static_cast<int>(velk::both_trimmed(codes[static_cast<std::size_t>(k)]).size()));
    std::vector<std::string> cod(static_cast<std::size_t>(N));
    for (int k = 0; k < N; ++k)
      cod[static_cast<std::size_t>(k)] = velk::fit(velk::both_trimmed(codes[static_cast<std::size_t>(k)]), width);
    DENDROGRAM_MODULE::PRNDND(job.LOGU, P, levels, N, cod);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Alignment log and the labelled matrix writer.

void WRIT6MAT(int unit, std::span<const std::string> labels, int n, int ld, std::span<const float> M) {
  // The 11 blanks match the 10-character row label and the blank after it, so each heading stands
  // over its column of width 10. Labels longer than that are cut by the field.
  std::string head(11, ' ');
  for (int i = 1; i <= n; ++i) {
    // Right-adjusted in max(its length, 9) characters, then written in 10:
    // a label of up to 9 characters ends in the tenth column.
    const std::string l = velk::both_trimmed(labels[static_cast<std::size_t>(i - 1)]);
    const std::size_t w = std::max<std::size_t>(l.size(), 9);
    head += velk::fmt_A(std::string(w - l.size(), ' ') + l, 10);
  }
  write_line(unit, head);
  for (int i = 1; i <= n; ++i) {
    std::string row = velk::fit(velk::both_trimmed(labels[static_cast<std::size_t>(i - 1)]), 10) + " ";
    for (int j = 1; j <= n; ++j) row += fmt_F(M[at(i, j, ld)], 10, 3);
    write_line(unit, row);
  }
}

// Logs an alignment with one line a position: matrix score, distance statistics, an identity
// marker, then letter and residue number of each entry. The two groups must already be spread over
// NALN positions, because their members' rows are read by joint position. At an OUTPUT_LEVEL of 0
// or less nothing is written.
void WRVERTALN3(int LOGU, int NSEQ, std::span<const std::string> codes, const Group& g1, const Group& g2,
                const Job& job, int NALN) {
  const Options& o = job.o;
  if (o.OUTPUT_LEVEL <= 0) return;
  const float shown = o.IMPROVE_ALIGNMENT ? job.score : 0.0f;
  std::string group = velk::fit("group:", 4096);
  auto mark = [&](const Group& g, char c) {
    // Column 7m + 33 is where the letter of entry m stands in the lines below: 5 characters of
    // position, 32 of statistics and 2 of marker come first, so entry 1 starts in column 40.
    // Entries beyond the buffer share its last character.
    for (int m : g.members) group[static_cast<std::size_t>(std::min(7 * m + 33, 4096) - 1)] = c;
  };
  mark(g1, '1');
  mark(g2, '2');
  write_line(LOGU, "");
  write_line(LOGU, "Current alignment total score: " + velk::fmt_G(shown, 12, 4));
  write_line(LOGU, "");
  write_line(LOGU, "pos_scr ... position-position dissimilarity from the dynamic programming matrix");
  write_line(LOGU, "avr_avr ... distance between the two averages");
  write_line(LOGU, "avr_dst ... for all aligned structures, average distance to the average structure");
  write_line(LOGU, "std_dev ... for all aligned structures, standard deviation of distance to ave str");
  write_line(LOGU, "");
  write_line(LOGU, std::string(velk::trimmed(group)));
  std::string head = "   N ";
  for (const char* h : {"pos_scr", "avr_ave", "avr_dst", "std_dev"}) head += std::string(h) + " ";
  head += "  ";
  for (int k = 1; k <= std::min(NSEQ, 999); ++k)
    head += velk::fit(codes[static_cast<std::size_t>(k - 1)], 6) + " ";
  write_line(LOGU, head);
  const std::string sep(static_cast<std::size_t>(7 * NSEQ + 38), '-');
  write_line(LOGU, sep);
  // The first member of group 1 stays in front; the identity marker compares the others with it.
  std::vector<int> both = g1.members;
  both.insert(both.end(), g2.members.begin(), g2.members.end());
  std::vector<float> a1x, a1y, a1z, a2x, a2y, a2z, ux, uy, uz;
  if (job.structures) {
    // The averages are built again from the stored coordinates with NALN as length, one for each
    // group and one for both together. avr_dst and std_dev are measured against the joint average.
    MKFRW2(Group{g1.members, NALN}, a1x, a1y, a1z);
    MKFRW2(Group{g2.members, NALN}, a2x, a2y, a2z);
    MKFRW2(Group{both, NALN}, ux, uy, uz);
  }
  std::vector<char> letter(static_cast<std::size_t>(NSEQ));
  std::vector<std::string> number(static_cast<std::size_t>(NSEQ));
  std::vector<float> d;
  for (int k = 1; k <= NALN; ++k) {
    std::fill(letter.begin(), letter.end(), ' ');
    std::fill(number.begin(), number.end(), std::string(5, ' '));
    // The star survives only if no member has a gap and the letters shown agree with that of the
    // first member. Filling the cells in the order of both ensures that the first letter is in
    // place before the others are compared with it.
    char marker = '*';
    d.clear();
    const std::size_t q = static_cast<std::size_t>(k - 1);
    for (int m : both) {
      if (m > NSEQ) continue;
      const int r = AL::IALN(k, m);
      char& cell = letter[static_cast<std::size_t>(m - 1)];
      auto fill = [&] {
        cell = AL::CCALN(r, m)[0];
        number[static_cast<std::size_t>(m - 1)] = velk::fit(MD::RESNUMN.allocated() && r <= MD::RESNUMN.extent(1)
                                                                ? MD::RESNUMN(r, m)
                                                                : std::string(),
                                                            5);
        const int first = both.front();
        if (cell != letter[static_cast<std::size_t>(first - 1)]) marker = ' ';
      };
      if (r <= 0) {
        cell = '-';
        marker = ' ';
      } else if (!job.structures) {
        fill();
      } else {
        const int a = fit_atom(r, m);
        // In a run with structures, a residue without a usable fit atom leaves its cell blank and
        // adds no distance.
        if (a <= 0) continue;
        fill();
        if (ALGEBRA_ROUTINES::DEFINED_R(ux[q]))
          d.push_back(ALGEBRA_ROUTINES::DIST1(MD::XN(a, m), MD::YN(a, m), MD::ZN(a, m), ux[q], uy[q], uz[q]));
      }
    }
    float avr_ave = 0.0f;
    if (job.structures && ALGEBRA_ROUTINES::DEFINED_R(a1x[q]) && ALGEBRA_ROUTINES::DEFINED_R(a2x[q]))
      avr_ave = ALGEBRA_ROUTINES::DIST1(a1x[q], a1y[q], a1z[q], a2x[q], a2y[q], a2z[q]);
    // Only residues with coordinates enter the statistics. Without any, both are printed as 0 and
    // the averaging routines are not called on an empty list.
    const int nd = static_cast<int>(d.size());
    const float avr_dst = nd > 0 ? ALGEBRA_ROUTINES::AVER1(d, nd) : 0.0f;
    const float std_dev = nd > 0 ? ALGEBRA_ROUTINES::RMSQ5(d, nd) : 0.0f;
    // The driver empties IA when nothing was joined, so the length test makes the score 0 in that
    // case.
    const float pos = k <= static_cast<int>(job.IA.size())
                          ? PAIR_RR_SCORE(o.IMPROVE_ALIGNMENT, k, job.IA, job.IB, job.D, std::max(g1.L, 1))
                          : 0.0f;
    std::string line = fmt_I(k, 4) + " ";
    for (float v : {pos, avr_ave, avr_dst, std_dev}) line += fmt_F(v, 7, 2) + " ";
    line += std::string(1, marker) + " ";
    for (int m = 1; m <= NSEQ; ++m)
      line += std::string(1, letter[static_cast<std::size_t>(m - 1)]) + number[static_cast<std::size_t>(m - 1)] + " ";
    write_line(LOGU, line);
  }
  write_line(LOGU, sep);
  write_line(LOGU, "");
  write_line(LOGU, "");
}

// ---------------------------------------------------------------------------
// The driver.

namespace {

// Superposes entry `moving` onto entry `fixed` over their alignment rows
// with the cut-off; with move the coordinates of `moving` are replaced.
ALIGN3D_MODULE::LastFit fit_entries(int fixed, int moving, bool fit, float cut, bool move) {
  // The fit works on copies of the moving entry's coordinates, so the statistics can be had
  // without changing the store. The quality score depends on this: it fits the pairs one after
  // another with move off.
  const std::size_t ma = static_cast<std::size_t>(MD::XN.extent(1));
  const std::size_t mr = static_cast<std::size_t>(MD::IDSTA1.extent(1));
  std::vector<float> x(MD::XN.column(moving), MD::XN.column(moving) + ma);
  std::vector<float> y(MD::YN.column(moving), MD::YN.column(moving) + ma);
  std::vector<float> z(MD::ZN.column(moving), MD::ZN.column(moving) + ma);
  auto col = [&](velk::FArray<float, 2>& a, int j) { return std::span<const float>(a.column(j), ma); };
  auto icol = [&](velk::FArray<int, 2>& a, int j) {
    return std::span<const int>(a.column(j), static_cast<std::size_t>(a.extent(1)));
  };
  ALIGN3D_MODULE::LastFit f;
  float C1[3], C2[3];
  FIT_ROUTINES::FIT2XYZ(fit, col(MD::XN, fixed), col(MD::YN, fixed), col(MD::ZN, fixed), x, y, z,
                        std::span<const int>(MD::IDSTA1.column(fixed), mr),
                        std::span<const int>(MD::IDSTA1.column(moving), mr), MD::NATMN(fixed), MD::NATMN(moving),
                        AL::NRESN(fixed), AL::NRESN(moving), f.rms_before, f.rms_after, f.R, f.T, C1, C2, f.drms,
                        icol(AL::IALN, fixed), icol(AL::IALN, moving), AL::NALN, f.rms_cut, f.drms_cut, f.nrms,
                        f.ndrms, cut);
  if (move) {
    std::copy(x.begin(), x.end(), MD::XN.column(moving));
    std::copy(y.begin(), y.end(), MD::YN.column(moving));
    std::copy(z.begin(), z.end(), MD::ZN.column(moving));
  }
  return f;
}

// The residue-type matrix of the residue feature, as distances rescaled to
// 0..1000, with the run's gap penalties moved along.
void residue_matrix(Job& job) {
  // Reading also sets job.sense: negative marks similarities, which are turned into distances
  // unless RR_MATRIX_AS_READ asks otherwise. The gap penalties go through the same steps as the
  // matrix, since the alignment weighs one against the other.
  velk::FArray<float, 2> R;
  R.resize2(1, kSide, 1, kSide, false);
  RDLIB_ROUTINES::RDRRWGHT_AZ(job.IOUNIT, job.o.RR_FILE, R, kSide, job.sense);
  if (!job.o.RR_MATRIX_AS_READ && job.sense < 0.0f) {
    const float m = *std::max_element(R.data(), R.data() + R.size());
    // Subtracting from the maximum makes the best similarity 0: with a maximum of 9, a score of 9
    // becomes 0 and a score of 4 becomes 5.
    for (std::size_t k = 0; k < R.size(); ++k) R.data()[k] = m - R.data()[k];
    // The maximum is taken again because the penalties are reflected about the range of the
    // converted matrix, not of the original one.
    const float m2 = *std::max_element(R.data(), R.data() + R.size());
    job.GO = m2 - job.GO;
    job.GE = m2 - job.GE;
    job.sense = 1.0f;
  }
  const auto [lo, hi] = std::minmax_element(R.data(), R.data() + R.size());
  const float r0 = *lo, r1 = *hi;
  job.R.assign(R.data(), R.data() + R.size());
  // A constant matrix is kept as read (the rescaling would divide by zero).
  if (r1 - r0 > 0.0f) {
    // The same linear map is applied to the penalties two lines on. With a range of 0 to 10, a
    // matrix value of 4 becomes 400 and a penalty of 12 becomes 1200, so their relation is kept.
    for (float& v : job.R) v = (v - r0) / (r1 - r0) * 1000.0f;
    job.GO = (job.GO - r0) / (r1 - r0) * 1000.0f;
    job.GE = (job.GE - r0) / (r1 - r0) * 1000.0f;
  }
}

// Writes the fitted coordinate files (names from the atom-file codes);
// false when a name would replace an atom file that is read.
bool write_fit_files(Job& job, TYPES::STRVARS& atmcodes, std::vector<std::string>& names) {
  // Works out the names first and tests them before anything is written, so a clash leaves no
  // partial set of files. Then each structure is written either from the stored atoms or as a
  // moved copy of its atom file.
  const Options& o = job.o;
  const int n = job.NSEQ;
  MALIGN3D_MODULE::FitFiles f;
  f.write = true;
  f.old_suffix = o.FIT_FILE_EXTENSIONS[0];
  f.new_suffix = o.FIT_FILE_EXTENSIONS[1];
  f.current_dir = o.CURRENT_DIRECTORY;
  f.copy_atom_file = o.WRITE_WHOLE_PDB;
  f.no_ter = o.NO_TER;
  names = MALIGN3D_MODULE::fit_file_names(n, atmcodes, all(AL::ATMFULL), f);
  // Sequence entries write no file: their names do not count.
  const std::span<const bool> structure(MD::ACCEPTS.data(),
                                         std::min(static_cast<std::size_t>(std::max(n, 0)), MD::ACCEPTS.size()));
  if (!MALIGN3D_MODULE::names_are_free(names, n, "zalign", structure)) return false;
  const COMPARE_ROUTINES::ErrorWatch watch;
  for (int j = 1; j <= n; ++j) {
    std::string& name = names[static_cast<std::size_t>(j - 1)];
    // A sequence entry has no coordinates to write and keeps its code.
    if (!MD::ACCEPTS(j)) {
      name = velk::fit(ALLOC_ROUTINES::GET1STRVARS(atmcodes, j), 150);
      continue;
    }
    if (!o.WRITE_WHOLE_PDB) {
      // The stored coordinates already carry the fitted motion, so they can be written directly.
      MALIGN3D_MODULE::write_entry_atoms(job.OUNIT, j, name, o.NO_TER);
      continue;
    }
    // The atom file read again in its own frame and superposed onto the
    // entry's current coordinates; the copy moves by that superposition.
    const std::size_t ma = static_cast<std::size_t>(MD::XN.extent(1));
    // The fitted coordinates are saved first, because reading the atom file below puts its own
    // coordinates into the same columns. The saved set is the target the reread atoms are
    // superposed onto, which recovers the motion between the two frames.
    const std::vector<float> x(MD::XN.column(j), MD::XN.column(j) + ma), y(MD::YN.column(j), MD::YN.column(j) + ma),
        z(MD::ZN.column(j), MD::ZN.column(j) + ma);
    GETDATA_ROUTINES::SETMEM(GETDATA_ROUTINES::KIND_COORDINATES, j, 0, all(AL::ATMFULL), all(AL::RANGE),
                             all(AL::ALNCHN));
    std::vector<std::string> files(static_cast<std::size_t>(j));
    for (int e = 1; e <= j; ++e) files[static_cast<std::size_t>(e - 1)] = velk::fit(ALLOC_ROUTINES::GET1STRVARS(atmcodes, e), 150);
    // A local copy, so the reading cannot change the alignment length of the run.
    int naln = AL::NALN;
    GETDATA_ROUTINES::RDABRK(job.IOUNIT, false, o.ATOM_FILES_DIRECTORY, j, naln, all(MD::ACCEPTS), all(AL::PROTTYP),
                             files, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN),
                             GETDATA_ROUTINES::entry_arrays_of_state());
    if (watch.raised() || !MD::ACCEPTS(j)) return false;
    const std::size_t mr = static_cast<std::size_t>(MD::IDSTA1.extent(1));
    // Every atom is its own equivalent: the identity alignment of the atoms.
    std::vector<int> idx(ma), aln(ma);
    for (std::size_t k = 0; k < ma; ++k) idx[k] = aln[k] = static_cast<int>(k + 1);
    ALIGN3D_MODULE::LastFit fit;
    float C1[3], C2[3];
    const int natm = MD::NATMN(j);
    // The reread atoms are the moving set. The resulting rotation and translation lead from the
    // file's frame to the fitted one, which is what the whole-file copy below needs.
    FIT_ROUTINES::FIT2XYZ(true, x, y, z, std::span<float>(MD::XN.column(j), ma), std::span<float>(MD::YN.column(j), ma),
                          std::span<float>(MD::ZN.column(j), ma), idx, idx, natm, natm, natm, natm, fit.rms_before,
                          fit.rms_after, fit.R, fit.T, C1, C2, fit.drms, aln, aln, natm, fit.rms_cut, fit.drms_cut,
                          fit.nrms, fit.ndrms, 2.0f * o.GAP_PENALTIES_3D[1]);
    (void)mr;
    if (watch.raised()) return false;
    WRITE_MODEL_MODULE::WRPDB3(job.IOUNIT, job.OUNIT, velk::trimmed(AL::ATMFULL(j)), name,
                               std::span<const float, 9>(fit.R), std::span<const float, 3>(fit.T));
  }
  return true;
}

}  // namespace

void ZALIGN(int IOUNIT, int OUNIT, int LOGU, std::span<const std::string> codes, TYPES::STRVARS& atmcodes,
            Options& o, float& total_score) {
  // Runs the whole command: options are put in order, entries and structure data read, the order
  // of joins chosen, the groups joined one pair at a time, then the log, the fits, the files and
  // the quality score follow. The order matters, since later steps use the coordinates and rows
  // the earlier ones leave behind. An error ends the run early, and changes made up to then
  // remain.
  Job job;
  job.IOUNIT = IOUNIT;
  job.OUNIT = OUNIT;
  job.LOGU = LOGU;
  int NSEQ = static_cast<int>(codes.size());
  // The code below uses indices 0..5 directly. A shorter list is filled with zeros and a longer
  // one cut, so an omitted weight switches its feature off.
  o.FEATURE_WEIGHTS.resize(6, 0.0f);
  // The fits on the first entry and the quality score read the first cut-off, so one has to exist.
  if (o.RMS_CUTOFFS.empty()) o.RMS_CUTOFFS.push_back(3.5f);

  // 1-2. Report, then the weights normalised.
  if (o.OUTPUT_LEVEL > 0) OP_PARAMETERS(LOGU, codes, o);
  const float s = std::accumulate(o.FEATURE_WEIGHTS.begin(), o.FEATURE_WEIGHTS.end(), 0.0f);
  // Only sums above 1 are scaled down: 2, 1, 1 becomes 0.5, 0.25, 0.25, while weights summing to
  // 0.5 are kept. This changes the caller's options as well.
  for (float& w : o.FEATURE_WEIGHTS) w /= std::max(s, 1.0f);

  // 3-6. Entries, the fixed-positions pseudo-entry, the blocks.
  if (NSEQ <= 1) {
    IO_ROUTINES::WRTMSG(327, "zalign");
    return;
  }
  // The pseudo-entry is recognised only in last place. It leaves the count, so it is not aligned,
  // fitted or logged, but its row stays in the tables at NSEQ + 1 for RR_DISTANCE_MATRIX.
  if (velk::eq_trim(codes[static_cast<std::size_t>(NSEQ - 1)], "_fix_pos")) {
    job.fixed = true;
    --NSEQ;
  }
  // Both blocks need at least one entry, so the valid range is 1..NSEQ-1. Anything else is
  // reported and replaced by 1, which puts the first entry against the rest.
  bool block = o.ALIGN_BLOCK > 0 && o.ALIGN_BLOCK < NSEQ;
  if (!block) {
    IO_ROUTINES::WRTMSG(276, "zalign");
    o.ALIGN_BLOCK = 1;
  }
  if (o.OFF_DIAGONAL <= o.OVERHANG) IO_ROUTINES::WRTMSG(316, "zalign", {.I1 = o.OFF_DIAGONAL, .I2 = o.OVERHANG});
  job.NSEQ = NSEQ;
  job.GO = o.GAP_PENALTIES[0];
  job.GE = o.GAP_PENALTIES[1];
  job.o = o;

  // 7. Entries and their structures.
  const COMPARE_ROUTINES::ErrorWatch watch;
  // The full count is used so that the row of the pseudo-entry is set up together with the others.
  const int ncodes = static_cast<int>(codes.size());
  // The flag is copied now because it is passed to DEFALI, while the decisions below need its
  // value at the start of the run.
  const bool noaln = AL::NOALN;
  COMPARE_ROUTINES::DEFALI(AL::NOALN, ncodes, codes, all(AL::PROTTYP), atmcodes, all(AL::NAME), all(AL::SOURCE),
                           all(AL::RANGE), all(AL::ALNCHN), all(AL::RESOL), all(AL::RFACTR), all(AL::CALN),
                           all(AL::IRESS1N), all(AL::IRESS2N), all(AL::NSEGMN), all(AL::SEGIDN), all(AL::IALN),
                           AL::NALN, DYNAMIC_ALLOCATION_COMMON::MAXRES, DYNAMIC_ALLOCATION_COMMON::MAXSEQ);
  if (watch.raised()) return;
  const auto& w = o.FEATURE_WEIGHTS;
  // Elements 1 to 4 are the weights of the four features that need structures; the residue and
  // external features can do without.
  const float wmax = *std::max_element(w.begin() + 1, w.begin() + 5);
  job.structures = o.FIT_ON_FIRST || noaln || o.WRITE_FIT || has_word(o.OUTPUT, "QUALITY") || wmax > 0.0f;
  if (job.structures || o.gap_function) {
    // Only structure entries are read; a sequence entry (a target aligned
    // to its templates) has no structure data, and the structure features
    // leave it out.
    ALIGN3D_MODULE::read_entries(IOUNIT, NSEQ, atmcodes, o.ATOM_FILES_DIRECTORY, o.FIT_ATOMS, noaln);
    if (watch.raised()) return;
  }
  job.o = o;
  const int MAXRES = AL::IALN.extent(1);
  // Kept unchanged for the whole run: RR_DISTANCE_MATRIX2 takes its first equivalences from it,
  // and the fixed positions are read by its numbering.
  job.IALN0 = AL::IALN;
  job.NALN0 = AL::NALN;

  // 8. Derived structure data.
  const float* g2d = o.GAP_PENALTIES_2D;
  // Each derived quantity is computed only if a weight or a gap coefficient uses it. A new user of
  // such data has to be added to the condition, or it would work on values that were not prepared.
  if (job.structures || o.gap_function) {
    const auto A = GETDATA_ROUTINES::entry_arrays_of_state();
    const auto S = GETDATA_ROUTINES::derive_settings_of_state(2);
    const std::span<const bool> acc(MD::ACCEPTS.data(), MD::ACCEPTS.size());
    if (w[2] > 0.0f || (o.gap_function && g2d[2] != 0.0f))
      GETDATA_ROUTINES::MKAPSA(NSEQ, acc, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);
    if (w[3] > 0.0f || (o.gap_function && (g2d[0] != 0.0f || g2d[1] != 0.0f)))
      GETDATA_ROUTINES::MKASS(NSEQ, acc, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);
    if (g2d[3] != 0.0f) GETDATA_ROUTINES::MKAMCC(NSEQ, acc, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);
    if (watch.raised()) return;
  }

  // 9. The residue-type matrix and the score sense.
  if (w[0] != 0.0f) {
    residue_matrix(job);
    if (watch.raised()) return;
  }
  // With neither a matrix read nor its sense to follow, smaller scores are taken as better.
  if (!o.RR_MATRIX_AS_READ && w[0] == 0.0f) job.sense = 1.0f;
  // This comes after the residue matrix on purpose: when an external matrix is used, the kind
  // stated for it overrides the sense found there.
  if (w[5] != 0.0f) {
    if (has_word(o.EXTERNAL_MATRIX_KIND, "SIMILAR")) job.sense = -1.0f;
    if (has_word(o.EXTERNAL_MATRIX_KIND, "DISTANCE")) job.sense = 1.0f;
  }

  // 10. Groups and the order of the joins.
  std::vector<Group> groups(static_cast<std::size_t>(NSEQ) + 1);
  // Groups are numbered like the entries, from 1, and element 0 is unused. Each starts with one
  // member and the full alignment length.
  for (int k = 1; k <= NSEQ; ++k) groups[static_cast<std::size_t>(k)] = Group{{k}, AL::NALN};
  std::vector<int> P;
  const bool pairwise = has_word(o.ALIGNMENT_MODE, "PAIRWISE");
  const bool tree = !pairwise && has_word(o.ALIGNMENT_MODE, "TREE");
  auto blocks = [&] {
    Group b1, b2;
    // Entries up to ALIGN_BLOCK form the first group and the others the second, each keeping its
    // internal alignment. A group is stored under the number of its first member, so P names 1 and
    // ALIGN_BLOCK + 1.
    for (int k = 1; k <= NSEQ; ++k) (k <= o.ALIGN_BLOCK ? b1 : b2).members.push_back(k);
    b1.L = b2.L = AL::NALN;
    if (o.IMPROVE_ALIGNMENT && pairwise) {
      std::vector<int> none;
      RM3EMPTY_AZ(b1, none);
      RM3EMPTY_AZ(b2, none);
    }
    groups[1] = b1;
    groups[static_cast<std::size_t>(o.ALIGN_BLOCK) + 1] = b2;
    P = {1, o.ALIGN_BLOCK + 1};
  };
  // The tree clusters every entry: a block split would take the entries
  // after ALIGN_BLOCK (all but the first by default) as already aligned.
  if (pairwise) {
    blocks();
  } else if (tree) {
    if (!BUILD_TREE(job, false, codes, P)) return;
  } else {
    // Without a mode word the entries are added to the first group in their given order; for three
    // entries P is 1 2 1 3.
    for (int k = 2; k <= NSEQ; ++k) {
      P.push_back(1);
      P.push_back(k);
    }
  }

  // 11. The joins.
  Group last1{{1}, AL::NALN}, last2;
  bool joined = false;
  std::vector<float> annotation;
  if (o.FIT || o.IMPROVE_ALIGNMENT) {
    // Two elements of P make one join. The second group is merged into the first and its slot
    // emptied, so later pairs must refer to the result by the first number.
    for (std::size_t k = 0; k + 1 < P.size(); k += 2) {
      const int a = P[k], b = P[k + 1];
      write_line(LOGU, "");
      write_line(LOGU, "ZALIGN_____> adding the next group to the alignment; iteration " +
                           fmt_I(static_cast<int>(k / 2 + 1), 4));
      Group& g1 = groups[static_cast<std::size_t>(a)];
      Group& g2 = groups[static_cast<std::size_t>(b)];
      if (o.gap_function) {
        // The gap data follow group 1 without its gap-only positions.
        std::vector<int> none;
        // RR_DISTANCE_MATRIX removes these positions too. Doing it before the gap data are
        // computed gives both the same L1; otherwise job.G and the matrix would disagree in size.
        RM3EMPTY_AZ(g1, none);
        CALC_GAPDST(job, g1, annotation);
      }
      if (!RR_DISTANCE_MATRIX(job, g1, g2, job.D)) return;
      int n = 0, overhang = o.OVERHANG;
      if (!ALIGN_TYPE(job, o.gap_function, o.LOCAL_ALIGNMENT, g1.L, g2.L, job.D, job.GO, job.GE, overhang,
                      o.MATRIX_OFFSET, job.IA, job.IB, n, job.score))
        return;
      // Both rows are cleared beyond the groups' present lengths, so that stale residues cannot
      // turn up when the gaps are inserted and the alignment grows.
      for (int m : g1.members)
        for (int p = g1.L + 1; p <= MAXRES; ++p) AL::IALN(p, m) = 0;
      for (int m : g2.members)
        for (int p = g2.L + 1; p <= MAXRES; ++p) AL::IALN(p, m) = 0;
      const Group before1 = g1;
      DISPERSE3(job.IA, n, g1, o.gap_function ? &annotation : nullptr, o.gap_function ? 4 : 0);
      DISPERSE3(job.IB, n, g2, nullptr, 0);
      AL::NALN = n;
      last1 = g1;
      last2 = g2;
      // job.D was laid out with the length group 1 had before the gaps went in. The final log uses
      // last1.L as the leading dimension to find the position scores, so the old length is put
      // back here.
      last1.L = before1.L;
      joined = true;
      if (has_word(o.OUTPUT, "ALIGNMENT")) WRVERTALN3(LOGU, NSEQ, codes, g1, g2, job, n);
      // Both groups now have the same numbering, so merging them only means joining the member
      // lists and setting the common length.
      g1.members.insert(g1.members.end(), g2.members.begin(), g2.members.end());
      g1.L = n;
      g2.members.clear();
    }
    // Run once, after the last join, when the rows have reached their final form.
    COMPARE_ROUTINES::RSTALN(all(AL::IALN), MAXRES, NSEQ, AL::NALN, all(AL::CCALN), all(AL::INVALN), all(AL::CALN));
    AL::NOALN = false;
  }
  // The score is that of the last join; scores of earlier joins have been overwritten.
  total_score = job.score;

  // 12. The log of the last join (or of the input alignment).
  if (!has_word(o.OUTPUT, "ALIGNMENT")) {
    // The index maps are emptied so that the log prints position scores of 0 rather than looking
    // up a matrix from no join.
    if (!joined) {
      job.IA.clear();
      job.IB.clear();
    }
    WRVERTALN3(LOGU, NSEQ, codes, last1, last2, job, AL::NALN);
  }

  const float cut1 = o.RMS_CUTOFFS.front();
  // 13. Every entry onto the first.
  if (o.FIT_ON_FIRST && MD::ACCEPTS(1))
    for (int j = 2; j <= NSEQ; ++j) {
      if (!MD::ACCEPTS(j)) continue;
      // FIT decides both whether a superposition is computed and whether the moved coordinates are
      // stored. Entry 1 is the reference and does not move.
      fit_entries(1, j, o.FIT, cut1, o.FIT);
      if (watch.raised()) return;
    }

  // 14. Fitted coordinate files.
  std::vector<std::string> names;
  if (o.WRITE_FIT) {
    if (!write_fit_files(job, atmcodes, names)) return;
    // The caller's atom-file codes are replaced only after the files have been written, so after a
    // failure they still name the original files.
    ALLOC_ROUTINES::SET11STRVARS(atmcodes, 1, NSEQ, names, "zalign");
  }

  // 15. The quality score: structurally equivalent pairs of every pair of
  // entries after their own superposition (the coordinates stay).
  if (has_word(o.OUTPUT, "QUALITY")) {
    std::vector<int> E(static_cast<std::size_t>(NSEQ) * NSEQ, 0);
    int qmin = 999999;
    long sum = 0;
    for (int i = 1; i < NSEQ; ++i)
      for (int j = i + 1; j <= NSEQ; ++j) {
        // A pair aligned at fewer than three representative atoms cannot
        // be superposed: it has no equivalent residues (and ends nothing).
        int paired = 0;
        for (int p = 1; p <= AL::NALN; ++p)
          paired += fit_atom(AL::IALN(p, i), i) > 0 && fit_atom(AL::IALN(p, j), j) > 0;
        int e = 0;
        if (paired >= 3) {
          // The pair is superposed on copies, so the result does not depend on the order in which
          // the pairs are visited.
          const ALIGN3D_MODULE::LastFit f = fit_entries(i, j, o.FIT, cut1, false);
          if (watch.raised()) return;
          e = f.nrms;
          // Structures that were never superposed get their fitted files
          // superposed onto the first here; the atom file's frame is the
          // entry's only while nothing moved it.
          if (i == 1 && o.WRITE_FIT && w[1] == 0.0f && !(o.FIT_ON_FIRST && o.FIT) && !names.empty())
            WRITE_MODEL_MODULE::WRPDB3(IOUNIT, OUNIT, velk::trimmed(AL::ATMFULL(j)),
                                       names[static_cast<std::size_t>(j - 1)], std::span<const float, 9>(f.R),
                                       std::span<const float, 3>(f.T));
        }
        // Only the half above the diagonal is filled; the rest of the table keeps its zeros.
        E[at(i, j, NSEQ)] = e;
        sum += e;
        qmin = std::min(qmin, e);
      }
    const int npairs = NSEQ * (NSEQ - 1) / 2;
    // The mean over the unordered pairs, including those counted as 0 for too few atoms. Three
    // entries give 3 pairs; with 80, 90 and 100 equivalences the score is 90.0.
    const float QS = static_cast<float>(sum) / static_cast<float>(npairs);
    write_line(LOGU, "");
    write_line(LOGU, "");
    write_line(LOGU, "ZALIGN______> QUALITY_SCORE of the multiple alignment: " + fmt_F(QS, 9, 1));
    write_line(LOGU, "              Number of unique protein pairs         : " + fmt_I(npairs, 9));
    write_line(LOGU, "              QUALITY_SCORE_min                      : " + fmt_I(qmin, 9));
    write_line(LOGU, "              RMS_CUTOFFS[1]                         : " + fmt_F(cut1, 9, 4));
    write_line(LOGU, "              QS is the average number of structurally equivalent residue pairs.");
    write_line(LOGU, "              Two residues are equivalent when closer than RMS_CUTOFFS[1] upon");
    write_line(LOGU, "              pairwise least-squares superposition given current alignment.");
    write_line(LOGU, "");
    write_line(LOGU, "ZALIGN______> Matrix of pairwise equivalences: ");
    write_line(LOGU, "");
    COMPARE_ROUTINES::WRITI2MAT(LOGU, codes.subspan(0, static_cast<std::size_t>(NSEQ)), NSEQ, NSEQ, E);
    write_line(LOGU, "");
    write_line(LOGU, "");
    write_line(LOGU, "");
  }
}

}  // namespace ZALIGN_MODULE
