// The profile store's files and conversions: text and binary profile files
// written and read back, the text form's limits, broken files, and the
// conversions between the current alignment and the current profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align_test_support.h"
#include "commands/read_profile_module.h"
#include "commands/write_profile_module.h"
#include "definitions/align_common.h"
#include "definitions/profile_common.h"
#include "definitions/residues_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "support/fixed_text.h"

namespace {

using velk_test::read_file;
using velk_test::write_file;

class ProfileFiles : public velk_test::AlignmentStateTest {
 protected:
  void TearDown() override {
    auto p = velk::current_profile();
    p.NSEQ = p.NPOS = p.MSEQ = p.MPOS = 0;
    velk_test::AlignmentStateTest::TearDown();
  }
  // Rows of one-letter codes ("-" gap) into the record, codes "seq<k>".
  static void fill(velk::ProfileRef p, const std::vector<std::string>& rows) {
    p.NSEQ = p.MSEQ = static_cast<int>(rows.size());
    p.NPOS = p.MPOS = static_cast<int>(rows[0].size());
    velk::resize_profile(0, p);
    for (int j = 1; j <= p.NSEQ; ++j) {
      for (int i = 1; i <= p.NPOS; ++i)
        p.PROFILE(i, j) = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, rows[j - 1][i - 1]));
      velk::assign_field(p.CODE(j), "seq" + std::to_string(j));
      velk::assign_field(p.PROTTYP(j), j == 1 ? "X" : "S");
      p.ITER(j) = j - 1;
      p.NRES(j) = 100 + j;
      p.I1RES(j) = j;
      p.I2RES(j) = 10 + j;
      p.J1RES(j) = 20 + j;
      p.J2RES(j) = 30 + j;
      p.NEQV(j) = 40 + j;
      p.FID(j) = 45.6f + j;
      p.EVALUE(j) = 3.4e-5 * j;
    }
  }
  static std::string letters(const velk::ProfileRef& p, int j) {
    std::string s;
    for (int i = 1; i <= p.NPOS; ++i) s += ATOM_RESIDUE_ROUTINES::INT2CHR(p.PROFILE(i, j));
    return s;
  }
  void write(velk::ProfileStore& s, const std::string& format) {
    WRITE_PROFILE_MODULE::WRITE_PROFILE(14, "prof.out", s.ref(), 4, -450.0f, -50.0f, 1.5f, format, "/lib/m.mat  ");
  }
};

// A profile written and read back in either form: residues, codes (cut to
// 40), types and integers come back; the text form rounds the identity to a
// whole number and the E-value to two digits; the store is sized to the
// file and keeps no database index.
TEST_F(ProfileFiles, RoundTripInBothForms) {
  for (const std::string format : {"TEXT", "BINARY"}) {
    SCOPED_TRACE(format);
    velk::ProfileStore s;
    fill(s.ref(), {"ACD-EFG", "AC-WEF-", "ACDWEFG"});
    velk::assign_field(s.CODE(2), std::string(40, 'k'));
    s.EVALUE(3) = 1e-120;
    write(s, format);
    auto p = velk::current_profile();
    fill(p, {"AAAAAAAAAA", "A", "A", "A", "A", "A", "A", "A", "A", "A"});
    for (int j = 1; j <= 10; ++j) p.IPROFILE(j) = 7;
    READ_PROFILE_MODULE::READ_PROFILE(11, 0, "prof.out", p, format);
    ASSERT_EQ(p.NSEQ, 3);
    ASSERT_EQ(p.NPOS, 7);
    EXPECT_EQ(p.MSEQ, 3);
    EXPECT_EQ(p.MPOS, 7);
    EXPECT_EQ(letters(p, 1), "ACD-EFG");
    EXPECT_EQ(letters(p, 2), "AC-WEF-");
    EXPECT_EQ(p.CODE(2), std::string(40, 'k'));
    EXPECT_EQ(velk::trimmed(p.CODE(1)), "seq1");
    EXPECT_EQ(p.PROTTYP(1), "X");
    EXPECT_EQ(p.PROTTYP(2), "S");
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(p.IPROFILE(j), 0);
      EXPECT_EQ(p.ITER(j), j - 1);
      EXPECT_EQ(p.NRES(j), 100 + j);
      EXPECT_EQ(p.I1RES(j), j);
      EXPECT_EQ(p.I2RES(j), 10 + j);
      EXPECT_EQ(p.J1RES(j), 20 + j);
      EXPECT_EQ(p.J2RES(j), 30 + j);
      EXPECT_EQ(p.NEQV(j), 40 + j);
    }
    if (format == "TEXT") {
      EXPECT_FLOAT_EQ(p.FID(1), 47.0f);
      EXPECT_DOUBLE_EQ(p.EVALUE(2), 6.8e-5);
    } else {
      EXPECT_FLOAT_EQ(p.FID(1), 46.6f);
      EXPECT_DOUBLE_EQ(p.EVALUE(2), 6.8e-5);
    }
    EXPECT_DOUBLE_EQ(p.EVALUE(3), 1e-120);
    EXPECT_EQ(error_status(), 0);
  }
}

// The text layout: counts in columns 24-29, the settings as given, the
// sequence line's fixed columns with a three-digit exponent written without
// its letter.
TEST_F(ProfileFiles, TextLayout) {
  velk::ProfileStore s;
  fill(s.ref(), {"ACD-EFG"});
  s.EVALUE(1) = 1e-120;
  write(s, "text");
  const auto lines = velk_test::lines_of(read_file("prof.out"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "# Number of sequences:      1");
  EXPECT_EQ(lines[1], "# Length of profile  :      7");
  EXPECT_EQ(lines[2], "# N_PROF_ITERATIONS  :      4");
  EXPECT_EQ(lines[3], "# GAP_PENALTIES_1D   :   -450.0   -50.0");
  EXPECT_EQ(lines[4], "# MATRIX_OFFSET      :    1.5");
  EXPECT_EQ(lines[5], "# RR_FILE            : /lib/m.mat");
  EXPECT_EQ(lines[6], "    1 " + velk::fit("seq1", 40) + " X     0   101     1    11    21    31    41   47.   0.10-119 ACD-EFG");
}

// The word "binary" in any case among other words selects the binary form;
// as part of a longer word it does not.
TEST_F(ProfileFiles, FormatKeywordIsAWholeWord) {
  struct Case {
    const char* format;
    bool binary;
  };
  for (const Case c : {Case{"BINARY", true}, Case{"fast Binary file", true}, Case{"binaryx", false},
                       Case{"TEXT", false}}) {
    SCOPED_TRACE(c.format);
    velk::ProfileStore s;
    fill(s.ref(), {"ACDE"});
    write(s, c.format);
    EXPECT_EQ(read_file("prof.out")[0] == '#', !c.binary);
  }
}

// A residue index 0 is written as "X" with message 652, and reading it
// back gives the library's index of that letter.
TEST_F(ProfileFiles, ResidueOutOfRangeIsReported) {
  velk::ProfileStore s;
  fill(s.ref(), {"ACDE"});
  s.PROFILE(2, 1) = 0;
  write(s, "text");
  EXPECT_EQ(count_msg(652), 1);
  auto p = velk::current_profile();
  READ_PROFILE_MODULE::READ_PROFILE(11, 0, "prof.out", p, "text");
  EXPECT_EQ(p.PROFILE(2, 1), ATOM_RESIDUE_ROUTINES::ICHR2INT("X"));
}

// A profile longer than a text line can carry is refused (message 993, no
// file); the binary form takes it.
TEST_F(ProfileFiles, TextFormRefusesOverlongProfiles) {
  velk::ProfileStore s;
  fill(s.ref(), {std::string(WRITE_PROFILE_MODULE::MAX_TEXT_POSITIONS + 1, 'A')});
  write(s, "text");
  EXPECT_EQ(count_msg(993), 1);
  EXPECT_FALSE(velk::units::exists("prof.out"));
  write(s, "binary");
  auto p = velk::current_profile();
  READ_PROFILE_MODULE::READ_PROFILE(11, 0, "prof.out", p, "binary");
  EXPECT_EQ(p.NPOS, WRITE_PROFILE_MODULE::MAX_TEXT_POSITIONS + 1);
}

// Truncated or malformed files stop the command with message 994 and leave
// no half-read profile behind.
TEST_F(ProfileFiles, BrokenFilesLeaveNoProfile) {
  velk::ProfileStore s;
  fill(s.ref(), {"ACDEF", "ACDEF", "ACDEF"});
  write(s, "binary");
  std::string bin = read_file("prof.out");
  write(s, "text");
  std::string text = read_file("prof.out");
  struct Case {
    const char* what;
    std::string bytes;
    const char* format;
  };
  const std::vector<Case> cases = {
      {"text cut after a sequence line", text.substr(0, text.find("\n    2 ") + 1), "text"},
      {"text count not a number", "# Number of sequences:    x1\n" + text.substr(text.find('\n') + 1), "text"},
      {"text integer field garbled", text.substr(0, text.find("  101")) + "  1x1" + text.substr(text.find("  101") + 5),
       "text"},
      {"binary cut inside a record", bin.substr(0, bin.size() - 7), "binary"},
      {"text sequence line cut before its numbers", text.substr(0, text.find("\n    1 ") + 1) + "    1 ACDEF\n",
       "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("broken.prof", c.bytes);
    auto p = velk::current_profile();
    fill(p, {"AAAA"});
    const int before = count_msg(994);
    READ_PROFILE_MODULE::READ_PROFILE(11, 0, "broken.prof", p, c.format);
    EXPECT_EQ(count_msg(994), before + 1);
    EXPECT_EQ(p.NSEQ, 0);
    EXPECT_EQ(p.NPOS, 0);
  }
}

// A file that states no sequences is refused as an empty profile in either
// form, not through the sizing of the store; the store is left empty.
TEST_F(ProfileFiles, EmptyProfileIsSaidAsSuch) {
  velk::ProfileStore s;
  fill(s.ref(), {"ACDEF"});
  write(s, "binary");
  std::string bin = read_file("prof.out");
  write(s, "text");
  std::string text = read_file("prof.out");
  // The sequence count: columns 24-29 of the text form's first line; the
  // first integer of the binary form's first record (after its length).
  text.replace(23, 6, "     0");
  bin.replace(4, 4, std::string(4, '\0'));
  for (const auto& [bytes, format] : {std::pair{text, "text"}, std::pair{bin, "binary"}}) {
    SCOPED_TRACE(format);
    write_file("empty.prof", bytes);
    auto p = velk::current_profile();
    fill(p, {"AAAA"});
    const int before215 = count_msg(215), before = count_msg(787);
    READ_PROFILE_MODULE::READ_PROFILE(11, 0, "empty.prof", p, format);
    EXPECT_EQ(count_msg(787), before + 1);
    EXPECT_EQ(count_msg(215), before215);
    EXPECT_EQ(p.NSEQ, 0);
    EXPECT_EQ(p.NPOS, 0);
  }
}

// ---------------------------------------------------------------------------
// Conversions between the alignment and the profile, through the command
// front-ends on the shared state.
// ---------------------------------------------------------------------------

class ProfileConversions : public ProfileFiles {
 protected:
  void load(const std::vector<std::string>& rows, const std::vector<std::string>& types) {
    velk_test::Alignment a(rows);
    ALLOC_ROUTINES::UPDATE_MAXSEQ(0, static_cast<int>(rows.size()) + 2);
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 2 * a.naln + 60, 0, 2.0f);
    using namespace ALIGN_COMMON;
    IALN.fill(0);
    TOP_COMMON::VARS.STRS.DAT(36).NVAL = 0;
    TOP_COMMON::VARS.STRS.DAT(37).NVAL = 0;
    for (int s = 1; s <= a.nseq; ++s) {
      set_string(36, "entry" + std::to_string(s), s);
      set_string(37, "entry" + std::to_string(s), s);
      velk::assign_field(PROTTYP(s), types[static_cast<std::size_t>(s - 1)]);
      NRESN(s) = a.NRESN[s - 1];
      for (int p = 1; p <= a.naln; ++p) IALN(p, s) = a.IALN(p, s);
      for (int r = 1; r <= a.NRESN[s - 1]; ++r) {
        CCALN(r, s) = a.CCALN(r, s);
        IRESTYPN(r, s) = a.IRESTYPN(r, s);
      }
    }
    NALN = a.naln;
    NOALN = false;
    velk::frame::set_ivar(49, a.nseq, "test");
    velk::frame::set_ivar(78, a.naln, "test");
  }
};

// aln_to_prof then prof_to_aln (replace) gives back residues, gaps and
// types; names become blank, ranges 0, the entry lists the profile codes.
TEST_F(ProfileConversions, AlignmentRoundTrip) {
  load({"AC-DE", "ACWDE", "A--DE"}, {"structureX", "sequence", "structureN"});
  TOP_ACT2_ROUTINES::ACT115();
  auto p = velk::current_profile();
  ASSERT_EQ(p.NSEQ, 3);
  ASSERT_EQ(p.NPOS, 5);
  EXPECT_EQ(p.PROTTYP(1), "X");
  EXPECT_EQ(p.PROTTYP(2), "S");
  EXPECT_EQ(p.PROTTYP(3), "X");
  EXPECT_EQ(p.PROFILE(3, 1), RESIDUES_COMMON::IGAPTYP);
  EXPECT_EQ(p.I2RES(2), 5);
  EXPECT_EQ(velk::trimmed(p.CODE(3)), "entry3");
  velk::assign_field(ALIGN_COMMON::NAME(1), "a name");
  ALIGN_COMMON::IALN.fill(0);
  TOP_ACT2_ROUTINES::ACT116();
  EXPECT_EQ(row(1), "AC-DE");
  EXPECT_EQ(row(2), "ACWDE");
  EXPECT_EQ(row(3), "A--DE");
  EXPECT_EQ(velk::trimmed(ALIGN_COMMON::PROTTYP(1)), "structure");
  EXPECT_EQ(velk::trimmed(ALIGN_COMMON::PROTTYP(2)), "sequence");
  EXPECT_EQ(velk::trimmed(ALIGN_COMMON::NAME(1)), "");
  EXPECT_EQ(ALIGN_COMMON::RANGE(1, 1), "    0");
  EXPECT_FLOAT_EQ(ALIGN_COMMON::RESOL(2), -1.0f);
  EXPECT_EQ(velk::frame::ivar(49), 3);
  EXPECT_EQ(velk::frame::ivar(78), 5);
  EXPECT_EQ(ALLOC_ROUTINES::GETDIM1STRVARS(TOP_COMMON::VARS.STRS.DAT(36)), 3);
  EXPECT_EQ(velk::trimmed(velk::frame::svar(37, 2)), "entry2");
}

// Appending a profile longer than the alignment pads the entries there with
// gaps; a chain break in a profile row shows in the characters but is no
// residue.
TEST_F(ProfileConversions, AppendPadsAndBreaksAreNoResidues) {
  load({"ACD", "AC-"}, {"sequence", "sequence"});
  auto p = velk::current_profile();
  fill(p, {"AC/DEF"});
  ALLOC_ROUTINES::SET1LOGVARS(TOP_COMMON::VARS.LOGS.DAT(97), 1, true, "test");
  TOP_ACT2_ROUTINES::ACT116();
  EXPECT_EQ(velk::frame::ivar(49), 3);
  EXPECT_EQ(velk::frame::ivar(78), 6);
  EXPECT_EQ(row(1), "ACD---");
  EXPECT_EQ(row(2), "AC----");
  EXPECT_EQ(row(3), "AC-DEF");
  EXPECT_EQ(ALIGN_COMMON::CALN(3, 3), "/");
  EXPECT_EQ(ALIGN_COMMON::NRESN(3), 5);
  EXPECT_EQ(ALIGN_COMMON::IRESS2N(1, 3), 5);
}

// Residue types 22, 23 and 24 are replaced only when asked; 21 never.
TEST_F(ProfileConversions, CleaningReplacesOnlyTheAmbiguousTypes) {
  for (const bool clean : {false, true}) {
    SCOPED_TRACE(clean);
    load({"AAAA"}, {"sequence"});
    for (int r = 1; r <= 4; ++r) ALIGN_COMMON::IRESTYPN(r, 1) = 20 + r;
    ALLOC_ROUTINES::SET1LOGVARS(TOP_COMMON::VARS.LOGS.DAT(88), 1, clean, "test");
    TOP_ACT2_ROUTINES::ACT115();
    auto p = velk::current_profile();
    const std::vector<int> want = clean ? std::vector<int>{21, 12, 14, 1} : std::vector<int>{21, 22, 23, 24};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.PROFILE(i, 1), want[static_cast<std::size_t>(i - 1)]);
  }
}

}  // namespace
