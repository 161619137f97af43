// Profile-profile scan: row correlations, the local alignment of two
// scoring matrices, the merged alignment profile and its identity, the
// profile list file, and whole scans of small profile files (self against
// unrelated profiles, with and without the score statistics, bad inputs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "align_test_support.h"
#include "commands/build_profile_module.h"
#include "commands/profile_profile_scan_module.h"
#include "commands/read_profile_module.h"
#include "commands/write_profile_module.h"
#include "definitions/profile_common.h"
#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "support/fixed_text.h"

namespace {

namespace PP = PROFILE_PROFILE_SCAN_MODULE;
namespace BP = BUILD_PROFILE_MODULE;
using velk_test::lines_of;
using velk_test::read_file;
using velk_test::write_file;

class ProfileProfileScan : public velk_test::AlignmentTest {
 protected:
  // BLOSUM62 in half bits; the pseudo-count scale turns them into ln odds.
  const std::string matrix_ = std::string(VELK_LIB_DIR) + "/blosum62.mat";
  static constexpr int kNrr = 21, kNcol = 20;
  static constexpr float kScale = 0.34657359f;
  std::mt19937 rng_{11};

  std::string random_chain(int n) {
    std::discrete_distribution<int> aa(std::begin(BP::BACK_PROB), std::end(BP::BACK_PROB));
    std::string s;
    for (int i = 0; i < n; ++i) s += velk_test::kAminoAcids[static_cast<std::size_t>(aa(rng_))];
    return s;
  }
  // A profile file of the given rows ("-" gap), codes "<name>_<k>".
  static void write_profile(const std::string& file, const std::vector<std::string>& rows, float evalue = 0.0f) {
    velk::ProfileStore s;
    s.NSEQ = s.MSEQ = static_cast<int>(rows.size());
    s.NPOS = s.MPOS = static_cast<int>(rows[0].size());
    velk::resize_profile(0, s.ref());
    for (int j = 1; j <= s.NSEQ; ++j) {
      for (int i = 1; i <= s.NPOS; ++i)
        s.PROFILE(i, j) = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, rows[j - 1][i - 1]));
      velk::assign_field(s.CODE(j), file + "_" + std::to_string(j));
      velk::assign_field(s.PROTTYP(j), "S");
      s.ITER(j) = 3;
      s.EVALUE(j) = evalue;
    }
    WRITE_PROFILE_MODULE::WRITE_PROFILE_TEXT(14, file, s.ref(), 2, -9.0f, -2.0f, 0.0f, "other.mat");
  }
  // A family of nseq rows: a root chain and copies with about a fifth of
  // the residues changed.
  std::vector<std::string> family(int len, int nseq) {
    std::vector<std::string> rows{random_chain(len)};
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 1; k < nseq; ++k) {
      std::string r = rows[0];
      for (char& c : r)
        if (u(rng_) < 0.2) c = random_chain(1)[0];
      rows.push_back(r);
    }
    return rows;
  }
  // One scan, started (as a command would be) with no error status raised.
  void scan(const std::string& list, bool score_pass, float evcut = 1e-3f, bool files = true,
            const std::string& query = "query.prof", const std::string& matrix = "") {
    IO_ROUTINES::set_control_value(8, 1, 0);
    const int sw[5] = {1, 1, 1, 1, 0};
    PP::PROFILE_PROFILE_SCAN(sw, query, list, "text", matrix.empty() ? matrix_ : matrix, -1.0f, -1000.0f, -200.0f,
                             kScale, kNrr, kNcol, 0, evcut, "aln", score_pass, files, true, "scan.scores");
  }
  // The "> " result lines of the log.
  std::vector<std::string> results() {
    std::vector<std::string> out;
    for (const auto& l : unit6())
      if (l.rfind("> ", 0) == 0) out.push_back(l);
    return out;
  }
  static std::vector<std::int16_t> row16(const std::vector<int>& v) { return {v.begin(), v.end()}; }
  static velk::FArray<std::int16_t, 2> matrix16(const std::vector<std::vector<int>>& rows) {
    velk::FArray<std::int16_t, 2> m;
    m.resize2(1, static_cast<int>(rows.size()), 1, static_cast<int>(rows[0].size()), false);
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = 0; j < rows[0].size(); ++j)
        m(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = static_cast<std::int16_t>(rows[i][j]);
    return m;
  }
  static std::vector<std::pair<int, int>> pairs(const velk::FArray<int, 1>& a1, const velk::FArray<int, 1>& a2,
                                                int naln) {
    std::vector<std::pair<int, int>> p;
    for (int t = 1; t <= naln; ++t) p.emplace_back(a1(t), a2(t));
    return p;
  }
  // Lines of unit 6 with message n written under `tag` (the message prefix
  // keeps its first 7 characters).
  int count_msg_from(int n, const std::string& tag) {
    int c = 0;
    const std::string key = std::to_string(n);
    for (const auto& l : unit6())
      if (l.rfind(tag.substr(0, 7), 0) == 0 && l.size() > 11 && l.compare(8, key.size(), key) == 0) ++c;
    return c;
  }
};

// ---------------------------------------------------------------------------
// Row statistics.
// ---------------------------------------------------------------------------

TEST_F(ProfileProfileScan, RowMeansAndCorrelations) {
  struct Case {
    const char* what;
    std::vector<int> x, y;
    float r;
  };
  const std::vector<Case> cases = {
      {"proportional rows", {1, 2, 3}, {2, 4, 6}, 1.0f},
      {"opposite rows", {1, 2, 3}, {6, 4, 2}, -1.0f},
      {"partial agreement", {1, 2, 3, 4}, {1, 3, 2, 4}, 0.8f},
      {"constant first row", {5, 5, 5}, {1, 2, 3}, 0.0f},
      {"constant second row", {1, 2, 3}, {-7, -7, -7}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto x = row16(c.x), y = row16(c.y);
    const int n = static_cast<int>(x.size());
    const float r = PP::CORRCOEFF(x, PP::GETMEAN(n, x), y, PP::GETMEAN(n, y), n);
    EXPECT_FALSE(std::isnan(r));
    EXPECT_NEAR(r, c.r, 1e-6f);
  }
  // Long rows of large values: a 16-bit running sum would wrap.
  const std::vector<std::int16_t> big(3000, 20000);
  EXPECT_FLOAT_EQ(PP::GETMEAN(3000, big), 20000.0f);
  EXPECT_FLOAT_EQ(PP::GETMEAN(0, big), 0.0f);
}

// ---------------------------------------------------------------------------
// Alignment of a position score matrix.
// ---------------------------------------------------------------------------

TEST_F(ProfileProfileScan, AlignsThePositionScoreMatrix) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> s;
    int igap1, igap2, ioffset;
    int score;
    std::vector<std::pair<int, int>> pairs;
  };
  const std::vector<Case> cases = {
      // The diagonal beats every detour: SCORE = sum of S + offset along it.
      {"path without gaps", {{50, -90, -90}, {-90, 40, -90}, {-90, -90, 30}}, -100, -10, -5, 105,
       {{1, 1}, {2, 2}, {3, 3}}},
      // A local stretch in the middle, flanked by bad cells.
      {"local stretch", {{-80, -80, -80, -80}, {-80, 60, -80, -80}, {-80, -80, 70, -80}}, -100, -10, 0, 130,
       {{2, 2}, {3, 3}}},
      // Rewarded gaps: at (2, 2) the vertical and the horizontal gap score
      // the same and the horizontal one (second profile against a gap) wins.
      {"equal gap scores", {{10, -50}, {-50, -50}}, 0, 1, 0, 12, {{1, 1}, {2, 0}, {0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto S = matrix16(c.s);
    const int n1 = S.extent(1), n2 = S.extent(2);
    velk::FArray<int, 1> a1, a2;
    a1.resize1(1, n1 + n2, false);
    a2.resize1(1, n1 + n2, false);
    int score = -1, naln = -1;
    PP::ALIGN_LINGP_PROF_PROF(S, n1, n2, c.igap1, c.igap2, score, a1, a2, naln, n1 + n2, c.ioffset, kNrr, true);
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(pairs(a1, a2, naln), c.pairs);
    // Without traceback the same score and no pairs.
    PP::ALIGN_LINGP_PROF_PROF(S, n1, n2, c.igap1, c.igap2, score, a1, a2, naln, n1 + n2, c.ioffset, kNrr, false);
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(naln, 0);
  }
}

// The mean cell score with offset decides whether a local alignment is
// made: an offset of -1 always aligns, +1 never (message 251 before the
// alignment).  A single cell has no spread: all its scores are 0, the mean
// is exactly the offset 0, the alignment is tried and finds nothing.
TEST_F(ProfileProfileScan, MeanScoreWithOffsetDecides) {
  std::uniform_int_distribution<int> v(-8, 12);
  std::vector<std::vector<int>> r1(15, std::vector<int>(kNrr)), r2(12, std::vector<int>(kNrr));
  for (auto* m : {&r1, &r2})
    for (auto& row : *m)
      for (int& x : row) x = v(rng_);
  const auto P1 = matrix16(r1), P2 = matrix16(r2);
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 27, false);
  a2.resize1(1, 27, false);
  struct Case {
    const char* what;
    int n1, n2, ioffset;
    bool before, after;  // message 251 from the score check / the aligner
  };
  const std::vector<Case> cases = {
      {"offset -1 aligns", 15, 12, -1, false, false},
      {"offset +1 refused", 15, 12, 1, true, false},
      {"single cell, mean exactly 0", 1, 1, 0, false, true},
      {"second profile without positions", 15, 0, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = count_msg_from(251, "profile_profile_aln"), after = count_msg_from(251, "align_lingp_prof4");
    int score = -1, naln = -1;
    PP::PROFILE_PROFILE_ALN(c.n1, P1, c.n2, P2, kNrr, kNcol, -1000, -100, c.ioffset, 27, true, a1, a2, naln, score);
    EXPECT_EQ(count_msg_from(251, "profile_profile_aln") - before, c.before ? 1 : 0);
    EXPECT_EQ(count_msg_from(251, "align_lingp_prof4") - after, c.after ? 1 : 0);
    if (c.before || c.after) {
      EXPECT_EQ(score, 0);
      EXPECT_EQ(naln, 0);
    } else {
      EXPECT_GT(score, 0);
      EXPECT_GT(naln, 0);
    }
  }
}

// A scoring matrix against itself: every position correlates best with
// itself, so the alignment is the diagonal.
TEST_F(ProfileProfileScan, SelfAlignmentIsTheDiagonal) {
  std::uniform_int_distribution<int> v(-8, 12);
  std::vector<std::vector<int>> rows(40, std::vector<int>(kNrr));
  for (auto& row : rows)
    for (int& x : row) x = v(rng_);
  const auto P = matrix16(rows);
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 80, false);
  a2.resize1(1, 80, false);
  int score = 0, naln = 0;
  PP::PROFILE_PROFILE_ALN(40, P, 40, P, kNrr, kNcol, -1000, -100, -1, 80, true, a1, a2, naln, score);
  ASSERT_GT(naln, 30);
  for (int t = 1; t <= naln; ++t) {
    EXPECT_EQ(a1(t), a2(t));
    EXPECT_GT(a1(t), 0);
  }
}

// ---------------------------------------------------------------------------
// Alignment profile, identity, list file.
// ---------------------------------------------------------------------------

TEST_F(ProfileProfileScan, AlignmentProfileAndIdentity) {
  const int gap = RESIDUES_COMMON::IGAPTYP;
  // Profile 1: 2 rows of 20 positions (types 1..20); profile 2: 1 row of 16.
  velk::FArray<int, 2> p1, p2, pa;
  p1.resize2(1, 20, 1, 2, false);
  p2.resize2(1, 16, 1, 1, false);
  for (int i = 1; i <= 20; ++i) {
    p1(i, 1) = i;
    p1(i, 2) = 21 - i;
  }
  for (int j = 1; j <= 16; ++j) p2(j, 1) = j + 2;  // position j matches profile 1's j + 2
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> aln;
    int nposa;
    std::vector<int> row3;  // the profile-2 row of the alignment profile
    int i1, i2, j1, j2;
    float fid;
    int neqv;
  };
  const int g = gap;
  std::vector<std::pair<int, int>> diag;  // query 5..17 against 3..15
  for (int i = 5; i <= 17; ++i) diag.emplace_back(i, i - 2);
  const std::vector<Case> cases = {
      {"aligned stretch 5..17: 4 leading, 3 trailing query positions", diag, 20,
       {g, g, g, g, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, g, g, g}, 5, 17, 3, 15, 100.0f, 13},
      // A deletion and an insertion in profile 2.
      {"gaps inside", {{5, 3}, {6, 0}, {7, 5}, {0, 6}, {8, 7}}, 21,
       {g, g, g, g, 5, g, 7, 8, 9, g, g, g, g, g, g, g, g, g, g, g, g}, 5, 8, 3, 7, 40.0f, 3},
      // Zero gap costs let an alignment begin and end with gaps: the
      // stretch runs between the first and the last aligned positions.
      {"gaps at both ends", {{0, 1}, {5, 3}, {6, 4}, {7, 0}}, 21,
       {g, g, g, g, 3, 5, 6, g, g, g, g, g, g, g, g, g, g, g, g, g, g}, 5, 7, 1, 4, 50.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int naln = static_cast<int>(c.aln.size());
    velk::FArray<int, 1> a1, a2, i1, i2, j1, j2;
    for (auto* a : {&a1, &a2}) a->resize1(1, naln, false);
    for (auto* a : {&i1, &i2, &j1, &j2}) a->resize1(1, 3, false);
    for (int t = 1; t <= naln; ++t) {
      a1(t) = c.aln[static_cast<std::size_t>(t - 1)].first;
      a2(t) = c.aln[static_cast<std::size_t>(t - 1)].second;
    }
    pa.resize2(1, 36, 1, 3, false);
    pa.fill(-5);
    int nposa = 0, nseqa = 0;
    PP::CREATE_ALNPROF(p1, 20, 2, p2, 16, 1, a1, a2, naln, pa, i1, i2, j1, j2, nposa, nseqa);
    ASSERT_EQ(nposa, c.nposa);
    EXPECT_EQ(nseqa, 3);
    // Profile 1's rows keep every position in order; the rest are gaps.
    for (int s = 1; s <= 2; ++s) {
      std::vector<int> got;
      for (int p = 1; p <= nposa; ++p)
        if (pa(p, s) != gap) got.push_back(pa(p, s));
      std::vector<int> want;
      for (int i = 1; i <= 20; ++i) want.push_back(p1(i, s));
      EXPECT_EQ(got, want);
    }
    std::vector<int> row3;
    for (int p = 1; p <= nposa; ++p) row3.push_back(pa(p, 3));
    EXPECT_EQ(row3, c.row3);
    EXPECT_EQ(std::vector<int>({i1(1), i2(1), j1(1), j2(1)}), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>({i1(3), i2(3), j1(3), j2(3)}), std::vector<int>({c.i1, c.i2, c.j1, c.j2}));
    float fid = -1.0f;
    int neqv = -1;
    PP::GET_SEQID(pa, nposa, a2, naln, 1, 3, kNrr, fid, neqv);
    EXPECT_FLOAT_EQ(fid, c.fid);
    EXPECT_EQ(neqv, c.neqv);
  }
}

// 30 identical positions over an alignment spanning 60 positions of the
// second profile give 50 %, whatever the number of equivalent positions.
TEST_F(ProfileProfileScan, IdentityOverTheSecondProfilesSpan) {
  velk::FArray<int, 2> pa;
  pa.resize2(1, 60, 1, 2, false);
  for (int p = 1; p <= 60; ++p) {
    pa(p, 2) = 1 + p % 20;
    pa(p, 1) = p <= 30 ? pa(p, 2) : 1 + (p + 1) % 20;
  }
  velk::FArray<int, 1> a2;
  a2.resize1(1, 60, false);
  for (int t = 1; t <= 60; ++t) a2(t) = t;
  float fid = 0.0f;
  int neqv = 0;
  PP::GET_SEQID(pa, 60, a2, 60, 1, 2, kNrr, fid, neqv);
  EXPECT_FLOAT_EQ(fid, 50.0f);
  EXPECT_EQ(neqv, 60);
}

TEST_F(ProfileProfileScan, ListFileAndOutputNames) {
  const std::string longname(130, 'x');
  write_file("profiles.list", "a.prof\n\n" + longname + "\nlast.prof");
  velk::FArray<std::string, 1> list{PP::LIST_NAME_LENGTH};
  int n = 0;
  ASSERT_TRUE(PP::READ_PROFILE_LIST("profiles.list", list, n));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(list(1), velk::fit("a.prof", 120));
  EXPECT_EQ(list(2), std::string(120, ' '));  // an empty line is a blank entry
  EXPECT_EQ(list(3), std::string(120, 'x'));  // cut to 120
  EXPECT_EQ(velk::trimmed(list(4)), "last.prof");
  // A missing list file: message 225, no entries.
  EXPECT_FALSE(PP::READ_PROFILE_LIST("missing.list", list, n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(count_msg(225), 1);

  struct Name {
    const char* prefix;
    int entry;
    const char* name;
  };
  for (const Name& c : {Name{"P", 7, "P_0007.ali"}, Name{"run/P   ", 123, "run/P_0123.ali"},
                        Name{"P", 9999, "P_9999.ali"}, Name{"P", 10000, "P_10000.ali"}})
    EXPECT_EQ(PP::alignment_profile_name(c.prefix, c.entry), c.name);
  EXPECT_EQ(PP::alignment_profile_name(std::string(75, 'p'), 1), std::string(75, 'p') + "_0001.ali");
}

// ---------------------------------------------------------------------------
// Whole scans.
// ---------------------------------------------------------------------------

// Without the score pass every entry is aligned with z-score and E-value 0
// and no score file is written; the profile against itself is 100 %
// identical, and the alignment profile file reads back with the scan's own
// header values and the bookkeeping of both profiles.
TEST_F(ProfileProfileScan, SelfAndUnrelatedWithoutStatistics) {
  const auto q = family(80, 3);
  write_profile("query.prof", q, 1e-5f);
  write_profile("other.prof", family(70, 2));
  write_file("profiles.list", "query.prof\nother.prof\n");
  scan("profiles.list", false);
  const auto res = results();
  ASSERT_EQ(res.size(), 2u);
  // Result line columns: names 5-34 and 37-66, length 69-76, identity
  // 89-96, z-score 99-108, E-value 111-120.
  EXPECT_EQ(res[0].size(), 120u);
  EXPECT_EQ(velk::cols(res[0], 5, 34), std::string(20, ' ') + "query.prof");
  EXPECT_EQ(velk::cols(res[0], 37, 66), velk::fit("query.prof", 30));
  EXPECT_EQ(velk::cols(res[0], 69, 76), "      80");
  EXPECT_EQ(velk::cols(res[0], 89, 96), "  100.00");
  EXPECT_EQ(velk::cols(res[0], 99, 108), "    0.0000");
  EXPECT_EQ(velk::cols(res[1], 69, 76), "      70");
  EXPECT_LT(std::stod(velk::cols(res[1], 89, 96)), 40.0);
  EXPECT_LT(std::stol(velk::cols(res[1], 78, 87)), std::stol(velk::cols(res[0], 78, 87)));
  EXPECT_FALSE(velk::units::exists("scan.scores"));
  EXPECT_EQ(count_msg(660), 0);

  auto p = velk::current_profile();
  READ_PROFILE_MODULE::READ_PROFILE(11, 0, "aln_0001.ali", p, "text");
  ASSERT_EQ(p.NSEQ, 6);
  ASSERT_EQ(p.NPOS, 80);
  for (int s = 1; s <= 6; ++s) {
    std::string row;
    for (int i = 1; i <= 80; ++i) row += ATOM_RESIDUE_ROUTINES::INT2CHR(p.PROFILE(i, s));
    EXPECT_EQ(row, q[static_cast<std::size_t>((s - 1) % 3)]);
    const bool listed = s > 3;
    EXPECT_EQ(p.ITER(s), listed ? 1 : 3);
    EXPECT_EQ(velk::trimmed(p.CODE(s)), "query.prof_" + std::to_string((s - 1) % 3 + 1));
    EXPECT_DOUBLE_EQ(p.EVALUE(s), 0.0);
    EXPECT_FLOAT_EQ(p.FID(s), listed ? 100.0f : 0.0f);
    EXPECT_EQ(p.NEQV(s), listed ? 80 : 0);
    EXPECT_EQ(p.I1RES(s), listed ? 1 : 0);
    EXPECT_EQ(p.J2RES(s), listed ? 80 : 0);
  }
  const auto head = lines_of(read_file("aln_0001.ali"));
  EXPECT_EQ(head[2], "# N_PROF_ITERATIONS  :      1");
  EXPECT_EQ(head[3], "# GAP_PENALTIES_1D   :  -1000.0  -200.0");
  EXPECT_EQ(head[4], "# MATRIX_OFFSET      :   -1.0");
  EXPECT_EQ(head[5], "# RR_FILE            : " + matrix_);
  // The unrelated profile's rows follow the query's in the second file.
  READ_PROFILE_MODULE::READ_PROFILE(11, 0, "aln_0002.ali", p, "text");
  EXPECT_EQ(p.NSEQ, 5);
  EXPECT_EQ(p.ITER(4), 2);
  EXPECT_EQ(velk::trimmed(p.CODE(5)), "other.prof_2");
  EXPECT_EQ(error_status(), 0);
}

// With the statistics: the profile itself, entry 7 among unrelated ones,
// is the only entry under the E-value cut and gives aln_0007.ali; the score
// file has one line per entry in list order.
TEST_F(ProfileProfileScan, StatisticsSelectTheProfileItself) {
  write_profile("query.prof", family(120, 2));
  std::string list;
  std::uniform_int_distribution<int> len(40, 400);
  const int n = 80;
  for (int i = 1; i <= n; ++i) {
    std::string name = "query.prof";
    if (i != 7) name = "p" + std::to_string(i).append(".prof");
    if (i != 7) write_profile(name, family(len(rng_), 1 + i % 3));
    list += name + "\n";
  }
  write_file("profiles.list", list);
  scan("profiles.list", true, 1e-3f);
  const auto res = results();
  ASSERT_EQ(res.size(), 1u);
  EXPECT_EQ(velk::trimmed(velk::cols(res[0], 37, 66)), "query.prof");
  EXPECT_EQ(velk::cols(res[0], 89, 96), "  100.00");
  EXPECT_GT(std::stod(velk::cols(res[0], 99, 108)), 5.0);
  EXPECT_TRUE(velk::units::exists("aln_0007.ali"));
  EXPECT_FALSE(velk::units::exists("aln_0001.ali"));
  EXPECT_EQ(count_msg(660), 1);
  EXPECT_TRUE(logged("[z-score, observed freq, expected freq]"));
  const auto scores = lines_of(read_file("scan.scores"));
  ASSERT_EQ(scores.size(), static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const std::string& l = scores[static_cast<std::size_t>(i - 1)];
    ASSERT_EQ(l.size(), 88u);
    EXPECT_EQ(l.substr(0, 8), ">SCORE: ");
    EXPECT_EQ(std::stoi(l.substr(8, 8)), i);
  }
  EXPECT_EQ(velk::cols(scores[6], 19, 38), velk::fit("query.prof", 20));
  EXPECT_EQ(velk::cols(scores[6], 39, 46), "     120");
  EXPECT_EQ(velk::cols(scores[6], 47, 56), "      4.79");
  // The listed rows of the alignment profile carry the entry and its E-value.
  auto p = velk::current_profile();
  READ_PROFILE_MODULE::READ_PROFILE(11, 0, "aln_0007.ali", p, "text");
  ASSERT_EQ(p.NSEQ, 4);
  EXPECT_EQ(p.ITER(3), 7);
  EXPECT_LT(p.EVALUE(3), 1e-3);
  EXPECT_EQ(p.EVALUE(1), 0.0);
}

// A distance matrix is turned into similarities (largest entry minus each
// entry): BLOSUM62 written as distances 11 - score becomes score + 4, and
// scans exactly like BLOSUM62 + 4 written as similarities.
TEST_F(ProfileProfileScan, DistanceMatrixScansLikeItsSimilarities) {
  std::string dist = "#DISTANCE\n", sim = "#SIMILARITY\n";
  for (const auto& l : lines_of(read_file(matrix_))) {
    if (l.empty() || l[0] == '#') continue;
    if (l[0] == 'A') {
      dist += l + "\n";
      sim += l + "\n";
      continue;
    }
    std::istringstream in(l);
    int v = 0;
    while (in >> v) {
      dist += velk::fmt_I(11 - v, 4);
      sim += velk::fmt_I(v + 4, 4);
    }
    dist += "\n";
    sim += "\n";
  }
  write_file("dist.mat", dist);
  write_file("sim.mat", sim);
  // Profiles of several sequences: their pseudo-counts depend on the
  // matrix, not only on the correlations of its rows.
  write_profile("query.prof", family(60, 4));
  write_profile("b.prof", family(50, 3));
  write_file("profiles.list", "query.prof\nb.prof\n");
  scan("profiles.list", false, 0.0f, false, "query.prof", "sim.mat");
  scan("profiles.list", false, 0.0f, false, "query.prof", "dist.mat");
  scan("profiles.list", false, 0.0f, false);
  const auto all = results();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[2], all[0]);
  EXPECT_EQ(all[3], all[1]);
  // The shift matters: BLOSUM62 itself scores otherwise.
  EXPECT_NE(all[4], all[0]);
}

// Bad inputs: a missing list file or query stops the scan after its
// message; a listed profile that cannot be read (missing, a blank line,
// broken) gives its message and no result, the others are still aligned.
TEST_F(ProfileProfileScan, BadInputsGiveTheirMessages) {
  write_profile("query.prof", family(50, 2));
  scan("missing.list", false);
  EXPECT_EQ(count_msg(225), 1);
  EXPECT_TRUE(results().empty());

  write_file("profiles.list", "query.prof\n");
  scan("profiles.list", false, 0.0f, true, "missing.prof");
  EXPECT_EQ(count_msg(225), 2);
  EXPECT_TRUE(results().empty());

  write_file("broken.prof", "# Number of sequences:      x\n");
  write_file("profiles.list", "nothere.prof\n\nbroken.prof\nquery.prof\n");
  scan("profiles.list", false);
  EXPECT_EQ(count_msg(225), 4);  // the missing file and the blank entry
  EXPECT_EQ(count_msg(994), 1);
  const auto res = results();
  ASSERT_EQ(res.size(), 1u);
  EXPECT_EQ(velk::trimmed(velk::cols(res[0], 37, 66)), "query.prof");
  EXPECT_TRUE(velk::units::exists("aln_0004.ali"));
  EXPECT_FALSE(velk::units::exists("aln_0001.ali"));
  EXPECT_FALSE(velk::units::exists("aln_0003.ali"));
}

// Fewer than two scores leave the statistics undefined: message 995 and no
// alignment chosen by undefined E-values.
TEST_F(ProfileProfileScan, UndefinedStatisticsEndTheScan) {
  write_profile("query.prof", family(50, 2));
  write_file("profiles.list", "query.prof\n");
  scan("profiles.list", true, 1e30f);
  EXPECT_EQ(count_msg(995), 1);
  EXPECT_TRUE(results().empty());
  EXPECT_FALSE(velk::units::exists("scan.scores"));
}

}  // namespace
