// sequence_search: comparison pass, significance estimates, ranking and
// reports (see sequence_search_module.h).
#include "commands/sequence_search_module.h"

#include <algorithm>
#include <cmath>

#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/compare_routines_scan.h"
#include "routines/compare_routines_identity.h"
#include "routines/io_routines.h"
#include "routines/ranlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace SEQUENCE_SEARCH_MODULE {

namespace {

// Every chain is aligned with the target to give SCORE, and NID and PID where they are counted.
// These feed two significance estimates: SIGNI2 and SIGNI3 from chains of similar length, SIGNI
// from shuffled sequences. SORTLIST then turns one of them, chosen by K, into the order P, whose
// first T places drive the late identity counts, the report and the table. collect_related must
// run after SEQUENCE_SEARCH, since it reads P, T, K and the key list from the same Results, and it
// calls ADDGRP for the hits that pass the cutoffs. Chain numbers and the entries of P count from
// 1, while the vectors count from 0.
constexpr int kTypes = 21;

// Callers subtract 1 themselves. A negative argument would wrap to a huge subscript, so chain
// numbers must be at least 1 before that.
std::size_t z(int i) { return static_cast<std::size_t>(i); }

// The widths add up to 79 columns and must stay in step with the heading written by
// SEQUENCE_SEARCH. pid2, the identity over the length that the ranking settings do not use, is
// printed before pid.
std::string row_text(int p, const std::string& tcode, const std::string& code, int n, int m, int nid, float pid2,
                     float pid, float score, float s1, float s2, float s3) {
  using namespace velk;
  return fmt_I(p, 4) + " " + fmt_A(tcode, 10) + " " + fmt_A(code, 7) + fmt_I(n, 5) + fmt_I(m, 5) + fmt_I(nid, 4) +
         fmt_F(pid2, 6, 1) + fmt_F(pid, 6, 1) + fmt_F(score, 9, 0) + fmt_F(s1, 7, 1) + fmt_F(s2, 7, 1) +
         fmt_F(s3, 7, 1);
}

// The max with 0 matters when s is longer than w: a negative count would become an enormous string
// size.
std::string right(std::string_view s, int w) { return velk::fmt_A(std::string(z(std::max(0, w - static_cast<int>(s.size()))), ' ') + std::string(s), w); }

}  // namespace

// With nid 30 and lengths 100 and 150, flag true gives 20 and flag false gives 30.
float SORTSCORE(bool flag, int nid, int len1, int len2) {
  double d = flag ? std::max(len1, len2) : std::min(len1, len2);
  // Two empty sequences, or one with the smaller length chosen, give 0 here instead of a division
  // by zero.
  if (d < 1.0) d = 1.0;
  return static_cast<float>(100.0 * nid / d);
}

// Only P is rearranged; the key lists stay in chain order. P remains a permutation of 1..N, but
// the places after T are in no useful order.
void SORTLIST(int T, int N, int K, std::span<const float> A, std::span<const float> B, std::span<const float> C,
              std::span<const float> D, std::span<const int> E, std::span<int> P) {
  for (int i = 1; i <= N; ++i) P[z(i - 1)] = i;
  auto key = [&](int idx, bool& ok) -> double {
    ok = true;
    switch (K) {
      case 1: return A[z(idx - 1)];
      case 2: return B[z(idx - 1)];
      case 3: return C[z(idx - 1)];
      case 4: return D[z(idx - 1)];
      case 5: return E[z(idx - 1)];
      default: ok = false; return 0.0;
    }
  };
  for (int i = 1; i <= std::min(T, N); ++i) {
    int w = i;
    for (int q = i + 1; q <= N; ++q) {
      bool ok = true;
      const double kw = key(P[z(w - 1)], ok), kq = key(P[z(q - 1)], ok);
      // An unknown K is reported at each comparison and moves nothing, so P stays 1..N.
      if (!ok) {
        IO_ROUTINES::WRTMSG(235, "sortlist", {.I1 = K});
        continue;
      }
      // The strict test keeps the earlier place among equal keys, yet the swaps can still reorder
      // ties: keys 3, 3, 5 end as P = 3, 2, 1.
      if (kw < kq) w = q;
    }
    std::swap(P[z(w - 1)], P[z(i - 1)]);
  }
}

// NREF is used as the divisor just as given, so the caller must pass the number of places the
// range holds without IMID.
void AVGSD(std::span<const float> X, int N, int IMID, int NREF, int I1, int I2, float& AVG, float& SD) {
  const int lo = std::max(I1, 1), hi = std::min(I2, N);
  double sum = 0.0;
  for (int q = lo; q <= hi; ++q)
    if (q != IMID) sum += X[z(q - 1)];
  AVG = static_cast<float>(sum / NREF);
  double ss = 0.0;
  for (int q = lo; q <= hi; ++q)
    if (q != IMID) ss += (X[z(q - 1)] - AVG) * (X[z(q - 1)] - AVG);
  // The sample form divides by NREF - 1; the max keeps an NREF of 1 from dividing by zero.
  SD = static_cast<float>(std::sqrt(ss / std::max(1, NREF - 1)));
}

// Swapping within the row keeps its residue composition, so only the order becomes random. The
// seed goes back to the caller, which makes the next shuffle differ.
void SEQSHUFFL(std::span<int> row, int len, int& seed) {
  seed = std::abs(seed);
  // One and a half swaps per element, rounded down: 100 elements get 150 swaps and 5 get 7. An
  // empty row gets none, so no number is drawn from an empty range.
  const int swaps = static_cast<int>((static_cast<double>(len) / 100.0) * 150.0);
  for (int e = 0; e < swaps; ++e) {
    const int a = RANLIB_ROUTINES::IRAN2(seed, 1, len);
    const int b = RANLIB_ROUTINES::IRAN2(seed, 1, len);
    std::swap(row[z(a - 1)], row[z(b - 1)]);
  }
}

// The vectors of r are sized anew for N chains, so a Results can be used again. The seed moves on
// only if the shuffling step runs.
bool SEQUENCE_SEARCH(int logunit, int tabunit, std::span<const int> target, const std::string& target_code,
                     const velk::FArray<float, 2>& table, float sign, const Settings& s, int& seed,
                     const velk::FArray<int, 1>& ISEQDB, const velk::FArray<int, 1>& NSEQDB,
                     const velk::FArray<std::int8_t, 1>& SEQDB, std::span<const std::string> codes, int N,
                     const ReportNames& names, Results& r) {
  using velk::units::write_line;
  constexpr std::string_view tag = "sequence_search";
  const int n = static_cast<int>(target.size());
  if (n == 0) IO_ROUTINES::WRTMSG(366, tag);
  r.SCORE.assign(z(N), 0.0f);
  r.PID.assign(z(N), 0.0f);
  r.NID.assign(z(N), 0);
  r.P.assign(z(N), 0);
  // A plain copy of the lengths, because SORTLIST takes its integer key as a span counted from 0.
  std::vector<int> lens(z(N));
  for (int j = 1; j <= N; ++j) lens[z(j - 1)] = NSEQDB(j);

  // The target's pair scores by residue type are built once; each chain is
  // then scanned for its total and the identities on its alignment path.
  const int overhang = s.overhang;
  std::vector<int> tb;
  // Loads chain j into the shared buffer tb, widening its residue types to int. ISEQDB(j) is the
  // place of the chain's first residue in SEQDB. Whoever alters tb must load the chain again
  // before its next use.
  auto chain = [&](int j) {
    tb.resize(z(NSEQDB(j)));
    for (int k = 0; k < NSEQDB(j); ++k) tb[z(k)] = SEQDB(ISEQDB(j) + k);
  };
  const COMPARE_ROUTINES::LingpQuery query(table, kTypes, target, s.gap_open, s.gap_extend, sign, overhang, s.local,
                                           s.matrix_offset);

  // Comparison pass.  The identity counts are carried along only when the
  // length windows or the LONG records use them for every chain; otherwise
  // the chains listed in the report are counted after the ranking.
  const bool counted = s.windows || s.long_out;
  for (int j = 1; j <= N; ++j) {
    const int m = NSEQDB(j);
    chain(j);
    const COMPARE_ROUTINES::LingpScan hit = COMPARE_ROUTINES::lingp_scan(query, tb, counted);
    // On this exit r is half filled: SIGNI, SIGNI2, SIGNI3, K and T have not been set for this
    // search.
    if (IO_ROUTINES::RECOVER(0)) return false;
    const float score = hit.score;
    r.SCORE[z(j - 1)] = score;
    // Without counting, NID and PID are settled only after the ranking, and then just for the
    // listed chains.
    r.NID[z(j - 1)] = hit.nid;
    r.PID[z(j - 1)] = SORTSCORE(s.shorter, r.NID[z(j - 1)], n, m);
    if (s.long_out) {
      const std::string line = "seqsearc_> " + velk::fmt_I(j, 4) + "  " + velk::fmt_A(target_code, 6) + " " +
                               velk::fmt_A(codes[z(j - 1)], 6) + velk::fmt_I(n, 5) + velk::fmt_I(m, 5) +
                               velk::fmt_I(r.NID[z(j - 1)], 5) +
                               velk::fmt_F(SORTSCORE(!s.shorter, r.NID[z(j - 1)], n, m), 8, 2) +
                               velk::fmt_F(r.PID[z(j - 1)], 8, 2) + velk::fmt_F(score, 11, 2);
      write_line(logunit, "");
      write_line(logunit, "");
      write_line(logunit, line);
      write_line(logunit, "");
    }
  }
  r.SIGNI.assign(z(N), 0.0f);
  // -999 stays for chains that get no length window, which puts them behind the others when SIGNI2
  // is the ranking key.
  r.SIGNI2.assign(z(N), -999.0f);
  r.SIGNI3.assign(z(N), -999.0f);

  // Length windows: each chain against the 20 chains of nearest length.
  if (s.windows && N > 0) {
    // Key 5 orders the chains by length, longest first; the other lists are passed only to fill
    // the signature. P serves as scratch here and is built again by the ranking.
    SORTLIST(N, N, 5, r.SIGNI, r.SIGNI2, r.PID, r.SCORE, lens, r.P);
    std::vector<float> xp(z(N)), xs(z(N));
    for (int q = 1; q <= N; ++q) {
      // Copied in length order, so that the neighbours of place p form one unbroken range for
      // AVGSD.
      xp[z(q - 1)] = r.PID[z(r.P[z(q - 1)] - 1)];
      xs[z(q - 1)] = r.SCORE[z(r.P[z(q - 1)] - 1)];
    }
    for (int p = 1; p <= N; ++p) {
      const int b = r.P[z(p - 1)];
      if (r.SCORE[z(b - 1)] <= 0.0f) continue;
      const int lo = std::max(p - 10, 1), hi = std::min(p + 10, N);
      // Near an end the window is shifted, not shortened, so that it still spans 21 places, p and
      // 20 others. With N = 100, p = 50 gives 40..60, p = 3 gives 1..21 and p = 98 gives 80..100.
      const int first = hi - p + lo - 10, last = hi - (p - lo) + 10;
      // Fewer than 21 chains cannot hold the window: N = 15 and p = 8 give -2..18, and AVGSD
      // leaves out the places that do not exist.
      if (first < 1 || last > N) IO_ROUTINES::WRTMSG(369, tag, {.I1 = first, .I2 = last});
      float avg = 0.0f, sd = 0.0f;
      int ierr = 0;
      // Place p itself is excluded, so that a strong hit does not raise the mean it is measured
      // against.
      AVGSD(xp, N, p, 20, first, last, avg, sd);
      r.SIGNI2[z(b - 1)] = (r.PID[z(b - 1)] - avg) / ALGEBRA_ROUTINES::DIVIDE(sd, ierr);
      AVGSD(xs, N, p, 20, first, last, avg, sd);
      r.SIGNI3[z(b - 1)] = (r.SCORE[z(b - 1)] - avg) / ALGEBRA_ROUTINES::DIVIDE(sd, ierr);
    }
  }

  // Significance against shuffled copies of the two sequences.
  const int R = s.randomizations;
  // At least two shuffles are needed, because the variance below divides by R - 1.
  if (R > 1 && N > 0) {
    std::vector<int> ta(target.begin(), target.end());
    for (int j = 1; j <= N; ++j) {
      // Saves the costly shuffles for chains that already stand out in their length window. A
      // chain left at -999 is skipped even at the default prefilter, as the test includes
      // equality.
      if (s.windows && r.SIGNI3[z(j - 1)] <= s.prefilter) {
        r.SIGNI[z(j - 1)] = 0.0f;
        continue;
      }
      const int m = NSEQDB(j);
      // Both sequences start from their true order for each chain; within a chain, each round
      // shuffles the result of the round before.
      std::copy(target.begin(), target.end(), ta.begin());
      chain(j);
      float sum = 0.0f, sum2 = 0.0f;
      for (int it = 1; it <= R; ++it) {
        SEQSHUFFL(ta, n, seed);
        SEQSHUFFL(tb, m, seed);
        // The query is tied to the order of the target's residues, so each shuffled target needs
        // its own.
        const COMPARE_ROUTINES::LingpQuery shuffled(table, kTypes, ta, s.gap_open, s.gap_extend, sign, overhang,
                                                    s.local, s.matrix_offset);
        const float score = COMPARE_ROUTINES::lingp_scan(shuffled, tb, false).score;
        if (s.very_long)
          write_line(logunit, "seqsearc_> randomization score: " + velk::fmt_A(target_code, 150) + " " +
                                  velk::fmt_A(codes[z(j - 1)], 150) + velk::fmt_I(it, 6) + " " +
                                  velk::fmt_F(score, 10, 5));
        sum += score;
        sum2 += score * score;
      }
      const float mean = sum / static_cast<float>(R);
      // Sample variance from the running sums: scores 1, 2, 3 give sum 6, sum2 14, mean 2 and 3/2
      // x (14/3 - 4) = 1.
      const float var = static_cast<float>(R) / static_cast<float>(R - 1) * (sum2 / static_cast<float>(R) - mean * mean);
      // Rounding can leave a tiny negative variance when the scores are nearly equal; its root
      // would be NaN.
      const float sd = std::sqrt(std::max(0.0f, var));
      int ierr = 0;
      r.SIGNI[z(j - 1)] = -sign * (r.SCORE[z(j - 1)] - mean) / ALGEBRA_ROUTINES::DIVIDE(sd, ierr);
    }
  }

  // Ranking.
  r.K = R > 5 ? 1 : 2;
  // A negative or oversized list length is brought into 0..N, so the loops over P stay within its
  // entries.
  r.T = std::max(0, std::min(s.listed, N));
  SORTLIST(r.T, N, r.K, r.SIGNI, r.SIGNI2, r.PID, r.SCORE, lens, r.P);
  if (!counted)
    for (int p = 1; p <= r.T; ++p) {
      const int b = r.P[z(p - 1)];
      chain(b);
      // The first pass skipped the identities, so the alignment is scanned again for these few
      // chains. An empty sequence keeps the count it had.
      if (n > 0 && !tb.empty()) r.NID[z(b - 1)] = COMPARE_ROUTINES::lingp_scan(query, tb, true, true, false).nid;
      r.PID[z(b - 1)] = SORTSCORE(s.shorter, r.NID[z(b - 1)], n, NSEQDB(b));
    }

  // Report.
  for (int e = 0; e < 3; ++e) write_line(logunit, "");
  write_line(logunit, "Searching a list of chains for similarity with a given sequence:");
  write_line(logunit, "");
  write_line(logunit, "   Target sequence       : " + names.target_file);
  write_line(logunit, "   List of test chains   : " + names.chains_list);
  write_line(logunit, "   Number of test chains : " + velk::fmt_I(N, 8));
  write_line(logunit, "   Residue-residue metric: " + names.rr_file);
  write_line(logunit, "   Gap penalties U, V    : " + velk::fmt_F(s.gap_open, 8, 2) + velk::fmt_F(s.gap_extend, 8, 2));
  write_line(logunit, "   Randomizations        : " + velk::fmt_I(R, 8));
  // This 10 repeats the half width written into the window step above; change both together.
  write_line(logunit, "   +/- range for sig2&3  : " + velk::fmt_I(10, 8));
  write_line(logunit, "   SIGNIF_CUTOFF         : " + velk::fmt_F(names.cutoff[0], 8, 2) + velk::fmt_F(names.cutoff[1], 8, 2));
  write_line(logunit, "   Top chains are listed : " + velk::fmt_I(names.listed_setting, 8));
  write_line(logunit, "   (see the corresponding $VELKINSTALL/velklib/seqfilt_*.grp ");
  write_line(logunit, "    file for more related PDB codes)");
  write_line(logunit, "");
  write_line(logunit, "");
  write_line(logunit, "RELATED_SEQUENCES");
  write_line(logunit, "");
  write_line(logunit, right("#", 4) + " " + velk::fmt_A("CODE_1    ", 10) + " " + right("CODE_2", 7) + right("LEN1", 5) +
                          right("LEN2", 5) + right("NID", 4) + right("%ID", 6) + right("%ID", 6) + right("SCORE", 9) +
                          right("SIGNI", 7) + right("SIGNI2", 7) + right("SIGNI3", 7));
  write_line(logunit, std::string(80, '-'));
  // Kept so that the table gets exactly the rows of the report, without its heading.
  std::vector<std::string> rows;
  for (int p = 1; p <= r.T; ++p) {
    const int b = r.P[z(p - 1)];
    rows.push_back(row_text(p, target_code, codes[z(b - 1)], n, NSEQDB(b), r.NID[z(b - 1)],
                            SORTSCORE(!s.shorter, r.NID[z(b - 1)], n, NSEQDB(b)), r.PID[z(b - 1)], r.SCORE[z(b - 1)],
                            r.SIGNI[z(b - 1)], r.SIGNI2[z(b - 1)], r.SIGNI3[z(b - 1)]));
    write_line(logunit, rows.back());
  }
  for (int e = 0; e < 3; ++e) write_line(logunit, "");

  if (s.write_table) {
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(tabunit, "seqsearch.dat", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
    // A table that cannot be opened is passed over; the search still returns true with its
    // results.
    if (ios == 0) {
      for (const auto& row : rows) write_line(tabunit, row);
      velk::units::close(tabunit);
    }
  }
  return true;
}

// The new codes are gathered in fresh first and appended in one step, so the limit is applied once
// to the whole group.
int ADDGRP(int unit, std::string_view code, TYPES::STRVARS& codes, int MAXSEQ, std::string_view grpfile) {
  constexpr std::string_view tag = "addgrp";
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, grpfile, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK || !velk::units::is_open(unit)) return 0;
  // The unit is taken over without a record length, so that the line of a
  // group of any size is read whole.
  velk::units::set_record_length(unit, 0);

  // The first line whose group name is the hit's code.
  const std::string_view want = velk::trimmed(code);
  std::string line;
  bool found = false;
  while (velk::units::read_line(unit, line) == 0) {
    const std::size_t colon = line.find(':');
    // A line without a colon gets an empty name, which cannot match a code that is not blank.
    const std::string_view name = colon == std::string::npos ? std::string_view() : std::string_view(line).substr(0, colon);
    if (velk::trimmed(name) == want) {
      found = true;
      break;
    }
  }
  // Closed before the result is looked at, so the unit is free again on both paths;
  // collect_related opens it anew for each hit.
  velk::units::close(unit);
  if (!found) return 0;

  // Its member codes, each once in the list.
  IO_ROUTINES::WRTMSG(370, tag, {.S1 = line});
  std::vector<std::string> words(z(std::max(MAXSEQ, 1)), std::string(z(TYPES_CONSTANTS::LENSTRVAL), ' '));
  int nw = 0;
  STRING_ROUTINES::STR_SN2(std::string_view(line).substr(line.find(':') + 1), words, MAXSEQ, nw);
  const int c = ALLOC_ROUTINES::GETDIM1STRVARS(codes);
  std::vector<std::string> fresh;
  for (int w = 0; w < nw; ++w) {
    const std::string_view word = velk::trimmed(words[z(w)]);
    // Checked against this line's earlier words as well as the list, since a group may repeat a
    // code.
    bool known = std::any_of(fresh.begin(), fresh.end(), [&](const std::string& f) { return f == word; });
    for (int k = 1; k <= c && !known; ++k) known = velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(codes, k)) == word;
    if (!known && !word.empty()) fresh.emplace_back(word);
  }
  int last = c + static_cast<int>(fresh.size());
  // One place of MAXSEQ stays free. With MAXSEQ 100, 95 codes held and 8 new ones, last falls from
  // 103 to 99 and four are added.
  if (last + 1 > MAXSEQ) {
    // The codes beyond the room are dropped and the step goes on.
    IO_ROUTINES::WRTMSG(223, tag, {.stop = 0, .I1 = last + 1, .I2 = MAXSEQ, .S1 = "MAXSEQ"});
    last = MAXSEQ - 1;
  }
  if (last > c) ALLOC_ROUTINES::SET11STRVARS(codes, c + 1, last, fresh, tag);
  // A list already at or above the limit would give a negative difference; it counts as nothing
  // added.
  return std::max(0, last - c);
}

int collect_related(int unit, const Results& r, const float cutoff[2], std::span<const std::string> dbcodes,
                    TYPES::STRVARS& codes, int MAXSEQ, std::string_view grpfile) {
  // Emptied before the test on T, so a search without hits leaves no codes from an earlier call.
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "sequence_search");
  if (r.T <= 0) return 0;
  // This must be the list the ranking used, because top is read from the first place of P as the
  // largest value.
  const std::vector<float>& key = r.K == 1 ? r.SIGNI : r.SIGNI2;
  const float top = key[z(r.P[0] - 1)];
  for (int p = 1; p <= r.T; ++p) {
    const int b = r.P[z(p - 1)];
    const float sig = key[z(b - 1)];
    // Both tests are strict. With cutoffs 4 and 5 and a top of 12, a hit at 8 is taken and one at
    // 7 is not.
    if (sig > cutoff[0] && top - sig < cutoff[1]) ADDGRP(unit, dbcodes[z(b - 1)], codes, MAXSEQ, grpfile);
  }
  return ALLOC_ROUTINES::GETDIM1STRVARS(codes);
}

}  // namespace SEQUENCE_SEARCH_MODULE
