// build_profile: iterated search of the sequence database with the current
// profile.  Each iteration scores every chain against the profile's scoring
// matrix, turns the scores into z-scores and E-values, reports the z-score
// histogram, and aligns and adds the chains under the E-value cut.  The
// score file has one line per chain and iteration.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/build_profile_module.h"
#include "commands/write_profile_module.h"
#include "definitions/residues_common.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/time_mark_module.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace BUILD_PROFILE_MODULE {

namespace {
void log(const std::string& s) { velk::units::write_line(6, s); }
int round_half_away(double v) { return static_cast<int>(std::lround(v)); }
// A rate that stays finite when the time is 0.
double per(double a, double b) { return b > 0.0 ? a / b : 0.0; }
}  // namespace

// The scale lambda (per matrix unit) at which the matrix, offset included,
// is a log-odds matrix for the background frequencies: the positive root of
// sum p(k) p(j) exp(lambda s(k, j)) = 1.  It exists when the expected score
// is negative and some score is positive; 0 otherwise.
double matrix_lambda(const velk::FArray<float, 2>& rr, int naa, float offset) {
  double expected = 0.0, top = -1.0e30;
  for (int k = 1; k <= naa; ++k)
    for (int j = 1; j <= naa; ++j) {
      const double s = static_cast<double>(rr(k, j)) + offset;
      expected += static_cast<double>(BACK_PROB[k - 1]) * BACK_PROB[j - 1] * s;
      top = std::max(top, s);
    }
  if (!(expected < 0.0) || !(top > 0.0)) return 0.0;
  auto excess = [&](double lambda) {
    double sum = 0.0;
    for (int k = 1; k <= naa; ++k)
      for (int j = 1; j <= naa; ++j)
        sum += static_cast<double>(BACK_PROB[k - 1]) * BACK_PROB[j - 1] *
               std::exp(lambda * (static_cast<double>(rr(k, j)) + offset));
    return sum - 1.0;
  };
  // The sum dips below 1 and then grows without bound: bracket the root.
  double lo = 0.0, hi = 1.0 / top;
  for (int n = 0; n < 200 && excess(hi) < 0.0; ++n) lo = hi, hi *= 2.0;
  if (excess(hi) < 0.0) return 0.0;
  for (int n = 0; n < 100; ++n) {
    const double mid = 0.5 * (lo + hi);
    (excess(mid) < 0.0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The matrix maps onto the integers 0..1000: IRR = (RR - lo) x scale.  The
// settings are differences of scores (gap costs), a shift of the scores
// (offset) or a scale per score unit (pseudo-count scale), so they follow
// the map's factor only: a gap value g costs g x scale, IRR + IOFFSET is
// (RR + offset) x scale, and the pseudo-count scale per integer unit is
// the one per matrix unit divided by scale.  Shifting them by the matrix
// minimum as well would turn the usual negative gap values into rewards.
bool rescale(std::string_view rrfile, int nrr, float gap1, float gap2, float offset, float pcscale, ScoreWorld& w) {
  velk::FArray<float, 2> rr;
  rr.resize2(1, nrr, 1, nrr, false);
  rr.fill(0.0f);
  float kind = -1.0f;
  RDLIB_ROUTINES::RDRRWGHT(11, std::string(velk::trimmed(rrfile)), rr, nrr, kind);
  if (IO_ROUTINES::RECOVER(0)) return false;
  // Distances become similarities.
  if (kind > 0.0f) {
    const float top = *std::max_element(rr.begin(), rr.end());
    for (float& v : rr) v = top - v;
  }
  const float lo = *std::min_element(rr.begin(), rr.end());
  const float hi = *std::max_element(rr.begin(), rr.end());
  if (!(hi > lo)) {
    IO_ROUTINES::WRTMSG(996, "build_profile", {.S1 = velk::trimmed(rrfile)});
    return false;
  }
  const double scale = 1000.0 / (static_cast<double>(hi) - lo);
  w.IRR.resize2(1, nrr, 1, nrr, false);
  for (int k = 1; k <= nrr; ++k)
    for (int j = 1; j <= nrr; ++j) w.IRR(k, j) = round_half_away((rr(k, j) - lo) * scale);
  w.igap1 = round_half_away(gap1 * scale);
  w.igap2 = round_half_away(gap2 * scale);
  w.ioffset = round_half_away((static_cast<double>(offset) + lo) * scale);
  // A pseudo-count scale of 0 is the matrix's own log-odds scale.
  const double lambda = pcscale != 0.0f ? pcscale : matrix_lambda(rr, std::min(nrr - 1, 20), offset);
  w.x = static_cast<float>(lambda / scale);
  // The local aligners need costs for gaps.
  if (w.igap1 >= 0 || w.igap2 >= 0) {
    IO_ROUTINES::WRTMSG(997, "build_profile", {.I1 = w.igap1, .I2 = w.igap2});
    return false;
  }
  return true;
}

std::string score_file_line(int n, std::string_view name, int length, float score, double zsc, double evalue) {
  return ">SCORE: " + velk::fmt_I(n, 8) + "  " + velk::fit(name, 20) + velk::fmt_I(length, 8) +
         velk::fmt_F(std::log(static_cast<float>(length)), 10, 2) + velk::fmt_F(score, 10, 2) +
         velk::fmt_F(zsc, 10, 4) + "  " + velk::fmt_G(evalue, 10, 4);
}

void BUILD_PROFILE(std::span<const int> switches, float gap1, float gap2, float offset, std::string_view rrfile,
                   const Database& db, const velk::ProfileRef& p, int niter, float evcut, int nrr, float pcscale,
                   bool ksstop, bool write_scores, std::string_view score_file, bool grow) {
  const int report = switches.size() >= 5 ? switches[4] : 0;
  // 1. Residue range of the profile.
  WRITE_PROFILE_MODULE::check_residue_range(p, "build_profile");
  // 2. The integer score world.
  ScoreWorld w;
  if (!rescale(rrfile, nrr, gap1, gap2, offset, pcscale, w)) return;
  // 3. Capacity: 200 more sequences.
  p.MPOS = std::max(p.NPOS, 1);
  p.MSEQ = p.NSEQ + 200;
  velk::resize_profile(report, p);
  // 4. Longest chain; the profile's size at the start.
  int maxlen = 0;
  for (int i = 1; i <= db.ndb; ++i) maxlen = std::max(maxlen, db.NSEQDB(i));
  const int nseq0 = p.NSEQ;
  // 5. Score file.
  if (write_scores) {
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(14, velk::trimmed(score_file), "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
    if (ios != IO_ROUTINES::OPEN_OK) return;
  }
  // 6. Iterations until one adds nothing.
  for (int n = 1; n <= niter; ++n) {
    int cont = 0;
    PROFILE_ITERATION(switches, write_scores, nseq0, p, db, w, nrr, maxlen, evcut, cont, ksstop, n, grow);
    if (cont == 0) break;
  }
  // 7.
  if (write_scores) velk::units::close(14);
}

void PROFILE_ITERATION(std::span<const int> switches, bool write_scores, int nseq0, const velk::ProfileRef& p,
                       const Database& db, const ScoreWorld& w, int nrr, int maxlen, float evcut, int& cont,
                       bool ksstop, int iter, bool grow) {
  namespace T = TIME_MARK_MODULE;
  const int report = switches.size() >= 5 ? switches[4] : 0;
  const int ndb = db.ndb;
  cont = 0;
  // 1. Time counters.
  const std::pair<int, const char*> counters[] = {{1, "weight_matrix"},  {2, "get_all_scores"},
                                                  {3, "align_lingp_prof5"}, {4, "statistics"},
                                                  {5, "add_to_profile"}, {8, "whole_loop"}};
  for (const auto& [k, tag] : counters) T::TIME_INIT(k, tag);
  T::TIME_START(8);
  T::TIME_START(1);
  // 2. Scoring matrix.
  velk::FArray<std::int16_t, 2> pssm;
  GET_PSSM_PC1(pssm, p.NPOS, p.NSEQ, w.IRR, nrr, p.PROFILE, w.ioffset, w.x);
  // A scale that is not positive, or one so far off the matrix that scores
  // reach the 16-bit limits, leaves every chain with the same score: the
  // run is stopped on the keyword rather than on the statistics.
  // (A position without amino acids has the lowest score by design.)
  int clipped = 0;
  for (int i = 1; i <= p.NPOS; ++i) {
    bool residues = false;
    for (int s = 1; s <= p.NSEQ && !residues; ++s) residues = p.PROFILE(i, s) >= 1 && p.PROFILE(i, s) < nrr;
    if (!residues) continue;
    for (int k = 1; k < nrr; ++k) clipped += pssm(i, k) == INT16_MAX || pssm(i, k) == INT16_MIN;
  }
  if (!(w.x > 0.0f) || !std::isfinite(w.x) || clipped > 0) {
    IO_ROUTINES::WRTMSG(731, "build_profile", {.I1 = clipped, .R1 = w.x});
    return;
  }
  T::TIME_STOP(1);
  T::TIME_START(2);
  // 3. Score every chain; the progress step is at least 1.
  std::vector<float> scores(static_cast<std::size_t>(ndb));
  std::vector<int> lengths(static_cast<std::size_t>(ndb));
  const int step = std::max(1, round_half_away(0.1 * ndb));
  // The scoring matrix is striped for the lane scan once per iteration.
  const FastldpProfile lanes(pssm, p.NPOS, nrr, w.ioffset, w.igap1, w.igap2);
  // The chains as spans of the residue array, scanned between progress
  // lines several at a time.
  std::vector<std::size_t> starts(static_cast<std::size_t>(ndb));
  std::vector<int> got(static_cast<std::size_t>(ndb));
  const std::span<const std::int8_t> residues(db.SEQDB.data(), db.SEQDB.size());
  for (int i = 1; i <= ndb; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    lengths[k] = db.NSEQDB(i);
    starts[k] = lengths[k] > 0 ? static_cast<std::size_t>(db.ISEQDB(i) - db.SEQDB.lbound()) : 0;
  }
  // The alignment time of the scan is taken once around it: a processor
  // clock reading per sequence costs a system call each.
  T::TIME_START(3);
  for (int i = 1; i <= ndb;) {
    if (i % step == 1) {
      const double t8 = T::TIME_COUNTER(8);
      log("profile_iteration_> processing sequence: " + velk::fmt_I(i, 7) + velk::fmt_I(ndb, 7) +
          velk::fmt_I(p.NSEQ, 7) + velk::fmt_F(t8, 14, 7) + velk::fmt_F(t8 / i, 14, 7) +
          velk::fmt_F(per(t8, db.ISEQDB(i)), 14, 7) + velk::fmt_I(round_half_away(i / std::max(t8, 1.0)), 6));
    }
    int last = i;
    while (last < ndb && (last + 1) % step != 1) ++last;
    const auto k = static_cast<std::size_t>(i - 1), nk = static_cast<std::size_t>(last - i + 1);
    lanes.score_many(residues, std::span<const std::size_t>(starts).subspan(k, nk),
                     std::span<const int>(lengths).subspan(k, nk), std::span<int>(got).subspan(k, nk));
    if (IO_ROUTINES::RECOVER(0)) {
      T::TIME_STOP(3);
      return;
    }
    for (std::size_t q = k; q < k + nk; ++q) scores[q] = static_cast<float>(got[q]);
    i = last + 1;
  }
  T::TIME_STOP(3);
  T::TIME_STOP(2);
  T::TIME_START(4);
  // 4. Length regression, z-scores, E-values; undefined statistics end the
  // command with a message, never with undefined E-values.
  float a = 0, b = 0, sigma = 0;
  if (!REGRESS_PARAM(switches, scores, lengths, ndb, a, b, sigma)) return;
  std::vector<double> zsc(static_cast<std::size_t>(ndb), 0.0), eval(static_cast<std::size_t>(ndb), 0.0);
  GET_ZSCORE(scores, lengths, ndb, a, b, sigma, zsc);
  GET_EVALUE(zsc, ndb, eval);
  T::TIME_STOP(4);
  // 5. Score file.
  if (write_scores) {
    for (int i = 1; i <= ndb; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      velk::units::write_line(14, score_file_line(iter, db.codes[k], lengths[k], scores[k], zsc[k], eval[k]));
    }
  }
  // 6-7. Histogram against the extreme-value density.
  velk::FArray<float, 1> hx, hy, hg;
  GET_ZHIST(zsc, ndb, -4.0f, 0.1f, 121, hx, hy);
  GET_ZDISTR(hx, 121, hg);
  float chisq = 0, ksd = 0, ksp = 0;
  GET_CHISQ(121, hy, hg, chisq);
  KSSTAT(zsc, ndb, ksd, ksp);
  IO_ROUTINES::WRTMSG(660, "buildp", {.I1 = iter, .I2 = 121, .I3 = ndb, .R1 = chisq, .R2 = ksd});
  log("");
  log("HISTOGRAM OF Z-SCORES:");
  log("");
  for (int j = 1; j <= 121; ++j)
    log("Z:  " + velk::fmt_I(iter, 8) + velk::fmt_F(hx(j), 10, 5) + velk::fmt_F(hy(j), 10, 5) +
        velk::fmt_F(hg(j), 10, 5));
  // 8. Sequences added by this command still within the cut.
  if (iter > 1) {
    int still = 0;
    for (int k = nseq0 + 1; k <= p.NSEQ; ++k) {
      const int i = p.IPROFILE(k);
      if (i >= 1 && i <= ndb && eval[static_cast<std::size_t>(i - 1)] <= evcut) ++still;
    }
    IO_ROUTINES::WRTMSG(658, "buildp", {.I1 = iter, .R1 = p.NSEQ > 0 ? still * 100.0f / p.NSEQ : 0.0f});
  }
  // 9. A bad fit ends the command.
  if (ksstop && ksd > 0.9f) {
    IO_ROUTINES::WRTMSG(659, "buildp", {.R1 = ksd});
    return;
  }
  // 10. Hits.
  log("");
  log("HITS FOUND IN ITERATION: " + velk::fmt_I(iter, 5));
  log("");
  T::TIME_START(5);
  int nposl = p.NPOS;
  velk::FArray<int, 1> a1, a2;
  // The hits are aligned several at a time, in their order; rows added
  // here belong to earlier chains, so the list is known beforehand.
  std::vector<int> hits;
  for (int i = 1; i <= ndb; ++i)
    if (eval[static_cast<std::size_t>(i - 1)] <= evcut && !IS_SEQ_IN_PROFILE(p.IPROFILE, p.NSEQ, i)) hits.push_back(i);
  HitLanes aligner(pssm, p.NPOS, nrr, w.ioffset, w.igap1, w.igap2);
  std::vector<std::vector<int>> held(HitLanes::WIDTH);
  for (std::size_t h = 0; h < hits.size(); ++h) {
    const int i = hits[h];
    const auto lane = h % HitLanes::WIDTH;
    if (lane == 0) {
      std::vector<std::span<const int>> next;
      for (std::size_t q = h; q < std::min(hits.size(), h + HitLanes::WIDTH); ++q) {
        auto& r = held[q - h];
        r.resize(static_cast<std::size_t>(db.NSEQDB(hits[q])));
        for (std::size_t k = 0; k < r.size(); ++k) r[k] = db.SEQDB(db.ISEQDB(hits[q]) + static_cast<int>(k));
        next.emplace_back(r);
      }
      T::TIME_START(3);
      aligner.fill(next);
      T::TIME_STOP(3);
    }
    // a. The chain and its pair lists.
    const std::span<const int> s(held[lane]);
    const int l = static_cast<int>(s.size());
    a1.resize1(1, p.NPOS + l, false);
    a2.resize1(1, p.NPOS + l, false);
    a1.fill(0);
    a2.fill(0);
    // b. Alignment against this iteration's matrix.
    int score = 0, naln = 0, ng = 0;
    T::TIME_START(3);
    aligner.result(static_cast<int>(lane), score, a1, a2, naln, p.NPOS + l);
    T::TIME_STOP(3);
    if (naln < 1) continue;  // nothing to add
    COUNT_GAPS(a1, naln, ng);
    // c. A new row.
    if (p.NSEQ + 1 > p.MSEQ) {
      p.MSEQ += 200;
      velk::resize_profile(report, p);
    }
    ++p.NSEQ;
    ++cont;
    const int n = p.NSEQ;
    // d. Written with or without new columns; the capacity covers every
    // column this hit can open.
    int k = naln;
    if (grow) {
      if (nposl + ng >= p.MPOS) {
        p.MPOS = std::max(p.MPOS + 200, nposl + ng + 1);
        velk::resize_profile(report, p);
      }
      if (!DISPERSE_PROFILE(p.PROFILE, nposl, n, s, l, a1, a2, naln, k)) {
        --p.NSEQ;
        --cont;
        continue;
      }
    } else {
      int unused = 0;
      DISPERSE6_EN(p.PROFILE, n, p.NPOS, s, l, a1, a2, naln, unused, k);
    }
    // e. Identity to the query.
    int nid = 0, neq = 0;
    float fid = 0.0f;
    GET_ID_EQV(p.PROFILE, n, grow ? nposl : p.NPOS, a2, k, nrr, nid, neq, fid);
    // f. Hit line.
    const double e = eval[static_cast<std::size_t>(i - 1)];
    log("> " + velk::fit(db.codes[static_cast<std::size_t>(i - 1)], 20) + velk::fmt_I(iter, 8) + velk::fmt_I(i, 8) +
        velk::fmt_I(score, 8) + velk::fmt_I(l, 8) + velk::fmt_I(nposl, 8) + velk::fmt_F(fid, 8, 2) + "  " +
        velk::fmt_G(e, 10, 2) + "  " + velk::fmt_I(n, 6) + velk::fmt_I(neq, 6) + velk::fmt_I(a1(1), 6) +
        velk::fmt_I(a1(k), 6) + velk::fmt_I(a2(1), 6) + velk::fmt_I(a2(k), 6));
    // g. The row's bookkeeping.
    p.IPROFILE(n) = i;
    velk::assign_field(p.CODE(n), velk::fit(db.codes[static_cast<std::size_t>(i - 1)], 40));
    velk::assign_field(p.PROTTYP(n), i <= db.PROTTYPDB.extent() ? db.PROTTYPDB(i) : "S");
    p.ITER(n) = iter;
    p.I1RES(n) = a1(1);
    p.I2RES(n) = a1(k);
    p.J1RES(n) = a2(1);
    p.J2RES(n) = a2(k);
    p.NEQV(n) = neq;
    p.NRES(n) = l;
    p.FID(n) = fid;
    p.EVALUE(n) = e;
  }
  // 12. New columns become gaps.
  if (grow) p.NPOS = nposl;
  PROFILE_CONVERT(p.PROFILE, p.NSEQ, p.NPOS);
  // 13. Timings.
  const double t1 = T::TIME_COUNTER(1), t2 = T::TIME_COUNTER(2), t3 = T::TIME_COUNTER(3), t4 = T::TIME_COUNTER(4),
               t5 = T::TIME_COUNTER(5), t8 = T::TIME_COUNTER(8);
  log("");
  const std::pair<const char*, double> lines[] = {
      {"profile_iteration__> Weight Matrix           [sec]: ", t1},
      {"profile_iteration__> Score Collection        [sec]: ", t2},
      {"profile_iteration__> Score Collection/Seq    [sec]: ", per(t2, ndb)},
      {"profile_iteration__> DP Steps per sec    [ali/sec]: ", per(ndb, t3)},
      {"profile_iteration__> Statistics              [sec]: ", t4},
      {"profile_iteration__> Add to profile          [sec]: ", t5},
      {"profile_iteration__> Overall performance    [/seq]: ", t8 / std::max(ndb, 1)},
      {"profile_iteration__> Overall performance [seq/sec]: ", per(ndb, t8)}};
  for (const auto& [label, v] : lines) log(label + velk::fmt_F(v, 12, 6));
}

}  // namespace BUILD_PROFILE_MODULE
