// The segment_matching command and its working routines: the score table of
// segment starts, the placement odometer, the output alignment of a
// placement, the score distribution file "(F10.3,2I11)" (1000 lines, the
// highest bin first) and the alignments written as PAP and PIR files.
#include "commands/segment_matching_module.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "commands/write_alignment_module.h"
#include "definitions/residues_common.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/mdt_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace SEGMENT_MATCHING_MODULE {

namespace {

// Slides the marked segments of block 1 along block 2 and scores, counts and optionally writes
// each placement. SEGMENT_MATCHING checks the lists, reads the segments off the last entry, then
// loops over the growth combinations. For each usable one it derives start bounds, lets PREPSCORE
// tabulate every segment at every start, and steps ROLL3_IND through the placements, so that
// ALNSCORE needs just K table lookups per placement. The score table, the start vector and the
// output alignment are reused from round to round. PREPSCORE must therefore run before ALNSCORE
// whenever segment starts or lengths change, and ROLL3_IND needs its first mode before any step.
constexpr std::string_view kTag = "segaln";
// The bin scale in SEGMENT_MATCHING uses the literal 1000.0f, so the two have to change together.
constexpr int kBins = 1000;

// Turns 1-based (row, column) into a 0-based offset with columns stored one after the other: at(3,
// 2, 100) = 2 + 100 * 1 = 102. Nothing is range-checked: row 0 lands in the previous column, or
// wraps to a huge index in column 1, so callers test the row first.
std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

// Residue type of entry e at alignment position p: the gap type at a gap,
// outside the alignment table and for a type the matrix does not hold.
int type_at(std::span<const int> IALN, std::span<const int> IRESTYPN, int MAXRES, int p, int e, int nrr) {
  const int gap = RESIDUES_COMMON::IGAPTYP;
  // This test has to precede the table lookup, since grown segments can reach before position 1 or
  // past MAXRES.
  if (p < 1 || p > MAXRES) return gap;
  const int r = IALN[at(p, e, MAXRES)];
  if (r < 1 || r > MAXRES) return gap;
  const int t = IRESTYPN[at(r, e, MAXRES)];
  return t >= 1 && t <= nrr ? t : gap;
}

// The file name of alignment number n: root, the identifier (defid when it
// holds DEFAULT), n in at least four digits with leading zeros, "0000" and
// the extension; numbers above 9999 take more digits, so no two names of
// one run are equal.
std::string numbered_name(std::string_view root, std::string_view id, std::string_view defid, int n,
                          std::string_view ext) {
  // Strips blanks at both ends; an all-blank text becomes empty, which also avoids calling substr
  // with npos.
  auto left_trimmed = [](std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(velk::trimmed(s.substr(b)));
  };
  // For root "aln", identifier "X", n = 7 and extension ".pap" the digits become "0007" and the
  // name "alnX00070000.pap".
  std::string digits = std::to_string(n);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return std::string(velk::trimmed(root)) +
         left_trimmed(STRING_ROUTINES::STRGIN(id, "DEFAULT") ? defid : id) + digits + "0000" + left_trimmed(ext);
}

}  // namespace

// Fills column i of SC only down to row MAXPOS - SLEN(i) + 1. Rows below that keep whatever an
// earlier call left there, so a start beyond it must never be looked up. With no entry pair it
// returns both sums as 0 and leaves SC untouched.
void PREPSCORE(std::span<float> SC, std::span<const int> IRESTYPN, std::span<const int> IALN, int MAXPOS, int MAXRES,
               std::span<const int> SLEN, int K, std::span<const float> RRWGHT, int NRR, float& SMAX, float& SMIN,
               int B, int NL, std::span<const int> SBEG) {
  SMIN = 0.0f;
  SMAX = 0.0f;
  const int pairs = B * (NL - B);
  // No entry pair to average over: the caller refuses such blocks.
  if (pairs < 1) return;
  const float c = static_cast<float>(pairs);
  // The range test is needed even after type_at, because the gap type that type_at falls back on
  // may itself lie outside the matrix; such a pair adds 0. The block-2 type is the row, which
  // matters if the matrix is not symmetric.
  auto rr = [&](int t2, int t1) {
    return t1 >= 1 && t2 >= 1 && t1 <= NRR && t2 <= NRR ? RRWGHT[at(t2, t1, NRR)] : 0.0f;
  };
  std::vector<int> t1(static_cast<std::size_t>(std::max(B, 0)));
  std::vector<int> t2(static_cast<std::size_t>(std::max(NL - B, 0)));
  for (int i = 1; i <= K; ++i) {
    // A segment with no possible start leaves these sentinels in place, so SMAX then ends up far
    // below SMIN; the caller has to cope with a negative range.
    float lo = 1.0e32f, hi = -1.0e32f;
    const int len = SLEN[ix(i)];
    for (int p = 1; p <= MAXPOS - len + 1; ++p) {
      float& s = SC[at(p, i, MAXRES)];
      s = 0.0f;
      for (int k = 1; k <= len; ++k) {
        // Block-1 types at the segment's own position, block-2 types at p.
        for (int m = 1; m <= B; ++m) t1[ix(m)] = type_at(IALN, IRESTYPN, MAXRES, SBEG[ix(i)] + k - 1, m, NRR);
        for (int j = B + 1; j <= NL; ++j) t2[ix(j - B)] = type_at(IALN, IRESTYPN, MAXRES, p + k - 1, j, NRR);
        for (int j = B + 1; j <= NL; ++j) {
          float sum = 0.0f;
          for (int m = 1; m <= B; ++m) sum += rr(t2[ix(j - B)], t1[ix(m)]);
          // Dividing each partial sum by the pair count gives the average: with B = 1, NL = 3 and
          // pair scores 2 and 4, c is 2 and the position adds 1 + 2 = 3.
          s = s + sum / c;
        }
      }
      hi = std::max(hi, s);
      lo = std::min(lo, s);
    }
    // A placement takes one value from each column, so the sums of the column extremes bracket
    // every placement's total, apart from rounding. The histogram range rests on this.
    SMAX += hi;
    SMIN += lo;
  }
}

// With K = 2, D = {0, 5}, LO = {1, 1} and HI = {3, 7} the starts run (1,6), (1,7), (2,7). The next
// step tries (3,8), finds 8 > 7 and returns -1, so P may be out of bounds once the search has
// ended. The first mode does not look at HI; its caller must.
int ROLL3_IND(std::span<int> P, std::span<const int> D, std::span<const int> HI, std::span<const int> LO, int K,
              bool first) {
  if (first) {
    if (K >= 1) P[0] = std::max(D[0] + 1, LO[0]);
    // Each start builds on the one before it, so this has to run from left to right.
    for (int k = 2; k <= K; ++k) P[ix(k)] = std::max(P[ix(k - 1)] + D[ix(k)], LO[ix(k)]);
    return -1;
  }
  int k = K;
  while (k >= 1) {
    while (k >= 1 && P[ix(k)] + 1 > HI[ix(k)]) --k;
    if (k < 1) break;
    ++P[ix(k)];
    bool fits = true;
    for (int m = k + 1; m <= K; ++m) {
      P[ix(m)] = std::max(P[ix(m - 1)] + D[ix(m)], LO[ix(m)]);
      fits = fits && P[ix(m)] <= HI[ix(m)];
    }
    // When the last segment was the one advanced, the reset loop is empty and its HI test was
    // already made, so the step succeeds at once.
    if (fits) return 0;
    // The earliest starts after segment k already overrun: so would every
    // later start of k.
    --k;
  }
  return -1;
}

// LEN is both input and output: it holds the columns filled so far and grows by B - A + 1. Only
// entries E1..E2 are written; the other block keeps what OUT already holds in those columns.
bool CPALNBLK(std::span<const std::string> IN, std::span<std::string> OUT, int MAXRES, int A, int B, int E1, int E2,
              int& LEN) {
  // An empty stretch is normal, for instance between two adjoining segments, and counts as
  // success.
  if (B < A) return true;
  if (LEN + (B - A + 1) > MAXRES) {
    IO_ROUTINES::WRTMSG(223, "cpalnblk", {.I1 = LEN + (B - A + 1), .I2 = MAXRES, .S1 = "MAXRES"});
    return false;
  }
  for (int c = A; c <= B; ++c) {
    ++LEN;
    for (int e = E1; e <= E2; ++e)
      OUT[at(LEN, e, MAXRES)] = c >= 1 && c <= MAXRES ? IN[at(c, e, MAXRES)] : RESIDUES_COMMON::GAP1;
  }
  return true;
}

// q1 and q2 are the next uncopied input columns of block 1 and block 2. For one segment with SBEG
// = 4, SLEN = 3, P = 6 and NALN = 10, block 1 fills output 1-3, block 2 fills 4-8, the segment
// takes 9-11, and the tails take 12-15 and 16-17, so LEN ends at 17.
bool ALNBLK(std::span<const std::string> IN, std::span<std::string> OUT, int MAXRES, int B, int NL, int NALN,
            int& LEN, std::span<const int> P, std::span<const int> SBEG, std::span<const int> SLEN, int K) {
  // OUT is reused for every placement, and CPALNBLK writes one block at a time, so the gaps
  // opposite each stretch come from this reset.
  for (int e = 1; e <= NL; ++e)
    for (int p = 1; p <= MAXRES; ++p) OUT[at(p, e, MAXRES)] = RESIDUES_COMMON::GAP1;
  LEN = 0;
  int q1 = 1, q2 = 1;
  for (int i = 1; i <= K; ++i) {
    const int sb = SBEG[ix(i)], sl = SLEN[ix(i)], pi = P[ix(i)];
    if (!CPALNBLK(IN, OUT, MAXRES, q1, sb - 1, 1, B, LEN)) return false;
    if (!CPALNBLK(IN, OUT, MAXRES, q2, pi - 1, B + 1, NL, LEN)) return false;
    const int mark = LEN;
    if (!CPALNBLK(IN, OUT, MAXRES, sb, sb + sl - 1, 1, B, LEN)) return false;
    q1 = sb + sl;
    // Rewinding LEN makes the block-2 copy land on the same output columns as the block-1 copy,
    // which is what pairs the segment. Both copies have the same length, so LEN ends up right.
    LEN = mark;
    if (!CPALNBLK(IN, OUT, MAXRES, pi, pi + sl - 1, B + 1, NL, LEN)) return false;
    q2 = pi + sl;
  }
  if (!CPALNBLK(IN, OUT, MAXRES, q1, NALN, 1, B, LEN)) return false;
  return CPALNBLK(IN, OUT, MAXRES, q2, NALN, B + 1, NL, LEN);
}

// P must hold starts that the latest PREPSCORE call filled in; the bounds set in SEGMENT_MATCHING
// see to that.
float ALNSCORE(std::span<const float> SC, int LD, int K, std::span<const int> P) {
  float s = 0.0f;
  for (int i = 1; i <= K; ++i) s += SC[at(P[ix(i)], i, LD)];
  return s;
}

void SEGMENT_MATCHING(int IUNIT, int IOUT, int IOLOG, std::string_view MATFILE, std::string_view DISTFILE,
                      std::span<const int> IRESTYPN, int MAXRES, int N, int B, velk::FArray<float, 2>& RRWGHT,
                      int NRR, std::span<const int> INVALN, std::span<const int> NRESN, std::span<const int> IALN,
                      int NALN, std::span<const int> LOOPS, int NLOOPS, std::span<const int> SHIFTS, int NSHIFTS,
                      std::span<const std::string> CALN, std::span<const std::string> CODES,
                      std::span<const std::string> PROTTYP, std::span<const std::string> ATMCODES,
                      std::span<const std::string> NAME, std::span<const std::string> SOURCE,
                      std::span<const std::string> RANGE, std::span<const std::string> ALNCHN,
                      std::span<const float> RESOL, std::span<const float> RFACTR,
                      std::span<const std::string> COMMENT, int NCOMMENT, std::string_view DIR,
                      std::string_view ROOT, std::string_view ID, std::string_view EXT, float CUTOFF, int TRACE,
                      std::span<const int> NGROW, int NNGROW, std::span<const int> CGROW, int NCGROW) {
  auto log = [&](const std::string& l) { velk::units::write_line(IOLOG, l); };
  // The last entry only marks the segments; it is neither scored nor written.
  const int NL = N - 1;

  // 1. The similarity matrix.
  float kind = 0.0f;
  RDLIB_ROUTINES::RDRRWGHT(IUNIT, std::string(MATFILE), RRWGHT, NRR, kind);
  if (kind != -1.0f) IO_ROUTINES::WRTMSG(362, kTag);
  if (IO_ROUTINES::RECOVER(0)) return;

  // 2. The keyword lists against each other.
  if (NSHIFTS / 2 != NLOOPS - 1) IO_ROUTINES::WRTMSG(363, kTag);
  // K segments need 2K shifts, 2K values in each growth list and K + 1 loops. These comparisons
  // only give messages; the tests against K further down are the ones that return before a list is
  // indexed.
  if (NSHIFTS != NNGROW) IO_ROUTINES::WRTMSG(364, kTag);
  if (NSHIFTS != NCGROW) IO_ROUTINES::WRTMSG(365, kTag);

  // Both blocks need entries, and the last entry its residues.
  const int nlast = N >= 1 ? NRESN[ix(N)] : 0;
  if (B < 1 || NL - B < 1 || nlast < 1) {
    IO_ROUTINES::WRTMSG(926, kTag, {.I1 = B, .I2 = NL - B, .I3 = 0});
    return;
  }

  // 3. The last block-2 position holding a residue.
  int MAXPOS = 0;
  // Entries without residues are skipped because residue 0 has no row in INVALN.
  for (int k = B + 1; k <= NL; ++k)
    if (NRESN[ix(k)] >= 1) MAXPOS = std::max(MAXPOS, INVALN[at(NRESN[ix(k)], k, MAXRES)]);

  // 4. Segments: runs of positions where the last entry has a residue.
  std::vector<int> start, length;
  const int lastpos = std::min(INVALN[at(nlast, N, MAXRES)], MAXRES);
  for (int j = 1; j <= lastpos; ++j) {
    if (IALN[at(j, N, MAXRES)] == 0) continue;
    // Testing j == 1 first keeps the lookup of j - 1 inside the column. Residues at positions 3,
    // 4, 5 and 9 give starts {3, 9} and lengths {3, 1}.
    if (j == 1 || IALN[at(j - 1, N, MAXRES)] == 0) {
      // The score table is allocated with MBLK columns, so one more segment would have no column.
      if (static_cast<int>(start.size()) == MBLK) {
        IO_ROUTINES::WRTMSG(223, kTag, {.I1 = MBLK + 1, .I2 = MBLK, .S1 = "MBLK"});
        return;
      }
      start.push_back(j);
      length.push_back(0);
    }
    ++length.back();
  }
  const int K = static_cast<int>(start.size());
  if (K < 1) {
    IO_ROUTINES::WRTMSG(926, kTag, {.I1 = B, .I2 = NL - B, .I3 = 0});
    return;
  }
  if (NSHIFTS != 2 * K) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = NSHIFTS, .I2 = 2 * K});
    return;
  }
  // Every list must hold what the segments ask for.
  if (NLOOPS < K + 1 || NNGROW < 2 * K || NCGROW < 2 * K) {
    IO_ROUTINES::WRTMSG(927, kTag, {.I1 = K, .I2 = NLOOPS, .I3 = NNGROW, .I4 = NCGROW});
    return;
  }
  // L(i) belongs in front of segment i and L(K + 1) behind the last one.
  auto L = [&](int i) { return LOOPS[ix(i)]; };

  // 5. The segment table.
  {
    std::string head;
    for (std::string_view t : {"Segm", "Start", "Lngth", "-Loop", "+Loop", "-Shift", "+Shift", "N-Grw1", "N-Grw2",
                               "C-Grw1", "C-Grw2"})
      head += velk::fmt_A(t, 7);
    log("");
    log(head);
    for (int i = 1; i <= K; ++i) {
      std::string row;
      for (int v : {i, start[ix(i)], length[ix(i)], L(i), L(i + 1), SHIFTS[ix(2 * i - 1)], SHIFTS[ix(2 * i)],
                    NGROW[ix(2 * i - 1)], NGROW[ix(2 * i)], CGROW[ix(2 * i - 1)], CGROW[ix(2 * i)]})
        row += velk::fmt_I(v, 7);
      log(row);
    }
    log("");
    log("");
  }

  // 6. Growth values at their lower bounds; counters.
  const int ng = 2 * K;
  // Odd elements (2i - 1) shift the start of segment i, even ones (2i) shift its end, and every
  // counter steps by 1.
  std::vector<int> grow(static_cast<std::size_t>(ng)), glo(grow.size()), ghi(grow.size()), gstep(grow.size(), 1);
  for (int i = 1; i <= K; ++i) {
    glo[ix(2 * i - 1)] = NGROW[ix(2 * i - 1)];
    ghi[ix(2 * i - 1)] = NGROW[ix(2 * i)];
    glo[ix(2 * i)] = CGROW[ix(2 * i - 1)];
    ghi[ix(2 * i)] = CGROW[ix(2 * i)];
  }
  grow = glo;
  // The counter is 64-bit: a 32-bit real stops counting at 16,777,216.
  std::int64_t counter = 0;
  // Also the number in the file names. It runs on across growth combinations, so a later one does
  // not reuse names.
  int written = 0;
  float score = 0.0f;
  int bin = 0;
  // Starting as true suppresses the closing trace when no placement was evaluated.
  bool traced = true;
  const std::string tag = "segment_matching";
  velk::FArray<float, 2> sc;
  velk::FArray<std::string, 2> out(1);
  ALLOC_ROUTINES::ALLOC2REAL(sc, 1, MAXRES, 1, MBLK, false, tag, "sc");
  ALLOC_ROUTINES::ALLOC2CHR(out, 1, MAXRES, 1, N, false, tag, "calnout");
  const std::span<float> SC(sc.data(), sc.size());
  const std::span<std::string> OUT(out.data(), out.size());
  std::vector<int> sbeg(static_cast<std::size_t>(K)), slen(sbeg.size()), lo(sbeg.size()), hi(sbeg.size()),
      d(sbeg.size()), p(sbeg.size());
  std::vector<std::int64_t> hist(kBins + 1, 0);
  float smin = 0.0f, smax = 0.0f, scale = 1.0f;
  const std::span<const float> rr(RRWGHT.data(), RRWGHT.size());

  auto trace = [&]() {
    std::string l = "#,s,is,i: " + velk::fmt_F(static_cast<double>(counter), 12, 0) + velk::fmt_F(score, 12, 0) +
                    velk::fmt_I(bin, 5);
    for (int i = 1; i <= K; ++i) l += velk::fmt_I(p[ix(i)], 5);
    log(l);
  };

  // Writes the alignment of the current placement as PAP and PIR files.
  auto write_alignment = [&]() -> bool {
    ++written;
    int len = 0;
    if (!ALNBLK(CALN, OUT, MAXRES, B, NL, NALN, len, p, sbeg, slen, K)) return false;
    std::string pap = velk::fit(numbered_name(ROOT, ID, ".P", written, ".pap"), 256);
    IO_ROUTINES::PREFIX(DIR, pap);
    // One zero-filled buffer serves two arguments of WRPAP: its first MAXRES values and the whole
    // MAXRES x 4 table.
    const std::vector<float> none(static_cast<std::size_t>(MAXRES) * 4, 0.0f);
    WRITE_ALIGNMENT_MODULE::WRPAP(IOUT, IOLOG, velk::trimmed(pap), CODES, NL, MAXRES, OUT, len, false, B,
                                  std::span<const float>(none.data(), static_cast<std::size_t>(MAXRES)), "INDICES",
                                  false, none, 4);
    std::string pir = velk::fit(numbered_name(ROOT, ID, ".A", written, EXT), 256);
    IO_ROUTINES::PREFIX(DIR, pir);
    WRITE_ALIGNMENT_MODULE::WRPIR(IOUT, velk::trimmed(pir), OUT, NL, MAXRES, len, CODES, PROTTYP, ATMCODES, NAME,
                                  SOURCE, RANGE, ALNCHN, RESOL, RFACTR, COMMENT, NCOMMENT, false, true);
    // Displacement is measured from the grown start: a segment of 5 moved from 10 to 13 adds 1 to
    // moved, 5 to residues and 3 * 5 = 15 to weighted.
    int moved = 0, residues = 0, weighted = 0;
    for (int i = 1; i <= K; ++i) {
      if (p[ix(i)] == sbeg[ix(i)]) continue;
      ++moved;
      residues += slen[ix(i)];
      weighted += std::abs(sbeg[ix(i)] - p[ix(i)]) * slen[ix(i)];
    }
    log("  Aln,Scr,SegE,ResE,WResE: " + std::string(velk::trimmed(pir)) + velk::fmt_F(score, 9, 1) +
        velk::fmt_I(moved, 5) + velk::fmt_I(residues, 5) + velk::fmt_I(weighted, 5));
    return true;
  };

  // 7. Every growth combination.
  do {
    // The grown segments; one that shrinks to nothing has no placement.
    bool usable = true;
    for (int i = 1; i <= K; ++i) {
      // A negative first value extends the segment to the left: start 10, length 5 and growths -2
      // and 1 give start 8 and length 5 + 2 + 1 = 8, columns 8 to 15.
      sbeg[ix(i)] = start[ix(i)] + grow[ix(2 * i - 1)];
      slen[ix(i)] = length[ix(i)] - grow[ix(2 * i - 1)] + grow[ix(2 * i)];
      usable = usable && slen[ix(i)] >= 1;
    }
    // In a do-while loop, continue still evaluates the condition, so ROLL_IND advances to the next
    // combination.
    if (!usable) continue;
    // Start bounds from the last segment backwards.  A start is never
    // allowed past the last one the score table holds.
    hi[ix(K)] = std::min({MAXPOS - slen[ix(K)] - L(K + 1) + 1, sbeg[ix(K)] + SHIFTS[ix(2 * K)], MAXPOS});
    lo[ix(K)] = std::max({sbeg[ix(K)] + SHIFTS[ix(2 * K - 1)], L(K) + 1, 1});
    // Runs backwards because each upper bound needs the one to its right. That bound leaves out
    // the loop length, which d enforces when ROLL3_IND places the segments.
    for (int i = K - 1; i >= 1; --i) {
      lo[ix(i)] = std::max({L(i) + 1, sbeg[ix(i)] + SHIFTS[ix(2 * i - 1)], 1});
      hi[ix(i)] = std::min({hi[ix(i + 1)] - slen[ix(i)], sbeg[ix(i)] + SHIFTS[ix(2 * i)], MAXPOS});
      // Least distance from start to start: length 8 and loop 3 give 11, so after a segment at 20
      // to 27 the next begins at 31 or later.
      d[ix(i + 1)] = slen[ix(i)] + L(i + 1);
    }
    d[0] = std::max(L(1), 0);
    for (int i = 1; i <= K; ++i) hi[ix(i)] = std::min(hi[ix(i)], MAXPOS - slen[ix(i)] + 1);

    // 7.3-7.4 The score table and a fresh histogram.
    PREPSCORE(SC, IRESTYPN, IALN, MAXPOS, MAXRES, slen, K, rr, NRR, smax, smin, B, NL, sbeg);
    // The floor of 1 keeps the scale finite and positive when all scores coincide or a segment had
    // no start and the range came out negative.
    scale = 1000.0f / std::max(smax - smin, 1.0f);
    std::fill(hist.begin(), hist.end(), 0);

    // Every placement within the bounds.
    ROLL3_IND(p, d, hi, lo, K, true);
    bool fits = true;
    // The earliest placement may already break an upper bound; then this combination has no
    // placement at all.
    for (int i = 1; i <= K; ++i) fits = fits && p[ix(i)] <= hi[ix(i)];
    while (fits) {
      ++counter;
      score = ALNSCORE(SC, MAXRES, K, p);
      // Rounding can push a score slightly outside the range, so it is clamped before the integer
      // conversion. With smin 0 and scale 20, a score of 12.34 gives 246.8 and bin 247; the top
      // value 1000 would give 1001 and is put in bin 1000.
      const double x = std::clamp(static_cast<double>((score - smin) * scale), 0.0, static_cast<double>(kBins));
      bin = std::min(static_cast<int>(x) + 1, kBins);
      ++hist[static_cast<std::size_t>(bin)];
      // Testing TRACE > 0 first also avoids a division by zero.
      traced = TRACE > 0 && counter % TRACE == 0;
      if (traced) trace();
      // An alignment that does not fit ends the whole command here, before the summary and the
      // distribution file.
      if (score >= CUTOFF && !write_alignment()) return;
      fits = ROLL3_IND(p, d, hi, lo, K, false) == 0;
    }
    // The next growth combination.
  } while (MDT_ROUTINES::ROLL_IND(grow, glo, ghi, gstep, ng) == 0);

  // 8. The last placement, when it was not traced.
  if (!traced && TRACE > 0 && counter > 0) trace();

  // 9. Summary.
  for (const std::string& l :
       {std::string(), std::string(), "Number of sequences in block 1        : " + velk::fmt_I(B, 12),
        "File with alignment score distribution: " + std::string(velk::trimmed(DISTFILE)),
        "Total number of alignments evaluated  : " + velk::fmt_F(static_cast<double>(counter), 12, 0),
        "Score cutoff for writing alignments   : " + velk::fmt_F(CUTOFF, 12, 2),
        "Number of alignments written out      : " + velk::fmt_I(written, 12),
        "Alignments in files                   : " + std::string(velk::trimmed(ROOT)), std::string(),
        std::string()})
    log(l);

  // 10. The score distribution of the last growth combination.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IOUT, DISTFILE, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  std::int64_t total = 0;
  for (int k = kBins; k >= 1; --k) {
    // Going from the highest bin down makes total the number of placements in this bin or a higher
    // one.
    total += hist[static_cast<std::size_t>(k)];
    // The first column is the bin's centre: bin 247 with scale 20 and smin 0 gives 246.5 / 20 =
    // 12.325.
    velk::units::write_line(IOUT, velk::fmt_F((static_cast<float>(k) - 0.5f) / scale + smin, 10, 3) +
                                      velk::fmt_I(hist[static_cast<std::size_t>(k)], 11) + velk::fmt_I(total, 11));
  }
  velk::units::close(IOUT);
}

}  // namespace SEGMENT_MATCHING_MODULE
