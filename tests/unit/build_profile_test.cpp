// build_profile on a planted-family database: mutated copies of the query
// with insertions and deletions among random decoys (fixed seed).  The
// search must take every member and no decoy, and keep its bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "align_test_support.h"
#include "commands/build_profile_module.h"
#include "definitions/profile_common.h"
#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "support/fixed_text.h"

namespace {

namespace BP = BUILD_PROFILE_MODULE;
const std::string kAa = "ACDEFGHIKLMNPQRSTVWY";

class BuildProfile : public velk_test::AlignmentTest {
 protected:
  // Query, nfam family members (every residue mutated with probability 0.4,
  // a few inserted and deleted stretches) and ndecoy random chains.
  void make_database(int nfam, int ndecoy, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::discrete_distribution<int> aa(std::begin(BP::BACK_PROB), std::end(BP::BACK_PROB));
    auto random_chain = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += kAa[static_cast<std::size_t>(aa(rng))];
      return s;
    };
    query_ = random_chain(120);
    std::vector<std::pair<std::string, bool>> chains;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int f = 0; f < nfam; ++f) {
      std::string m;
      for (std::size_t i = 0; i < query_.size(); ++i) {
        if (u(rng) < 0.02) m += random_chain(3);  // insertion
        if (u(rng) < 0.02) continue;              // deletion
        m += u(rng) < 0.4 ? kAa[static_cast<std::size_t>(aa(rng))] : query_[i];
      }
      chains.emplace_back(random_chain(20) + m + random_chain(15), true);
    }
    std::uniform_int_distribution<int> len(60, 400);
    for (int d = 0; d < ndecoy; ++d) chains.emplace_back(random_chain(len(rng)), false);
    // Family members spread among the decoys.
    std::shuffle(chains.begin(), chains.end(), rng);
    const int n = static_cast<int>(chains.size());
    int total = 0;
    for (const auto& c : chains) total += static_cast<int>(c.first.size());
    iseq_.resize1(1, n, false);
    nseq_.resize1(1, n, false);
    type_.resize1(1, n, false);
    db_.resize1(1, total, false);
    codes_.clear();
    int at = 1;
    for (int i = 1; i <= n; ++i) {
      const std::string& c = chains[static_cast<std::size_t>(i - 1)].first;
      iseq_(i) = at;
      nseq_(i) = static_cast<int>(c.size());
      type_(i) = "S";
      for (char ch : c) db_(at++) = static_cast<std::int8_t>(ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, ch)));
      codes_.push_back(velk::fit("chain" + std::to_string(i), 150));
    }
    chains_.clear();
    member_.clear();
    for (const auto& c : chains) {
      chains_.push_back(c.first);
      member_.push_back(c.second);
    }
  }
  bool is_member(int i) const { return member_[static_cast<std::size_t>(i - 1)]; }
  BP::Database database() { return {iseq_, nseq_, db_, static_cast<int>(codes_.size()), codes_, type_}; }
  // The profile of the query alone.
  velk::ProfileRef start_profile() {
    auto p = velk::current_profile();
    p.NSEQ = p.MSEQ = 1;
    p.NPOS = p.MPOS = static_cast<int>(query_.size());
    velk::resize_profile(0, p);
    for (int i = 1; i <= p.NPOS; ++i)
      p.PROFILE(i, 1) = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, query_[static_cast<std::size_t>(i - 1)]));
    velk::assign_field(p.CODE(1), "query");
    p.IPROFILE(1) = 0;
    return p;
  }
  // BLOSUM62 in half-bits: gaps -11 and -1 units, the pseudo-count
  // scale ln 2 / 2 per unit.
  void run(int niter, bool grow, bool scores = false, float evcut = 1e-3f) {
    const int sw[5] = {1, 1, 1, 1, 0};
    BP::BUILD_PROFILE(sw, -11.0f, -1.0f, 0.0f, std::string(VELK_LIB_DIR) + "/blosum62.mat", database(),
                      velk::current_profile(), niter, evcut, 21, 0.34657359f, false, scores, "scores.out", grow);
  }
  void TearDown() override {
    auto p = velk::current_profile();
    p.NSEQ = p.NPOS = p.MSEQ = p.MPOS = 0;
    velk_test::AlignmentTest::TearDown();
  }

  std::string query_;
  std::vector<std::string> chains_, codes_;
  std::vector<bool> member_;
  velk::FArray<int, 1> iseq_, nseq_;
  velk::FArray<std::int8_t, 1> db_;
  velk::FArray<std::string, 1> type_{1};
};

TEST_F(BuildProfile, FindsThePlantedFamilyAndNoDecoy) {
  make_database(15, 400);
  int members = 0;
  for (int i = 1; i <= static_cast<int>(chains_.size()); ++i) members += is_member(i);
  ASSERT_EQ(members, 15);
  start_profile();
  run(3, true, true);
  auto p = velk::current_profile();
  int found = 0, decoys = 0;
  for (int k = 2; k <= p.NSEQ; ++k) {
    const int i = p.IPROFILE(k);
    ASSERT_GE(i, 1);
    (is_member(i) ? found : decoys)++;
    EXPECT_EQ(velk::trimmed(p.CODE(k)), "chain" + std::to_string(i));
    EXPECT_EQ(p.NRES(k), static_cast<int>(chains_[static_cast<std::size_t>(i - 1)].size()));
    EXPECT_GE(p.ITER(k), 1);
    EXPECT_LE(p.EVALUE(k), 1e-3);
    EXPECT_GT(p.FID(k), 40.0f);
  }
  EXPECT_EQ(found, 15);
  EXPECT_EQ(decoys, 0);
  // Inserted residues opened columns; every cell is a residue or a gap.
  EXPECT_GT(p.NPOS, 120);
  for (int k = 1; k <= p.NSEQ; ++k)
    for (int i = 1; i <= p.NPOS; ++i) {
      EXPECT_GE(p.PROFILE(i, k), 1);
      EXPECT_LE(p.PROFILE(i, k), RESIDUES_COMMON::IGAPTYP);
    }
  // Row 1 keeps the query's residues in order.
  std::string q;
  for (int i = 1; i <= p.NPOS; ++i)
    if (p.PROFILE(i, 1) != RESIDUES_COMMON::IGAPTYP) q += ATOM_RESIDUE_ROUTINES::INT2CHR(p.PROFILE(i, 1));
  EXPECT_EQ(q, query_);
  // One score line per chain and completed iteration.
  const auto lines = velk_test::lines_of(velk_test::read_file("scores.out"));
  EXPECT_GT(lines.size(), 0u);
  EXPECT_EQ(lines.size() % codes_.size(), 0u);
  EXPECT_EQ(lines[0].substr(0, 8), ">SCORE: ");
  EXPECT_EQ(count_msg(995), 0);
}

// Growth off: the profile keeps its length; the members still join.
TEST_F(BuildProfile, WithoutGrowthTheLengthStays) {
  make_database(5, 200);
  start_profile();
  run(2, false);
  auto p = velk::current_profile();
  EXPECT_EQ(p.NPOS, 120);
  EXPECT_EQ(p.NSEQ, 6);
}

// Chains already in the profile are not added again; an iteration that
// adds nothing ends the command.
TEST_F(BuildProfile, NoChainTwice) {
  make_database(5, 200);
  start_profile();
  run(1, true);
  const int after1 = velk::current_profile().NSEQ;
  run(3, true);
  auto p = velk::current_profile();
  EXPECT_EQ(p.NSEQ, after1);
  std::vector<int> seen;
  for (int k = 2; k <= p.NSEQ; ++k) seen.push_back(p.IPROFILE(k));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// Statistics that cannot be made (one chain) end the command with message
// 995 and add nothing; so does an error status already raised.
TEST_F(BuildProfile, UndefinedStatisticsAndEarlierErrorsAddNothing) {
  make_database(1, 0);
  start_profile();
  run(3, true);
  EXPECT_EQ(count_msg(995), 1);
  EXPECT_EQ(velk::current_profile().NSEQ, 1);

  make_database(5, 200);
  start_profile();
  IO_ROUTINES::set_control_value(8, 1, 1);
  run(3, true);
  EXPECT_EQ(velk::current_profile().NSEQ, 1);
}

}  // namespace

// The matrix maps onto 0..1000; the settings follow the map's factor only,
// so negative gap values stay costs, IRR + IOFFSET is the matrix score
// plus the offset, and a pseudo-count scale of 0 is the matrix's own
// log-odds scale (sum p p exp(lambda s) = 1 for the background frequencies).
TEST_F(BuildProfile, SettingsFollowTheMatrixScale) {
  struct Case {
    const char* matrix;
    float gap1, gap2, offset, pcscale;
    int igap1, igap2;
    double lambda;  // expected pseudo-count scale per matrix unit
    bool ok;
  };
  const Case cases[] = {
      // BLOSUM62: 15 units onto 1000; its own scale about 0.32 per half-bit.
      {"blosum62.mat", -11.0f, -1.0f, 0.0f, 0.0f, -733, -67, 0.3208, true},
      {"blosum62.mat", -11.0f, -1.0f, 0.0f, 0.34657f, -733, -67, 0.34657, true},
      // The shipped defaults: as1.sim.mat spans 2590 units.
      {"as1.sim.mat", -1500.0f, -350.0f, 0.0f, 0.0f, -579, -135, 0.002218, true},
      // An offset that makes every score positive leaves no log-odds scale.
      {"blosum62.mat", -11.0f, -1.0f, 5.0f, 0.0f, -733, -67, 0.0, true},
      // A gap value that is not a cost stops the command.
      {"blosum62.mat", -11.0f, 0.0f, 0.0f, 0.0f, -733, 0, 0.3208, false},
  };
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.matrix) + " offset " + std::to_string(c.offset));
    refused += !c.ok;
    BP::ScoreWorld w;
    const std::string file = std::string(VELK_LIB_DIR) + "/" + c.matrix;
    ASSERT_EQ(BP::rescale(file, 21, c.gap1, c.gap2, c.offset, c.pcscale, w), c.ok);
    EXPECT_EQ(count_msg(997), refused);
    EXPECT_EQ(w.igap1, c.igap1);
    EXPECT_EQ(w.igap2, c.igap2);
    if (!c.ok) continue;
    int lo = 1000, hi = 0;
    for (int k = 1; k <= 21; ++k)
      for (int j = 1; j <= 21; ++j) lo = std::min(lo, w.IRR(k, j)), hi = std::max(hi, w.IRR(k, j));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000);
    // Alanine with alanine: the matrix score plus the offset, rescaled.
    const double scale = std::string(c.matrix) == "as1.sim.mat" ? 1000.0 / 2590.0 : 1000.0 / 15.0;
    const double aa = std::string(c.matrix) == "as1.sim.mat" ? 600.0 : 4.0;
    EXPECT_NEAR(w.IRR(1, 1) + w.ioffset, (aa + c.offset) * scale, 1.0);
    EXPECT_NEAR(w.x * scale, c.lambda, c.lambda * 1e-3 + 1e-9);
  }
}

// Settings written for the earlier map, which shifted every setting by the
// matrix minimum before the factor, convert as lib/TOPINI.md says (gap - min,
// offset - 2 min, (pseudo-count scale - min) x scale x scale) and give the
// integer costs, offset and scale that the earlier map gave them.
TEST_F(BuildProfile, SettingsOfTheEarlierMapConvert) {
  const double lo = -4.0, scale = 1000.0 / 15.0;  // blosum62.mat
  const double old_gap1 = -15.0, old_gap2 = -5.0, old_offset = -8.0, old_pc = -3.99992;
  const auto old_int = [&](double v) { return static_cast<int>(std::lround((v - lo) * scale)); };
  BP::ScoreWorld w;
  ASSERT_TRUE(BP::rescale(std::string(VELK_LIB_DIR) + "/blosum62.mat", 21, static_cast<float>(old_gap1 - lo),
                          static_cast<float>(old_gap2 - lo), static_cast<float>(old_offset - 2.0 * lo),
                          static_cast<float>((old_pc - lo) * scale * scale), w));
  EXPECT_EQ(w.igap1, old_int(old_gap1));
  EXPECT_EQ(w.igap1, -733);
  EXPECT_EQ(w.igap2, old_int(old_gap2));
  EXPECT_EQ(w.igap2, -67);
  EXPECT_EQ(w.ioffset, old_int(old_offset));
  EXPECT_NEAR(w.x, (old_pc - lo) * scale, 1e-6);
}
