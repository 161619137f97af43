// Tests of the libraries-file reader: keys, values, comments, the last value
// of a key, unexpanded values, the shipped libraries file, and the end of the
// run when the file cannot be read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/side_chain_start.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/equiv_common.h"
#include "definitions/lib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/radii_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/sched_common.h"
#include "definitions/sigma_common.h"
#include "definitions/sstruc_common.h"
#include "io_test_support.h"
#include "support/fixed_text.h"

using namespace velk_test;

namespace {

// The strings a test expects INIENV to fill. SetUp saves them and TearDown restores them by
// position, so the order must be the same on each call. A string left out of this list is neither
// blanked before a test nor put back after it.
std::vector<std::string*> all_targets() {
  return {&TOP_COMMON::MSGLIB,       &DIHLIB_COMMON::DIHFNAM,  &RESGRP_COMMON::GRPFIL,  &MDT_MDT_COMMON::INIFILE,
          &MDT_DAT_COMMON::RRFIL,    &MDT_MDT_COMMON::FNWILMOT, &LIB_COMMON::MATFNAM,   &RADII_COMMON::VDWFNAM,
          &RADII_COMMON::VDWFNAM14,  &CMPCSR_COMMON::MNCHF,    &CMPCSR_COMMON::MNCHF1, &CMPCSR_COMMON::MNCHF2,
          &CMPCSR_COMMON::MNCHF3,    &CMPCSR_COMMON::MNCHF4,   &SIGMA_COMMON::MODFIL,  &LIB_COMMON::MODLIB,
          &EQUIV_COMMON::EQVLIB,     &SCHED_COMMON::SCHLIB,    &SSTRUC_COMMON::SSLIB,  &MDT_MDT_COMMON::MDTLIB,
          &LIB_COMMON::PDBENT,       &TOP_COMMON::BINDIR,      &TOP_COMMON::LIBDIR,    &TOP_COMMON::TOPDIR,
          &SIDE_CHAIN_START_MODULE::CHI1BB_LIB};
}

class LibrariesFile : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    for (std::string* t : all_targets()) saved_.push_back(*t);
    // Blanking comes after the saving loop. With 256 blanks in each target, a key that the file
    // does not name shows up as a blank value, not as one left by an earlier test.
    for (std::string* t : all_targets()) *t = std::string(256, ' ');
    const char* old = std::getenv("LIBS_LIB7v7");
    // Kept apart from the text, since a variable set to an empty string must be restored as set,
    // not removed. The text itself is copied because a later setenv may invalidate the pointer
    // from getenv.
    had_env_ = old != nullptr;
    if (old) old_env_ = old;
  }
  void TearDown() override {
    auto targets = all_targets();
    for (std::size_t i = 0; i < targets.size(); ++i) *targets[i] = saved_[i];
    if (had_env_) setenv("LIBS_LIB7v7", old_env_.c_str(), 1);
    else unsetenv("LIBS_LIB7v7");
    IoTest::TearDown();
  }
  // Writes the text as a libraries file, points the environment variable at it and runs the
  // reader, so a test only has to look at the targets afterwards.
  void read(const std::string& text) {
    write_file("libs.lib", text);
    setenv("LIBS_LIB7v7", (dir_ + "/libs.lib").c_str(), 1);
    TOP_VELK_ROUTINES::INIENV();
  }
  std::vector<std::string> saved_;
  std::string old_env_;
  bool had_env_ = false;
};

// The value is the first word after the key, so "two more" is dropped. A tab separates as well as
// a blank, the second RR_MAT line replaces the first, and the one LIB_VELKORAN line fills both
// LIBDIR and TOPDIR. UNKNOWN_KEY is passed over silently.
TEST_F(LibrariesFile, KeysValuesCommentsAndLastValue) {
  read("# comment MESSAGES_LIB not this\n"
       "MESSAGES_LIB /lib/messages.lib two more\n"
       " #RADII_LIB /not/a/comment\n"
       "rr_mat /lower/case\n"
       "RR_MAT /first.mat\n"
       "RR_MAT\t/second.mat\n"
       "\n"
       "UNKNOWN_KEY /x\n"
       "RADII_LIB ${HOME}/lib/radii.lib\n"
       "MNCH4_LIB\n"
       "LIB_VELKORAN /inst/lib\n"
       "  PDBENT_LIB   /pdb/entries.lib   \n"
       "SCHED_LIB " + std::string(140, 's') + "\n");
  EXPECT_EQ(velk::trimmed(TOP_COMMON::MSGLIB), "/lib/messages.lib");
  EXPECT_EQ(velk::trimmed(MDT_DAT_COMMON::RRFIL), "/second.mat");
  EXPECT_EQ(velk::trimmed(RADII_COMMON::VDWFNAM), "${HOME}/lib/radii.lib");  // stored unexpanded
  EXPECT_EQ(velk::len_trim(CMPCSR_COMMON::MNCHF4), 0);                     // key without value
  EXPECT_EQ(velk::trimmed(TOP_COMMON::LIBDIR), "/inst/lib");
  EXPECT_EQ(velk::trimmed(TOP_COMMON::TOPDIR), "/inst/lib");
  EXPECT_EQ(velk::trimmed(LIB_COMMON::PDBENT), "/pdb/entries.lib");
  EXPECT_EQ(velk::trimmed(SCHED_COMMON::SCHLIB), std::string(128, 's'));  // cut to 128
  EXPECT_EQ(velk::len_trim(TOP_COMMON::BINDIR), 0);                        // missing key: blank
  EXPECT_EQ(TOP_COMMON::MSGLIB.size(), 256u);
  EXPECT_EQ(velk::trimmed(TOP_COMMON::LIBSLIB), dir_ + "/libs.lib");
  EXPECT_TRUE(unit6().empty());  // no message
}

TEST_F(LibrariesFile, ShippedFileNamesEveryKeyRelativeToTheLibraryDirectory) {
  setenv("VELK_LIB", VELK_LIB_DIR, 1);
  setenv("LIBS_LIB7v7", VELK_LIB_DIR "/libs.lib", 1);
  TOP_VELK_ROUTINES::INIENV();
  for (std::string* t : all_targets()) {
    EXPECT_GT(velk::len_trim(*t), 0);
    // The prefix ${VELK_LIB} is 11 characters long, hence the length of the substring.
    EXPECT_EQ(velk::trimmed(*t).substr(0, 11), "${VELK_LIB}") << velk::trimmed(*t);
  }
  // The stored name still begins with the variable, so a true result also shows that FILEXS
  // resolves it, using the VELK_LIB set above.
  EXPECT_TRUE(IO_ROUTINES::FILEXS(TOP_COMMON::MSGLIB));
  std::string topdir;
  IO_ROUTINES::EXPAND(TOP_COMMON::TOPDIR, topdir);
  // Compares the directories themselves, not their spelling, so a different way of writing the
  // same path passes.
  EXPECT_TRUE(std::filesystem::equivalent(std::string(velk::trimmed(topdir)), VELK_LIB_DIR));
}

TEST_F(LibrariesFile, UnreadableFileEndsTheRunWithOneLine) {
  std::filesystem::create_directory("adir");
  struct Case {
    const char* value;  // nullptr: variable unset
    const char* stderr_pattern;
  } cases[] = {
      {nullptr, "environment variable LIBS_LIB7v7 is not set"},
      {"", "environment variable LIBS_LIB7v7 is not set"},
      {"missing-libs.lib", "missing-libs.lib named by the environment variable LIBS_LIB7v7"},
      {"adir", "adir named by the environment variable LIBS_LIB7v7"},
  };
  for (const auto& c : cases) {
    if (c.value) setenv("LIBS_LIB7v7", c.value, 1);
    else unsetenv("LIBS_LIB7v7");
    // EXPECT_EXIT runs the call in a child process, so the exit with status 1 does not end the
    // test program. An unset and an empty variable share one message; a missing file and a
    // directory share the other, which names the path.
    EXPECT_EXIT(TOP_VELK_ROUTINES::INIENV(), ::testing::ExitedWithCode(1), c.stderr_pattern);
  }
}

}  // namespace
