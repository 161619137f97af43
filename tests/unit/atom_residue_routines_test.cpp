// Residue-type library reading, residue code conversions, residue and atom
// lookup in a model, and the atom-naming rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/topol_common.h"
#include "io_test_support.h"
#include "routines/atom_residue_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

using namespace ATOM_RESIDUE_ROUTINES;
using READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB;

namespace {

// The shipped library serves as the normal state of the tests; kData holds small libraries with
// special records.
const std::string kLibrary = std::string(VELK_LIB_DIR) + "/restyp.lib";
const std::string kData = std::string(VELK_TEST_DATA) + "/restyp/";

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

// Lines of unit 6 written under a routine tag that hold a text fragment.
int count_lines(const std::vector<std::string>& lines, const std::string& tag, const std::string& fragment) {
  // The tag must stand at the very start of the line. An empty fragment is found in any line, so
  // passing "" counts all messages of a routine.
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind(tag, 0) == 0 && l.find(fragment) != std::string::npos;
  }));
}

// The residue tables are shared by the whole program, and some tests replace them with another
// library. Reading the shipped one before each test keeps such a change from reaching the next
// test.
class ResidueTypes : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB(11, kLibrary);
  }
};

// ---------------------------------------------------------------------------
// The project's residue-type library.
// ---------------------------------------------------------------------------

TEST_F(ResidueTypes, ProjectLibraryKeepsTheFixedOrder) {
  EXPECT_EQ(count_lines(unit6(), "inires", ""), 0) << "the library loads without warnings";
  // The place of a letter in this string is its type number, and names runs in the same order: A
  // is 1 and ALA, W is 19 and TRP.
  const std::string codes = "ACDEFGHIKLMNPQRSTVWY";
  const Strings names = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU",
                         "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(INT2CHR(i), codes.substr(i - 1, 1)) << i;
    EXPECT_EQ(INT2STR(i), names[i - 1]) << i;
    // For the twenty amino acids, going from number to code and back must return the same number
    // in all three code forms. That does not hold for later types, such as 26, whose first name is
    // HIS and leads back to 7.
    EXPECT_EQ(ICHR2INT(INT2CHR(i)), i);
    EXPECT_EQ(ISTR2INT(INT2STR(i)), i);
    EXPECT_EQ(ICRM2INT(INT2CRM(i)), i);
    EXPECT_FALSE(IS_HETATM(INT2STR(i)));
  }
  // The gap type follows directly on the twenty amino acids, and other tests here use the literal
  // 21 for it.
  EXPECT_EQ(RESIDUES_COMMON::IGAPTYP, 21);
  EXPECT_EQ(RESIDUES_COMMON::GAP1, "-");
  EXPECT_EQ(RESIDUES_COMMON::BRK1, "/");
  EXPECT_EQ(RESIDUES_COMMON::IGLYTYP, 6);
  EXPECT_EQ(RESIDUES_COMMON::ICYSTYP, 2);
  EXPECT_EQ(RESIDUES_COMMON::IPROTYP, 13);
  // Water, break and block have no fixed place; they are found by name when the library is read.
  // Water must still lie above 27, since 26 and 27 are the histidine forms HSE and HSP, which are
  // not HETATM.
  EXPECT_GT(RESIDUES_COMMON::IWATTYP, 27);
  EXPECT_GT(RESIDUES_COMMON::IBRKTYP, 0);
  EXPECT_GT(RESIDUES_COMMON::IBLKTYP, 0);
  EXPECT_GT(ICHR2INT("B"), 0);
  EXPECT_GT(ICHR2INT("Z"), 0);
  // Every patch of the topology library has a type under its own name.
  for (const char* patch : {"NTER", "CTER", "GLYP", "PROP", "DISU", "ACE ", "CT2 ", "CT3 "})
    EXPECT_GT(ICRM2INT(patch), 0) << patch;
  // Topology names are unique, so every topology name finds its own type.
  for (int i = 1; i <= RESIDUES_COMMON::NRESTYP; ++i) EXPECT_EQ(ICRM2INT(INT2CRM(i)), i) << INT2CRM(i);
}

TEST_F(ResidueTypes, ConversionsInEveryDirection) {
  using Conv = std::function<std::string(std::string_view)>;
  // One row is one conversion: the function, its input and the exact text wanted, including
  // trailing blanks, since topology names fill 4 characters.
  struct Case {
    const char* what;
    Conv f;
    const char* in;
    const char* want;
  };
  // Going through one letter loses detail: HSE gives H, but H gives HIS or HSD, the first type
  // with that letter. Case matters, as W is tryptophan, w is water and h is unknown. Unknown input
  // gives X, UNK or "UNK " according to the form wanted.
  const Case cases[] = {
      {"STR2CHR", STR2CHR, "ALA", "A"},      {"STR2CHR", STR2CHR, "HSE", "H"},
      {"STR2CHR", STR2CHR, "HOH", "w"},      {"STR2CHR", STR2CHR, "MSE", "M"},
      {"STR2CHR", STR2CHR, "XYZ", "X"},      {"STR2CHR", STR2CHR, "ALA ", "A"},
      {"STR2CRM", STR2CRM, "HIS", "HSD "},   {"STR2CRM", STR2CRM, "HSE", "HSE "},
      {"STR2CRM", STR2CRM, "HOH", "TIP3"},   {"STR2CRM", STR2CRM, "WAT", "TIP3"},
      {"STR2CRM", STR2CRM, "XYZ", "UNK "},   {"CRM2STR", CRM2STR, "HSD ", "HIS"},
      {"CRM2STR", CRM2STR, "HSP", "HIS"},    {"CRM2STR", CRM2STR, "TIP3", "HOH"},
      {"CRM2STR", CRM2STR, "QQQQ", "UNK"},   {"CRM2CHR", CRM2CHR, "HSE ", "H"},
      {"CRM2CHR", CRM2CHR, "GAP ", "-"},     {"CRM2CHR", CRM2CHR, "QQQQ", "X"},
      {"CHR2STR", CHR2STR, "W", "TRP"},      {"CHR2STR", CHR2STR, "H", "HIS"},
      {"CHR2STR", CHR2STR, "/", "BRK"},      {"CHR2STR", CHR2STR, "?", "UNK"},
      {"CHR2CRM", CHR2CRM, "H", "HSD "},     {"CHR2CRM", CHR2CRM, "w", "TIP3"},
      {"CHR2CRM", CHR2CRM, "?", "UNK "},     {"CHR2CRM", CHR2CRM, "h", "UNK "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.want) << c.what << "(" << c.in << ")";

  // Type 26 lists HIS before HSE, so HSE finds 26 while the name read back is HIS. HIS itself also
  // stands in type 7, which comes first in the scan.
  EXPECT_EQ(ISTR2INT("HSE"), 26);
  EXPECT_EQ(INT2STR(26), "HIS") << "the first name of the list is the PDB name";
  EXPECT_EQ(ISTR2INT("HIS"), 7) << "the earlier type wins";
  EXPECT_EQ(ICHR2INT("H"), 7);
  EXPECT_EQ(ISTR2INT("HS"), 0) << "a name matches whole words only";
  EXPECT_EQ(ICRM2INT("HSD"), 7) << "topology names compare with trailing blanks ignored";
  // Numbers outside 1..NRESTYP give the unknown code. The bound is the number of types read, as
  // the NRESTYP + 1 case shows, and not the size of the table.
  EXPECT_EQ(INT2CHR(0), "X");
  EXPECT_EQ(INT2STR(151), "UNK");
  EXPECT_EQ(INT2CRM(-1), "UNK ");
  EXPECT_EQ(INT2STR(RESIDUES_COMMON::NRESTYP + 1), "UNK");
  EXPECT_EQ(IEDSM2INT("ALA  "), 0) << "no reader fills the extended codes";
}

TEST_F(ResidueTypes, ArrayConversionsFillEachElementToItsLength) {
  const Strings names = {"ALA", "HSE", "XYZ"};
  // The length an element has on entry is the length its result gets. The lists differ in width
  // for that reason, and unsized, made of empty strings, takes a name at its natural length.
  Strings one(3, " "), four(3, "    "), three(3, "   "), unsized(3);
  // Starts at -5 so that the 0 for the unknown name XYZ is seen to be written and not left over.
  Ints idx(3, -5);
  STR2CHRN(names, one, 3);
  EXPECT_EQ(one, (Strings{"A", "H", "X"}));
  STR2CRMN(names, four, 3);
  EXPECT_EQ(four, (Strings{"ALA ", "HSE ", "UNK "}));
  STR2INTN(names, idx, 3);
  EXPECT_EQ(idx, (Ints{1, 26, 0}));
  // The input is the list STR2CRMN filled above, so the order of these calls matters. HSE comes
  // back as HIS, and "UNK " as UNK.
  CRM2STRN(four, three, 3);
  EXPECT_EQ(three, (Strings{"ALA", "HIS", "UNK"}));
  CRM2CHRN(four, one, 3);
  EXPECT_EQ(one, (Strings{"A", "H", "X"}));
  CHR2STRN(Strings{"W", "-", "?"}, three, 3);
  EXPECT_EQ(three, (Strings{"TRP", "GAP", "UNK"}));
  CHR2INTN(Strings{"W", "-", "?"}, idx, 3);
  EXPECT_EQ(idx, (Ints{19, 21, 0}));
  INT2STRN(Ints{1, 0, 19}, unsized, 3);
  EXPECT_EQ(unsized, (Strings{"ALA", "UNK", "TRP"}));
  // Ten-character elements take a one-letter code followed by nine blanks, also for type 200,
  // which does not exist.
  Strings wide(2, "          ");
  INT2CHRN(Ints{19, 200}, wide, 2);
  EXPECT_EQ(wide, (Strings{"W         ", "X         "}));
  // Only n elements change.
  Strings partial = {"?", "?"};
  // With n = 1 the second element must keep its "?".
  STR2CHRN(names, partial, 1);
  EXPECT_EQ(partial, (Strings{"A", "?"}));
}

TEST_F(ResidueTypes, GapBreakAndHetatmTests) {
  // The break type is looked up rather than written as a number, since its place depends on the
  // library.
  const int iwat = RESIDUES_COMMON::IWATTYP, ibrk = RESIDUES_COMMON::IBRKTYP;
  EXPECT_TRUE(NOTIAA(21));
  EXPECT_TRUE(NOTIAA(ibrk));
  EXPECT_FALSE(NOTIAA(1));
  // Type 0, the unknown residue, is neither a gap nor a break; the letter "?" and the name XYZ
  // below follow the same rule.
  EXPECT_FALSE(NOTIAA(0));
  EXPECT_TRUE(NOTAA1("-"));
  EXPECT_TRUE(NOTAA1("/"));
  EXPECT_FALSE(NOTAA1("A"));
  EXPECT_FALSE(NOTAA1("?"));
  EXPECT_TRUE(NOTAA3("GAP"));
  EXPECT_TRUE(NOTAA3("BRK"));
  EXPECT_FALSE(NOTAA3("XYZ"));
  EXPECT_TRUE(NOTAA4("BRK "));
  EXPECT_FALSE(NOTAA4("ALA "));

  struct Case { const char* name; bool het; };
  // The split is not a plain threshold: 25 is a HETATM, 26 and 27 are not, and water above them is
  // again. MSE counts as a HETATM although its one-letter code is M, and unknown names do not
  // count.
  const Case cases[] = {
      {"BLK", true},  // index 25
      {"HSE", false}, {"HSP", false},  // 26, 27
      {"BRK", true},  {"HOH", true},   {"HEM", true}, {"MSE", true},
      {"ALA", false}, {"UNK", false},  {"XYZ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IS_HETATM(c.name), c.het) << c.name;
  EXPECT_EQ(ISTR2INT("BLK"), 25);
  EXPECT_TRUE(IS_HETATM4("TIP3"));
  EXPECT_FALSE(IS_HETATM4("HSP "));
  EXPECT_GT(iwat, 27);
  // IS_HETATMN takes positions in this list, counted from 1, so index 2 is the water. In the
  // second call below it stands third while n is 2.
  const Strings model = {"ALA", "HOH", "GLY"};
  EXPECT_TRUE(IS_HETATMN(model, Ints{1, 2}, 2));
  EXPECT_FALSE(IS_HETATMN(model, Ints{1, 3, 2}, 2)) << "only the first n of the list count";
  EXPECT_FALSE(IS_HETATMN(model, Ints{0, 9}, 2)) << "indices outside the names are skipped";
}

TEST(ResidueIdentifiers, ComparisonTable) {
  using Eqv = bool (*)(std::string_view, std::string_view, std::string_view, std::string_view);
  struct Case { const char* what; Eqv f; const char* r1; const char* c1; const char* r2; const char* c2; bool want; };
  // The three functions differ in their wildcards. RESEQV2 has none: "@" is an ordinary chain
  // there, though a number field may list several words, so "10 11 12" matches 11 but 101 does not
  // match 10. RESEQV3 lets chain "@" on either side match any chain. RESEQV1 also lets the number
  // "@@@@@" match any number, while the chains must still agree: "@@@@@" in A does not match 1 in
  // B. An empty number matches nothing, not even another empty one.
  const Case cases[] = {
      {"RESEQV2", RESEQV2, "10", "A", "  10", "A", true},
      {"RESEQV2", RESEQV2, "10   ", "A", "10", "A", true},
      {"RESEQV2", RESEQV2, "10", "A", "10", "B", false},
      {"RESEQV2", RESEQV2, "10 11 12", "A", "11", "A", true},
      {"RESEQV2", RESEQV2, "101", "A", "10", "A", false},
      {"RESEQV2", RESEQV2, "10", "", "10", " ", true},
      {"RESEQV2", RESEQV2, "10", "@", "10", "B", false},
      {"RESEQV2", RESEQV2, "", "A", "", "A", false},
      {"RESEQV3", RESEQV3, "10", "@", "10", "B", true},
      {"RESEQV3", RESEQV3, "10", "A", "10", "@", true},
      {"RESEQV3", RESEQV3, "10", "A", "10", "B", false},
      {"RESEQV3", RESEQV3, "10", "@", "11", "@", false},
      {"RESEQV3", RESEQV3, "@@@@@", "A", "10", "A", false},
      {"RESEQV1", RESEQV1, "@@@@@", "A", "77", "A", true},
      {"RESEQV1", RESEQV1, "77", "@", "@@@@@", "Q", true},
      {"RESEQV1", RESEQV1, "77", "A", "78", "A", false},
      {"RESEQV1", RESEQV1, "@@@@@", "A", "1", "B", false},
      {"RESEQV1", RESEQV1, "12A", "A", "12A", "A", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.f(c.r1, c.c1, c.r2, c.c2), c.want)
        << c.what << "('" << c.r1 << "','" << c.c1 << "','" << c.r2 << "','" << c.c2 << "')";
}

// FIXSEQ replaces codes that are not standard residues, in the sequence and in the alignment
// together: B becomes N (12), Z becomes Q (14) and water becomes G (6). The two views must stay in
// step, so both are checked.
TEST_F(ResidueTypes, FixseqCleansSequenceAndAlignment) {
  // Residues B A Z w at columns 2 4 5 7 of "-B-AZ/w".
  Ints types = {ICHR2INT("B"), 1, ICHR2INT("Z"), RESIDUES_COMMON::IWATTYP};
  Strings codes = {"B", "A", "Z", "w"};
  // Columns count from 1: the water, residue 4, stands in column 7. Through this list a changed
  // residue reaches its letter in the alignment.
  Ints positions = {2, 4, 5, 7};
  Strings aln = {"-", "B", "-", "A", "Z", "/", "w"};
  Ints coltypes = {21, 22, 21, 1, 23, RESIDUES_COMMON::IBRKTYP, RESIDUES_COMMON::IWATTYP};
  FIXSEQ(types, 4, coltypes, 7, aln, codes, positions);
  EXPECT_EQ(types, (Ints{12, 1, 14, 6}));
  EXPECT_EQ(codes, (Strings{"N", "A", "Q", "G"}));
  EXPECT_EQ(aln, (Strings{"-", "N", "-", "A", "Q", "-", "G"}));
  // The break in column 6 turns into a gap letter, but its column type becomes 0 and not the gap
  // type 21.
  EXPECT_EQ(coltypes[5], 0);
  EXPECT_EQ(coltypes[3], 1) << "column types other than breaks stay";
}

TEST_F(ResidueTypes, FixseqWithoutAmbiguityCodesLeavesUnknownResidues) {
  // Without a B entry the type looked up for B is 0, the same number an unknown residue carries. A
  // comparison that did not rule out 0 would take every unknown residue for a B and rewrite it.
  READ_RESTYP_LIB(11, kData + "no_bz.lib");
  ASSERT_EQ(ICHR2INT("B"), 0);
  Ints types = {0, 1};
  Strings codes = {"B", "A"};
  Strings aln = {"B", "A"};
  Ints coltypes = {0, 1};
  FIXSEQ(types, 2, coltypes, 2, aln, codes, Ints{1, 2});
  EXPECT_EQ(types, (Ints{0, 1})) << "type 0 must not become asparagine";
  EXPECT_EQ(codes, (Strings{"B", "A"}));
  EXPECT_EQ(aln, (Strings{"B", "A"}));
}

// ---------------------------------------------------------------------------
// Reading residue-type libraries.
// ---------------------------------------------------------------------------

TEST_F(ResidueTypes, RecordFieldRules) {
  // The small library replaces the shipped one in the same tables, so the checks below see only
  // its records.
  READ_RESTYP_LIB(11, kData + "fields.lib");
  ASSERT_EQ(RESIDUES_COMMON::NRESTYP, 5) << "the comment line is not counted";
  struct Want { const char* names; const char* code; const char* topo; };
  // The expected fields in record order: names, one-letter code, topology name. They are held in
  // 25, 1 and 4 characters, and longer text is cut without failing the read.
  const Want want[] = {
      {"ALA", "A", "ALA "},
      {"HIS HSD HSE", "H", "HSD "},
      {"ASX ASN ASP ABC DEF GHI J", "A", "ABCD"},  // cut at 25; "AB" -> A; "ABCDE" -> ABCD
      {"NOCLOSE", "N", "    "},                  // no bar after the topology name
      {"", " ", "    "},                         // a single bar: every field empty
  };
  for (int i = 1; i <= 5; ++i) {
    // fit cuts or fills the expected names to 25 characters, the width in which the table keeps
    // them.
    EXPECT_EQ(RESIDUES_COMMON::BRKRES(i), velk::fit(want[i - 1].names, 25)) << i;
    EXPECT_EQ(RESIDUES_COMMON::MODRES(i), want[i - 1].code) << i;
    EXPECT_EQ(RESIDUES_COMMON::CHMRES(i), want[i - 1].topo) << i;
  }
  EXPECT_EQ(ISTR2INT("HSE"), 2);
  EXPECT_EQ(INT2STR(2), "HIS");
  EXPECT_EQ(ISTR2INT("TRP"), 0) << "reading again replaces the earlier library";
  // Every required type is missing here and reported by name.
  auto lines = unit6();
  // The blank before the name in the fragment keeps it from matching inside a longer word; the
  // count of 1 also rules out a second report.
  for (const char* name : {"GAP", "GLY", "HOH", "CYS", "PRO", "BRK", "BLK"})
    EXPECT_EQ(count_lines(lines, "inires", std::string(" ") + name), 1) << name;
  // A required type that is missing leaves index 0 and the letter X. Since 0 is also the number of
  // an unknown residue, NOTIAA must not compare with it blindly, or each unknown residue would
  // pass for a gap.
  EXPECT_EQ(RESIDUES_COMMON::IGAPTYP, 0);
  EXPECT_EQ(RESIDUES_COMMON::GAP1, "X");
  EXPECT_FALSE(NOTIAA(0));
}

// ICHR2INT answers a one-character code from a table built per library
// read; it must give the scan's answer for every byte: the first of types
// sharing a letter, the first blank entry for a blank, 0 for no entry.
TEST_F(ResidueTypes, OneLetterLookupMatchesTheScanForEveryByte) {
  // The reference answer: a plain search through the codes. The span ends at NRESTYP, since the
  // table has room for more types than were read.
  auto scan = [](std::string_view code) {
    return STRING_ROUTINES::IFINDWORD(code, std::span<const std::string>(RESIDUES_COMMON::MODRES.data(),
                                                                        static_cast<std::size_t>(RESIDUES_COMMON::NRESTYP)),
                                      RESIDUES_COMMON::NRESTYP);
  };
  auto check_every_byte = [&](const std::string& library) {
    // All 256 values are tried, also those that are negative where char is signed; such a value
    // must be made unsigned before it can index a table.
    for (int b = 0; b < 256; ++b) {
      const std::string code(1, static_cast<char>(b));
      EXPECT_EQ(ICHR2INT(code), scan(code)) << library << " byte " << b;
      EXPECT_EQ(ICHR2INT(code + "  "), scan(code)) << library << " byte " << b << " with trailing blanks";
      const int t = scan(code);
      // The t > 0 test matters for a library without a gap or break type: their indices are then
      // 0, and each unknown letter would otherwise seem to match them.
      EXPECT_EQ(NOTAA1(code), t > 0 && (t == RESIDUES_COMMON::IGAPTYP || t == RESIDUES_COMMON::IBRKTYP))
          << library << " byte " << b;
    }
    EXPECT_EQ(ICHR2INT(""), scan("")) << library;
    EXPECT_EQ(ICHR2INT("AB"), 0) << library << ": a code longer than one letter names no type";
  };
  // The shipped library, then one where ALA and ASX share "A" and the last
  // type has a blank code; the lookup follows each reading.
  check_every_byte(kLibrary);
  EXPECT_EQ(ICHR2INT("W"), 19);
  // A second library and then the first again show that the lookup is rebuilt at each reading. A
  // table kept from before would still answer 19 for W here.
  READ_RESTYP_LIB(11, kData + "fields.lib");
  check_every_byte(kData + "fields.lib");
  EXPECT_EQ(ICHR2INT("A"), 1) << "the first of two types with the same letter";
  EXPECT_EQ(ICHR2INT(" "), 5) << "a blank finds the type with a blank code";
  EXPECT_EQ(ICHR2INT("W"), 0) << "reading a library replaces the lookup";
  READ_RESTYP_LIB(11, kLibrary);
  check_every_byte(kLibrary);
  EXPECT_EQ(ICHR2INT("W"), 19);
}

TEST_F(ResidueTypes, BlankLineAndMissingBlockResidue) {
  READ_RESTYP_LIB(11, kData + "blank_noblk.lib");
  auto lines = unit6();
  // The fragments tell the messages apart: the first belongs to the blank line, and "library:"
  // picks out the missing-type reports, of which BLK is the only one.
  EXPECT_EQ(count_lines(lines, "inires", "without a \"|\""), 1) << "message 273 for the blank line";
  EXPECT_EQ(count_lines(lines, "inires", "not in the residue-type library: BLK"), 1) << "message 255";
  EXPECT_EQ(count_lines(lines, "inires", "library:"), 1) << "no other type is missing";
  EXPECT_EQ(RESIDUES_COMMON::NRESTYP, 7) << "the blank line takes an index";
  // The blank line is record 3. It stays in the table as a type with blank names, which pushes
  // water to index 4.
  EXPECT_EQ(RESIDUES_COMMON::BRKRES(3), std::string(25, ' '));
  EXPECT_EQ(RESIDUES_COMMON::IWATTYP, 4);
  EXPECT_EQ(RESIDUES_COMMON::IBRKTYP, 7);
  EXPECT_EQ(RESIDUES_COMMON::IBLKTYP, 0);
  EXPECT_EQ(RESIDUES_COMMON::BRK1, "/");
}

TEST_F(ResidueTypes, MoreTypesThanTheTableHolds) {
  std::string text = "# 160 types\n";
  // Each record has its own name and topology name, R1 and T1 up to R160 and T160, so a lookup by
  // name tells exactly which records were kept.
  for (int i = 1; i <= 160; ++i) text += "|R" + std::to_string(i) + "|x|T" + std::to_string(i) + "|\n";
  velk_test::write_file("big.lib", text);
  IO_ROUTINES::set_control_value(7, 1, 2);  // a full table is an error: let it pass
  READ_RESTYP_LIB(11, "big.lib");
  // The table holds 150 types. The ten beyond it are dropped one by one, so R150 is found and R151
  // is not.
  EXPECT_EQ(RESIDUES_COMMON::NRESTYP, 150);
  EXPECT_EQ(ISTR2INT("R150"), 150);
  EXPECT_EQ(ISTR2INT("R151"), 0);
  EXPECT_EQ(INT2STR(151), "UNK");
  auto lines = unit6();
  EXPECT_EQ(count_lines(lines, "inires", "MRESTYP"), 10) << "each extra type is reported";
}

TEST_F(ResidueTypes, MissingLibraryEndsTheRun) {
  // EXPECT_EXIT runs the call in a child process, so its exit with status 1 does not end the test
  // program. The empty pattern accepts any error output.
  EXPECT_EXIT(READ_RESTYP_LIB(11, "no-such-restyp.lib"), ::testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------------------
// Residue and atom lookup in a small model.
// ---------------------------------------------------------------------------

// Residues (number, chain, atoms):
//   1  10 A  N CA C O CB               atoms  1-5
//   2  10 B  N CA C O                  atoms  6-9
//   3  11 A  N CA C O CB HB1 HB2 HB3   atoms 10-17
//   4  12 A  N C O          (no CA)    atoms 18-20
//   5  10 _  N CA                      atoms 21-22
class ModelLookup : public velk_test::IoTest {
 protected:
  // The last number is set to the right and the others to the left; identifiers must match
  // whichever side the blanks are on. Residues 1, 2 and 5 share the number 10 and differ only in
  // chain.
  Strings RESNUM = {"10   ", "10   ", "11   ", "12   ", "   10"};
  Strings CHAIN = {"A", "B", "A", "A", " "};
  // First atom of each residue, counted from 1. A residue ends one before the next one starts, and
  // the last ends at NATM: residue 3 covers 10 to 17.
  Ints IATMR1 = {1, 6, 10, 18, 21};
  Strings ATMNAM = {"N   ", "CA  ", "C   ", "O   ", "CB  ", "N   ", "CA  ", "C   ", "O   ", "N   ", "CA  ",
                    "C   ", "O   ", "CB  ", "HB1 ", "HB2 ", "HB3 ", "N   ", "C   ", "O   ", "N   ", "CA  "};
  // The same division seen from the atoms: the residue of each atom. It has to agree with IATMR1,
  // since some lookups use one and some the other.
  Ints IRESATM = {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 5, 5};
  const int NRES = 5, NATM = 22;

  int iresind(const char* id) { return IRESIND(id, RESNUM, CHAIN, NRES); }
};

TEST_F(ModelLookup, ResidueIdentifiers) {
  struct Case { const char* id; int want; };
  // An offset after "$" counts residues in model order, across chains: "10$2:A" starts at residue
  // 1 and ends at 3, passing chain B. It stops at the ends of the model, so -50 gives 1 and 50
  // gives 5. Without a chain, "10" means the blank chain, residue 5. Only the first character of
  // "AB" counts as the chain.
  const Case cases[] = {
      {"10:A", 1},  {"10:B", 2},      {"10", 5},       {"11:A", 3},  {"10$2:A", 3},
      {"10$-50:A", 1}, {"10$50:A", 5}, {"99:A", 0},    {"10:C", 0},  {"11:AB", 3},
      {":A", 0},    {"10 11:A", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(iresind(c.id), c.want) << c.id;

  // "!n" names a residue by its position and must lie within 1..NRES; text, zero, negative or too
  // large values give 0. An identifier without "!" is resolved in the usual way.
  const Case direct[] = {{"!4", 4}, {"  !2", 2}, {"!x", 0}, {"!37", 0}, {"!0", 0}, {"!-1", 0}, {"11:A", 3}};
  for (const auto& c : direct) EXPECT_EQ(IRESIND2(c.id, RESNUM, CHAIN, NRES), c.want) << c.id;

  std::string number(20, ' '), chain(1, ' ');
  int offset = 0;
  RESPARSE("27A$-3:B", number, chain, offset);
  EXPECT_EQ(number, velk::fit("27A", 20));
  EXPECT_EQ(chain, "B");
  EXPECT_EQ(offset, -3);
  // The same variables are used again, so the blank chain and the offset 0 show that parts absent
  // from the text are reset and not kept from the call before.
  RESPARSE("15:", number, chain, offset);
  EXPECT_EQ(number, velk::fit("15", 20));
  EXPECT_EQ(chain, " ");
  EXPECT_EQ(offset, 0);
}

TEST_F(ModelLookup, OutputFormsAndResolvedIdentifiers) {
  // Blanks inside the fields are dropped and the result is filled at the end: 7 characters for a
  // residue, 12 with the atom name. An identifier that cannot be resolved gives UNDEFD in the same
  // 7 characters.
  EXPECT_EQ(RNUMCHN("12   ", "A"), "12:A   ");
  EXPECT_EQ(ATMRESCHN("CA  ", "12   ", "A"), "CA:12:A     ");
  EXPECT_EQ(RESIND("11:A", RESNUM, CHAIN, NRES), "11:A   ");
  EXPECT_EQ(RESIND("!2", RESNUM, CHAIN, NRES), "10:B   ");
  EXPECT_EQ(RESIND("99:A", RESNUM, CHAIN, NRES), "UNDEFD ");
  EXPECT_EQ(RESIND("!99", RESNUM, CHAIN, NRES), "UNDEFD ");

  std::string number(5, ' '), chain(1, ' ');
  // The offset is worked out against the model: two on from 10:A is residue 3, which is 11:A. An
  // identifier that is not in the model comes back as its own number and chain, as 99:C shows.
  RESPARSE2("10$2:A", RESNUM, CHAIN, NRES, number, chain);
  EXPECT_EQ(number, "11   ");
  EXPECT_EQ(chain, "A");
  RESPARSE2("99:C", RESNUM, CHAIN, NRES, number, chain);
  EXPECT_EQ(number, "99   ");
  EXPECT_EQ(chain, "C");

  // The -1 start values show that the unknown identifier writes a 0 in its own place and does not
  // shift the others.
  Ints out(3, -1);
  IRESINDA(Strings{"11:A", "77:Q", "10:B"}, 3, RESNUM, CHAIN, NRES, out);
  EXPECT_EQ(out, (Ints{3, 0, 2}));
  EXPECT_EQ(count_lines(unit6(), "iresind", "77:Q"), 1) << "message 277 names the identifier";
}

TEST_F(ModelLookup, AtomIdentifiers) {
  int ires = -1;
  // The text is split at its first colon into atom and residue. The residue comes back in ires
  // even when the atom is not found, so CB:10:B gives atom 0 with ires 2, while an unknown residue
  // gives 0 for both.
  EXPECT_EQ(INDXATM2("CA:10:A", RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires), 2);
  EXPECT_EQ(ires, 1);
  EXPECT_EQ(INDXATM2("CA:10:B", RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires), 7);
  EXPECT_EQ(INDXATM2("CB:10:B", RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires), 0);
  EXPECT_EQ(ires, 2);
  EXPECT_EQ(INDXATM2("CA:12:A", RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires), 0);
  EXPECT_EQ(INDXATM2("CA:99:A", RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires), 0);
  EXPECT_EQ(ires, 0);
  // An atom or residue that does not exist is a silent 0. Messages are kept for malformed text,
  // with the atom or the residue part absent, as in the two calls that follow.
  EXPECT_EQ(count_lines(unit6(), "indxatm", ""), 0);
  EXPECT_EQ(INDXATM2("CA", RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires), 0);
  EXPECT_EQ(INDXATM2(":10:A", RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires), 0);
  EXPECT_EQ(count_lines(unit6(), "indxatm", "ATOM:RESIDUE"), 2) << "message 278 for each";

  Ints atoms(3, -1);
  bool all = true;
  // "O:10" means residue 5 in the blank chain, which has just N and CA. One missing atom is enough
  // to clear the flag.
  INDXATM2N(Strings{"N:11:A", "CB:10:A", "O:10"}, 3, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, atoms, all);
  EXPECT_EQ(atoms, (Ints{10, 5, 0}));
  EXPECT_FALSE(all);
  // The flag enters as false and must be set afresh; the count of 2 leaves the third element out
  // of it.
  INDXATM2N(Strings{"N:11:A", "CA:10"}, 2, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, atoms, all);
  EXPECT_TRUE(all);

  // Restraint-file form: "#" stands for one digit.
  Ints found(8, 0);
  int count = -1;
  // "HB#" stands for HB1, HB2 and HB3, atoms 15 to 17. "H#" finds none of them, since it allows
  // one character after the H and they have two.
  INDXATM3("HB#:11:A", 8, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, found, count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ((Ints{found[0], found[1], found[2]}), (Ints{15, 16, 17}));
  INDXATM3("  CB:11:A", 8, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, found, count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(found[0], 14);
  INDXATM3("H#:11:A", 8, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, found, count);
  EXPECT_EQ(count, 0) << "the pattern matches in length";
  INDXATM3("HB#:99:A", 8, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, found, count);
  EXPECT_EQ(count, 0);
  // Three atoms match but there is room for two: the search must stop at the limit and return the
  // count actually stored.
  Ints small(2, 0);
  INDXATM3("HB#:11:A", 2, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, small, count);
  EXPECT_EQ(count, 2) << "never more than the caller's room";
  EXPECT_EQ(small, (Ints{15, 16}));
}

TEST_F(ModelLookup, ResidueRangesAndPerResidueLookup) {
  // The number of atoms is the distance to the next residue's first atom, 6 - 1 = 5. Residue 5 has
  // no successor, so NATM closes it: 22 - 21 + 1 = 2.
  EXPECT_EQ(NATMRES(IATMR1, 1, NRES, NATM), 5);
  EXPECT_EQ(NATMRES(IATMR1, 5, NRES, NATM), 2) << "the last residue counts up to NATM";
  EXPECT_EQ(IATMR2(IATMR1, NRES, NATM, 3), 17);
  EXPECT_EQ(IATMR2(IATMR1, NRES, NATM, 5), 22);
  Ints last(3, 0);
  // The last atoms are returned in list order, for the listed residues alone: 5, 17 and 22.
  NEWIATMS2(Ints{1, 3, 5}, 3, IATMR1, NRES, NATM, last);
  EXPECT_EQ(last, (Ints{5, 17, 22}));

  EXPECT_EQ(INDXATM("CB", 3, ATMNAM, IATMR1, NRES, NATM), 14);
  EXPECT_EQ(INDXATM(" CB ", 1, ATMNAM, IATMR1, NRES, NATM), 5);
  EXPECT_EQ(INDXATM("CB", 2, ATMNAM, IATMR1, NRES, NATM), 0);
  // Residue 6 lies beyond NRES, so the answer is 0 without a look at its first atom.
  EXPECT_EQ(INDXATM("CA", 6, ATMNAM, IATMR1, NRES, NATM), 0);

  Ints ca(5, -1), cb(5, -1);
  FNDATMI(5, NATM, ATMNAM, IATMR1, "CA", ca);
  // Residue 4 has no CA and gets 0, with a warning since CA belongs to the main chain. The missing
  // CB atoms of residues 2, 4 and 5 below are normal and stay silent.
  EXPECT_EQ(ca, (Ints{2, 7, 11, 0, 22}));
  EXPECT_EQ(count_lines(unit6(), "fndatmi", "CA"), 1) << "message 285 for a missing main-chain atom";
  FNDATMI(5, NATM, ATMNAM, IATMR1, "CB", cb);
  EXPECT_EQ(cb, (Ints{5, 0, 14, 0, 0}));
  EXPECT_EQ(count_lines(unit6(), "fndatmi", ""), 1) << "no message for a side-chain atom";
  Ints bad(2, -1);
  // A first atom of 0 is not a valid index, so residue 1 is reported and gets 0. The next residue
  // is still searched, over atoms 21 to 22.
  FNDATMI(2, NATM, ATMNAM, Ints{0, 21}, "CA", bad);
  EXPECT_EQ(bad, (Ints{0, 22}));
  EXPECT_EQ(count_lines(unit6(), "fndatmi", ""), 3) << "message 284 for the bad entry, then 285";

  // Main-chain names include the terminal oxygen OT1. A blank name is not one of them.
  EXPECT_TRUE(MNCH_ATOM("OT1"));
  EXPECT_TRUE(MNCH_ATOM("CA  "));
  EXPECT_FALSE(MNCH_ATOM("CB"));
  EXPECT_FALSE(MNCH_ATOM("    "));
}

TEST_F(ModelLookup, AtomReferences) {
  struct Case { const char* ref; Ints list; int ires; const char* name; };
  // The number before the colon picks an entry of the list, and the sign then shifts it: "-" by
  // -1, "+" by 1, "#" by 2, "*" by 0. So "2:-C" gives 9 - 1 = 8. A digit without a colon is
  // accepted too, as in "2SG", but "1HB", and "2HB" with a one-entry list, remain hydrogen names.
  // Position 3 of 2 gives 0.
  const Case cases[] = {
      {"2:-C   ", {5, 9}, 8, "C"},  {"+N     ", {5, 9}, 6, "N"},     {"#N     ", {5, 9}, 7, "N"},
      {"*CA    ", {5, 9}, 5, "CA"}, {"0:CA   ", {5, 9}, 5, "0:CA"},  {"CA     ", {5, 9}, 5, "CA"},
      {"2:SG   ", {5, 9}, 9, "SG"}, {"2SG    ", {5, 9}, 9, "SG"},    {"2CB ", {5, 9}, 9, "CB"},
      {"1HB    ", {5, 9}, 5, "1HB"}, {"2HB    ", {5}, 5, "2HB"},     {"1:-C   ", {5, 9}, 4, "C"},
      {"3:CA   ", {5, 9}, 0, ""},
  };
  for (const auto& c : cases) {
    std::string name(7, ' ');
    int ires = -1;
    ATMPARSE(c.ref, c.list, static_cast<int>(c.list.size()), name, ires);
    EXPECT_EQ(ires, c.ires) << c.ref;
    // When no residue results, the name is not checked.
    if (c.ires > 0) {
      EXPECT_EQ(velk::trimmed(name), c.name) << c.ref;
    }
  }
  EXPECT_EQ(count_lines(unit6(), "atmpars", "beyond"), 1) << "message 283 for position 3 of 2";

  std::string name(7, ' ');
  int k = -1, shift = -9;
  // ATMPARSE2 returns the position and the shift separately and needs no list, so 12 is not
  // checked against a length here.
  ATMPARSE2("12:#HG1 ", name, k, shift);
  EXPECT_EQ(k, 12);
  EXPECT_EQ(shift, 2);
  EXPECT_EQ(name, "HG1    ");

  int ires = 0, iatm = 0;
  // The shift follows model order, so "+" from residue 1 leads to residue 2 although that one is
  // in another chain.
  IATINT("+CA    ", ATMNAM, NATM, IATMR1, Ints{1}, 1, NRES, ires, iatm);
  EXPECT_EQ(ires, 2);
  EXPECT_EQ(iatm, 7);
  IATINT("-CA    ", ATMNAM, NATM, IATMR1, Ints{1}, 1, NRES, ires, iatm);
  EXPECT_EQ(iatm, 0) << "no residue before the first";
  // This variant finds the atom through the residue number of each atom, and so takes IRESATM
  // where IATINT takes IATMR1. Entry 2 of the list is residue 3, whose CB is atom 14.
  I2ATINT("2:CB   ", ATMNAM, NATM, IRESATM, Ints{1, 3}, 2, NRES, ires, iatm);
  EXPECT_EQ(iatm, 14);
  I2ATINT("+CB    ", ATMNAM, NATM, IRESATM, Ints{5}, 1, NRES, ires, iatm);
  // The shifted residue number is handed back even though it is past the end; the atom index of 0
  // is what tells the caller.
  EXPECT_EQ(ires, 6);
  EXPECT_EQ(iatm, 0) << "beyond the last residue";

  Ints atoms(4, -1);
  bool all = false;
  // The four references resolve to N and CA of residue 1, CB of the second listed residue, 3, and
  // N of the residue after 1, which gives 1, 2, 14 and 6.
  FNDATMS(ATMNAM, IRESATM, IATMR1, NATM, NRES, Strings{"N   ", "CA  ", "2CB ", "+N  "}, 4, Ints{1, 3}, 2, false,
          atoms, all);
  EXPECT_EQ(atoms, (Ints{1, 2, 14, 6}));
  EXPECT_TRUE(all);
  // The flag is true from the call before, so the false below shows that the blank reference
  // cleared it.
  FNDATMS(ATMNAM, IRESATM, IATMR1, NATM, NRES, Strings{"N   ", "    "}, 2, Ints{1}, 1, true, atoms, all);
  EXPECT_EQ(atoms[0], 1);
  EXPECT_EQ(atoms[1], 0);
  EXPECT_FALSE(all);
  EXPECT_EQ(count_lines(unit6(), "fndatms", ""), 1) << "message 247 for the blank reference";
}

TEST_F(ModelLookup, CompareAtomLists) {
  COMPATM(Strings{"CA  ", "N   "}, Strings{"CA  ", "N   "}, 2, 2);
  EXPECT_EQ(count_lines(unit6(), "compatm", ""), 0);
  COMPATM(Strings{"CA  ", "N   "}, Strings{"CA  ", "C   "}, 2, 2);
  // Equal lists wrote nothing, so the single line comes from the second comparison. It holds the
  // position and both names.
  auto lines = unit6();
  ASSERT_EQ(count_lines(lines, "compatm", ""), 1);
  EXPECT_EQ(count_lines(lines, "compatm", "2 N C"), 1);
  // The first three names agree; the difference in length alone has to be reported.
  COMPATM(Strings{"CA", "N", "C"}, Strings{"CA", "N", "C", "O"}, 3, 4);
  EXPECT_EQ(count_lines(unit6(), "compatm", "4       3"), 1) << "the second length first";
}

// ---------------------------------------------------------------------------
// Atom naming conventions.
// ---------------------------------------------------------------------------

TEST_F(ResidueTypes, ResidueNamesBetweenPdbAndTopologyForms) {
  const Strings pdbres = {"HIS ", "XYZ ", "HOH ", "ALA "};
  const Strings pdbatm = {"N   ", "CA  ", "OH2 ", "CB  "};
  // This list ties atoms to residues. Residue 2 has no atom, yet its name is converted like the
  // others.
  const Ints iresatm = {1, 1, 3, 4};
  Strings crmres(4, "    "), crmatm(4, "    ");
  PDB2CRM(pdbres, iresatm, pdbatm, 4, 4, crmres, crmatm);
  EXPECT_EQ(crmres, (Strings{"HSD ", "UNK ", "TIP3", "ALA "}));
  EXPECT_EQ(crmatm, pdbatm);

  Strings backres(4, "    "), backatm(4, "    ");
  // The way back is not exact: HSE and HSD both become HIS, so the histidine form is lost. Atom
  // names pass through unchanged in both directions.
  CRM2PDB(Strings{"HSE ", "QQQQ", "TIP3", "HSD "}, iresatm, crmatm, 4, 4, backres, backatm);
  EXPECT_EQ(backres, (Strings{"HIS ", "UNK ", "HOH ", "HIS "}));
  EXPECT_EQ(backatm, pdbatm);

  std::string r(4, ' '), a(4, ' ');
  // The calls for a single atom fill the names to 4 characters but do not translate them: GETPDB
  // leaves HSD as it is, unlike CRM2PDB above.
  GETCHRM("ALA", "CA", r, a);
  EXPECT_EQ(r, "ALA ");
  EXPECT_EQ(a, "CA  ");
  GETPDB("HSD ", "HD1 ", r, a);
  EXPECT_EQ(r, "HSD ");
  EXPECT_EQ(a, "HD1 ");
}

TEST(AtomNaming, ElementDefaultsHydrogensAlphaCarbonsAndWildcards) {
  struct Type { const char* name; const char* type; };
  // The default follows the first letter after leading blanks. A name that starts with a digit or
  // an unlisted letter, or is blank, takes the plain carbon type, so 1HB gives C and not H.
  const Type types[] = {{" CB ", "CT2 "}, {"NZ", "N   "}, {"FE", "C   "}, {"1HB", "C   "},
                        {"OG1", "O   "},  {"HA", "H   "}, {"SG", "S   "}, {"    ", "C   "}};
  for (const auto& t : types) {
    std::string out(4, ' ');
    DIUP2CRM(t.name, out);
    EXPECT_EQ(out, t.type) << "'" << t.name << "'";
  }

  struct Flag { const char* name; bool want; };
  // A hydrogen starts with H, or with a digit directly followed by H. The digit form must begin in
  // the first column, so " 1HB" is not recognised while " HA " is.
  const Flag hydrogens[] = {{"HA", true},  {" HA ", true}, {"1HB", true}, {"2HG1", true},
                            {"CA", false}, {"NH1", false}, {" 1HB", false}, {"", false}};
  for (const auto& h : hydrogens) EXPECT_EQ(ISHYDROGEN(h.name), h.want) << "'" << h.name << "'";
  const Flag alphas[] = {{"CA", true}, {" CA ", true}, {"CA  ", true}, {"CA1", false}, {"C", false}, {"CB", false}};
  for (const auto& c : alphas) EXPECT_EQ(ISALPHACARBON(c.name), c.want) << "'" << c.name << "'";

  EXPECT_TRUE(ATMXEQV("X", "CT1"));
  EXPECT_TRUE(ATMXEQV("X   ", "CT1 "));
  // The wildcard X works in the first argument only. ATMEQVF and ATMSEQV below treat X as an
  // ordinary name.
  EXPECT_FALSE(ATMXEQV("CT1", "X"));
  EXPECT_TRUE(ATMXEQV("CT1 ", "CT1"));
  EXPECT_FALSE(ATMEQVF("X", "CT1"));
  EXPECT_TRUE(ATMEQVF("CT1 ", "CT1"));
  EXPECT_FALSE(ATMSEQV("X", "CT1"));

  EXPECT_TRUE(CHNBRK(17, Ints{5, 17, 22}, 3));
  // 22 is in the list, but in third place, and only the first 2 entries count.
  EXPECT_FALSE(CHNBRK(22, Ints{5, 17, 22}, 2));
  EXPECT_FALSE(CHNBRK(3, Ints{}, 0));
}

// Atom types by IUPAC name: a topology entry for type 1 with CA (CT1) and O.
class AtomTypes : public ResidueTypes {
 protected:
  void SetUp() override {
    ResidueTypes::SetUp();
    // The radii and topology tables are shared with the rest of the program, so what the setup
    // overwrites is saved here and put back by TearDown.
    saved_nvdw_ = RADII_COMMON::NVDWTYP;
    saved_vdw_ = RADII_COMMON::VDWATM;
    saved_nrtl_ = TOPOL_COMMON::NRTL;
    saved_natmrt_ = TOPOL_COMMON::NATMRT;
    saved_atiup_ = TOPOL_COMMON::ATIUPRT;
    saved_atres_ = TOPOL_COMMON::ATRESRT;
    // Four atom types, in the order the tests expect as numbers: CT1 is 1, CT2 is 2, O is 3 and N
    // is 4. There is no type H, so a hydrogen can end only as type 0.
    RADII_COMMON::NVDWTYP = 4;
    RADII_COMMON::VDWATM(1) = "CT1 ";
    RADII_COMMON::VDWATM(2) = "CT2 ";
    RADII_COMMON::VDWATM(3) = "O   ";
    RADII_COMMON::VDWATM(4) = "N   ";
    // One topology entry, for residue type 1. The first index is the atom, the second the entry.
    TOPOL_COMMON::NRTL = 1;
    TOPOL_COMMON::NATMRT(1) = 2;
    TOPOL_COMMON::ATIUPRT(1, 1) = "CA  ";
    TOPOL_COMMON::ATRESRT(1, 1) = "CT1 ";
    TOPOL_COMMON::ATIUPRT(2, 1) = "O   ";
    TOPOL_COMMON::ATRESRT(2, 1) = "O   ";
  }
  void TearDown() override {
    RADII_COMMON::NVDWTYP = saved_nvdw_;
    RADII_COMMON::VDWATM = saved_vdw_;
    TOPOL_COMMON::NRTL = saved_nrtl_;
    TOPOL_COMMON::NATMRT = saved_natmrt_;
    TOPOL_COMMON::ATIUPRT = saved_atiup_;
    TOPOL_COMMON::ATRESRT = saved_atres_;
    ResidueTypes::TearDown();
  }
  // The flag is passed by reference because IUP2CRM may set it; a test keeps it across calls to
  // see which messages repeat.
  int iup(const char* name, int t, bool& warned) {
    int type = -1;
    IUP2CRM(name, t, warned, type);
    return type;
  }
  int nmsg(const char* fragment) { return count_lines(unit6(), "iup2crm", fragment); }

  int saved_nvdw_ = 0, saved_nrtl_ = 0;
  velk::FArray<std::string, 1> saved_vdw_;
  velk::FArray<int, 1> saved_natmrt_;
  velk::FArray<std::string, 2> saved_atiup_, saved_atres_;
};

TEST_F(AtomTypes, FromTheTopologyEntry) {
  bool warned = false;
  EXPECT_EQ(iup("CA", 1, warned), 1);
  EXPECT_EQ(iup("OXT", 1, warned), 3) << "a terminal oxygen takes the element default quietly";
  EXPECT_EQ(nmsg(""), 0);
  // CB is not in the entry, so the element default CT2, type 2, is used and reported.
  EXPECT_EQ(iup("CB", 1, warned), 2);
  EXPECT_EQ(nmsg("topology entry"), 1) << "message 279";
  EXPECT_EQ(iup("HB", 1, warned), 0) << "no type H among the atom types";
  // HB adds two messages to the one for CB. Message 279 leaves the flag unset, or the second 279
  // would not appear; the test has to set the flag itself to silence it.
  EXPECT_EQ(nmsg(""), 3) << "messages 279 and 247";
  warned = true;
  EXPECT_EQ(iup("CG", 1, warned), 2);
  EXPECT_EQ(nmsg(""), 3) << "the warned flag silences 279";
  EXPECT_EQ(IACRMTYP("O"), 3);
  EXPECT_EQ(IACRMTYP("HX"), 0);
}

TEST_F(AtomTypes, AtomTypeNamesOfModelAtoms) {
  // One valid type at each end of the four, then 0 and 9, which name no type. Atom numbers outside
  // 1..4 also give UNDF.
  const Ints iattyp = {1, 4, 0, 9};
  EXPECT_EQ(ATMCHM(1, 4, iattyp), "CT1 ");
  EXPECT_EQ(ATMCHM(2, 4, iattyp), "N   ");
  EXPECT_EQ(ATMCHM(0, 4, iattyp), "UNDF");
  EXPECT_EQ(ATMCHM(3, 4, iattyp), "UNDF") << "type 0";
  EXPECT_EQ(ATMCHM(4, 4, iattyp), "UNDF") << "type beyond the atom types";
  EXPECT_EQ(ATMCHM(5, 4, iattyp), "UNDF");
  EXPECT_TRUE(ATDEFINED(1, iattyp, 4));
  EXPECT_FALSE(ATDEFINED(5, iattyp, 4));
  EXPECT_FLOAT_EQ(AMASS(std::vector<float>{12.0f, 14.0f}, 2), 14.0f);
}

TEST_F(AtomTypes, ElementDefaultsWithoutATopologyEntry) {
  bool warned = false;
  // CA becomes CT2 here and not the CT1 of the topology entry. Unlike 279, message 280 sets the
  // flag, so the NZ call below adds no second one.
  EXPECT_EQ(iup("CA", RESIDUES_COMMON::IBLKTYP, warned), 2) << "the block residue has no entry";
  EXPECT_TRUE(warned);
  EXPECT_EQ(nmsg("element defaults"), 1) << "message 280";
  EXPECT_EQ(iup("NZ", RESIDUES_COMMON::IBLKTYP, warned), 4);
  EXPECT_EQ(nmsg("element defaults"), 1) << "280 only once while the flag is set";
  // H is not among the atom types, so the default fails as well. Message 281 appears although the
  // flag is set.
  EXPECT_EQ(iup("HZ", RESIDUES_COMMON::IBLKTYP, warned), 0);
  EXPECT_EQ(nmsg("radii library"), 1) << "message 281";
  warned = false;
  EXPECT_EQ(iup("CA", 0, warned), 2);
  EXPECT_EQ(nmsg("below 1"), 1) << "message 237, then the element default";
  // With no entries the lookup for residue type 1 must fall back to the element default: CA gives
  // 2, where the entry gave 1. TearDown restores the count.
  TOPOL_COMMON::NRTL = 0;
  warned = true;
  EXPECT_EQ(iup("CA", 1, warned), 2) << "no topology library read";
}

}  // namespace
