// Tests of the sequence database files: reading PIR and FASTA databases with
// code lists, cleaning and the length window, the binary file and its
// checks, and the write-read fixed points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "commands/read_sequence_db_module.h"
#include "commands/write_sequence_db_module.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"
#include "support/unformatted.h"
#include "support/units.h"

namespace {

using namespace READ_SEQUENCE_DB_MODULE;
using namespace WRITE_SEQUENCE_DB_MODULE;

// A store of its own, shaped as the shared one.
struct Store {
  int MAXCHN = 1, MRESDB = 1, NRESDB = 0;
  TYPES::STRVARS CODEP;
  velk::FArray<float, 1> RESOLDB;
  velk::FArray<std::string, 1> PROTTYPDB{1};
  velk::FArray<std::int8_t, 1> SEQDB;
  velk::FArray<int, 1> ISEQDB, NSEQDB;

  int n() const { return ALLOC_ROUTINES::GETDIM1STRVARS(CODEP); }
  std::string code(int i) const { return std::string(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(CODEP, i))); }
  // Chain i as one-letter codes.
  std::string chain(int i) const {
    std::string s;
    for (int j = 0; j < NSEQDB(i); ++j) s += ATOM_RESIDUE_ROUTINES::INT2CHR(SEQDB(ISEQDB(i) + j));
    return s;
  }
  std::vector<std::string> codes() const {
    std::vector<std::string> v;
    for (int i = 1; i <= n(); ++i) v.push_back(ALLOC_ROUTINES::GET1STRVARS(CODEP, i));
    return v;
  }
};

class SequenceDb : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  }
  void read(Store& s, const std::string& file, const std::string& format, const std::string& list = "all",
            bool clean = false, int minlen = 1, int maxlen = 100000) {
    READ_SEQUENCE_DB(11, 13, 6, 0, list, file, format, s.MAXCHN, s.CODEP, s.RESOLDB, s.PROTTYPDB, s.SEQDB, s.ISEQDB,
                     s.NSEQDB, s.NRESDB, s.MRESDB, clean, minlen, maxlen);
  }
  void write(const Store& s, const std::string& file, const std::string& format, const std::string& list = "all") {
    const std::vector<std::string> c = s.codes();
    WRITE_SEQUENCE_DB(11, 6, list, file, format, s.n(), c, s.RESOLDB, s.PROTTYPDB, s.SEQDB, s.ISEQDB, s.NSEQDB,
                      s.MRESDB);
  }
  // The store's invariants after a complete read.
  static void expect_consistent(const Store& s) {
    long long sum = 0;
    for (int i = 1; i <= s.n(); ++i) {
      EXPECT_EQ(s.ISEQDB(i), i == 1 ? 1 : s.ISEQDB(i - 1) + s.NSEQDB(i - 1)) << "chain " << i;
      sum += s.NSEQDB(i);
    }
    EXPECT_EQ(sum, s.NRESDB);
    EXPECT_LE(s.NRESDB, s.MRESDB);
    EXPECT_LE(s.n(), s.MAXCHN);
  }
};

const char* const kFasta =
    ">one first chain\nMKVLA\nGHW\n"
    ">two\nACDEFGHIKLMNPQRSTVWY\n"
    ">three\nBZXJ-AC\n";

const char* const kPir =
    ">P1;1abc\nstructureX:1abc:1:A:40:A:kinase:human:2.10:0.19\nMKVLAGHW*\n"
    ">P1;seqB\nsequence:seqB:::::::-1.00:-1.00\nACDEFG\nHIK*\n"
    ">P1;seqC\nsequence:seqC:::::::0.00:0.00\nWWWW*\n";

TEST_F(SequenceDb, FastaAllTakesTheWordAfterTheMarkInFileOrder) {
  velk_test::write_file("db.fasta", kFasta);
  Store s;
  read(s, "db.fasta", "FASTA");
  ASSERT_EQ(s.n(), 3);
  EXPECT_EQ(s.code(1), "one");
  EXPECT_EQ(s.code(2), "two");
  EXPECT_EQ(s.code(3), "three");
  EXPECT_EQ(s.chain(1), "MKVLAGHW");
  EXPECT_EQ(s.chain(2), "ACDEFGHIKLMNPQRSTVWY");
  // Unknown letters read as type 0 (written back as X).
  EXPECT_EQ(s.SEQDB(s.ISEQDB(3) + 3), 0);
  EXPECT_EQ(s.PROTTYPDB(1), "S");
  EXPECT_FLOAT_EQ(s.RESOLDB(1), -1.0f);
  expect_consistent(s);
  EXPECT_EQ(s.NRESDB, 8 + 20 + 7);
}

// FASTA entries as the alignment reader takes them: text before the first
// entry, a closing "*", blanks inside lines, a "C;" line or an empty line
// ending an entry, an entry without residues, a line of 20000 characters
// (read whole, past any record length), gap and unknown letters, a code
// given twice; with "all" and with a code list that goes back in the file
// and names a missing code.
TEST_F(SequenceDb, FastaEntriesReadAsTheAlignmentReaderReadsThem) {
  velk_test::write_file("db.fasta", "leading text\n>a first\nACDE\nFGH*\n\n>b\nKL MN\nPQ\nC; comment\nRST\n>c\n>d\n" +
                                        std::string(20000, 'A') + "\nCC\n>e\nB Z X-.\n>a\nWWWW\n");
  velk_test::write_file("codes.list", "e\nb\nmissing\na\n");
  struct Case {
    const char* list;
    std::vector<std::pair<std::string, std::string>> chains;
  };
  const std::string d = std::string(20000, 'A') + "CC";
  const Case cases[] = {
      {"all", {{"a", "ACDEFGH"}, {"b", "KLMNPQ"}, {"d", d}, {"e", "BZX-."}, {"a", "WWWW"}}},
      {"codes.list", {{"e", "BZX-."}, {"b", "KLMNPQ"}, {"a", "WWWW"}}},
  };
  for (const Case& c : cases) {
    Store s;
    read(s, "db.fasta", "FASTA", c.list);
    ASSERT_EQ(s.n(), static_cast<int>(c.chains.size())) << c.list;
    for (int i = 1; i <= s.n(); ++i) {
      const auto& [code, chain] = c.chains[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(s.code(i), code) << c.list << " chain " << i;
      // Gap and unknown letters are stored as codes that read back blank,
      // "-" or "X"; compare the residue letters and the length.
      EXPECT_EQ(s.NSEQDB(i), static_cast<int>(chain.size())) << c.list << " chain " << i;
      if (code != "e") {
        EXPECT_EQ(s.chain(i), chain) << c.list << " chain " << i;
      }
      EXPECT_EQ(s.PROTTYPDB(i), "S");
      EXPECT_FLOAT_EQ(s.RESOLDB(i), -1.0f);
    }
    expect_consistent(s);
  }
}

// A code list that hands the file from the FASTA reader to the alignment
// reader ("all") and back: each goes on from the line that ended the entry
// before.  "all" after q must see r alone (a reader left past that line or
// at the start finds none or several, and several end the run), and p after
// it is found again from the start.
TEST_F(SequenceDb, FastaCodeListGoesOnWhereTheLastEntryEnded) {
  velk_test::write_file("db.fasta", ">p\nAAAAA\n>q\nCCCC\n>r\nDD\n");
  velk_test::write_file("codes.list", "q\nall\np\n");
  Store s;
  read(s, "db.fasta", "FASTA", "codes.list");
  ASSERT_EQ(s.n(), 3);
  const char* const want[] = {"CCCC", "DD", "AAAAA"};
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.chain(i), want[i - 1]) << "chain " << i;
  expect_consistent(s);
}

TEST_F(SequenceDb, PirHeadersGiveEntryTypeAndResolution) {
  velk_test::write_file("db.pir", kPir);
  Store s;
  read(s, "db.pir", "PIR");
  ASSERT_EQ(s.n(), 3);
  EXPECT_EQ(s.code(1), "1abc");
  EXPECT_EQ(s.PROTTYPDB(1), "X");  // "structure" anywhere in the type text
  EXPECT_EQ(s.PROTTYPDB(2), "S");
  EXPECT_FLOAT_EQ(s.RESOLDB(1), 2.10f);
  EXPECT_EQ(s.chain(2), "ACDEFGHIK");
  expect_consistent(s);
}

TEST_F(SequenceDb, CodeListInAnyOrderAndMissingCodes) {
  velk_test::write_file("db.pir", kPir);
  // Reverse file order: every code after the first needs a search from the
  // start; a code the file lacks gives a chain of length 0, which the window
  // drops.
  velk_test::write_file("codes.list", "seqC\nnothere\nseqB\n1abc\n");
  Store s;
  read(s, "db.pir", "PIR", "codes.list");
  ASSERT_EQ(s.n(), 3);
  EXPECT_EQ(s.code(1), "seqC");
  EXPECT_EQ(s.code(2), "seqB");
  EXPECT_EQ(s.code(3), "1abc");
  EXPECT_EQ(s.chain(1), "WWWW");
  EXPECT_EQ(s.chain(3), "MKVLAGHW");
  expect_consistent(s);
  // Written back under the same list name, the list loses the missing code,
  // and says so, once for that code only.
  const int before = count_msg(786);
  write(s, "db2.pir", "PIR", "codes.list");
  EXPECT_EQ(velk_test::read_file("codes.list"), "seqC\nseqB\n1abc\n");
  EXPECT_EQ(count_msg(786), before + 1);
  bool named = false;
  for (const auto& l : unit6())
    named = named || (l.find("nothere") != std::string::npos && l.find("codes.list") != std::string::npos);
  EXPECT_TRUE(named);
}

// A code list is written only where a code list or nothing stands: a file
// of entries, a binary file or one with a line longer than a code stays as
// it was (873), and so does a list named as the database being written or
// as the database the chains were read from; then no database is written
// either.
TEST_F(SequenceDb, CodeListNeverReplacesAnotherKindOfFile) {
  IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
  velk_test::write_file("db.pir", kPir);
  Store s;
  read(s, "db.pir", "PIR");
  ASSERT_EQ(s.n(), 3);
  struct Case {
    const char* list;
    std::string contents;  // of the list file before the write
    const char* database;  // written by the command
    bool refused;
  };
  const Case cases[] = {
      {"entries.fasta", ">a\nACD\n", "out.pir", true},
      {"binary.dat", std::string("ab\0cd\n", 6), "out.pir", true},
      {"long.txt", std::string(151, 'x') + "\n", "out.pir", true},
      {"out.pir", "", "out.pir", true},
      {"db.pir", kPir, "out.pir", true},
      {"old.list", "seqB\n" + std::string(150, 'x') + "\n", "out.pir", false},
      {"empty.list", "", "out.pir", false},
  };
  for (const Case& c : cases) {
    std::remove(c.database);
    if (!c.contents.empty() || std::string(c.list) != c.database) velk_test::write_file(c.list, c.contents);
    const int before = count_msg(873);
    const std::vector<std::string> codes = s.codes();
    WRITE_SEQUENCE_DB(11, 6, c.list, c.database, "PIR", s.n(), codes, s.RESOLDB, s.PROTTYPDB, s.SEQDB, s.ISEQDB,
                      s.NSEQDB, s.MRESDB, "db.pir");
    EXPECT_EQ(count_msg(873), before + (c.refused ? 1 : 0)) << c.list;
    if (std::string(c.list) != c.database)
      EXPECT_EQ(velk_test::read_file(c.list), c.refused ? c.contents : "1abc\nseqB\nseqC\n") << c.list;
    EXPECT_EQ(velk::units::exists(c.database), !c.refused) << c.list;
  }
}

TEST_F(SequenceDb, CleaningAndLengthWindow) {
  // Lengths before cleaning: 29, 30, 500, 501, and 31 with 3 letters that
  // cleaning drops (28 after cleaning).
  const std::string a29(29, 'A'), a30(30, 'A'), a500(500, 'L'), a501(501, 'L');
  velk_test::write_file("w.fasta", ">s29\n" + a29 + "\n>s30\n" + a30 + "\n>s500\n" + a500 + "\n>s501\n" + a501 +
                                       "\n>dirty\nBZ" + std::string(26, 'G') + "X-J\n>short\nAAAA\n");
  struct Case {
    bool clean;
    std::vector<std::string> kept;
    int residues;
  };
  const Case cases[] = {
      {false, {"s30", "s500", "dirty"}, 30 + 500 + 31},
      {true, {"s30", "s500"}, 30 + 500},
  };
  for (const Case& c : cases) {
    Store s;
    read(s, "w.fasta", "FASTA", "all", c.clean, 30, 500);
    ASSERT_EQ(s.n(), static_cast<int>(c.kept.size())) << "clean " << c.clean;
    for (int i = 1; i <= s.n(); ++i) EXPECT_EQ(s.code(i), c.kept[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(s.NRESDB, c.residues);
    expect_consistent(s);
  }
  // Without the window, cleaning turns B and Z into N and Q and drops the rest.
  Store s;
  read(s, "w.fasta", "FASTA", "all", true, 1, 1000);
  ASSERT_EQ(s.n(), 6);
  EXPECT_EQ(s.chain(5), "NQ" + std::string(26, 'G'));
  expect_consistent(s);
}

TEST_F(SequenceDb, CleanSeqMapsAndCloses) {
  struct Case {
    std::vector<std::int8_t> in, out;
  };
  const Case cases[] = {
      {{22, 23, 1, 20}, {12, 14, 1, 20}},
      {{0, 1, 21, 2, 24, -3, 3}, {1, 2, 3}},
      {{21, 0}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int8_t> v = c.in;
    int n = static_cast<int>(v.size());
    CLEAN_SEQ(v, n);
    v.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(v, c.out);
  }
}

TEST_F(SequenceDb, FastaBinaryFastaIsAFixedPoint) {
  velk_test::write_file("db.pir", kPir);
  Store a;
  read(a, "db.pir", "PIR");
  write(a, "first.fasta", "FASTA");
  Store b;
  read(b, "first.fasta", "FASTA");
  write(b, "db.bin", "BINARY");
  Store c;
  read(c, "db.bin", "BINARY");
  ASSERT_EQ(c.n(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(c.code(i), b.code(i));
    EXPECT_EQ(c.chain(i), b.chain(i));
    EXPECT_EQ(c.NSEQDB(i), b.NSEQDB(i));
    EXPECT_EQ(c.ISEQDB(i), b.ISEQDB(i));
    EXPECT_EQ(c.RESOLDB(i), b.RESOLDB(i));
    EXPECT_EQ(c.PROTTYPDB(i), b.PROTTYPDB(i));
  }
  expect_consistent(c);
  write(c, "second.fasta", "FASTA");
  EXPECT_EQ(velk_test::read_file("first.fasta"), velk_test::read_file("second.fasta"));
  // The binary form keeps what FASTA cannot: entry types and resolutions.
  write(a, "pir.bin", "BINARY");
  Store d;
  read(d, "pir.bin", "BINARY");
  EXPECT_EQ(d.PROTTYPDB(1), "X");
  EXPECT_FLOAT_EQ(d.RESOLDB(1), 2.10f);
  // A list file is written beside a text database unless the list is "all".
  write(a, "again.pir", "PIR", "again.list");
  EXPECT_EQ(velk_test::read_file("again.list"), "1abc\nseqB\nseqC\n");
}

TEST_F(SequenceDb, EmptyChainGivesSevenRecords) {
  Store s;
  s.MAXCHN = 1;
  ALLOC_ROUTINES::UPDATE_MAXCHN(0, s.MAXCHN, 1, s.ISEQDB, s.NSEQDB, s.RESOLDB, s.PROTTYPDB);
  ALLOC_ROUTINES::UPDATE_MRESDB(0, 0, s.MRESDB, 0, s.SEQDB);
  ALLOC_ROUTINES::SET1STRVARS(s.CODEP, 1, "empty", "test");
  s.ISEQDB(1) = 1;
  s.NSEQDB(1) = 0;
  s.RESOLDB(1) = 1.5f;
  s.PROTTYPDB(1) = "S";
  write(s, "one.bin", "BINARY");
  std::FILE* f = std::fopen("one.bin", "rb");
  ASSERT_NE(f, nullptr);
  velk::unformatted::Reader in(f);
  std::string rec;
  int records = 0;
  std::size_t last = 99;
  while (in.next(rec)) {
    ++records;
    last = rec.size();
  }
  std::fclose(f);
  EXPECT_EQ(records, 7);
  EXPECT_EQ(last, 0u);
  Store r;
  read(r, "one.bin", "BINARY");
  ASSERT_EQ(r.n(), 1);
  EXPECT_EQ(r.NSEQDB(1), 0);
  EXPECT_EQ(r.code(1), "empty");
}

// A binary file built record by record, to damage one thing at a time.
struct BinaryFile {
  std::vector<std::string> records;
  BinaryFile(const std::vector<int>& starts, const std::vector<int>& lengths, int total) {
    namespace U = velk::unformatted;
    std::string r;
    U::put_int(r, static_cast<int>(starts.size()));
    U::put_int(r, total);
    records.push_back(r);
    r.clear();
    for (int x : starts) U::put_int(r, x);
    records.push_back(r);
    r.clear();
    for (int x : lengths) U::put_int(r, x);
    records.push_back(r);
    r.clear();
    for (std::size_t i = 0; i < starts.size(); ++i) U::put_real(r, -1.0f);
    records.push_back(r);
    records.push_back(std::string(starts.size(), 'S'));
    for (std::size_t i = 0; i < starts.size(); ++i) records.push_back(velk::fit("c" + std::to_string(i), 150));
    for (int len : lengths) records.push_back(std::string(static_cast<std::size_t>(std::max(len, 0)), '\x01'));
  }
  std::string bytes() const {
    std::string out;
    for (const std::string& r : records) {
      velk::unformatted::put_int(out, static_cast<int>(r.size()));
      out += r;
      velk::unformatted::put_int(out, static_cast<int>(r.size()));
    }
    return out;
  }
};

TEST_F(SequenceDb, DamagedBinaryFilesLeaveTheStoreEmpty) {
  IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
  struct Case {
    const char* what;
    std::string bytes;
    int message;
  };
  const BinaryFile good({1, 4}, {3, 2}, 5);
  std::string truncated = good.bytes();
  truncated.resize(truncated.size() - 3);
  std::string huge = good.bytes();
  huge[8 + 8 + 8 + 0] = '\x7f';  // the frame of record 2 claims far more bytes
  huge[8 + 8 + 8 + 3] = '\x7f';
  const Case cases[] = {
      {"lengths one short of the total", BinaryFile({1, 4}, {3, 1}, 5).bytes(), 650},
      {"first start not 1", BinaryFile({2, 5}, {3, 2}, 5).bytes(), 986},
      {"starts not contiguous", BinaryFile({1, 3}, {3, 2}, 5).bytes(), 986},
      {"negative length", BinaryFile({1, 4}, {3, -1}, 2).bytes(), 986},
      {"file ends early", truncated, 986},
      {"record longer than the file", huge, 986},
      {"negative chain count", BinaryFile({}, {}, 0).bytes().replace(4, 4, std::string("\xff\xff\xff\xff", 4)), 986},
  };
  {
    velk_test::write_file("good.bin", good.bytes());
    Store s;
    read(s, "good.bin", "BINARY");
    ASSERT_EQ(s.n(), 2);
    EXPECT_EQ(s.NRESDB, 5);
  }
  for (const Case& c : cases) {
    velk_test::write_file("bad.bin", c.bytes);
    const int before = count_msg(c.message);
    Store s;
    read(s, "good.bin", "BINARY");  // a store that was full before
    ASSERT_EQ(s.n(), 2);
    read(s, "bad.bin", "BINARY");
    EXPECT_EQ(count_msg(c.message), before + 1) << c.what;
    EXPECT_EQ(s.n(), 0) << c.what;
    EXPECT_EQ(s.NRESDB, 0) << c.what;
  }
}

TEST_F(SequenceDb, SecondReadReplacesAndShrinks) {
  velk_test::write_file("db.fasta", kFasta);
  velk_test::write_file("small.fasta", ">x\nAC\n");
  Store s;
  read(s, "db.fasta", "FASTA");
  EXPECT_EQ(s.MRESDB, 35);
  read(s, "small.fasta", "FASTA");
  ASSERT_EQ(s.n(), 1);
  EXPECT_EQ(s.MRESDB, 2);
  EXPECT_EQ(s.MAXCHN, 1);
  EXPECT_EQ(s.chain(1), "AC");
  // An empty store written over an earlier file leaves an empty file.
  Store empty;
  write(empty, "small.fasta", "FASTA");
  EXPECT_EQ(velk_test::read_file("small.fasta"), "");
}

// A read after a smaller one grows every table of the store (more chains,
// codes longer than a short string holds, a residue store large enough for
// huge pages), and a smaller read after it shrinks them again.
TEST_F(SequenceDb, LargerSecondReadGrowsTheStore) {
  velk_test::write_file("small.fasta", ">x\nAC\n");
  const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
  auto chain_of = [&](int c) {
    std::string r;
    for (int k = 0; k < 2100 + c % 7; ++k) r += letters[static_cast<std::size_t>((c + k * (c % 5 + 1)) % 20)];
    return r;
  };
  {
    std::ofstream out("big.fasta");
    for (int c = 1; c <= 2000; ++c) {
      out << ">chain_with_a_long_code_" << c << " made here\n";
      const std::string r = chain_of(c);
      for (std::size_t k = 0; k < r.size(); k += 60) out << r.substr(k, 60) << "\n";
    }
  }
  Store s;
  read(s, "small.fasta", "FASTA");
  ASSERT_EQ(s.n(), 1);
  read(s, "big.fasta", "FASTA");
  ASSERT_EQ(s.n(), 2000);
  expect_consistent(s);
  EXPECT_GT(s.NRESDB, 4 << 20);
  for (const int c : {1, 2, 999, 1000, 1999, 2000}) {
    EXPECT_EQ(s.code(c), "chain_with_a_long_code_" + std::to_string(c));
    EXPECT_EQ(s.chain(c), chain_of(c)) << "chain " << c;
  }
  read(s, "small.fasta", "FASTA");
  ASSERT_EQ(s.n(), 1);
  EXPECT_EQ(s.MRESDB, 2);
  EXPECT_EQ(s.code(1), "x");
  EXPECT_EQ(s.chain(1), "AC");
}

}  // namespace
