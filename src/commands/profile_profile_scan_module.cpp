// Profile-profile scan: the scan itself with its score statistics, the
// correlation scores of two scoring matrices and their local alignment, the
// merging of two aligned profiles into one alignment profile, and the
// profile list file.  Formats owned here: the list file, the ">SCORE: "
// lines of the scan score file (shared layout with build_profile), the
// "> " result lines and the z-score histogram of the log.
#include "commands/profile_profile_scan_module.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "commands/build_profile_module.h"
#include "commands/read_profile_module.h"
#include "commands/write_profile_module.h"
#include "definitions/profile_common.h"
#include "definitions/residues_common.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace PROFILE_PROFILE_SCAN_MODULE {

namespace BP = BUILD_PROFILE_MODULE;

namespace {

void log(const std::string& s) { velk::units::write_line(6, s); }

// Nearest integer, halves away from zero.
int round_half_away(double v) { return static_cast<int>(std::lround(v)); }

// Positions 1..n of a column of the alignment lists: the first and the last
// that are not gaps (0 and -1 when all are gaps).
std::pair<int, int> aligned_bounds(const velk::FArray<int, 1>& a, int naln) {
  int first = 0, last = -1;
  for (int t = 1; t <= naln; ++t) {
    if (a(t) == 0) continue;
    if (first == 0) first = a(t);
    last = a(t);
  }
  return {first, last};
}

// A profile's scoring matrix from its residues (steps shared by the query
// and every listed profile).
void profile_pssm(velk::ProfileStore& p, const velk::FArray<int, 2>& irr, int nrr, int ioffset, float pcscale,
                  velk::FArray<std::int16_t, 2>& pssm) {
  BP::GET_PSSM_PC1(pssm, p.NPOS, p.NSEQ, irr, nrr, p.PROFILE, ioffset, pcscale);
}

// S(i, j) = round(500 (r(i, j) - m) / s) over all position pairs.  Each
// row is centred once; the correlation of a pair is then the sum of the
// products of its centred values over the compared columns, in column order
// (the sums CORRCOEFF forms), accumulated for a whole column of cells at a
// time so that the inner loop runs over independent cells.
void position_scores(int n1, const velk::FArray<std::int16_t, 2>& PSSM1, int n2,
                     const velk::FArray<std::int16_t, 2>& PSSM2, int ncol, velk::FArray<std::int16_t, 2>& S) {
  S.resize2(1, std::max(n1, 1), 1, std::max(n2, 1), false);
  S.fill(0);
  if (n1 < 1 || n2 < 1 || ncol < 1) return;
  const auto nc = static_cast<std::size_t>(ncol);
  // Centred values d[(k-1) n + (i-1)] of column k, row i, and each row's sum
  // of squares.
  auto centre = [&](const velk::FArray<std::int16_t, 2>& P, int n, std::vector<double>& d, std::vector<double>& ss) {
    const auto un = static_cast<std::size_t>(n);
    d.assign(un * nc, 0.0);
    ss.assign(un, 0.0);
    std::vector<std::int16_t> row(nc);
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= ncol; ++k) row[static_cast<std::size_t>(k - 1)] = P(i, k);
      const float mean = GETMEAN(ncol, row);
      double q = 0.0;
      for (std::size_t k = 0; k < nc; ++k) {
        const double v = static_cast<double>(row[k]) - mean;
        d[k * un + static_cast<std::size_t>(i - 1)] = v;
        q += v * v;
      }
      ss[static_cast<std::size_t>(i - 1)] = q;
    }
  };
  std::vector<double> d1, d2, s1, s2;
  centre(PSSM1, n1, d1, s1);
  centre(PSSM2, n2, d2, s2);
  // 1. Correlations, a column j of cells at a time.
  const auto u1 = static_cast<std::size_t>(n1), u2 = static_cast<std::size_t>(n2);
  velk::FArray<float, 2> r;
  r.resize2(1, n1, 1, n2, false);
  std::vector<double> sxy(u1);
  double sum = 0.0;
  for (std::size_t j = 0; j < u2; ++j) {
    std::fill(sxy.begin(), sxy.end(), 0.0);
    for (std::size_t k = 0; k < nc; ++k) {
      const double y = d2[k * u2 + j];
      const double* x = d1.data() + k * u1;
      for (std::size_t i = 0; i < u1; ++i) sxy[i] += x[i] * y;
    }
    float* rj = r.column(static_cast<int>(j) + 1);
    for (std::size_t i = 0; i < u1; ++i) {
      const double den = s1[i] * s2[j];
      const float v = den > 0.0 ? static_cast<float>(sxy[i] / std::sqrt(den)) : 0.0f;
      rj[i] = v;
      sum += v;
    }
  }
  // 2. Mean and spread of all correlations.
  const double cells = static_cast<double>(n1) * n2;
  const double m = sum / cells;
  double q = 0.0;
  for (float v : r) q += (m - v) * (m - v);
  const double s = cells > 1.0 ? std::sqrt(q / (cells - 1.0)) : 0.0;
  // No spread: every position pair is average, S stays 0.
  if (!(s > 0.0) || !std::isfinite(s)) return;
  // 3. Standardised, scaled by 500, rounded into 16 bits (saturating).
  for (int j = 1; j <= n2; ++j)
    for (int i = 1; i <= n1; ++i) {
      const double v = 500.0 * (r(i, j) - m) / s;
      S(i, j) = static_cast<std::int16_t>(std::clamp<long>(std::lround(v), -32768L, 32767L));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Correlation scores and the local alignment of two profiles.
// ---------------------------------------------------------------------------

float GETMEAN(int n, std::span<const std::int16_t> x) {
  if (n < 1) return 0.0f;
  // 32 bits: a 16-bit sum of 16-bit values overflows on long rows.
  std::int32_t sum = 0;
  for (int k = 0; k < n; ++k) sum += x[static_cast<std::size_t>(k)];
  return static_cast<float>(sum) / static_cast<float>(n);
}

float CORRCOEFF(std::span<const std::int16_t> x, float xmean, std::span<const std::int16_t> y, float ymean, int n) {
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (int k = 0; k < n; ++k) {
    const double dx = static_cast<double>(x[static_cast<std::size_t>(k)]) - xmean;
    const double dy = static_cast<double>(y[static_cast<std::size_t>(k)]) - ymean;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  // A constant row has no spread: it correlates with nothing.
  const double den = sxx * syy;
  return den > 0.0 ? static_cast<float>(sxy / std::sqrt(den)) : 0.0f;
}

void PROFILE_PROFILE_ALN(int n1, const velk::FArray<std::int16_t, 2>& PSSM1, int n2,
                         const velk::FArray<std::int16_t, 2>& PSSM2, int nrr, int ncol, int igap1, int igap2,
                         int ioffset, int maxaln, bool trace, velk::FArray<int, 1>& IALN1,
                         velk::FArray<int, 1>& IALN2, int& naln, int& score) {
  // A profile without positions has nothing to align.
  if (n1 < 1 || n2 < 1) {
    IO_ROUTINES::WRTMSG(251, "profile_profile_aln", {.I1 = ioffset});
    score = 0;
    naln = 0;
    return;
  }
  // 1-3. Position score matrix.
  velk::FArray<std::int16_t, 2> S;
  position_scores(n1, PSSM1, n2, PSSM2, std::min(ncol, std::min(PSSM1.extent(2), PSSM2.extent(2))), S);
  // 4. A positive mean cell score makes a local alignment meaningless.
  long long total = 0;
  for (int j = 1; j <= n2; ++j)
    for (int i = 1; i <= n1; ++i) total += S(i, j) + ioffset;
  if (total > 0) {
    IO_ROUTINES::WRTMSG(251, "profile_profile_aln", {.I1 = ioffset});
    score = 0;
    naln = 0;
    return;
  }
  // 5. The alignment.
  score = 0;
  ALIGN_LINGP_PROF_PROF(S, n1, n2, igap1, igap2, score, IALN1, IALN2, naln, maxaln, ioffset, nrr, trace);
}

void ALIGN_LINGP_PROF_PROF(const velk::FArray<std::int16_t, 2>& S, int n1, int n2, int igap1, int igap2, int& score,
                           velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln, int maxaln,
                           int ioffset, int nrr, bool trace) {
  (void)nrr;
  // The profile-sequence aligner reads its diagonal score as PSSM(i, r) for
  // residue r at column j: with S as the matrix and "residue" j at column j
  // it scores S(i, j) with the same recurrence, ties and traceback.
  std::vector<int> columns(static_cast<std::size_t>(std::max(n2, 0)));
  std::iota(columns.begin(), columns.end(), 1);
  BP::ALIGN_LINGP_PROF5(S, columns, n1, n2, igap1, igap2, score, IALN1, IALN2, naln, maxaln, ioffset, n2, trace);
}

// ---------------------------------------------------------------------------
// Alignment profile and list file.
// ---------------------------------------------------------------------------

void CREATE_ALNPROF(const velk::FArray<int, 2>& PROFILE1, int npos1, int nseq1, const velk::FArray<int, 2>& PROFILE2,
                    int npos2, int nseq2, const velk::FArray<int, 1>& IALN1, const velk::FArray<int, 1>& IALN2,
                    int naln, velk::FArray<int, 2>& PROFILEA, velk::FArray<int, 1>& I1RES,
                    velk::FArray<int, 1>& I2RES, velk::FArray<int, 1>& J1RES, velk::FArray<int, 1>& J2RES,
                    int& nposa, int& nseqa) {
  (void)npos2;
  const int gap = RESIDUES_COMMON::IGAPTYP;
  // With gap costs the alignment begins and ends with a pair; without them
  // it may begin or end with gaps, so the stretch is bounded by the first
  // and last aligned positions.  No profile-1 position: all stand alone.
  auto [a, b] = aligned_bounds(IALN1, naln);
  if (a == 0) {
    a = npos1 + 1;
    b = npos1;
  }
  const auto [c, d] = aligned_bounds(IALN2, naln);
  int p = 0;
  auto profile1_alone = [&](int k) {
    ++p;
    for (int s = 1; s <= nseq1; ++s) PROFILEA(p, s) = PROFILE1(k, s);
    for (int s = 1; s <= nseq2; ++s) PROFILEA(p, nseq1 + s) = gap;
  };
  // 1. Leading stretch of profile 1.
  for (int k = 1; k <= a - 1; ++k) profile1_alone(k);
  // 2. Aligned stretch.
  for (int t = 1; t <= naln; ++t) {
    ++p;
    for (int s = 1; s <= nseq1; ++s) PROFILEA(p, s) = IALN1(t) > 0 ? PROFILE1(IALN1(t), s) : gap;
    for (int s = 1; s <= nseq2; ++s) PROFILEA(p, nseq1 + s) = IALN2(t) > 0 ? PROFILE2(IALN2(t), s) : gap;
  }
  // 3. Trailing stretch of profile 1.
  for (int k = b + 1; k <= npos1; ++k) profile1_alone(k);
  nposa = p;
  nseqa = nseq1 + nseq2;
  // Residue ranges: the aligned stretch, for profile 2's rows only.
  const bool aligned = a <= b;
  for (int s = 1; s <= nseqa; ++s) {
    const bool second = s > nseq1 && aligned;
    I1RES(s) = second ? a : 0;
    I2RES(s) = second ? b : 0;
    J1RES(s) = second ? std::max(c, 0) : 0;
    J2RES(s) = second ? std::max(d, 0) : 0;
  }
}

void GET_SEQID(const velk::FArray<int, 2>& PROFILEA, int nposa, const velk::FArray<int, 1>& IALN2, int naln,
               int iseq1, int iseq2, int nrr, float& fid, int& neqv) {
  fid = 0.0f;
  neqv = 0;
  int nid = 0;
  for (int p = 1; p <= nposa; ++p) {
    const int c = PROFILEA(p, iseq2);
    if (c <= 0 || c >= nrr) continue;
    const int d = PROFILEA(p, iseq1);
    nid += d == c;
    neqv += d > 0 && d < nrr;
  }
  // Span of profile 2's aligned positions; none aligned gives 0.
  const auto [first, last] = aligned_bounds(IALN2, naln);
  const int span = last - first + 1;
  if (first > 0 && span > 0) fid = 100.0f * static_cast<float>(nid) / static_cast<float>(span);
}

bool READ_PROFILE_LIST(std::string_view file, velk::FArray<std::string, 1>& LIST, int& n) {
  constexpr int unit = 11;
  n = 0;
  LIST.set_text_length(LIST_NAME_LENGTH);
  // 1. Open.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, velk::trimmed(file), "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) {
    LIST.resize1(1, 0, false);
    return false;
  }
  // 2. Count the lines.
  std::string line;
  while (velk::units::read_line(unit, line) == 0) ++n;
  // 3-4. Read them again into the list.
  velk::units::rewind(unit);
  LIST.resize1(1, n, false);
  int k = 0;
  while (k < n && velk::units::read_line(unit, line) == 0) LIST(++k) = velk::fit(line, LIST_NAME_LENGTH);
  n = k;
  // 5.
  velk::units::close(unit);
  IO_ROUTINES::UNPREPFIL(velk::trimmed(file), compressed);
  return true;
}

std::string alignment_profile_name(std::string_view prefix, int entry) {
  std::string number = std::to_string(entry);
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  return std::string(velk::trimmed(prefix)) + "_" + number + ".ali";
}

// ---------------------------------------------------------------------------
// Score statistics.
// ---------------------------------------------------------------------------

bool PROCESS_SCORES(std::span<const int> switches, std::span<const float> scores, std::span<const int> lengths,
                    int n, std::span<double> zsc, std::span<double> evalue) {
  // 1-3. Expected score a + b ln(length), z-scores, E-values.
  float a = 0.0f, b = 0.0f, sigma = 0.0f;
  if (!BP::REGRESS_PARAM(switches, scores, lengths, n, a, b, sigma)) return false;
  BP::GET_ZSCORE(scores, lengths, n, a, b, sigma, zsc);
  BP::GET_EVALUE(zsc, n, evalue);
  // 4-6. Histogram of 121 bins of 0.1 from -4 against the expected density.
  constexpr int nbins = 121;
  velk::FArray<float, 1> centre, observed, expected;
  BP::GET_ZHIST(zsc, n, -4.0f, 0.1f, nbins, centre, observed);
  BP::GET_ZDISTR(centre, nbins, expected);
  float chisq = 0.0f;
  BP::GET_CHISQ(nbins, observed, expected, chisq);
  // 7. The test sorts its values: a copy keeps the z-scores in list order.
  std::vector<double> sorted(zsc.begin(), zsc.begin() + n);
  float ksd = 0.0f, ksp = 0.0f;
  BP::KSSTAT(sorted, n, ksd, ksp);
  // 8. Fit report.
  IO_ROUTINES::WRTMSG(660, "ppscan", {.I1 = 1, .I2 = nbins, .I3 = n, .R1 = chisq, .R2 = ksd});
  // 9. Histogram.
  if (!switches.empty() && switches[0] > 0) {
    log("");
    log("HISTOGRAM OF Z-SCORES:");
    log("");
    log("[z-score, observed freq, expected freq]");
    log("");
    for (int j = 1; j <= nbins; ++j)
      log("Z:  " + velk::fmt_F(centre(j), 10, 5) + velk::fmt_F(observed(j), 10, 5) +
          velk::fmt_F(expected(j), 10, 5));
  }
  return true;
}

// ---------------------------------------------------------------------------
// The scan.
// ---------------------------------------------------------------------------

void PROFILE_PROFILE_SCAN(std::span<const int> switches, std::string_view qfile, std::string_view listfile,
                          std::string_view format, std::string_view rrfile, float offset, float gap1, float gap2,
                          float pcscale, int nrr, int ncol, int unused, float evcut, std::string_view prefix,
                          bool score_pass, bool write_profiles, bool write_scores, std::string_view score_file) {
  (void)unused;
  const int report = switches.size() >= 5 ? switches[4] : 0;
  // 1. Residue-residue matrix; distances become similarities.
  velk::FArray<float, 2> rr;
  rr.resize2(1, nrr, 1, nrr, false);
  rr.fill(0.0f);
  float kind = -1.0f;
  RDLIB_ROUTINES::RDRRWGHT(11, std::string(velk::trimmed(rrfile)), rr, nrr, kind);
  // A matrix that could not be read, or an error raised before, ends the
  // scan (as it ends build_profile).
  if (IO_ROUTINES::RECOVER(0)) return;
  if (kind >= 0.0f) {
    const float top = *std::max_element(rr.begin(), rr.end());
    for (float& v : rr) v = top - v;
  }
  velk::FArray<int, 2> irr;
  irr.resize2(1, nrr, 1, nrr, false);
  for (int k = 1; k <= nrr; ++k)
    for (int j = 1; j <= nrr; ++j) irr(k, j) = round_half_away(rr(k, j));
  // 2. Integer settings, not rescaled.
  const int ioffset = round_half_away(offset);
  const int igap1 = round_half_away(gap1);
  const int igap2 = round_half_away(gap2);
  // 3. Query profile and its scoring matrix; a query that cannot be read
  // leaves nothing to compare.
  velk::ProfileStore query;
  READ_PROFILE_MODULE::READ_PROFILE(11, report, qfile, query.ref(), format);
  if (query.NPOS < 1 || query.NSEQ < 1) return;
  velk::FArray<std::int16_t, 2> qpssm;
  profile_pssm(query, irr, nrr, ioffset, pcscale, qpssm);
  // 4. The list.
  velk::FArray<std::string, 1> list{LIST_NAME_LENGTH};
  int n = 0;
  if (!READ_PROFILE_LIST(listfile, list, n)) return;
  std::vector<float> score(static_cast<std::size_t>(n), 0.0f);
  std::vector<int> length(static_cast<std::size_t>(n), 0);
  std::vector<double> zsc(static_cast<std::size_t>(n), 0.0), evalue(static_cast<std::size_t>(n), 0.0);
  // The listed profile of one entry with its scoring matrix.
  velk::ProfileStore listed;
  velk::FArray<std::int16_t, 2> lpssm;
  velk::FArray<int, 1> aln1, aln2;
  auto load = [&](int i) {
    // A file that cannot be opened leaves the counts alone: start empty.
    listed.NPOS = listed.NSEQ = 0;
    READ_PROFILE_MODULE::READ_PROFILE(11, report, list(i), listed.ref(), format);
    profile_pssm(listed, irr, nrr, ioffset, pcscale, lpssm);
    const int room = query.NPOS + listed.NPOS;
    aln1.resize1(1, std::max(room, 1), false);
    aln2.resize1(1, std::max(room, 1), false);
    aln1.fill(0);
    aln2.fill(0);
    return room;
  };
  // 5. Scoring pass and statistics.
  if (score_pass) {
    for (int i = 1; i <= n; ++i) {
      const int room = load(i);
      length[static_cast<std::size_t>(i - 1)] = listed.NPOS;
      int naln = 0, s = 0;
      PROFILE_PROFILE_ALN(query.NPOS, qpssm, listed.NPOS, lpssm, nrr, ncol, igap1, igap2, ioffset, room, false,
                          aln1, aln2, naln, s);
      score[static_cast<std::size_t>(i - 1)] = static_cast<float>(s);
    }
    // Undefined statistics leave no E-values to select by: the scan ends.
    if (!PROCESS_SCORES(switches, score, length, n, zsc, evalue)) return;
    if (write_scores) {
      int ios = 0;
      bool compressed = false;
      IO_ROUTINES::OPENF4(15, velk::trimmed(score_file), "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios,
                          compressed);
      if (ios == IO_ROUTINES::OPEN_OK) {
        for (int i = 1; i <= n; ++i) {
          const auto k = static_cast<std::size_t>(i - 1);
          velk::units::write_line(15, BP::score_file_line(i, list(i), length[k], score[k], zsc[k], evalue[k]));
        }
        velk::units::close(15);
      }
    }
  }
  // 6. Alignment pass.
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (score_pass && !(evalue[k] <= evcut)) continue;
    // 6.1-6.2 The listed profile aligned with traceback.
    const int room = load(i);
    int naln = 0, s = 0;
    PROFILE_PROFILE_ALN(query.NPOS, qpssm, listed.NPOS, lpssm, nrr, ncol, igap1, igap2, ioffset, room, true, aln1,
                        aln2, naln, s);
    // An empty alignment has no profile to build.
    if (naln < 1) continue;
    // The alignment profile's residues and residue ranges.
    velk::ProfileStore ap;
    ap.MPOS = room;
    ap.MSEQ = query.NSEQ + listed.NSEQ;
    velk::resize_profile(report, ap.ref());
    CREATE_ALNPROF(query.PROFILE, query.NPOS, query.NSEQ, listed.PROFILE, listed.NPOS, listed.NSEQ, aln1, aln2,
                   naln, ap.PROFILE, ap.I1RES, ap.I2RES, ap.J1RES, ap.J2RES, ap.NPOS, ap.NSEQ);
    // The other per-sequence fields.
    for (int q = 1; q <= query.NSEQ; ++q) {
      ap.IPROFILE(q) = 0;
      velk::assign_field(ap.CODE(q), query.CODE(q));
      velk::assign_field(ap.PROTTYP(q), query.PROTTYP(q));
      ap.ITER(q) = query.ITER(q);
      ap.NEQV(q) = 0;
      ap.NRES(q) = 0;
      ap.FID(q) = 0.0f;
      ap.EVALUE(q) = 0.0;
    }
    for (int l = 1; l <= listed.NSEQ; ++l) {
      const int r = query.NSEQ + l;
      ap.IPROFILE(r) = i;
      velk::assign_field(ap.CODE(r), listed.CODE(l));
      velk::assign_field(ap.PROTTYP(r), listed.PROTTYP(l));
      ap.ITER(r) = i;
      ap.NRES(r) = 0;
      ap.EVALUE(r) = evalue[k];
    }
    // Identity of the two first sequences, given to every listed row.
    float fid = 0.0f;
    int neqv = 0;
    GET_SEQID(ap.PROFILE, ap.NPOS, aln2, naln, 1, query.NSEQ + 1, nrr, fid, neqv);
    for (int l = 1; l <= listed.NSEQ; ++l) {
      ap.NEQV(query.NSEQ + l) = neqv;
      ap.FID(query.NSEQ + l) = fid;
    }
    // 6.6-6.7 Output name and the result line.
    const std::string name = alignment_profile_name(prefix, i);
    log("> " + std::string(2, ' ') + velk::fmt_A(qfile, 30) + "  " + velk::fmt_A(list(i), 30) + "  " +
        velk::fmt_I(listed.NPOS, 8) + " " + velk::fmt_I(s, 10) + " " + velk::fmt_F(fid, 8, 2) + "  " +
        velk::fmt_F(zsc[k], 10, 4) + "  " + velk::fmt_G(evalue[k], 10, 4));
    // The alignment profile as a text file, sized to what it holds.
    if (write_profiles) {
      velk::units::close(14);
      const velk::ProfileRef out{ap.NPOS,  ap.NPOS, ap.NSEQ, ap.NSEQ,  ap.IPROFILE, ap.PROFILE,
                                 ap.CODE,  ap.PROTTYP, ap.ITER, ap.I1RES, ap.I2RES, ap.J1RES,
                                 ap.J2RES, ap.NEQV, ap.NRES, ap.FID,   ap.EVALUE};
      WRITE_PROFILE_MODULE::WRITE_PROFILE_TEXT(14, name, out, 1, gap1, gap2, offset, rrfile);
    }
  }
}

}  // namespace PROFILE_PROFILE_SCAN_MODULE
