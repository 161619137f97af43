// Tests of the alignment files: the sequence of an atom file over a residue
// range, the PIR and FASTA reader and writer, the completion of a read
// alignment, the chain breaks put back on writing and the deletion of the
// alignment.
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/delete_alignment_module.h"
#include "commands/read_alignment_module.h"
#include "commands/write_alignment_module.h"
#include "definitions/mem_common.h"
#include "definitions/residues_common.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/counted_messages.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"
#include "support/process.h"

namespace {

using namespace READ_ALIGNMENT_MODULE;

// One PDB atom line.
std::string atom(const std::string& rec, const std::string& name, const std::string& res, char chain,
                 const std::string& num) {
  char b[96];
  std::snprintf(b, sizeof b, "%-6s%5d %-4s %-3s %c%5s   %8.3f%8.3f%8.3f  1.00  0.00", rec.c_str(), 1, name.c_str(),
                res.c_str(), chain, num.c_str(), 0.0, 0.0, 0.0);
  return b;
}

// Two models; chains A, B, C; residues 10, 10A and 100 in chain A; a water
// between protein residues; a residue of hydrogen atoms only; 20 and 20A in
// chain B.
std::string structure() {
  std::vector<std::string> l = {
      atom("ATOM", " CA", "ALA", 'A', "1"),   atom("ATOM", " CA", "GLY", 'A', "10"),
      atom("ATOM", " CA", "SER", 'A', "10A"), atom("ATOM", " CB", "SER", 'A', "10A"),
      atom("ATOM", " CA", "LYS", 'A', "100"), atom("HETATM", " O", "HOH", 'A', "101"),
      atom("ATOM", " CA", "VAL", 'B', "1"),   atom("ATOM", " H", "GLU", 'B', "2"),
      atom("ATOM", " CA", "TRP", 'B', "20"),  atom("ATOM", " CB", "TRP", 'B', "20"),
      atom("ATOM", " CA", "PHE", 'B', "20A"), atom("ATOM", " CA", "LEU", 'C', "5"),
      "ENDMDL",
      "MODEL        2",
      atom("ATOM", " CA", "MET", 'A', "1"),
  };
  std::string s = "MODEL        1\n";
  for (const auto& x : l) s += x + "\n";
  return s;
}

class AlignmentFiles : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  }
  int count(const std::string& tag) {
    int n = 0;
    for (const auto& l : unit6())
      if (l.find(tag) != std::string::npos) ++n;
    return n;
  }
  // Runs on after error messages, so that their effect can be seen.
  static void keep_running() { IO_ROUTINES::set_control_value(7, 1, 99); }
};

struct SeqResult {
  std::string codes, ids, chains;
  int c = 0, status = -1;
};

SeqResult read_seq(const std::string& file, const std::string& first, const std::string& c1, const std::string& last,
                   const std::string& c2, bool water = false, bool hydrogen = false, int limit = 50) {
  SeqResult r;
  std::vector<std::string> codes(50, " "), ids(50, "     "), chains(50, " ");
  const std::string rng[2] = {velk::fit(first, 5), velk::fit(last, 5)}, chn[2] = {c1, c2};
  RDSEQPDB(13, file, limit, r.c, codes, ids, chains, rng, chn, water, false, hydrogen, r.status, false);
  for (int i = 0; i < std::min(r.c, limit); ++i) {
    r.codes += codes[i];
    const std::string id(velk::trimmed(ids[i]));
    r.ids += id.substr(id.find_first_not_of(' ')) + " ";
    r.chains += chains[i];
  }
  return r;
}

TEST_F(AlignmentFiles, AtomFileSequenceOverRanges) {
  velk_test::write_file("s.pdb", structure());
  struct Case {
    std::string first, c1, last, c2, codes;
  };
  const std::vector<Case> cases = {
      {"FIRST", "@", "END", " ", "AGSKVWFL"},  // first model only, no water, no hydrogen-only residue
      {"FIRST", "@", "LAST", "@", "AGSK"},     // the first chain
      {"FIRST", "B", "LAST", "B", "VWF"},
      {"FIRST", "@", "LAST", "B", "AGSKVWF"},  // chains A and B
      {"10", "@", "END", " ", "GSKVWFL"},      // 10 as a word: not 100, not 10A
      {"10", "A", "20", "B", "GSKVW"},         // 20 with all its atoms, not 20A
      {"7", "@", "END", " ", ""},              // a first bound that never occurs
      {"FIRST", "@", "99", "Z", "AGSKVWFL"},   // a last bound that never occurs
  };
  for (const auto& c : cases) {
    const SeqResult r = read_seq("s.pdb", c.first, c.c1, c.last, c.c2);
    EXPECT_EQ(r.codes, c.codes) << c.first << ":" << c.c1 << " .. " << c.last << ":" << c.c2;
    EXPECT_EQ(r.status, RDSEQ_OK);
  }
  SeqResult r = read_seq("s.pdb", "FIRST", "@", "LAST", "@", /*water=*/true);
  EXPECT_EQ(r.codes, "AGSKw");
  EXPECT_EQ(r.ids, "1 10 10A 100 101 ");
  r = read_seq("s.pdb", "FIRST", "B", "LAST", "B", false, /*hydrogen=*/true);
  EXPECT_EQ(r.codes, "VEWF");
  EXPECT_EQ(r.chains, "BBBB");
}

TEST_F(AlignmentFiles, AtomFileSequenceCountsWithoutLimit) {
  velk_test::write_file("s.pdb", structure());
  int c = 0, status = -1;
  const std::string rng[2] = {"FIRST", "END  "}, chn[2] = {"@", " "};
  RDSEQPDB(13, "s.pdb", 1, c, {}, {}, {}, rng, chn, false, false, false, status, true);
  EXPECT_EQ(c, 8);
  EXPECT_EQ(status, RDSEQ_OK);
  EXPECT_EQ(count("223"), 0);

  keep_running();
  const SeqResult r = read_seq("s.pdb", "FIRST", "@", "END", " ", false, false, 3);
  EXPECT_EQ(r.status, RDSEQ_TOO_MANY);
  EXPECT_EQ(r.c, 4);
  EXPECT_EQ(r.codes, "AGS");
  EXPECT_EQ(count("rdseqpd_223"), 1);
  EXPECT_GE(IO_ROUTINES::control_value(8, 1), 1);
  EXPECT_FALSE(velk::units::is_open(13)) << "the unit is closed on the early return";

  EXPECT_EQ(read_seq("missing.pdb", "FIRST", "@", "END", " ").status, RDSEQ_NO_FILE);
}

TEST_F(AlignmentFiles, RealStructuresWithModelsInsertionsAndHeteroGroups) {
  const std::string d = std::string(VELK_TEST_DATA) + "/modelfiles/";
  EXPECT_EQ(read_seq(d + "1tos_cut.pdb", "FIRST", "@", "END", " ").codes, "WN") << "first model only";
  const SeqResult ins = read_seq(d + "2n0n_cut.pdb", "9", "A", "9A", "A");
  EXPECT_EQ(ins.codes, "EF");
  EXPECT_EQ(ins.ids, "9 9A ");
  const SeqResult chains = read_seq(d + "1tii_cut.pdb", "FIRST", "A", "LAST", "A");
  EXPECT_EQ(chains.codes, "NDYFRADSRTPDEVRRSGGLIPRG");
  EXPECT_EQ(chains.chains, std::string(24, 'A'));
}

TEST_F(AlignmentFiles, CompressedAtomFileWithShellCharactersRunsNothing) {
  // ("$(...)" would name an environment variable, which file names may hold.)
  const std::string name = "x;touch pwned`touch pwned2`|'&.pdb";
  velk_test::write_file(name, structure());
  const int fd = ::open((name + ".Z").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(velk::process::run({"gzip", "-c", "--", name}, fd), 0);
  ::close(fd);
  std::filesystem::remove(name);
  const SeqResult r = read_seq(name, "FIRST", "@", "LAST", "@");
  EXPECT_EQ(r.codes, "AGSK");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned2"));
  EXPECT_FALSE(std::filesystem::exists(name)) << "the unpacked copy is removed";
  EXPECT_TRUE(std::filesystem::exists(name + ".Z"));
}

// An alignment held by the test, with the reader's arguments.
struct Held {
  static constexpr int MAXRES = 160, MAXSEQ = 6;
  std::vector<int> ialn = std::vector<int>(MAXRES * MAXSEQ, 0);
  std::vector<std::string> caln = std::vector<std::string>(MAXRES * MAXSEQ, "-");
  std::vector<std::string> kind = std::vector<std::string>(MAXSEQ, std::string(80, ' '));
  std::vector<std::string> name = kind, source = kind;
  std::vector<std::string> range = std::vector<std::string>(2 * MAXSEQ, "     ");
  std::vector<std::string> chains = std::vector<std::string>(2 * MAXSEQ, " ");
  std::vector<float> resol = std::vector<float>(MAXSEQ, 0.0f), rfactr = resol;
  std::vector<std::string> comment = std::vector<std::string>(50, std::string(80, ' '));
  velk::FArray<bool, 1> codein;
  std::vector<int> nresn = std::vector<int>(MAXSEQ, 0), nsegmn = nresn;
  std::vector<int> irestyp = ialn, invaln = ialn;
  std::vector<std::string> ccaln = caln;
  std::vector<std::string> segid = std::vector<std::string>(60 * MAXSEQ, std::string(20, ' '));
  std::vector<int> s1 = std::vector<int>(60 * MAXSEQ, 0), s2 = s1;
  TYPES::STRVARS codes, atm;
  int nseq = 0, naln = 0, ncomment = 0, ieof = -1, ierr = -1;
  Held() { codein.resize1(1, MAXSEQ, false); }
  std::span<bool> codein_span() { return {codein.data(), codein.size()}; }

  void request(const std::vector<std::string>& c) {
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "test");
    for (std::size_t i = 0; i < c.size(); ++i) ALLOC_ROUTINES::SET1STRVARS(codes, static_cast<int>(i + 1), c[i], "test");
  }
  void rdpir(const std::string& file, bool fasta, bool reopen = true, bool close = true, bool append = false,
             int mcomment = 50, bool counting = false) {
    RDPIR(20, 13, file, MAXSEQ, MAXRES, ialn, caln, nseq, naln, codes, kind, atm, name, source, range, chains, resol,
          rfactr, comment, ncomment, mcomment, codein_span(), velk::fit("@", 80), "./", false, false, false, reopen,
          close, ieof, append, fasta, counting, &ierr);
  }
  void read_alignment(const std::string& file, const std::string& format, bool append = false) {
    READ_ALIGNMENT(20, 13, file, nseq, codes, MAXRES, MAXSEQ, ialn, naln, caln, true, format, nresn, irestyp, invaln,
                   ccaln, kind, atm, name, source, range, chains, resol, rfactr, comment, ncomment, 50, codein_span(),
                   velk::fit("@", 80), segid, s1, s2, nsegmn, "./", false, false, false, append, true, true, ieof,
                   false);
  }
  std::string code(int k) { return std::string(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(codes, k))); }
  std::string row(int k) {
    std::string s;
    for (int i = 0; i < naln; ++i) s += caln[(k - 1) * MAXRES + i];
    return s;
  }
  std::vector<std::string> code_values() {
    std::vector<std::string> v;
    for (int k = 1; k <= ALLOC_ROUTINES::GETDIM1STRVARS(codes); ++k) v.push_back(code(k));
    return v;
  }
  void write(const std::string& file, bool fasta, int n) {
    std::vector<std::string> c, a;
    for (int k = 1; k <= n; ++k) {
      c.push_back(ALLOC_ROUTINES::GET1STRVARS(codes, k));
      a.push_back(ALLOC_ROUTINES::GET1STRVARS(atm, k));
    }
    WRITE_ALIGNMENT_MODULE::WRPIR(14, file, caln, n, MAXRES, naln, c, kind, a, name, source, range, chains, resol,
                                  rfactr, comment, ncomment, fasta, true);
  }
};

const char* kThree =
    "C; three entries\n"
    ">P1;a\n"
    "sequence:a:::::first::2.5:\n"
    "AC-DE*\n"
    "\n"
    ">P1;b\n"
    "sequence:b:::::second::x:*****\n"
    "GG HH\n"
    "K*\n"
    "R; a comment between entries\n"
    ">P1;c\n"
    "sequence:c:::::third::: \n"
    "W/Y*\n";

TEST_F(AlignmentFiles, RequestedCodesComeInTheirOrder) {
  velk_test::write_file("three.ali", kThree);
  Held h;
  h.request({"c", "b"});
  h.rdpir("three.ali", false);
  EXPECT_EQ(h.nseq, 2);
  EXPECT_EQ(h.code(1), "c");
  EXPECT_EQ(h.code(2), "b");
  EXPECT_EQ(h.row(1).substr(0, 3), "W/Y");
  // Blanks inside a sequence line (files that group residues) are skipped:
  // taken as positions they would be residues of no type, and the entry
  // would have 6 residues, numbered against its structure one off from H on.
  EXPECT_EQ(h.row(2), "GGHHK") << "blanks inside a sequence line are skipped";
  EXPECT_EQ(std::vector<int>(h.ialn.begin() + Held::MAXRES, h.ialn.begin() + Held::MAXRES + 6),
            (std::vector<int>{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(h.ialn[1], 0) << "a chain break has no residue number";
  EXPECT_EQ(h.ieof, 0) << "reading stopped once both were read";
  EXPECT_EQ(h.ncomment, 2) << "comments are kept wherever they stand before the last entry read";

  // Every entry, and the header values.
  Held all;
  all.request({"all"});
  all.rdpir("three.ali", false);
  EXPECT_EQ(all.code_values(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(all.naln, 5);
  EXPECT_EQ(all.resol[0], 2.5f);
  EXPECT_EQ(all.rfactr[0], -1.0f) << "an empty field";
  EXPECT_EQ(all.resol[1], -1.0f) << "a word";
  EXPECT_EQ(all.rfactr[1], -1.0f) << "the asterisks of a value that did not fit";
  EXPECT_EQ(velk::trimmed(all.name[2]), "third");
  EXPECT_EQ(all.ncomment, 2);
  EXPECT_EQ(velk::trimmed(all.comment[1]), "R; a comment between entries");
  EXPECT_EQ(all.ieof, 1);
  EXPECT_EQ(count("376"), 0);
}

TEST_F(AlignmentFiles, OneEntryAtATimeOnAnOpenUnit) {
  for (bool fasta : {false, true}) {
    velk_test::write_file("f.ali", fasta ? ">x one\nAAA\n>y\nCC\nC\n>z\nD\n" : kThree);
    Held h;
    std::vector<std::string> got;
    for (int call = 0; call < 4; ++call) {
      h.request({"@oNe@"});
      h.rdpir("f.ali", fasta, /*reopen=*/call == 0, /*close=*/false);
      if (h.nseq == 0) break;
      got.push_back(h.code(1) + "=" + h.row(1));
      EXPECT_EQ(ALLOC_ROUTINES::GETDIM1STRVARS(h.codes), 1);
    }
    if (fasta)
      EXPECT_EQ(got, (std::vector<std::string>{"x=AAA", "y=CCC", "z=D"})) << "the > line that ended an entry starts the next";
    else
      EXPECT_EQ(got, (std::vector<std::string>{"a=AC-DE", "b=GGHHK", "c=W/Y"}));
    EXPECT_EQ(h.ieof, 1);
  }
}

TEST_F(AlignmentFiles, HeaderFieldCountsAndBadEntries) {
  keep_running();
  // Eleven fields: the first ten are used.  Twenty fields never stop the run.
  velk_test::write_file("h.ali",
                        ">P1;a\nstructureX:pdb1:1:A:9:A:n:s:1.0:0.2:\nAC*\n"
                        ">P1;b\nsequence:b:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19\nK*\n");
  Held h;
  h.request({"all"});
  h.rdpir("h.ali", false);
  EXPECT_EQ(h.nseq, 2);
  EXPECT_EQ(count("rdpir___377"), 2);
  EXPECT_EQ(h.rfactr[0], 0.2f);
  EXPECT_EQ(h.code(2), "b");

  // An entry cut short in a PIR file (no "*" before the end or the next
  // entry, no header line, nothing after the entry line): message 776, the
  // entry not counted nor kept among the codes, the unit closed.
  const std::string whole = ">P1;a\nsequence:a:::::::0:0\nAC*\n";
  for (const std::string& cut : {whole + ">P1;b\nsequence:b:::::::0:0\nACDE\n",
                                 whole + ">P1;b\nsequence:b:::::::0:0\nACDE\n>P1;c\nsequence:c:::::::0:0\nK*\n",
                                 whole + ">P1;b\nACDE*\n>P1;c\nsequence:c:::::::0:0\nK*\n", whole + ">P1;b\n"}) {
    SCOPED_TRACE(cut);
    const int before = count("rdpir___776E>");
    velk_test::write_file("cut.ali", cut);
    Held c;
    c.request({"all"});
    c.rdpir("cut.ali", false, true, /*close=*/false);
    EXPECT_EQ(count("rdpir___776E>") - before, 1);
    EXPECT_EQ(c.ierr, 1);
    EXPECT_EQ(c.nseq, 1);
    EXPECT_EQ(c.code_values(), std::vector<std::string>{"a"});
    EXPECT_FALSE(velk::units::is_open(20));
  }
  EXPECT_EQ(count("rdpir___270"), 0);

  // An entry longer than MAXRES stops the reader.
  velk_test::write_file("long.ali", ">P1;a\nsequence:a:::::::0:0\n" + std::string(Held::MAXRES + 1, 'A') + "*\n");
  Held l;
  l.request({"a"});
  l.rdpir("long.ali", false);
  EXPECT_EQ(count("rdpir___223"), 1);
  EXPECT_EQ(l.ierr, 1);
}

TEST_F(AlignmentFiles, ReadingCompletesTheAlignment) {
  keep_running();
  velk_test::write_file("three.ali", kThree);
  // Requested: a, a again, a code the file lacks, c.
  Held h;
  h.request({"a", "a", "zz", "c"});
  h.read_alignment("three.ali", "pir");
  EXPECT_EQ(h.code_values(), (std::vector<std::string>{"a", "a", "c"})) << "the missing code is dropped";
  EXPECT_EQ(h.nseq, 3);
  EXPECT_EQ(count("read_al_940"), 1);
  EXPECT_EQ(h.row(2), h.row(1)) << "a repeated code copies the earlier entry";
  EXPECT_EQ(h.row(3), "W-Y--") << "the break is cleaned after the segments are cut";
  EXPECT_EQ(h.nsegmn[2], 2);
  EXPECT_EQ(h.nresn, (std::vector<int>{4, 4, 2, 0, 0, 0}));
  EXPECT_EQ(velk::trimmed(h.name[2]), "third");
}

// Two entries of one code are said, with their places in the file: when
// codes are requested the later takes the earlier's place and is counted
// once, so that the reader still looks for the other codes; when every entry
// is read both stand in the alignment, each at its own place.
TEST_F(AlignmentFiles, TwoEntriesOfOneCodeAreReported) {
  keep_running();
  velk_test::write_file("dup.ali",
                        ">P1;a\nsequence:a:::::::0:0\nAC*\n>P1;b\nsequence:b:::::::0:0\nGG*\n"
                        ">P1;a\nsequence:a:::::::0:0\nWY*\n>P1;c\nsequence:c:::::::0:0\nKK*\n");
  for (const bool counting : {true, false}) {
    SCOPED_TRACE(counting ? "counting pass" : "reading pass");
    Held h;
    h.request({"a", "c"});
    h.rdpir("dup.ali", false, true, true, false, 50, counting);
    EXPECT_EQ(h.nseq, 2) << "the second a is not counted again, and c is read";
    if (counting) continue;
    EXPECT_EQ(h.code_values(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(h.row(1).substr(0, 2), "WY") << "the later entry replaces the earlier";
    EXPECT_EQ(h.row(2).substr(0, 2), "KK");
  }
  EXPECT_EQ(count("rdpir___796"), 1) << "said once, by the pass that stores";
  bool placed = false;
  for (const auto& l : unit6()) placed = placed || l.ends_with("code):       1       3  a");
  EXPECT_TRUE(placed) << "both places and the code";

  Held all;
  all.request({"all"});
  all.read_alignment("dup.ali", "PIR");
  EXPECT_EQ(all.nseq, 4);
  EXPECT_EQ(all.code_values(), (std::vector<std::string>{"a", "b", "a", "c"})) << "both entries of a, in file order";
  EXPECT_EQ(all.row(1).substr(0, 2), "AC");
  EXPECT_EQ(all.row(3).substr(0, 2), "WY");
  EXPECT_EQ(count("rdpir___785"), 1);
  EXPECT_EQ(count("read_al_373"), 0) << "no entry is left without its code";
  // Distinct codes say nothing.
  velk_test::write_file("three.ali", kThree);
  Held t;
  t.request({"all"});
  t.rdpir("three.ali", false);
  EXPECT_EQ(count("rdpir___785") + count("rdpir___796"), 2);
}

TEST_F(AlignmentFiles, ResidueCheckSkipsTheFixedPositionsEntry) {
  keep_running();
  IO_ROUTINES::FLUSH_COUNTED();  // counts of earlier tests of this process
  velk_test::write_file("f.ali", ">_fix_pos\n1234\n>s\nA1B\n");
  Held h;
  h.request({"all"});
  h.read_alignment("f.ali", "FASTA");
  EXPECT_EQ(h.nseq, 2);
  EXPECT_EQ(count("read_al_375"), 1) << "only the 1 of the ordinary entry";
  EXPECT_EQ(count("read_al_374"), 1) << "B is the code of a type beyond the first twenty";
  IO_ROUTINES::FLUSH_COUNTED();

  // A hundred characters of no residue type (a file read in another
  // format): one line of each message, then one count after the command.
  velk_test::write_file("many.ali", ">s\n" + std::string(100, '1') + "\n");
  Held many;
  many.request({"all"});
  many.read_alignment("many.ali", "FASTA");
  EXPECT_EQ(count("read_al_375"), 2) << "one line here, one in the first read";
  IO_ROUTINES::FLUSH_COUNTED();
  EXPECT_EQ(count("_815"), 1);

  // A format word that is none of the known ones reads nothing.
  Held none;
  none.request({"all"});
  none.read_alignment("f.ali", "PIRATE");
  EXPECT_EQ(none.nseq, 0);
  EXPECT_EQ(none.naln, 0);
}

TEST_F(AlignmentFiles, WriterLinesAndRoundTrip) {
  Held h;
  h.naln = 0;
  h.nseq = 2;
  h.request({"p", "q"});
  ALLOC_ROUTINES::SET1STRVARS(h.atm, 1, "1abc", "test");
  velk::assign_field(h.kind[0], "structureX");
  velk::assign_field(h.kind[1], "sequence");
  velk::assign_field(h.name[0], "name: with colon");
  velk::assign_field(h.range[0], "   12");
  velk::assign_field(h.chains[0], "A");
  velk::assign_field(h.range[1], "   20");
  velk::assign_field(h.chains[1], "A");
  h.resol[0] = 1.8f;
  h.rfactr[0] = -1.0f;
  h.resol[1] = 123.0f;
  h.rfactr[1] = -1.0f;
  // No positions: one gap per entry, so that the file reads back.
  h.write("empty.ali", false, 2);
  EXPECT_EQ(velk_test::read_file("empty.ali"),
            "\n>P1;p\nstructureX:1abc:   12:A:   20:A:name; with colon:: 1.80:-1.00\n-*\n"
            "\n>P1;q\nsequence::     : :     : :::*****:-1.00\n-*\n");

  // 151 positions: lines of 75, 75 and 1 characters.
  h.naln = 151;
  for (int i = 0; i < 151; ++i) h.caln[i] = std::string(1, "ACDEFGHIKL"[i % 10]);
  h.caln[Held::MAXRES] = "W";
  h.write("long.ali", false, 1);
  const auto l = velk_test::lines_of(velk_test::read_file("long.ali"));
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[3].size(), 75u);
  EXPECT_EQ(l[4].size(), 75u);
  EXPECT_EQ(l[5], "A*");
  h.write("long.fasta", true, 1);
  EXPECT_EQ(velk_test::lines_of(velk_test::read_file("long.fasta")).back(), "A");

  // What the writer writes, the reader reads back field by field.
  h.naln = 3;
  h.write("back.ali", false, 2);
  Held back;
  back.request({"all"});
  back.rdpir("back.ali", false);
  EXPECT_EQ(back.nseq, 2);
  EXPECT_EQ(count("rdpir___377"), 0) << "the colon of the name was not written";
  EXPECT_EQ(velk::trimmed(back.name[0]), "name; with colon");
  EXPECT_EQ(back.range[0], "12   ");
  EXPECT_EQ(back.chains[0], "A");
  EXPECT_EQ(back.resol[0], 1.8f);
  EXPECT_EQ(back.resol[1], -1.0f);
  EXPECT_EQ(back.code(1), "p");
  EXPECT_EQ(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(back.atm, 1)), "1abc");
  EXPECT_EQ(back.row(1), "ACD");
  EXPECT_EQ(back.row(2), "W--");
}

// write_alignment on entries given as aligned strings with their segments.
std::string written(const std::vector<std::string>& rows, const std::vector<std::vector<int>>& seg_ends) {
  const int maxres = 20, n = static_cast<int>(rows.size());
  std::vector<int> ialn(maxres * n, 0), nseg(n), s2(60 * n, 0);
  std::vector<std::string> caln(maxres * n, "-"), codes, kind(n, "sequence"), atm(n, ""), text(n, ""),
      rng(2 * n, "     "), chn(2 * n, " "), segid(60 * n, std::string(20, ' '));
  std::vector<float> r(n, -1.0f), acc(maxres, 0.5f), prof(maxres * 4, 0.5f);
  int naln = 0;
  for (int j = 0; j < n; ++j) {
    codes.push_back("e" + std::to_string(j + 1));
    int res = 0;
    for (std::size_t i = 0; i < rows[j].size(); ++i) {
      caln[j * maxres + i] = std::string(1, rows[j][i]);
      if (rows[j][i] != '-') ialn[j * maxres + i] = ++res;
    }
    naln = std::max(naln, static_cast<int>(rows[j].size()));
    nseg[j] = static_cast<int>(seg_ends[j].size());
    for (std::size_t s = 0; s < seg_ends[j].size(); ++s) s2[j * 60 + s] = seg_ends[j][s];
  }
  WRITE_ALIGNMENT_MODULE::WRITE_ALIGNMENT(14, 6, "w.ali", "FASTA", ialn, caln, n, maxres, naln, codes, kind, atm,
                                          text, text, rng, chn, r, r, {}, 0, nseg, s2, segid, 60, false, 0, acc, "",
                                          prof, 4, true);
  std::string out;
  for (const auto& l : velk_test::lines_of(velk_test::read_file("w.ali")))
    if (l[0] != '>') out += l + "|";
  return out;
}

TEST_F(AlignmentFiles, ChainBreaksArePutBackAfterSegments) {
  // A gap after the first segment becomes the break.
  EXPECT_EQ(written({"AB-CD", "EFGHI"}, {{2, 4}, {5}}), "AB/CD|EFGHI|");
  // Segments that follow each other directly: a position is opened.
  EXPECT_EQ(written({"ABCD", "EFGH"}, {{2, 4}, {4}}), "AB/CD|EF-GH|");
  // Two entries with breaks at different places, each after its own segment.
  EXPECT_EQ(written({"ABCD", "EFGH"}, {{1, 4}, {3, 4}}), "A/BC-D|E-FG/H|");
  // One segment each: written as held.
  EXPECT_EQ(written({"A-C"}, {{2}}), "A-C|");
}

TEST_F(AlignmentFiles, DeletingEmptiesPositionsCodesAndMemory) {
  TYPES::STRVARS codes;
  ALLOC_ROUTINES::SET1STRVARS(codes, 2, "b", "test");
  velk::FArray<int, 2> ialn;
  ialn.resize2(1, 5, 1, 3, false);
  ialn.fill(4);
  velk::FArray<std::string, 2> range(5), chains(1);
  range.resize2(1, 2, 1, 3, false);
  chains.resize2(1, 2, 1, 3, false);
  velk::FArray<std::string, 1> full(256);
  full.resize1(1, 3, false);
  MEM_COMMON::MEMATMFULL.resize2(1, 6, 1, 3, false);
  MEM_COMMON::MEMRANGE.resize3(1, 2, 1, 6, 1, 3, false);
  MEM_COMMON::MEMALNCHN.resize3(1, 2, 1, 6, 1, 3, false);
  MEM_COMMON::MEMATMFULL.fill(velk::fit("x.pdb", 256));
  int naln = 5;
  bool noaln = false;
  for (bool reset : {false, true}) {
    DELETE_ALIGNMENT_MODULE::DELETE_ALIGNMENT(codes, naln, ialn, noaln, range, 5, chains, 1, full, 256, 5, 3, reset);
    EXPECT_EQ(naln, 0);
    EXPECT_TRUE(noaln);
    EXPECT_EQ(std::count(ialn.begin(), ialn.end(), 0), 15);
    EXPECT_EQ(ALLOC_ROUTINES::GETDIM1STRVARS(codes), reset ? 0 : 2);
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(velk::trimmed(MEM_COMMON::MEMATMFULL(k, j)), "56@");
  }
  EXPECT_TRUE(unit6().empty() || count("E>") + count("W>") == 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// PAP, INSIGHT and QUANTA files

namespace {

void rdpap(Held& h, const std::string& file, bool insight, bool append = false, bool counting = false) {
  READ_ALIGNMENT_MODULE::RDPAP(20, file, Held::MAXSEQ, Held::MAXRES, h.ialn, h.caln, h.nseq, h.naln, h.codes,
                               h.codein_span(), insight, append, counting);
}

std::string positions(const Held& h, int k) {
  std::string s;
  for (int i = 0; i < h.naln; ++i) s += std::to_string(h.ialn[(k - 1) * Held::MAXRES + i]);
  return s;
}

void wrpap(Held& h, const std::string& file, int n, const std::string& opts, bool insight,
           const std::vector<float>& prof = {}, bool consmode = false, int conscount = 0) {
  std::vector<std::string> c;
  for (int k = 1; k <= n; ++k) c.push_back(ALLOC_ROUTINES::GET1STRVARS(h.codes, k));
  std::vector<float> acc(Held::MAXRES, 0.0f);
  std::vector<float> p = prof.empty() ? std::vector<float>(Held::MAXRES * 4, 0.0f) : prof;
  WRITE_ALIGNMENT_MODULE::WRPAP(14, 6, file, c, n, Held::MAXRES, h.caln, h.naln, consmode, conscount, acc, opts,
                                insight, p, 4);
}

void fill(Held& h, const std::vector<std::string>& rows) {
  h.nseq = static_cast<int>(rows.size());
  h.naln = static_cast<int>(rows[0].size());
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (std::size_t i = 0; i < rows[k].size(); ++i) h.caln[k * Held::MAXRES + i] = std::string(1, rows[k][i]);
}

}  // namespace

TEST_F(AlignmentFiles, PapBlocksAndRequestedCodes) {
  velk_test::write_file("two.pap", "a   ACDE\nb   AC-E\n\n# between\na   FGH\nb   F-H\n");
  Held h;
  h.request({"all"});
  rdpap(h, "two.pap", false);
  EXPECT_EQ(h.nseq, 2);
  EXPECT_EQ(h.naln, 7);
  EXPECT_EQ(h.code_values(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(h.row(1), "ACDEFGH");
  EXPECT_EQ(h.row(2), "AC-EF-H");
  EXPECT_EQ(positions(h, 1), "1234567");
  EXPECT_EQ(positions(h, 2), "1203405");

  // Only b requested: a's lines are skipped, the length is still 7.
  Held b;
  b.request({"b"});
  rdpap(b, "two.pap", false);
  EXPECT_EQ(b.nseq, 1);
  EXPECT_EQ(b.naln, 7);
  EXPECT_EQ(b.row(1), "AC-EF-H");

  // A short line gives blanks, which count as residues; a code missing from
  // the first block becomes a new entry rather than taking another's place.
  velk_test::write_file("odd.pap", "a   ACDE\nb   AC\n _ann  **\na   FG\nc   KL\n");
  Held o;
  o.request({"all"});
  rdpap(o, "odd.pap", false);
  EXPECT_EQ(o.nseq, 3);
  EXPECT_EQ(o.naln, 6);
  EXPECT_EQ(o.row(1), "ACDEFG");
  EXPECT_EQ(o.row(2), "AC  --");
  EXPECT_EQ(positions(o, 2), "123400");
  EXPECT_EQ(o.row(3), "----KL");
  EXPECT_EQ(o.code(3), "c");

  // Tables holding an earlier alignment: each entry up to the last one
  // filled is cleared, the one that no line reached (zz) included, so
  // nothing of the earlier residues or positions is left in them.
  Held j;
  std::fill(j.caln.begin(), j.caln.end(), "X");
  std::fill(j.ialn.begin(), j.ialn.end(), 9);
  j.request({"a", "zz", "c"});
  rdpap(j, "odd.pap", false);
  EXPECT_EQ(j.nseq, 3);
  EXPECT_EQ(j.naln, 6);
  const std::string gaps(6, RESIDUES_COMMON::GAP1[0]);
  EXPECT_EQ(j.row(1), "ACDEFG");
  EXPECT_EQ(positions(j, 1), "123456");
  EXPECT_EQ(j.row(2), gaps);
  EXPECT_EQ(positions(j, 2), "000000");
  EXPECT_EQ(j.row(3), gaps.substr(0, 4) + "KL");
  EXPECT_EQ(positions(j, 3), "000012");
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(j.caln[static_cast<std::size_t>((k - 1) * Held::MAXRES + 6)], RESIDUES_COMMON::GAP1) << k;
    EXPECT_EQ(j.ialn[static_cast<std::size_t>((k - 1) * Held::MAXRES + 6)], 0) << k;
  }

  // The counting pass gives the counts and stores nothing.
  Held cnt;
  cnt.request({"all"});
  rdpap(cnt, "two.pap", false, false, true);
  EXPECT_EQ(cnt.nseq, 2);
  EXPECT_EQ(cnt.naln, 7);
  EXPECT_EQ(cnt.row(1), "-------");

  // No entry line: no width, nothing read.
  velk_test::write_file("none.pap", "# only a comment\n");
  keep_running();
  Held none;
  none.request({"all"});
  rdpap(none, "none.pap", false);
  EXPECT_EQ(none.nseq, 0);
  EXPECT_EQ(count("lencod2_381"), 1);
}

TEST_F(AlignmentFiles, PapWriterLayoutAndOptions) {
  Held h;
  h.request({"abcd", "efgh", "ijkl"});
  std::string r(150, 'A');
  fill(h, {r, r, r});
  wrpap(h, "w.pap", 3, "", false);
  auto l = velk_test::lines_of(velk_test::read_file("w.pap"));
  // Blocks of 68, 68 and 14 positions under a 10-column label.
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[0], "abcd      " + std::string(68, 'A') + " ");
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[12], "ijkl      " + std::string(14, 'A') + " ");
  wrpap(h, "w.ins", 3, "ALL", true);
  l = velk_test::lines_of(velk_test::read_file("w.ins"));
  ASSERT_EQ(l.size(), 15u) << "three empty lines between blocks, no annotation";
  EXPECT_EQ(l[0].substr(0, 11), "abcd    : A") << "the colon two columns before the characters";

  // Options: positions, conservation, the profile digits and the gaps.
  Held g;
  g.request({"s1", "s2", "s3"});
  fill(g, {"-AC--D-", "-AX--D-", "-AC--D-"});
  std::vector<float> prof(Held::MAXRES * 4, 0.0f);
  prof[0] = 0.05f;                      // helix: no digit for 0
  prof[2 * Held::MAXRES + 0] = 0.05f;   // burial: 0 shown
  prof[1] = 1.0f;                       // helix 9
  wrpap(g, "o.pap", 3, "helix accessibility conservation gaps", false, prof);
  l = velk_test::lines_of(velk_test::read_file("o.pap"));
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[3], " _consrvd  *   *");
  EXPECT_EQ(l[4], " _helix    9");
  EXPECT_EQ(l[5], " _buried  0000000");
  EXPECT_EQ(count("wrpap___315"), 1) << "three entries for a two-entry listing";
  const std::vector<std::string> tail(l.end() - 9, l.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"", " #LENGTH SEQ.1 :     3", " #LENGTH SEQ.2 :     3",
                                            " #GAP1 (i1,len):     0    1", " #GAP1 (i1,len):     2    2",
                                            " #GAP1 (i1,len):     3    1", " #GAP2 (i1,len):     0    1",
                                            " #GAP2 (i1,len):     2    2", " #GAP2 (i1,len):     3    1"}));

  // Position indices: 70 over the second block's second position.
  Held p;
  p.request({"x"});
  fill(p, {std::string(80, 'G')});
  wrpap(p, "i.pap", 1, "INDICES", false);
  l = velk_test::lines_of(velk_test::read_file("i.pap"));
  EXPECT_EQ(l[0].substr(0, 9), " _aln.pos");
  EXPECT_EQ(l[0].substr(l[0].size() - 2), "60");
  EXPECT_EQ(l[4], " _aln.p   70        80") << "the number covers the label's last characters";
}

TEST_F(AlignmentFiles, PirPapPirAndInsightRoundTrip) {
  IO_ROUTINES::set_control_value(7, 1, 2);  // a code of 10 characters is over the 11-column width: let 223 pass
  velk_test::write_file("in.ali",
                        ">P1;first\nsequence:first:::::::0.00:0.00\nAC-DEFGHIK-LMNPQRSTVWY"
                        "ACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWY*\n"
                        "\n>P1;second_lon\nsequence:second_lon:::::::0.00:0.00\n"
                        "ACWDEF--IKHLMNPQRSTVWYACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWY*\n");
  Held h;
  h.request({"all"});
  h.rdpir("in.ali", false);
  ASSERT_EQ(h.nseq, 2);
  for (bool insight : {false, true}) {
    SCOPED_TRACE(insight ? "INSIGHT" : "PAP");
    const std::string file = insight ? "mid.ins" : "mid.pap";
    wrpap(h, file, 2, "ALL", insight);
    Held m;
    m.request({"all"});
    rdpap(m, file, insight);
    EXPECT_EQ(m.code_values(), (std::vector<std::string>{"first", "second_lon"}));
    ASSERT_EQ(m.nseq, 2);
    EXPECT_EQ(m.naln, h.naln);
    EXPECT_EQ(m.row(1), h.row(1));
    EXPECT_EQ(m.row(2), h.row(2));
    // Back to PIR with the same header data: the same file.
    m.atm = h.atm;
    m.kind = h.kind;
    m.name = h.name;
    m.source = h.source;
    m.range = h.range;
    m.chains = h.chains;
    m.resol = h.resol;
    m.rfactr = h.rfactr;
    m.write("out.ali", false, 2);
    h.write("ref.ali", false, 2);
    EXPECT_EQ(velk_test::read_file("out.ali"), velk_test::read_file("ref.ali"));
  }
}

TEST_F(AlignmentFiles, QuantaLines) {
  constexpr int ld = 8, maxseg = 60;
  // Six entries over positions 1..3; entry 2 has a gap at position 2 and
  // range FIRST; entry 3 has two segments, the second without a name.
  const std::vector<std::string> rows = {"ACD", "A-C", "ACD", "ACD", "ACD", "ACD"};
  const int n = 6;
  std::vector<int> ialn(ld * n, 0);
  std::vector<std::string> caln(ld * n, "-");
  for (int k = 0; k < n; ++k)
    for (int i = 0, r = 0; i < 3; ++i) {
      caln[k * ld + i] = std::string(1, rows[k][i]);
      if (rows[k][i] != '-') ialn[k * ld + i] = ++r;
    }
  std::vector<std::string> atm(n, "mol"), range(2 * n), chains(2 * n, "A"), segid(maxseg * n, std::string(20, ' '));
  std::vector<int> nseg(n, 1), s2(maxseg * n, 0);
  for (int k = 0; k < n; ++k) {
    range[2 * k] = "10   ";
    range[2 * k + 1] = "12   ";
    segid[k * maxseg] = velk::fit("A", 20);
    s2[k * maxseg] = 3;
  }
  range[2] = "FIRST";
  range[3] = "LAST ";
  s2[maxseg] = 2;
  nseg[2] = 2;
  s2[2 * maxseg] = 1;
  s2[2 * maxseg + 1] = 3;
  segid[4 * maxseg] = std::string(20, ' ');
  chains[8] = " ";  // entry 5: no segment name, no chain
  atm[0] = "";
  keep_running();
  WRITE_ALIGNMENT_MODULE::WRQNT(14, 6, "q.qnt", ialn, caln, n, ld, 3, atm, nseg, s2, segid, maxseg, range, chains);
  const auto l = velk_test::lines_of(velk_test::read_file("q.qnt"));
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0], "MOL  .msf");
  EXPECT_EQ(l[1], "MOL  mol.msf");
  EXPECT_EQ(l[6], "1   ALA A:10          ALA A:FIRST       ALA A:10          ALA A:10");
  EXPECT_EQ(l[7], "1   ALA :10           ALA A:10");
  EXPECT_EQ(l[8], "2   CYS A:11          *   *             CYS @:11          CYS A:11");
  EXPECT_EQ(l[10], "3   ASP A:12          CYS A:LAST        ASP @:12          ASP A:12");
  EXPECT_EQ(count("wrqnt___314"), 1);
}
