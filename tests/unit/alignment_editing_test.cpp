// The alignment commands that mark or compare: color_aln_model's B-factor
// marks and the counts of compare_alignments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align_test_support.h"
#include "commands/color_aln_model_module.h"
#include "commands/compare_alignments_module.h"

namespace {

class AlignmentMarks : public velk_test::AlignmentTest {};

// Five residues of one atom each; the marks by residue.
std::vector<float> marks(velk_test::Alignment& a, int nentries, bool noaln, std::vector<int> types = {}) {
  std::vector<float> biso(5, 9.0f);
  const std::vector<int> iatmr1 = {1, 2, 3, 4, 5};
  if (types.empty()) types.assign(a.IRESTYPN.data(), a.IRESTYPN.data() + 5);
  COLOR_ALN_MODEL_MODULE::COLOR_ALN_MODEL(nentries, noaln, a.NRESN, 5, types, {a.IRESTYPN.data(), a.IRESTYPN.size()},
                                          {a.IALN.data(), a.IALN.size()}, {a.INVALN.data(), a.INVALN.size()}, a.naln,
                                          iatmr1, 5, biso, a.maxres);
  return biso;
}

TEST_F(AlignmentMarks, ColorMarksByTemplateGapsAndDeletions) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<float> want;
  };
  const std::vector<Case> cases = {
      // Residue 3 has a gap of entry 1 after it (1 wins over the 2 of the
      // template gap); residue 4 one before it; residue 5 faces a template
      // gap.
      {"gaps on both sides", {"ACD--EF", "AC-DEF-"}, {0, 0, 1, 1, 2}},
      // A gap of entry 1 at position 1 does not mark the residue at 2.
      {"gap at position 1", {"-ACDEF", "GACDEF"}, {0, 0, 0, 0, 0}},
      {"last residue at the last position", {"ACDE-F", "ACDEWF"}, {0, 0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    velk_test::Alignment a(c.rows, 10, 2);
    EXPECT_EQ(marks(a, 2, false), c.want) << c.what;
  }
  EXPECT_EQ(count_msg(345), 0);

  velk_test::Alignment a({"ACD--EF", "AC-DEF-"}, 10, 2);
  // A residue type that differs: message 347, marked all the same.
  std::vector<int> types(a.IRESTYPN.data(), a.IRESTYPN.data() + 5);
  types[1] = 99;
  EXPECT_EQ(marks(a, 2, false, types), (std::vector<float>{0, 0, 1, 1, 2}));
  EXPECT_EQ(count_msg(347), 1);
  // Not read from a file: message 345, marked all the same.
  EXPECT_EQ(marks(a, 2, true), (std::vector<float>{0, 0, 1, 1, 2}));
  // One entry, or a model that entry 1 does not describe: B factors kept.
  EXPECT_EQ(marks(a, 1, false), std::vector<float>(5, 9.0f));
  a.NRESN[0] = 4;
  EXPECT_EQ(marks(a, 2, false), std::vector<float>(5, 9.0f));
  EXPECT_EQ(count_msg(345), 2);
  EXPECT_EQ(count_msg(346), 1);
}

TEST_F(AlignmentMarks, CompareCountsShiftsCoreAndShortReferences) {
  auto compare = [&](velk_test::Alignment& a, velk_test::Alignment& ref) {
    return COMPARE_ALIGNMENTS_MODULE::COMPARE_ALIGNMENTS(
        6, a.nseq, ref.nseq, a.NRESN, ref.NRESN, {a.IRESTYPN.data(), a.IRESTYPN.size()},
        {ref.IRESTYPN.data(), ref.IRESTYPN.size()}, ref.naln, {ref.IALN.data(), ref.IALN.size()}, a.naln,
        {a.IALN.data(), a.IALN.size()}, {a.INVALN.data(), a.INVALN.size()}, {ref.INVALN.data(), ref.INVALN.size()},
        a.maxres, ref.maxres);
  };
  // Reference: two aligned stretches, of 2 (not core) and 3 (core).
  velk_test::Alignment ref({"AC-DEF", "AC-DEF"}, 40, 2);
  velk_test::Alignment same({"AC-DEF", "AC-DEF"}, 40, 2);
  auto c = compare(same, ref);
  EXPECT_EQ(c.P[0], 5);
  EXPECT_EQ(c.H[0][0], 5);
  EXPECT_EQ(c.core, 3);
  EXPECT_EQ(c.H[0][2], 2) << "the two-position stretch is not core";

  // A partner shifted by 12 residues counts as a shift of 10 or more.
  velk_test::Alignment far({"A------------", "ACDEFGHIKLMNP"}, 40, 2);
  velk_test::Alignment far_ref({"------------A", "ACDEFGHIKLMNP"}, 40, 2);
  c = compare(far, far_ref);
  EXPECT_EQ(c.H[10][0], 1);

  // A2 shorter in SEQ1: only the residues both hold are compared, and the
  // residue-count difference is reported.
  velk_test::Alignment longer({"ACDEF", "ACDEF"}, 40, 2);
  velk_test::Alignment shorter({"ACD", "ACDEF"}, 40, 2);
  c = compare(longer, shorter);
  EXPECT_EQ(c.P[0], 3);
  EXPECT_EQ(count_msg(351), 1);
  // A single entry: reported, nothing compared.
  velk_test::Alignment one({"ACD"}, 40, 2);
  c = compare(one, shorter);
  EXPECT_EQ(c.P[0], 0);
  EXPECT_EQ(count_msg(352), 1);
  EXPECT_EQ(count_msg(315), 1);
}

}  // namespace
