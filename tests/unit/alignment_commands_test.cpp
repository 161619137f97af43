// Tests of the sequence alignment commands on alignments built in memory:
// align (block size and overhang corrections, summary, failure giving the
// alignment back), malign (progressive alignment keeps every sequence,
// initial block, residue types above the gap type) and align_consensus
// (identical blocks, agreement values, block checks), and the two
// consensus matrices of the library.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "align_test_support.h"
#include "commands/align_consensus_module.h"
#include "commands/align_module.h"
#include "commands/malign_module.h"
#include "definitions/residues_common.h"
#include "routines/rdlib_routines.h"
#include "support/fixed_text.h"

using velk_test::Alignment;

namespace {

class AlignmentCommands : public velk_test::AlignmentTest {
 protected:
  // align with the identity matrix, GO -4, GE -1.
  void align(Alignment& a, int& block, int& overhang, const std::string& comp = "", bool read = false,
             int nsubopt = 1) {
    ALIGN_MODULE::ALIGN(6, 11, 14, a.naln, a.IALN, a.nseq, a.IRESTYPN, a.CCALN, a.INVALN, a.CALN, a.noaln,
                        velk::fit("  id.mat", 150), 100, overhang, 20, false, 0.0f, block, -4.0f, -1.0f, 0.0f,
                        a.maxres, a.maxseq, comp, read, false, "in.mat", "out.mat", nsubopt, -100.0f, false, 10.0f,
                        "SIMILARITY");
  }
  void malign(Alignment& a, int& block, int diag = 100, int overhang = 0,
              const std::function<int(int)>& room = {}) {
    velk::FArray<int, 1> nres;
    nres.resize1(1, a.maxseq, false);
    for (int s = 1; s <= a.nseq; ++s) nres(s) = a.NRESN[s - 1];
    MALIGN_MODULE::MALIGN(11, 6, "id.mat", a.IALN, a.nseq, a.naln, nres, a.IRESTYPN, a.CCALN, a.INVALN, a.CALN,
                          a.noaln, diag, overhang, false, 0.0f, block, -4.0f, -1.0f, 21, a.maxres, a.maxseq, room);
  }
  velk::FArray<float, 1> acc;
  void consensus(Alignment& a, int& block) {
    acc.resize1(1, a.maxres, false);
    ALIGN_CONSENSUS_MODULE::ALIGN_CONSENSUS(6, 11, 14, a.naln, a.IALN, a.nseq, acc, a.CCALN, a.INVALN, a.CALN,
                                            a.IRESTYPN, a.noaln, a.maxres, a.maxseq, block, 0.0f, 0.0f, 20,
                                            VELK_LIB_DIR, false, false, "", "", false, 10.0f, "");
  }
  std::string log_line(const std::string& label) {
    for (const auto& l : unit6())
      if (l.rfind(label, 0) == 0) return l.substr(label.size());
    return "<none>";
  }
};

// ---------------------------------------------------------------------------

TEST_F(AlignmentCommands, AlignCorrectsBlockAndOverhangAndLogs) {
  Alignment a({"ACDEFGHIK", "ACDWWEFGHIK"});
  int block = 2, overhang = -3;
  align(a, block, overhang);
  EXPECT_EQ(block, 1);
  EXPECT_EQ(overhang, 0);
  EXPECT_TRUE(logged("_276W>"));
  EXPECT_EQ(a.row(1), "ACD--EFGHIK");
  EXPECT_EQ(log_line("  Residue-residue metric   : "), "id.mat");
  EXPECT_EQ(log_line("  Overhang                 : "), "           0");
  EXPECT_EQ(log_line("  Alignment block          : "), "           1");
  EXPECT_EQ(log_line("  Local alignment          : "), "           F");
  EXPECT_EQ(log_line("  Length of alignment      : "), "          11");
  EXPECT_EQ(log_line("  Score                    : "), "     39.0000");
  EXPECT_FLOAT_EQ(ALIGN_MODULE::last_score(), 39.0f);
}

TEST_F(AlignmentCommands, AlignLogsTheLastOfASeries) {
  Alignment a({"ACDEFGHIK", "ACDEFGHIK"});
  int block = 1, overhang = 0;
  align(a, block, overhang, "", false, 2);
  // The second alignment avoids the pairs of the first (offset -100).
  EXPECT_NE(log_line("  Score                    : "), "     45.0000");
  EXPECT_EQ(a.sequence(1), "ACDEFGHIK");
  EXPECT_EQ(a.sequence(2), "ACDEFGHIK");
}

TEST_F(AlignmentCommands, FailedAlignGivesTheAlignmentBack) {
  // Block 1 has an empty position that the driver removes before it fails
  // on the score-matrix kind word.
  Alignment a({"A-C-", "AGCW"});
  velk_test::write_file("in.mat", "3 4\n1 2 3 4\n1 2 3 4\n1 2 3 4\n");
  int block = 1, overhang = 0;
  align(a, block, overhang, "", true);
  EXPECT_TRUE(logged("_982E>"));
  EXPECT_EQ(a.naln, 4);
  EXPECT_EQ(a.row(1), "A-C-");
  EXPECT_EQ(a.row(2), "AGCW");
}

TEST_F(AlignmentCommands, AlignWithOneEntryOnlyLogs) {
  Alignment a({"ACD"});
  int block = 1, overhang = 0;
  align(a, block, overhang);
  EXPECT_TRUE(logged("_276W>"));
  EXPECT_EQ(a.row(1), "ACD");
  EXPECT_EQ(log_line("  Length of alignment      : "), "           3");
}

// ---------------------------------------------------------------------------

TEST_F(AlignmentCommands, MalignKeepsEverySequence) {
  const std::vector<std::string> seqs = {"ACDEFGHIKLMN", "ACDFGHIKLMN", "CDEFGWWHIKLMN", "ACDEFGHIKLN", "MACDEFGHIK"};
  Alignment a(seqs);
  int block = 1;
  malign(a, block);
  EXPECT_FALSE(a.noaln);
  for (int s = 1; s <= a.nseq; ++s) EXPECT_EQ(a.sequence(s), seqs[s - 1]) << "entry " << s;
  // Identical residues of the first two entries are aligned.
  EXPECT_EQ(a.row(1), "-ACDEFG--HIKLMN");
  EXPECT_EQ(a.row(2), "-ACD-FG--HIKLMN");
  EXPECT_EQ(a.row(3), "--CDEFGWWHIKLMN");
  EXPECT_EQ(log_line("  Length of alignment     : "), "          15");
  // The character table follows.
  EXPECT_EQ(a.CALN(1, 1), "-");
  EXPECT_EQ(a.CALN(2, 1), "A");
}

TEST_F(AlignmentCommands, MalignInitialBlock) {
  // Block of all entries: no step runs, only empty positions go.
  Alignment a({"AC--D", "A-C-D"});
  int block = 5;
  malign(a, block, 10, 10);
  EXPECT_EQ(block, 2);
  EXPECT_TRUE(logged("_316W>"));
  EXPECT_EQ(a.row(1), "AC-D");
  EXPECT_EQ(a.row(2), "A-CD");
  // Block 2 keeps the first two entries' alignment and adds the third.
  Alignment b({"AC-D", "A-CD", "ACD"});
  int two = 2;
  malign(b, two);
  EXPECT_EQ(b.row(1), "AC-D");
  EXPECT_EQ(b.row(2), "A-CD");
  EXPECT_EQ(b.sequence(3), "ACD");
}

TEST_F(AlignmentCommands, MalignGrowsTheTablesInsteadOfStopping) {
  // Each entry is shifted by one residue: the alignment grows to 12
  // positions, more than tables of 12 rows can hold (message 252).
  const std::vector<std::string> seqs = {"ACDEFGHIKL", "CDEFGHIKLM", "DEFGHIKLMN"};
  Alignment fixed(seqs, 12);
  int block = 1;
  malign(fixed, block);
  EXPECT_TRUE(logged("_252E>"));
  EXPECT_EQ(fixed.naln, 10);
  EXPECT_EQ(fixed.row(3), "DEFGHIKLMN");

  Alignment a(seqs, 12);
  std::vector<int> asked;
  auto room = [&](int n) {
    asked.push_back(n);
    a.maxres = 2 * n;
    a.IALN.resize2(1, a.maxres, 1, a.maxseq, true);
    a.INVALN.resize2(1, a.maxres, 1, a.maxseq, true);
    a.CALN.resize2(1, a.maxres, 1, a.maxseq, true);
    a.CCALN.resize2(1, a.maxres, 1, a.maxseq, true);
    return a.maxres;
  };
  block = 1;
  malign(a, block, 100, 0, room);
  EXPECT_EQ(asked, (std::vector<int>{21}));
  EXPECT_EQ(a.row(1), "ACDEFGHIKL--");
  EXPECT_EQ(a.row(2), "-CDEFGHIKLM-");
  EXPECT_EQ(a.row(3), "--DEFGHIKLMN");
  EXPECT_EQ(log_line("  Length of alignment     : "), "          12");
}

TEST_F(AlignmentCommands, MalignScoresTypesAboveTheGapAsGaps) {
  velk::FArray<float, 2> RR;
  RR.resize2(1, 21, 1, 21, false);
  float sense = 0.0f;
  RDLIB_ROUTINES::RDRRWGHT(11, "id.mat", RR, 21, sense);
  Alignment a({"A-", "AC"});
  const int gap = RESIDUES_COMMON::IGAPTYP;
  a.IRESTYPN(2, 2) = gap + 4;
  // Residue 2 of entry 2 against position 2 of entry 1 (a gap): gap-gap.
  EXPECT_EQ(MALIGN_MODULE::DISTSEQ(a.IALN, a.maxres, 2, 2, 2, a.IRESTYPN, RR, 21), RR(gap, gap));
  EXPECT_EQ(MALIGN_MODULE::DISTSEQ(a.IALN, a.maxres, 2, 2, 1, a.IRESTYPN, RR, 21), RR(gap, 1));
  // A residue of no known type (type 0: a character the residue table lacks,
  // read with message 375) scores as the gap type too.
  a.IRESTYPN(2, 2) = 0;
  EXPECT_EQ(MALIGN_MODULE::DISTSEQ(a.IALN, a.maxres, 2, 2, 1, a.IRESTYPN, RR, 21), RR(gap, 1));
  a.IRESTYPN(1, 1) = 0;
  EXPECT_EQ(MALIGN_MODULE::DISTSEQ(a.IALN, a.maxres, 2, 1, 1, a.IRESTYPN, RR, 21), RR(1, gap));
}

TEST_F(AlignmentCommands, MalignTakesResiduesOfNoKnownTypeAsGapTypes) {
  // Types 0 in every entry (a file read in the wrong format holds such
  // characters) once indexed outside the matrix and the column counts.
  Alignment a({"ACDEFGH", "ACDKEFGH", "CDEFGH"});
  for (int s = 1; s <= 3; ++s) a.IRESTYPN(2, s) = 0;
  int block = 1;
  malign(a, block);
  EXPECT_FALSE(logged("E>"));
  EXPECT_EQ(a.row(1), "ACD-EFGH");
  EXPECT_EQ(a.row(2), "ACDKEFGH");
  EXPECT_EQ(a.row(3).substr(4), "EFGH");
  EXPECT_EQ(a.sequence(3), "CDEFGH");
}

// ---------------------------------------------------------------------------

TEST_F(AlignmentCommands, ConsensusMatricesOfTheLibrary) {
  struct Case {
    const char* file;
    float aa, ww;
  } cases[] = {{"/as1.sim.mat", 600.0f, 1520.0f}, {"/gonnet.sim.mat", 240.0f, 1420.0f}};
  for (const Case& c : cases) {
    velk::FArray<float, 2> RR;
    RR.resize2(1, 21, 1, 21, false);
    float sense = 0.0f;
    RDLIB_ROUTINES::RDRRWGHT(11, std::string(VELK_LIB_DIR) + c.file, RR, 21, sense);
    EXPECT_EQ(sense, -1.0f) << c.file;
    EXPECT_EQ(RR(1, 1), c.aa) << c.file;
    EXPECT_EQ(RR(19, 19), c.ww) << c.file;
    for (int i = 1; i <= 20; ++i)
      for (int j = 1; j <= 20; ++j) ASSERT_EQ(RR(i, j), RR(j, i)) << c.file;
  }
  EXPECT_FALSE(logged("E>"));
}

TEST_F(AlignmentCommands, ConsensusOfIdenticalBlocksIsTheIdentity) {
  Alignment a({"ACDEFGHIKLMNPQ", "ACDEFGHIKLMNPQ"});
  int block = 1;
  consensus(a, block);
  EXPECT_EQ(a.row(1), "ACDEFGHIKLMNPQ");
  EXPECT_EQ(a.row(2), "ACDEFGHIKLMNPQ");
  for (int p = 1; p <= a.naln; ++p) EXPECT_FLOAT_EQ(acc(p), 1.0f) << p;
}

TEST_F(AlignmentCommands, ConsensusAgreementValues) {
  const std::vector<std::string> seqs = {"MKTAYIAKQRQISFVKSHFSRQ", "MKTAYLAKQRQWSFVKSHFSRQLEE"};
  Alignment a(seqs);
  int block = 1;
  consensus(a, block);
  EXPECT_EQ(a.sequence(1), seqs[0]);
  EXPECT_EQ(a.sequence(2), seqs[1]);
  int pairs = 0;
  for (int p = 1; p <= a.naln; ++p) {
    const bool pair = a.IALN(p, 1) > 0 && a.IALN(p, 2) > 0;
    EXPECT_GE(acc(p), 0.0f);
    EXPECT_LE(acc(p), 1.0f);
    if (!pair) {
      EXPECT_EQ(acc(p), 0.0f) << p;
    }
    // Fractions of 32 runs.
    EXPECT_FLOAT_EQ(acc(p) * 32.0f, static_cast<float>(static_cast<int>(acc(p) * 32.0f + 0.5f)));
    pairs += pair;
  }
  EXPECT_EQ(pairs, 22);
  EXPECT_FLOAT_EQ(acc(1), 1.0f);
}

TEST_F(AlignmentCommands, ConsensusChecksTheBlocks) {
  Alignment a({"ACD", "ACD", "AD"});
  int block = 1;
  consensus(a, block);
  EXPECT_TRUE(logged("_235E>"));
  EXPECT_EQ(a.row(3), "AD-");
  Alignment b({"ACD", "AD"});
  int out = 4;
  consensus(b, out);
  EXPECT_EQ(out, 1);
  EXPECT_TRUE(logged("_276W>"));
  EXPECT_EQ(b.row(2), "A-D");
}

}  // namespace
