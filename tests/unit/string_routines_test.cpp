// Tests of the string library: words, primes and splitting; number and
// logical conversion; search, comparison and substitution; case, blanks,
// joins and file-name parts; and the fixed-text stops of misuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "routines/string_routines.h"
#include "support/fixed_text.h"

using namespace STRING_ROUTINES;
using velk::fit;

namespace {

// A word list of n elements of field length len.
std::vector<std::string> wlist(int n, int len = 20) { return std::vector<std::string>(n, std::string(len, ' ')); }

// The first n elements, trimmed.
std::vector<std::string> head(const std::vector<std::string>& w, int n) {
  // Only trailing blanks go, so a word with leading blanks still shows them. The index is
  // unchecked: n must not exceed the size of w.
  std::vector<std::string> r;
  for (int k = 0; k < n; ++k) r.emplace_back(velk::trimmed(w[static_cast<std::size_t>(k)]));
  return r;
}

using Strs = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------------------
// Words, quotes and splitting

TEST(StringWords, PositionsAndClasses) {
  // Positions count from 1. For "  abc  def" the first word starts at 3 (LENL) and ends at 5
  // (INDEXB), and there are two words (NSTR). Text without a word separates the two start
  // functions: for ten blanks LENL gives 11, one past the end, while LENL2 gives 1.
  struct C { const char* s; int indexb, lenl, lenl2, nstr; };
  const C cases[] = {
      {"  abc  def", 5, 3, 3, 2},
      {"abc", 3, 1, 1, 1},
      {"          ", 0, 11, 1, 0},
      {"ab\tcd", 2, 1, 1, 2},  // a tab ends a word
      {"\t\t", 0, 3, 1, 0},    // separators only within the trimmed length: no word
      {"", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(INDEXB(c.s), c.indexb) << '"' << c.s << '"';
    EXPECT_EQ(LENL(c.s), c.lenl) << '"' << c.s << '"';
    EXPECT_EQ(LENL2(c.s), c.lenl2) << '"' << c.s << '"';
    EXPECT_EQ(NSTR(c.s), c.nstr) << '"' << c.s << '"';
  }
  EXPECT_TRUE(ILNDSP(" "));
  EXPECT_TRUE(ILNDSP("\xff"));
  EXPECT_FALSE(ILNDSP("!"));
  // A blank counts as non-displayable on the left but not on the right, whereas a tab does count
  // on the right.
  EXPECT_FALSE(IRNDSP(" "));
  EXPECT_TRUE(IRNDSP("\t"));
  EXPECT_TRUE(ISPRIME("a'b", 2));
  EXPECT_TRUE(ISPRIME("'a", 1));
  // The prime in column 3 follows a backslash, so it does not count as a quote. A position past
  // the end of the text, as in the next check, gives false.
  EXPECT_FALSE(ISPRIME("a\\'b", 3));
  EXPECT_FALSE(ISPRIME("ab", 5));

  std::string w(5, ' ');
  int iend = -1;
  STR_S2("  abc def", w, iend);
  EXPECT_EQ(w, "abc  ");
  // iend is the last column of the word in the source text, not its length: the word fills columns
  // 3 to 5. Blank text gives 0 and a blank field.
  EXPECT_EQ(iend, 5);
  STR_S2("   ", w, iend);
  EXPECT_EQ(w, "     ");
  EXPECT_EQ(iend, 0);
  std::string w2(2, ' ');
  STR_S("abcdef", w2);  // cut to the field
  EXPECT_EQ(w2, "ab");
}

TEST(StringWords, Splitters) {
  using Split = std::function<int(std::string_view, std::span<std::string>, int, int&)>;
  // The splitters share one signature, so one loop can drive them all. STR_SN3 knows only blanks
  // and tabs; STR_SN2 also keeps text between primes as one word, even an empty one; STR_SN6 adds
  // backslash escapes; STR_SN4 splits what lies inside the parentheses, or the whole text if there
  // are none.
  struct C { const char* name; Split f; std::string s; Strs words; };
  const C cases[] = {
      {"sn3", STR_SN3, "   one  two\t three  ", {"one", "two", "three"}},
      {"sn3 blank", STR_SN3, "      ", {}},
      {"sn2 no prime", STR_SN2, "a b", {"a", "b"}},
      {"sn2 quoted", STR_SN2, "a 'b c' d", {"a", "b c", "d"}},
      {"sn2 empty pair", STR_SN2, "x '' y", {"x", "", "y"}},
      {"sn2 primes separate", STR_SN2, "abc'd e'f", {"abc", "d e", "f"}},
      {"sn2 leading blanks kept", STR_SN2, "'  a' b", {"  a", "b"}},
      {"sn2 empty", STR_SN2, "", {}},
      {"sn6 escaped prime", STR_SN6, "k='it\\'s here' z", {"k=", "it's here", "z"}},
      {"sn6 backslash pair", STR_SN6, "a\\\\b", {"a'b"}},
      {"sn4 parenthesised", STR_SN4, "f(a 'b c') g", {"a", "b c"}},
      {"sn4 no parentheses", STR_SN4, "a b", {"a", "b"}},
      {"sn4 close first", STR_SN4, ")a(", {}},
  };
  for (const auto& c : cases) {
    auto w = wlist(8);
    int nw = -1;
    // The return value counts words that found no room, so it must be 0 with eight elements on
    // offer.
    EXPECT_EQ(c.f(c.s, w, 8, nw), 0) << c.name;
    // A fatal check, because head would read past the eight elements if nw came back too large. It
    // ends the whole test, so later cases do not run.
    ASSERT_EQ(nw, static_cast<int>(c.words.size())) << c.name;
    EXPECT_EQ(head(w, nw), c.words) << c.name;
  }
}

TEST(StringWords, SplittersNeverOverrunTheList) {
  // Words beyond the room are dropped and counted; the list is never overrun.
  {
    auto w = wlist(2);
    int nw = 0;
    // The smaller of the list size and maxw decides: 2 against 100 leaves room for a and b, and c
    // and d are counted as dropped.
    EXPECT_EQ(STR_SN3("a b c d", w, 100, nw), 2);  // list smaller than maxw
    EXPECT_EQ(nw, 2);
    EXPECT_EQ(head(w, 2), (Strs{"a", "b"}));
  }
  {
    auto w = wlist(8);
    int nw = 0;
    // Here maxw is the tighter limit. The text has five words, two are stored and three reported,
    // and the element after the limit must still be blank.
    EXPECT_EQ(STR_SN2("a 'b c' d e 'f'", w, 2, nw), 3);
    EXPECT_EQ(nw, 2);
    EXPECT_EQ(head(w, 2), (Strs{"a", "b c"}));
    EXPECT_EQ(w[2], std::string(20, ' '));
  }
  {
    auto w = wlist(1);
    int nw = 0;
    EXPECT_EQ(STR_SN6("'x' 'y'", w, 1024, nw), 1);
    EXPECT_EQ(nw, 1);
  }
  {
    // A keyword value longer than the 4096-character work field loses nothing.
    auto w = wlist(2, 5000);
    int nw = 0;
    const std::string value = std::string(4500, 'x') + " 'a b' " + std::string(100, 'y');
    // Three words meet two elements, so the run of y is the one dropped. The first word alone is
    // 4500 characters long and must arrive whole.
    EXPECT_EQ(STR_SN6(value, w, 2, nw), 1);
    EXPECT_EQ(nw, 2);
    EXPECT_EQ(velk::len_trim(w[0]), 4500);
    EXPECT_EQ(velk::trimmed(w[1]), "a b");
  }
  {
    // Each word takes its element's length.
    auto w = wlist(2, 3);
    int nw = 0;
    STR_SN3("abcdef g", w, 2, nw);
    // Compared without trimming, so both the cut of abcdef to abc and the padding of g to three
    // characters are checked.
    EXPECT_EQ(w, (Strs{"abc", "g  "}));
  }
}

TEST(StringWords, FixedCountFieldsPositionsAndLeftWord) {
  auto w = wlist(3);
  // An old value is planted so that the next call must blank the elements for which the text has
  // no word.
  w[1] = fit("old", 20);
  STR_SN("one", w, 3);
  EXPECT_EQ(head(w, 3), (Strs{"one", "", ""}));

  // With STR_SN5 every separator closes a field, so "a::b" has an empty field in the middle and
  // "a:" has one at the end. Blanks next to a separator belong to the field, but wholly blank text
  // has no fields at all.
  struct F { std::string s; const char* sep; Strs fields; };
  const F fcases[] = {
      {"a::b", ":", {"a", "", "b"}},
      {"a:", ":", {"a", ""}},
      {" a: b", ":", {" a", " b"}},
      {"   ", ":", {}},
  };
  for (const auto& c : fcases) {
    auto f = wlist(4);
    int n = -1;
    STR_SN5(c.s, f, 4, n, c.sep);
    ASSERT_EQ(n, static_cast<int>(c.fields.size())) << c.s;
    EXPECT_EQ(head(f, n), c.fields) << c.s;
  }

  std::vector<int> pos(8, 0);
  int np = 0;
  // Matches may overlap: aa is found in aaa at columns 1 and 2, so the search moves on by one
  // column and not by the length of the match.
  GETPOS2("aaa", "aa", pos, 8, np);
  EXPECT_EQ(np, 2);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 2);
  GETPOS2("abc  ", "   ", pos, 8, np);  // a blank sub matches at 1..L+1
  EXPECT_EQ(np, 4);
  EXPECT_EQ(pos[3], 4);

  std::string out(5, 'z');
  // Takes the word that ends to the left of the given column. Column 6 is the d, so the blanks
  // before it are skipped and abc is returned. Column 8 lies inside def, which gives the part
  // before it, de.
  RDLEFT("abc  def", 6, out);
  EXPECT_EQ(out, "abc  ");
  RDLEFT("abc  def", 1, out);
  EXPECT_EQ(out, "     ");
  out = "zz";
  RDLEFT("abc  def", 8, out);
  EXPECT_EQ(out, "de");
  RDLEFT("abcd x", 5, out);  // word too long for out: left unchanged
  EXPECT_EQ(out, "de");
}

TEST(StringWordsDeath, OddPrimesAndFullListsStop) {
  std::vector<std::string> w = wlist(4);
  int nw = 0;
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program and w
  // and nw keep their values here. The last argument is a pattern matched against standard error.
  EXPECT_EXIT(STR_SN2("it's", w, 4, nw), ::testing::ExitedWithCode(1),
              "str_sn2_E> # of ' <> even:,    1\nLen,String:  it's");
  // STR_SN6 reports an odd prime under the str_sn2_E tag, so a change to that text affects both
  // splitters.
  EXPECT_EXIT(STR_SN6("a='x y", w, 4, nw), ::testing::ExitedWithCode(1), "str_sn2_E> # of ' <> even");
  // Only the text inside the parentheses is checked and printed, which is why the message shows a
  // 'b without them.
  EXPECT_EXIT(STR_SN4("(a 'b)", w, 4, nw), ::testing::ExitedWithCode(1), "str_sn4_E> # of ' <> even:,    1\nString:  a 'b");
  int n = 0;
  // Three fields with room for two stop the program here, unlike the word splitters above, which
  // drop the surplus and count it.
  EXPECT_EXIT(STR_SN5("a:b:c", w, 2, n, ":"), ::testing::ExitedWithCode(1), "str_sn5___E> increase MAXN:    2");
  std::vector<int> pos(2);
  EXPECT_EXIT(GETPOS2("aaaa", "a", pos, 2, n), ::testing::ExitedWithCode(1), "getpos2__E> increase maxpos");
  // More primes than the quote-aware split can hold.
  const std::string many(1026, '\'');
  // 1026 is even, so the check for an odd number of primes cannot be what stops this call. The
  // list of prime positions runs full instead.
  EXPECT_EXIT(STR_SN2(many, w, 4, nw), ::testing::ExitedWithCode(1), "getpos2__E> increase maxpos");
}

// ---------------------------------------------------------------------------
// Number and logical conversion

TEST(StringNumbers, ReadReal) {
  struct C { const char* s; int ierr; float x; };  // ierr -2: any positive flag
  // Placed in x before each read, so a case that expects keep shows that x was left alone. "3*" is
  // the one case doing so with flag 0: a repeat count without a value succeeds and stores nothing.
  const float keep = 7.0f;
  // The forms follow Fortran list-directed reading. "3*2.0" is a repeat count and the value 2,
  // "1+3" is 1 with exponent 3 and so 1000, d marks an exponent as e does, and a comma or slash
  // ends the value.
  const C cases[] = {
      {"", 1, keep},         {"     ", 1, keep},     {"e5", 1, keep},      {",", 1, keep},
      {"  N", 1, keep},      {"/", 1, keep},         {"1.5e2", 0, 150.0f}, {"3*2.0", 0, 2.0f},
      {"1.5 abc", 0, 1.5f},  {"  -2.5d1", 0, -25.0f}, {"1+3", 0, 1000.0f}, {".5", 0, 0.5f},
      {"1.5,2", 0, 1.5f},    {"3*", 0, keep},        {"abc", -2, keep},    {"1.5abc", -2, keep},
      {"1e50", 1, keep},  // beyond single precision
      // Beyond double precision: refused as 1e39 is, never an infinity.
      {"1e39", 1, keep},     {"1e309", 1, keep},     {"1e400", 1, keep},   {"-1e400", 1, keep},
      {"2*1e400", 1, keep},  {"inf", 1, keep},       {"-inf", -2, keep},   {"nan", 1, keep},
      // Too small for single precision: a denormal, or zero.
      {"1e-40", 0, 1e-40f},  {"1e-400", 0, 0.0f},    {"3.4e38", 0, 3.4e38f},
  };
  for (const auto& c : cases) {
    float x = keep;
    int ierr = -99;
    STR_R(c.s, x, ierr);
    // For these cases only the sign of the flag is fixed, so the test does not depend on its exact
    // number.
    if (c.ierr == -2) EXPECT_GT(ierr, 0) << '"' << c.s << '"';
    else EXPECT_EQ(ierr, c.ierr) << '"' << c.s << '"';
    EXPECT_FLOAT_EQ(x, c.x) << '"' << c.s << '"';
  }
}

TEST(StringNumbers, ReadIntegerAndLogical) {
  struct I { const char* s; int i, ierr; };
  // Values round to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5 gives
  // -3. A failed read stores 0 rather than leaving the 99 set before the call; 3e9 fails because
  // it exceeds a 32-bit integer.
  const I icases[] = {{"2.5", 3, 0}, {"-2.5", -3, 0}, {"7", 7, 0}, {"-0.4", 0, 0}, {"", 0, 1}, {"3e9", 0, 1}};
  for (const auto& c : icases) {
    int i = 99, ierr = -99;
    STR_I(c.s, i, ierr);
    EXPECT_EQ(i, c.i) << c.s;
    EXPECT_EQ(ierr, c.ierr) << c.s;
  }

  // The option selects the accepted spelling. With o, in either case, only on and off are read and
  // .T fails; without it the leading dot is required, so ON and TRUE fail. A failed read stores
  // false.
  struct L { const char* s; const char* opt; bool l; int ierr; };
  const L lcases[] = {
      {".T", " ", true, 0},  {".false.", " ", false, 0}, {"  .t. x", "", true, 0}, {"ON", " ", false, 1},
      {"TRUE", " ", false, 1}, {"on", "o", true, 0},     {"Off", "O ", false, 0},   {".T", "o", false, 1},
      {"", " ", false, 1},
  };
  for (const auto& c : lcases) {
    // Starts as the opposite of the expected value, so a call that stores nothing fails the check.
    bool l = !c.l;
    int ierr = -99;
    STR_L(c.s, l, c.opt, ierr);
    EXPECT_EQ(l, c.l) << c.s << " opt " << c.opt;
    EXPECT_EQ(ierr, c.ierr) << c.s << " opt " << c.opt;
  }

  float x = 5.0f;
  int ierr = -1;
  // Reads the first word and ignores the rest, while STR_R2 below refuses the same text because
  // its field takes in the x.
  STR_R3("12 x", x, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(x, 12.0f);
  STR_R3("abc", x, ierr);
  EXPECT_EQ(ierr, 1);
  STR_R3("  ", x, ierr);  // an empty F field reads as zero
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(x, 0.0f);

  // The whole text (first 40 characters) as one F40.0 field: blanks inside
  // are ignored, so a second word is not a separate value.
  struct F40 {
    std::string s;
    int ierr;
    float x;  // the real read (5.0: unchanged)
    int i;    // the integer read (7: unchanged)
  };
  const F40 fcases[] = {
      {"  2.5", 0, 2.5f, 3},
      {"1 2", 0, 12.0f, 12},
      {"-2.5", 0, -2.5f, -3},  // halves away from zero
      {"1.5e2", 0, 150.0f, 150},
      {"", 0, 0.0f, 0},
      {"12 x", 1, 5.0f, 7},
      {std::string(40, ' ') + "9", 0, 0.0f, 0},  // beyond the field
      {"1e39", 1, 5.0f, 7},
  };
  for (const auto& c : fcases) {
    float xr = 5.0f;
    int ir = 7, e1 = -1, e2 = -1;
    // Both reads run on the same text and must agree on the flag. The value 3e9 is tested apart
    // below because this table has one flag for both.
    STR_R2(c.s, xr, e1);
    STR_I2(c.s, ir, e2);
    EXPECT_EQ(e1, c.ierr) << c.s;
    EXPECT_EQ(e2, c.ierr) << c.s;
    EXPECT_FLOAT_EQ(xr, c.x) << c.s;
    EXPECT_EQ(ir, c.i) << c.s;
  }
  int big = 7;
  STR_I2("3e9", big, ierr);  // a real outside the integer range
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(big, 7);
}

TEST(StringNumbers, WordLists) {
  {
    std::vector<float> x(8, -1.0f);
    int nx = -1, ierr = -1;
    // Reading ends at the first bad word, so nx is 2 and the 4 is not read. The return value stays
    // 0 because it counts words without room, not bad ones.
    EXPECT_EQ(STR_RN2("1 2 x 4", x, 8, nx, ierr), 0);
    EXPECT_EQ(nx, 2);
    EXPECT_GT(ierr, 0);
    EXPECT_FLOAT_EQ(x[1], 2.0f);
    STR_RN2("   ", x, 8, nx, ierr);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ierr, 0);
    std::vector<float> two(2);
    EXPECT_EQ(STR_RN2("1 2 3", two, 8, nx, ierr), 1);  // one word had no room
    EXPECT_EQ(nx, 2);
  }
  {
    std::vector<int> i(4, 9);
    int nx = -1, ierr = -1;
    STR_IN2("1 2.6 -3.5", i, 4, nx, ierr);
    EXPECT_EQ(nx, 3);
    // 2.6 rounds to 3 and -3.5 to -4. The fourth element keeps its 9, as only nx elements are
    // written.
    EXPECT_EQ(i, (std::vector<int>{1, 3, -4, 9}));
    STR_IN2("5 x", i, 4, nx, ierr);
    EXPECT_EQ(nx, 1);
    EXPECT_EQ(i[1], 0);  // the failed word stores 0
  }
  {
    // A plain array is used because std::vector<bool> packs its bits and cannot be handed over as
    // a run of bool values.
    bool l[3] = {true, true, true};
    int nl = -1, ierr = -1;
    STR_LN2(".T .F x", l, 3, nl, "", ierr);
    EXPECT_EQ(nl, 3);
    EXPECT_EQ(ierr, 1);  // flag of the last word
    EXPECT_TRUE(l[0]);
    EXPECT_FALSE(l[1]);
    // Unlike the real and integer lists, this one carries on after a bad word and counts it, so nl
    // is 2. The flag describes .F alone and does not show that x failed.
    STR_LN2("x .F", l, 3, nl, "", ierr);
    EXPECT_EQ(nl, 2);
    EXPECT_EQ(ierr, 0);
  }
  {
    // Fixed counts: missing words are failed reads.
    float x[3] = {0, 0, 9.0f};
    int ierr = -1;
    STR_RN("1 2", x, 3, ierr);
    EXPECT_FLOAT_EQ(x[1], 2.0f);
    EXPECT_FLOAT_EQ(x[2], 9.0f);
    EXPECT_EQ(ierr, 1);
    int i[2] = {0, 0};
    // Two values are asked for and the third word is ignored without raising the flag.
    STR_IN(" 4  -5 6", i, 2, ierr);
    EXPECT_EQ(i[1], -5);
    EXPECT_EQ(ierr, 0);
    bool l[2] = {false, true};
    STR_LN("on off", l, 2, "o", ierr);
    EXPECT_TRUE(l[0]);
    EXPECT_FALSE(l[1]);
  }
  {
    // A failed value anywhere fails the row: a good last value does not
    // clear the flag of a bad one before it.
    float x[3] = {7.0f, 0, 0};
    int ierr = -1;
    STR_RN("1e999 2 3", x, 3, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_FLOAT_EQ(x[0], 7.0f);  // left as it was
    EXPECT_FLOAT_EQ(x[2], 3.0f);  // the rest is still read
    STR_RN("1 word 3", x, 3, ierr);
    EXPECT_NE(ierr, 0);
    STR_RN("1 2 3", x, 3, ierr);
    EXPECT_EQ(ierr, 0);
    int i[2] = {0, 0};
    // The bad first word sets the flag, and the 6 after it is still stored in its own place.
    STR_IN("x 6", i, 2, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(i[1], 6);
    bool l[2] = {false, false};
    STR_LN("maybe on", l, 2, "o", ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(l[1]);
  }
}

TEST(StringNumbers, WriteRealAndInteger) {
  struct C { float x; int npre, ndec; const char* out; };
  // The field is npre + ndec wide, and npre takes in the sign and the point: 3 and 2 give the five
  // characters of " 3.14". An ndec of -1 means no point and a width of npre. A number that does
  // not fit fills the field with asterisks, as 12345.0 does in four columns.
  const C cases[] = {
      {3.14159f, 3, 2, " 3.14"}, {0.5f, 2, 1, "0.5"},   {-0.5f, 3, 2, "-0.50"}, {2.5f, 3, -1, "  3"},
      {-2.5f, 3, -1, " -3"},     {12345.0f, 3, 1, "****"}, {0.125f, 2, 2, "0.13"},  // a tie rounds outwards
      {-0.125f, 3, 2, "-0.13"},  {1e10f, 5, -1, "*****"}, {0.0f, 2, 1, "0.0"},
      {0.0f, 1, 1, ".0"},
  };
  for (const auto& c : cases) {
    std::string s(10, 'z');
    R_STR(c.x, s, c.npre, c.ndec);
    // The text starts full of z, so this also proves that the columns after the field are blanked.
    EXPECT_EQ(s, fit(c.out, 10)) << c.x << " " << c.npre << " " << c.ndec;
  }
  std::string narrow(4, 'z');
  R_STR(1.0f, narrow, 3, 2);  // field wider than the text: failed write
  EXPECT_EQ(narrow[0], '*');

  struct I { int i, npre; const char* out; };
  const I icases[] = {{42, 5, "   42"}, {123456, 3, "***"}, {-5, 2, "-5"}, {0, 1, "0"}};
  for (const auto& c : icases) {
    std::string s(10, 'z');
    I_STR(c.i, s, c.npre);
    EXPECT_EQ(s, fit(c.out, 10)) << c.i;
  }
}

TEST(StringNumbersDeath, FieldWidthsOutOfRangeStop) {
  std::string s(10, ' ');
  EXPECT_EXIT(R_STR(1.0f, s, 0, 2), ::testing::ExitedWithCode(1), "r_str___E> npre < 1");
  // Long enough for every width tried with it, so it is the limit on the width that stops these
  // calls and not the length of the text.
  std::string wide(300, ' ');
  EXPECT_EXIT(R_STR(1.0f, wide, 60, 50), ::testing::ExitedWithCode(1), "r_str___E> field width out of range:  110");
  EXPECT_EXIT(R_STR(1.0f, wide, 100, -1), ::testing::ExitedWithCode(1), "r_str___E> field width out of range");
  // Adding 5 to the largest 32-bit integer would overflow, so the width has to be refused without
  // relying on that sum in an int.
  EXPECT_EXIT(R_STR(1.0f, wide, 2147483647, 5), ::testing::ExitedWithCode(1), "r_str___E> field width out of range");
  EXPECT_EXIT(I_STR(1, s, 0), ::testing::ExitedWithCode(1), "i_str___E> npre out of range:    0");
  EXPECT_EXIT(I_STR(1, wide, 100), ::testing::ExitedWithCode(1), "i_str___E> npre out of range:  100");
  // A text shorter than the field stops I_STR, while R_STR above answers the same misuse with
  // asterisks.
  EXPECT_EXIT(I_STR(1, s, 11), ::testing::ExitedWithCode(1), "i_str___E> string too short:   10  11");
}

// ---------------------------------------------------------------------------
// Search, comparison and substitution

TEST(StringSearch, PositionFunctions) {
  // A match must have a blank or an end of the text on both sides; a comma or tab does not count.
  // Leading blanks of the word are ignored, so "  B" in "x  B" gives column 4, where the letter
  // stands.
  struct W { const char* s; const char* word; int pos; };
  const W wcases[] = {
      {"A AB B", "B", 6},   {"AB", "A", 0},           {"ab\tx ab", "ab", 6},  // a tab does not delimit
      {"ab\t", "ab", 0},    {"x  B", "  B", 4},      {"aab a", "a", 5},
      {"", "a", 0},         {"abc", "   ", 0},        {"abc ", "abc   ", 1},
      {"a,b", "a", 0},
  };
  for (const auto& c : wcases) EXPECT_EQ(INDEXW(c.s, c.word), c.pos) << '"' << c.s << "\" / \"" << c.word << '"';

  // The functions ending in R give the last column of the match: TO fills columns 4 and 5, so the
  // answer is 5.
  EXPECT_EQ(INDEXWR("GO TO LABEL", "TO"), 5);
  EXPECT_EQ(INDEXWR("GO TO LABEL", "XX"), 0);
  EXPECT_EQ(INDEXR("abcdef", "cd"), 4);
  EXPECT_EQ(INDEXR("ab", "abc"), 0);
  EXPECT_EQ(INDEXR("abc", ""), 0);
  // The second text is a set of characters, not a word. The first member found in hello is the l
  // in column 3, and a blank in the set is matched like any other character.
  EXPECT_EQ(INDEX2("hello", "xyl"), 3);
  EXPECT_EQ(INDEX2("a b  ", "x "), 2);

  struct S { const char* s; const char* sub; int pos; };
  const S scases[] = {
      {"a='x,y',b", ",", 8},  // the comma inside quotes is skipped
      {"a='x,y", ",", 0},     // unclosed quote
      {"a,'x'", ",", 2},      {"a\\'b,c", ",", 5},  // an escaped prime opens nothing
      {"'a' 'b'", "x", 0},
  };
  for (const auto& c : scases) EXPECT_EQ(INDEXS(c.s, c.sub), c.pos) << c.s;

  // The # stands for a single digit and the whole name has to match, so HBA and HB12 are both
  // refused.
  EXPECT_EQ(INDEX3("HB2", "HB#"), 1);
  EXPECT_EQ(INDEX3("HBA", "HB#"), 0);
  EXPECT_EQ(INDEX3("HB12", "HB#"), 0);
  EXPECT_EQ(INDEX3("   ", ""), 1);
}

TEST(StringSearch, ComparisonsAndLists) {
  // Looks for the word anywhere in the text without regard to case, but only as a whole word, so
  // the S in DEFAULTS prevents a match.
  EXPECT_TRUE(STRGIN("  file default  ", "DEFAULT"));
  EXPECT_FALSE(STRGIN("DEFAULTS", "DEFAULT"));
  EXPECT_TRUE(STRING_COMPARE("  abc", "abc  "));
  EXPECT_FALSE(STRING_COMPARE("a b", "ab"));

  const Strs res = {"GLYX", "ALA", "GLY G"};
  EXPECT_EQ(IFIND2WORD("GLY", res, 3), 3);
  EXPECT_EQ(IFIND2WORD("GLY", res, 2), 0);  // only n entries are searched
  const Strs ab = {"A B", "C", "B"};
  // IFIND2WORD accepts an entry that contains the word between blanks, so "A B" wins. IFIND6WORD
  // needs the entry as a whole to equal it and finds the third.
  EXPECT_EQ(IFIND2WORD("B", ab, 3), 1);
  EXPECT_EQ(IFIND6WORD("B", ab, 3), 3);
  EXPECT_EQ(IFIND6WORD("B", ab, 99), 3);  // n beyond the list is bounded
  // Trailing blanks of an entry are ignored but leading ones are not, so " A" is passed over.
  EXPECT_EQ(IFINDWORD("A", Strs{" A", "A  ", "A"}, 3), 2);
  EXPECT_EQ(IFIND5WORD("GLY", Strs{"x", "ala gly"}, 2), 2);
  EXPECT_EQ(IFIND3WORD("bc", Strs{"xyz", "abcd"}, 2), 2);
  EXPECT_EQ(IFIND3WORD("bc ", Strs{"xyz", "abcd"}, 2), 0);  // full length of the word

  std::vector<int> idx(4, 0);
  int nidx = -1;
  const Strs atoms = {"HB1", "CA", "HB2", "HB12"};
  EXPECT_EQ(IFIND4WORD("HB#", atoms, 4, idx, 4, nidx), 1);
  EXPECT_EQ(nidx, 2);
  EXPECT_EQ(idx[1], 3);
  std::vector<int> one(1, 0);
  // The limit passed is 4 but the list has one element. The smaller of the two holds, so nidx is 1
  // although two names match.
  IFIND4WORD("HB#", atoms, 4, one, 4, nidx);  // never beyond the list
  EXPECT_EQ(nidx, 1);

  std::vector<int> found = {-1, -1};
  // The complaint about ZZ goes to standard output and the call returns, so it can be captured
  // here instead of needing a death test.
  testing::internal::CaptureStdout();
  IFINDWORDN(Strs{"CA", "ZZ"}, 2, atoms, 4, found);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(found, (std::vector<int>{2, -1}));
  EXPECT_NE(out.find("Error[ifindwordn]: Word not found in array; ZZ"), std::string::npos);
}

TEST(StringSearch, Substitution) {
  struct C { const char* s; const char* old; std::string new_; const char* out; };
  const C cases[] = {
      {"abcabc", "b", "XY", "aXYcaXYc"}, {"abcabc", "b", "", "acac"},  {"abcabc", "b", " ", "a ca c"},
      {"xyxz", "x", "xx", "xxyxxz"},     {"aXa", "a", "bbbb", "bbbbXa"},  // scan ends at the entry length
      {"", "a", "b", ""},                {"ab", "ab", "0123456789", "0123456789"},
  };
  for (const auto& c : cases) {
    std::string s = fit(c.s, 12);
    SUBS2(s, c.old, c.new_);
    EXPECT_EQ(s, fit(c.out, 12)) << c.s << " " << c.old << "->" << c.new_;
  }

  std::string s = fit("abcdef", 10);
  // The first number is how many characters to keep, the second how many to replace: ab stays, cd
  // becomes XYZ and ef moves right.
  SUBS(s, 2, 2, "XYZ");
  EXPECT_EQ(s, fit("abXYZef", 10));
  // 1 + 2147483647 does not fit in an int, so the count has to be limited before it is used in a
  // sum.
  SUBS(s, 1, 2147483647, "Q");  // everything after column 1
  EXPECT_EQ(s, fit("aQ", 10));

  s = fit("aabb", 6);
  // Taking out the inner ab brings the outer a and b together as a new match. Removal repeats
  // until none is left, which leaves the field blank.
  RMSTRS(s, "ab");
  EXPECT_EQ(s, fit("", 6));
  s = fit("a-b-c", 6);
  RMSTRS(s, "-");
  EXPECT_EQ(s, fit("abc", 6));

  Strs list = {fit("a.b", 5), fit("c", 5)};
  SUBS2N(list, 2, ".", "/");
  EXPECT_EQ(list[0], fit("a/b", 5));
  Strs table = {fit("A B", 4), "C   ", "AB  ", "B   "};  // 2 rows, 2 columns
  // An entry holding B as a separate word is replaced as a whole, so "A B" becomes X alone and AB
  // stays. SUBS2N above changes only the matching part of an entry.
  SUBS2NN(table, 2, 2, "B", "X");
  EXPECT_EQ(table, (Strs{"X   ", "C   ", "AB  ", "X   "}));
}

TEST(StringSearchDeath, MisusedSubstitutionsStop) {
  std::string blank(5, ' ');
  EXPECT_EXIT(SUBS(blank, 0, 1, "x"), ::testing::ExitedWithCode(1), "subs____E> string is empty\\.");
  std::string abc = fit("abc", 6);
  // The range is judged by the trimmed length 3, not by the field length 6, so keeping 5
  // characters is refused.
  EXPECT_EXIT(SUBS(abc, 5, 1, "x"), ::testing::ExitedWithCode(1), "subs____E> Substitution out of range\\.");
  std::string full = "abcd";
  EXPECT_EXIT(SUBS(full, 1, 1, "XYZ"), ::testing::ExitedWithCode(1), "subs____E> Too short for the substitution\\.");
  // A replacement reaching past the trimmed end must still fit the field.
  std::string ab = fit("ab", 4);
  EXPECT_EXIT(SUBS(ab, 2, 5, "XYZ"), ::testing::ExitedWithCode(1), "Too short for the substitution");
  std::string grow = fit("aaa", 4);
  // The first replacement alone would turn aaa into bbbaa, five characters in a field of four.
  EXPECT_EXIT(SUBS2(grow, "a", "bbb"), ::testing::ExitedWithCode(1), "Too short for the substitution");
  EXPECT_EXIT(SUBS2(abc, "  ", "x"), ::testing::ExitedWithCode(1), "subs2____E> string is empty\\.");
  EXPECT_EXIT(RMSTRS(abc, ""), ::testing::ExitedWithCode(1), "rmstrs___E> string is empty\\.");
}

// ---------------------------------------------------------------------------
// Case, blanks, joining and file-name parts

TEST(StringCase, CaseAndCharacters) {
  // A std::function lets the routines with a second argument sit in the same table through small
  // lambdas.
  struct C { std::function<void(std::string&)> f; std::string in, out; };
  const C cases[] = {
      {UPPER, "abc1-z\xe9 ", "ABC1-Z\xe9 "},  // letters above 127 stay
      {LOWER, "ABC d", "abc d"},
      {UPPERP, "name='abc' x", "NAME='abc' X"},
      {UPPERP, "a\\'bc' d", "A\\'BC' d"},  // the escaped prime opens no quote
      {LOWERP, "A='B' C", "a='B' c"},
      {SUBSTAB, "a\tb\t", "a b "},
      {RMBLANKS, "AB1  C2.5 ", "AB1C2.5   "},
      {[](std::string& s) { RMCHRS(s, ","); }, "a,b,c", "abc  "},
      {[](std::string& s) { RMCHRS(s, " "); }, "a b c  ", "abc    "},  // blanks beyond the text are not used
      {RMPRIMES, "'x'", "x  "},
      {PADBLN, "ab ", "ab "},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    // Works on a copy, and the comparison takes in trailing blanks, so each routine must keep the
    // length of the text.
    c.f(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  std::string s2(5, 'z');
  UPPER2("abc", s2);
  EXPECT_EQ(s2, "ABC  ");
  // Blank text counts as length 1 here, while LENR below gives 0 for it.
  EXPECT_EQ(LENR2("   "), 1);
  EXPECT_EQ(LENR2("ab "), 2);
}

TEST(StringCase, PlottingProgramLengthsAndJustification) {
  struct L {
    std::string s;
    int lenr, lenr_org;
  };
  // LENR looks from the right for the last displayable character, so the leading zero character in
  // the fourth case does not hide ab and the length is 3. The explicit lengths are needed because
  // a string built from a literal alone would end at that zero character.
  const L lengths[] = {
      {"ab  ", 2, 2},
      {"ab\t\x01", 2, 4},       // trailing control characters are not displayable
      {std::string("ab\0 ", 4), 2, 2},
      {std::string("\0ab", 3), 3, 0},  // a leading character 0 ends the text at once
      {"   ", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : lengths) {
    // The message gives the size of the text because the text itself may hold characters that do
    // not print.
    EXPECT_EQ(LENR(c.s), c.lenr) << c.s.size();
    EXPECT_EQ(LENR_ORG(c.s), c.lenr_org) << c.s.size();
  }
  struct J {
    std::string in, left, right;
  };
  const J just[] = {
      {"  ab c ", "ab c   ", "   ab c"},
      {"ab\t  ", "ab   ", "   ab"},  // the tab after the text counts as a blank
      {"    ", "    ", "    "},
      {"x", "x", "x"},
  };
  for (const auto& c : just) {
    std::string l = c.in, r = c.in;
    LJUST(l);
    RJUST(r);
    EXPECT_EQ(l, c.left) << c.in;
    EXPECT_EQ(r, c.right) << c.in;
  }
  std::string b = "abc";
  BLANK(b);
  EXPECT_EQ(b, "   ");
}

TEST(StringCase, Joins) {
  std::string c(12, 'z');
  // CONCAT drops the blanks at the start of the second text and CONCAT2 keeps them. The same
  // difference separates ADDSTR from ADD2STR, and ADD3STR from ADD4STR, below.
  CONCAT("abc   ", "  def", c);
  EXPECT_EQ(c, fit("abcdef", 12));
  CONCAT2("abc   ", "  def", c);
  EXPECT_EQ(c, fit("abc  def", 12));
  std::string short4(4, ' ');
  CONCAT("abc", "def", short4);  // cut on the right
  EXPECT_EQ(short4, "abcd");

  std::string s = fit("ab", 8);
  ADDSTR(s, "  cd ");
  EXPECT_EQ(s, fit("abcd", 8));
  ADD2STR(s, "  e");
  EXPECT_EQ(s, fit("abcd  e", 8));
  s = fit("  file", 10);
  ADD3STR("dir/", s);
  EXPECT_EQ(s, fit("dir/file", 10));
  s = fit("  file", 10);
  ADD4STR("dir/", s);
  EXPECT_EQ(s, fit("dir/  file", 10));

  std::string out(10, 'z');
  // Only trailing blanks of each part are dropped, so the ones before a and c remain in the
  // result.
  CONCAT3(Strs{" a", "b  ", " c"}, 3, out);
  EXPECT_EQ(out, fit(" ab c", 10));
  testing::internal::CaptureStdout();
  // With no parts the call warns on standard output, blanks the result and returns.
  CONCAT3(Strs{}, 0, out);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("concat3_w> no operands"), std::string::npos);
  EXPECT_EQ(out, fit("", 10));

  // Counts back from the last non-blank character and returns a field of 64 characters. A count
  // longer than the text gives all of it; in the third case the last four characters are two
  // blanks and cd, and the blanks are then moved to the end.
  EXPECT_EQ(RIGHT_SIDE("abcdef  ", 3), fit("def", 64));
  EXPECT_EQ(RIGHT_SIDE("abcdef", 10), fit("abcdef", 64));
  EXPECT_EQ(RIGHT_SIDE("ab  cd", 4), fit("cd", 64));  // left-adjusted
}

TEST(StringCase, FileNameParts) {
  // DIRECT and ROOTFN3 split the path after its last slash. For model.pdb.Z, ROOTFN cuts at the
  // last dot and ROOTFN2 at the first, giving model.pdb and model, while DIROOT cuts at the last
  // dot and keeps the directory. The dot that begins .model cuts nothing.
  struct C { const char* f; const char* dir; const char* name; const char* root; const char* root2; const char* diroot; };
  const C cases[] = {
      {"/a/b/model.pdb.Z", "/a/b/", "model.pdb.Z", "model.pdb", "model", "/a/b/model.pdb"},
      {"./model", "./", "model", "model", "model", "./model"},
      {".model", "", ".model", ".model", ".model", ".model"},
      {"a.b/c", "a.b/", "c", "", "c", "a"},
      {"x.y", "", "x.y", "x", "x", "x"},
  };
  for (const auto& c : cases) {
    // Filled with z so that a routine that does not pad its result with blanks fails the
    // comparison.
    std::string dir(20, 'z'), name(20, 'z'), root(20, 'z'), root2(20, 'z'), diroot(20, 'z');
    DIRECT(c.f, dir);
    ROOTFN3(c.f, name);
    ROOTFN(c.f, root);
    ROOTFN2(c.f, root2);
    DIROOT(c.f, diroot);
    EXPECT_EQ(dir, fit(c.dir, 20)) << c.f;
    EXPECT_EQ(name, fit(c.name, 20)) << c.f;
    EXPECT_EQ(root, fit(c.root, 20)) << c.f;
    EXPECT_EQ(root2, fit(c.root2, 20)) << c.f;
    EXPECT_EQ(diroot, fit(c.diroot, 20)) << c.f;
  }
  std::string part(8, 'z');
  // A blank name gives a blank part from these three routines, whereas ROOTFN2 stops on it, as the
  // death test below shows.
  DIRECT("   ", part);
  EXPECT_EQ(part, fit("", 8));
  ROOTFN3("   ", part);
  EXPECT_EQ(part, fit("", 8));
  ROOTFN("   ", part);
  EXPECT_EQ(part, fit("", 8));
}

TEST(StringCaseDeath, MisuseStops) {
  std::string r(8, ' ');
  // The name would start at column 5, after the slash, but the text ends at column 4, so nothing
  // is left for a root. Brackets are escaped because the expected text is a pattern.
  EXPECT_EXIT(ROOTFN2("dir/", r), ::testing::ExitedWithCode(1), "file: dir/\n iend,ibeg: 5 4\nError\\[rootfn\\]: length of root <= 0");
  EXPECT_EXIT(ROOTFN2("   ", r), ::testing::ExitedWithCode(1), "Error\\[rootfn\\]: length of root <= 0");
  EXPECT_EXIT(DIROOT("", r), ::testing::ExitedWithCode(1), "Error\\[root\\]: length of root <= 0");
  std::string s2(2, ' ');
  // UPPER2 stops when the result is too short for the text, whereas CONCAT cuts on the right.
  EXPECT_EXIT(UPPER2("abc", s2), ::testing::ExitedWithCode(1), "upper2__E> len\\(s2\\)<len_trim\\(s1\\):     2    3");
  // A text of length 0 is a different case from a blank one: PADBLN and BLANK stop on it because
  // there is no column to fill.
  std::string empty;
  EXPECT_EXIT(PADBLN(empty), ::testing::ExitedWithCode(1), "Error\\[padbln\\]: len\\(string\\) = 0");
  // The limit is the 64 characters of the returned field, so 65 is refused even though the text
  // has only three.
  EXPECT_EXIT(RIGHT_SIDE("abc", 65), ::testing::ExitedWithCode(1), "right_side_E> increase maxlen");
  EXPECT_EXIT(BLANK(empty), ::testing::ExitedWithCode(1), "blank___E> string 0 length");
}
