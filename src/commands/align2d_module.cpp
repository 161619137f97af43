// The align2d command and its structure-dependent gap function (see the
// header for the profile, the gap function and the two files).
#include "commands/align2d_module.h"

#include <algorithm>
#include <cmath>

#include "commands/alignment_state.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/radii_common.h"
#include "definitions/sstruc_common.h"
#include "definitions/topol_common.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/compare_routines_blocks.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace ALIGN2D_MODULE {

namespace {

float g_score = 0.0f;

constexpr int kProfileColumns = 4;
constexpr float kNoDistance = 15.0f;  // mean CA-CA distance taken when no template has both atoms (A)
constexpr float kChainLink = 4.2f;    // longest CA-CA distance of two residues joined by a peptide bond (A)

template <typename T>
std::span<const T> column(const velk::FArray<T, 2>& a, int e) {
  return std::span<const T>(a.column(e), static_cast<std::size_t>(a.extent(1)));
}

std::span<std::string> values(TYPES::STRVARS& v) {
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(v);
  if (n < 1 || !v.VAL.allocated()) return {};
  return {v.VAL.data(), static_cast<std::size_t>(std::min(n, v.VAL.extent()))};
}

// Reads list-directed values from as many records as needed.
bool read_values(int unit, std::size_t n, std::vector<double>& out) {
  out.clear();
  std::string line;
  while (out.size() < n) {
    if (velk::units::read_line(unit, line) != 0) return false;
    for (const auto& v : velk::list_values(line)) {
      double x = 0.0;
      if (v.null || !velk::parse_real(v.text, x)) return false;
      out.push_back(x);
    }
  }
  return true;
}

}  // namespace

float last_score() { return g_score; }

int fix_position_class(std::string_view c) {
  static constexpr std::string_view kClasses = " 123456789";
  const std::size_t k = c.empty() ? 0 : kClasses.find(c.front());
  const int cls = k == std::string_view::npos ? 0 : static_cast<int>(k) + 1;
  return std::clamp(cls, 1, 5);
}

void STRUCTURE_PROFILE(int L1, int n, const velk::FArray<int, 2>& IALN, std::span<const bool> ACCEPTS,
                       const velk::FArray<int, 2>& ISSTRUC, std::span<const int> NRESN,
                       const velk::FArray<float, 2>& ACC, const velk::FArray<float, 2>& CURVN,
                       velk::FArray<float, 2>& PROF) {
  for (int p = 1; p <= L1; ++p) {
    for (int k = 1; k <= kProfileColumns; ++k) PROF(p, k) = 0.0f;
    int c = 0;
    for (int e = 1; e <= n; ++e) {
      const int r = IALN(p, e);
      if (!ACCEPTS[e - 1] || r <= 0) continue;
      ++c;
      const auto ss = column(ISSTRUC, e);
      if (GETDATA_ROUTINES::SSTYP(ss, r, NRESN[e - 1], GETDATA_ROUTINES::SS_HELIX)) PROF(p, 1) += 1.0f;
      if (GETDATA_ROUTINES::SSTYP(ss, r, NRESN[e - 1], GETDATA_ROUTINES::SS_STRAND)) PROF(p, 2) += 1.0f;
      PROF(p, 3) += 1.0f - std::clamp(ACC(r, e), 0.0f, 100.0f) / 100.0f;
      PROF(p, 4) += 1.0f - std::clamp(CURVN(r, e), 0.0f, 180.0f) / 180.0f;
    }
    const float cnt = static_cast<float>(std::max(c, 1));
    for (int k = 1; k <= kProfileColumns; ++k) PROF(p, k) /= cnt;
  }
}

bool READ_POSITION_WEIGHTS(int unit, int log_unit, const std::string& file, std::vector<float>& W) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, file, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return false;
  std::string problem;
  std::vector<double> v;
  if (!read_values(unit, 1, v) || v[0] < 0.0 || v[0] != std::floor(v[0])) {
    problem = "no count of records";
  } else {
    const long long m = static_cast<long long>(v[0]);
    for (long long k = 1; k <= m; ++k) {
      if (!read_values(unit, 2, v) || v[0] != std::floor(v[0])) {
        problem = "record " + std::to_string(k) + " of " + std::to_string(m) + " missing or unreadable";
        break;
      }
      const long long p = static_cast<long long>(std::clamp(v[0], -1e9, 1e9));
      const float w = static_cast<float>(v[1]);
      velk::units::write_line(log_unit, "profile_wgt> " + velk::fmt_I(p, 5) + " " + velk::fmt_F(w, 10, 4));
      // A position that has no place among the weights is left out.
      if (p < 1 || p > static_cast<long long>(W.size())) {
        IO_ROUTINES::WRTMSG(963, "align2d", {.I1 = static_cast<int>(p), .I2 = static_cast<int>(W.size())});
        continue;
      }
      const int ip = static_cast<int>(p);
      W[static_cast<std::size_t>(ip - 1)] = w;
    }
  }
  velk::units::close(unit);
  if (compressed) IO_ROUTINES::UNPREPFIL(file, compressed);
  if (problem.empty()) return true;
  IO_ROUTINES::WRTMSG(964, "align2d", {.S1 = velk::trimmed(file), .S2 = problem});
  return false;
}

void GAP_FUNCTION(int L1, int n, const velk::FArray<int, 2>& IALN, std::span<const bool> ACCEPTS,
                  const velk::FArray<int, 2>& IDSTA1, const velk::FArray<float, 2>& X, const velk::FArray<float, 2>& Y,
                  const velk::FArray<float, 2>& Z, const velk::FArray<float, 2>& PROF, std::span<const float> W,
                  const GapParameters& r, velk::FArray<float, 2>& G) {
  for (int q = 0; q <= L1 + 1; ++q)
    for (int p = 0; p <= L1 + 1; ++p) G(p, q) = 0.0f;

  // Chain breaks of each template: breaks[e-1][r] counts the residues k < r
  // whose CA lies more than kChainLink from the next residue's, so that a
  // span of residues rp..rq holds a break when the counts at rq and rp
  // differ.  The template has lost residues between such neighbours
  // (unobserved in the crystal, or cut out); the target's residues that
  // fill them need a gap there.
  std::vector<std::vector<int>> breaks(static_cast<std::size_t>(std::max(n, 0)));
  for (int e = 1; e <= n; ++e) {
    if (!ACCEPTS[e - 1]) continue;
    int last = 0;
    for (int p = 1; p <= L1; ++p) last = std::max(last, IALN(p, e));
    auto& b = breaks[e - 1];
    b.assign(static_cast<std::size_t>(last) + 1, 0);
    for (int k = 1; k < last; ++k) {
      const int a1 = IDSTA1(k, e), a2 = IDSTA1(k + 1, e);
      const bool broken = a1 > 0 && a2 > 0 &&
                          ALGEBRA_ROUTINES::DIST1(X(a1, e), Y(a1, e), Z(a1, e), X(a2, e), Y(a2, e), Z(a2, e)) >
                              kChainLink;
      b[static_cast<std::size_t>(k) + 1] = b[static_cast<std::size_t>(k)] + (broken ? 1 : 0);
    }
  }

  // The CA atom of each entry at the span's first position.
  std::vector<int> first(static_cast<std::size_t>(std::max(n, 0)), 0);
  for (int p = 1; p <= L1; ++p) {
    for (int e = 1; e <= n; ++e) {
      const int rp = IALN(p, e);
      first[e - 1] = ACCEPTS[e - 1] && rp > 0 ? IDSTA1(rp, e) : 0;
    }
    // Spans p..q grow by one position at a time: running minima of the
    // helix and strand fractions, running sums of buriedness, straightness
    // and weights, each summed from p upwards as the means are defined.
    float hmin = 0.0f, emin = 0.0f, bsum = 0.0f, ssum = 0.0f, wsum = 0.0f;
    for (int q = p; q <= L1; ++q) {
      // Mean CA-CA distance of positions p and q over the templates.
      float s = 0.0f;
      int c = 0, broken = 0;
      for (int e = 1; e <= n; ++e) {
        const int rq = IALN(q, e), ap = first[e - 1];
        if (ap <= 0 || !ALGEBRA_ROUTINES::SELECT(IALN(p, e), rq)) continue;
        const int aq = IDSTA1(rq, e);
        if (aq <= 0) continue;
        ++c;
        s += ALGEBRA_ROUTINES::DIST1(X(ap, e), Y(ap, e), Z(ap, e), X(aq, e), Y(aq, e), Z(aq, e));
        const auto& b = breaks[e - 1];
        if (b[static_cast<std::size_t>(rq)] != b[static_cast<std::size_t>(IALN(p, e))]) ++broken;
      }
      const float d = c > 0 ? s / static_cast<float>(c) : kNoDistance;
      const float D = std::pow(std::max(d - r[5], 0.0f), r[6]);

      hmin = q == p ? PROF(q, 1) : std::min(hmin, PROF(q, 1));
      emin = q == p ? PROF(q, 2) : std::min(emin, PROF(q, 2));
      bsum += PROF(q, 3);
      ssum += PROF(q, 4);
      wsum += W[static_cast<std::size_t>(q - 1)];
      const float m = static_cast<float>(q - p + 1);
      G(p, q) = 1.0f + r[0] * hmin + r[1] * emin + r[2] * (bsum / m) + r[3] * (ssum / m) + r[4] * D +
                r[8] * (wsum / m);
      // Across a break of every template that has both flanks, target
      // residues put between the two flanks fill the template's missing
      // chain: a gap over the flanks' own span pays its length alone.  A
      // longer span across the break also leaves template residues
      // unpaired, and the target's chain must still bridge the CA atoms of
      // its ends, so it keeps the whole factor with its distance term.
      if (c > 0 && broken == c && q == p + 1) G(p, q) = 0.0f;
    }
  }

  // End rows: the leading gap takes the first position's factor, the
  // trailing gap the last position's.
  G(0, 0) = 0.0f;
  const float F1 = L1 >= 1 ? 1.0f + r[2] * PROF(1, 3) + r[3] * PROF(1, 4) : 1.0f;
  const float F2 = L1 >= 1 ? 1.0f + r[2] * PROF(L1, 3) + r[3] * PROF(L1, 4) : 1.0f;
  for (int t = 1; t <= L1 + 1; ++t) {
    G(0, t) = F1;
    G(t, L1 + 1) = F2;
  }
}

void WRITE_GAP_MATRIX(int unit, const std::string& file, int L1, const velk::FArray<float, 2>& G, float r9,
                      float last_weight) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, file, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  const std::string tail = "--> " + velk::fmt_G(r9, 12, 4) + velk::fmt_G(last_weight, 12, 4);
  for (int p = 0; p <= L1 + 1; ++p)
    for (int q = 0; q <= L1 + 1; ++q)
      velk::units::write_line(unit, "GAPDST(I,J)2 : " + velk::fmt_I(p, 5) + velk::fmt_I(q, 5) +
                                        velk::fmt_G(G(p, q), 12, 4) + tail);
  velk::units::close(unit);
}

void ALIGN2D(int in_unit, int out_unit, int log_unit, TYPES::STRVARS& codes, TYPES::STRVARS& atom_files,
             Keywords& kw) {
  namespace AL = ALIGN_COMMON;
  namespace MD = MDT_DAT_COMMON;
  const int MAXRES = DYNAMIC_ALLOCATION_COMMON::MAXRES, MAXSEQ = DYNAMIC_ALLOCATION_COMMON::MAXSEQ;
  const GapParameters& r = kw.gap2d;
  g_score = 0.0f;

  // 1. A last code "_fix_pos" names the fixed-position entry, not an
  // alignment entry.
  int N = ALLOC_ROUTINES::GETDIM1STRVARS(codes);
  bool fixed = false;
  if (N >= 1 && N <= codes.VAL.extent() && velk::eq_trim(codes.VAL(N), FIX_POS_CODE)) {
    fixed = true;
    --N;
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, N, "align2d");
  }

  // 2. Block size.
  if (kw.block <= 0 || kw.block >= N) {
    kw.block = 1;
    IO_ROUTINES::WRTMSG(276, "align2d");
  }
  kw.overhang = std::max(kw.overhang, 0);
  const int n = kw.block;
  // With fewer than two entries there is no second block to align.
  if (N < 2) return;

  const COMPARE_ROUTINES::ErrorWatch watch;
  velk::AlignmentState before;
  before.save(AL::NALN, AL::IALN, AL::INVALN, AL::CALN, AL::NOALN);

  // 3. Position weights.
  std::vector<float> W(static_cast<std::size_t>(MAXRES), 0.0f);
  if (kw.read_weights && r[8] > 0.0f) READ_POSITION_WEIGHTS(in_unit, log_unit, kw.weights_file, W);

  // 4. Default entries when no alignment is in memory.
  auto code_values = values(codes);
  COMPARE_ROUTINES::DEFALI(AL::NOALN, N, code_values, all(AL::PROTTYP), atom_files, all(AL::NAME), all(AL::SOURCE),
                           all(AL::RANGE), all(AL::ALNCHN), all(AL::RESOL), all(AL::RFACTR), all(AL::CALN),
                           all(AL::IRESS1N), all(AL::IRESS2N), all(AL::NSEGMN), all(AL::SEGIDN), all(AL::IALN),
                           AL::NALN, MAXRES, MAXSEQ);

  // 5. Template structures of block 1 and their derived data.
  {
    std::vector<std::string> atm(values(atom_files).begin(), values(atom_files).end());
    atm.resize(static_cast<std::size_t>(std::max(n, static_cast<int>(atm.size()))),
               std::string(TYPES_CONSTANTS::LENSTRVAL, ' '));
    const auto A = GETDATA_ROUTINES::entry_arrays_of_state();
    GETDATA_ROUTINES::RDABRK(in_unit, AL::NOALN, kw.directories, n, AL::NALN, all(MD::ACCEPTS), all(AL::PROTTYP), atm,
                             all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A);
    const auto S = GETDATA_ROUTINES::derive_settings_of_state(kw.surface_type);
    const std::span<const bool> acc(MD::ACCEPTS.data(), MD::ACCEPTS.size());
    GETDATA_ROUTINES::MKASS(n, acc, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);
    GETDATA_ROUTINES::MKAPSA(n, acc, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);
    GETDATA_ROUTINES::MKAMCC(n, acc, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);
  }
  const std::span<const bool> accepts(MD::ACCEPTS.data(), MD::ACCEPTS.size());

  // 6. Each block without its gap-only positions; the maps give the new
  // position of every old one (0 when removed).
  const int old_naln = AL::NALN;
  std::vector<int> map1(static_cast<std::size_t>(MAXRES), 0), map2(static_cast<std::size_t>(MAXRES), 0);
  int L1 = old_naln, L2 = old_naln;
  COMPARE_ROUTINES::RM3EMPTY(std::span<int>(AL::IALN.column(1), static_cast<std::size_t>(MAXRES) * n), MAXRES, n, L1,
                             map1);
  COMPARE_ROUTINES::RM3EMPTY(std::span<int>(AL::IALN.column(n + 1), static_cast<std::size_t>(MAXRES) * (N - n)),
                             MAXRES, N - n, L2, map2);

  // A weight for a position beyond the compacted block 1 has no position.
  for (int p = L1 + 1; p <= MAXRES; ++p)
    if (W[static_cast<std::size_t>(p - 1)] != 0.0f) {
      IO_ROUTINES::WRTMSG(963, "align2d", {.I1 = p, .I2 = L1});
      W[static_cast<std::size_t>(p - 1)] = 0.0f;
    }

  // 7-8. Offsets of the fixed pairs.
  velk::FArray<float, 2> F;
  if (fixed) {
    F.resize2(1, std::max(L1, 1), 1, std::max(L2, 1), false);
    const bool has_entry = AL::CALN.allocated() && N + 1 <= AL::CALN.extent(2);
    for (int i = 1; i <= old_naln && has_entry; ++i) {
      const int k = fix_position_class(AL::CALN(i, N + 1));
      const int a = map1[static_cast<std::size_t>(i - 1)], b = map2[static_cast<std::size_t>(i - 1)];
      if (a > 0 && b > 0) F(a, b) = kw.fix_offsets[static_cast<std::size_t>(k - 1)];
    }
  }

  // 9-10. Length of the compacted blocks; the structural profile.
  AL::NALN = std::max(L1, L2);
  STRUCTURE_PROFILE(L1, n, AL::IALN, accepts, MD::ISSTRUC, all(AL::NRESN), MD::ACC, MD::CURVN, AL::PROF);

  // 11. Profile only: the blocks stay compacted, with their character and
  // inverse tables made to match.
  if (!kw.align) {
    COMPARE_ROUTINES::RSTALN(all(AL::IALN), MAXRES, N, AL::NALN, all(AL::CCALN), all(AL::INVALN), all(AL::CALN));
    return;
  }

  // 12. CA atoms of the templates, the gap function and its file.
  for (int e = 1; e <= n; ++e) {
    if (!accepts[e - 1]) continue;
    ATOM_RESIDUE_ROUTINES::FNDATMI(AL::NRESN(e), MD::NATMN(e), column(MD::ATMNAMN, e), column(MD::IATMR1N, e), "CA",
                                   std::span<int>(MD::IDSTA1.column(e), static_cast<std::size_t>(MD::IDSTA1.extent(1))));
  }
  velk::FArray<float, 2> G;
  G.resize2(0, L1 + 1, 0, L1 + 1, false);
  GAP_FUNCTION(L1, n, AL::IALN, accepts, MD::IDSTA1, MD::XN, MD::YN, MD::ZN, AL::PROF, W, r, G);
  if (kw.write_gap_matrix)
    WRITE_GAP_MATRIX(out_unit, kw.gap_matrix_file, L1, G, r[8], L1 >= 1 ? W[static_cast<std::size_t>(L1 - 1)] : 0.0f);

  // Profile rows of the compacted block 1, kept for a failed alignment.
  std::vector<float> rows(static_cast<std::size_t>(std::max(L1, 0)) * kProfileColumns);
  for (int k = 1; k <= kProfileColumns; ++k)
    for (int p = 1; p <= L1; ++p) rows[static_cast<std::size_t>((k - 1) * L1 + p - 1)] = AL::PROF(p, k);

  // 13. The block alignment with the gap function (and the fixed offsets).
  std::vector<int> IA(static_cast<std::size_t>(MAXRES), 0), IB(static_cast<std::size_t>(MAXRES), 0);
  COMPARE_ROUTINES::ALNSEQ(log_unit, in_unit, out_unit, kw.rrfile, kw.block, kw.gap_open, kw.gap_extend, r[7],
                           kw.diag, kw.overhang, kw.local, kw.matrix_offset, kw.comparison_type, IA, IB, g_score,
                           kw.max_gap, AL::NALN, AL::IALN, N, AL::IRESTYPN, AL::CCALN, AL::INVALN, AL::CALN,
                           AL::NOALN, MAXRES, MAXSEQ, kw.read_matrix, kw.write_matrix, kw.matrix_in, kw.matrix_out,
                           kw.n_subopt, kw.subopt_offset, kw.use_weights, kw.pseudo, kw.matrix_kind, &G,
                           fixed ? &F : nullptr);

  // 14. The profile follows the alignment: the new one, or the one the
  // command started from when it failed.
  const std::span<float> prof(AL::PROF.data(), AL::PROF.size());
  if (!watch.raised()) {
    COMPARE_ROUTINES::DISPERSE2(IA, prof, AL::NALN, AL::PROF.extent(1), kProfileColumns, L1);
  } else {
    before.restore(AL::NALN, AL::IALN, AL::INVALN, AL::CALN, AL::NOALN);
    for (int i = 1; i <= std::min(old_naln, AL::PROF.extent(1)); ++i) {
      const int p = map1[static_cast<std::size_t>(i - 1)];
      for (int k = 1; k <= kProfileColumns; ++k)
        AL::PROF(i, k) = p > 0 ? rows[static_cast<std::size_t>((k - 1) * L1 + p - 1)] : -1.0f;
    }
  }

  // 15. Report.
  auto line = [&](const char* label, const std::string& value) {
    velk::units::write_line(log_unit, label + value);
  };
  std::string fix, gaps;
  for (float v : kw.fix_offsets) fix += velk::fmt_F(v, 8, 1);
  for (int k : {0, 1, 2, 3, 4, 5, 6, 8}) gaps += velk::fmt_F(r[static_cast<std::size_t>(k)], 8, 3);
  velk::units::write_line(log_unit, "");
  velk::units::write_line(log_unit, "Pairwise dynamic programming alignment (ALIGN2D):");
  line("  Residue-residue metric   : ", velk::both_trimmed(kw.rrfile));
  line("  Diagonal                 : ", velk::fmt_I(kw.diag, 12));
  line("  Overhang                 : ", velk::fmt_I(kw.overhang, 12));
  line("  Maximal gap length       : ", velk::fmt_I(kw.max_gap, 12));
  line("  Local alignment          : ", velk::fmt_L(kw.local, 12));
  line("  MATRIX_OFFSET (local aln): ", velk::fmt_F(kw.matrix_offset, 12, 4));
  line("  FIX_OFFSETS              : ", fix);
  line("  N_SUBOPT                 : ", velk::fmt_I(kw.n_subopt, 12));
  line("  SUBOPT_OFFSET            : ", velk::fmt_F(kw.subopt_offset, 12, 4));
  line("  Alignment block          : ", velk::fmt_I(kw.block, 12));
  line("  Gap introduction penalty : ", velk::fmt_F(kw.gap_open, 12, 4));
  line("  Gap extension penalty    : ", velk::fmt_F(kw.gap_extend, 12, 4));
  line("  Gap diagonal penalty     : ", velk::fmt_F(r[7], 12, 4));
  line("  Structure gap penalties  : ", gaps);
  line("  Length of alignment      : ", velk::fmt_I(AL::NALN, 12));
  line("  Score                    : ", velk::fmt_F(g_score, 12, 4));
}

}  // namespace ALIGN2D_MODULE
