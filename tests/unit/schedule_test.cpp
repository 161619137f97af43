// Optimisation schedules: the reader's rule line, comment ends, capacity and
// short lines; the writer-reader round trip; sections of a schedule library
// cut by model length with their final steps kept; a missing section; and
// the project's own library lib/sched.lib.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/make_schedule_module.h"
#include "commands/read_schedule_module.h"
#include "commands/write_schedule_module.h"
#include "numerics_test_support.h"

namespace {

constexpr int kLD = 35, kMax = 50;

struct Schedule {
  std::vector<float> scaln = std::vector<float>(kLD * kMax, -5.0f);
  std::vector<int> nrangn = std::vector<int>(2 * kMax, -5), imethn = std::vector<int>(kMax, -5);
  int nsch = 7;
  float f(int g, int k) const { return scaln[(k - 1) * kLD + g - 1]; }
  int span(int k) const { return nrangn[2 * k - 1]; }
};

// A step line: number, method, span and the factors.
std::string step(int k, int method, int span, const std::vector<float>& f) {
  std::string l = std::to_string(k) + " " + std::to_string(method) + " " + std::to_string(span);
  for (float v : f) l += " " + std::to_string(v);
  return l;
}

class Schedules : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 2);  // errors are counted, the run goes on
  }
  void read(Schedule& s, const std::string& text, int ngroup = 3, std::vector<float> fact = {1, 1, 1}) {
    velk_test::write_file("s.sch", text);
    READ_SCHEDULE_MODULE::READ_SCHEDULE(11, "s.sch", kMax, s.nsch, s.scaln, kLD, s.nrangn, s.imethn, ngroup, fact);
  }
  void make(Schedule& s, const std::string& lib, int isect, int nres, int ngroup = 3,
            std::vector<float> fact = {1, 1, 1}) {
    MAKE_SCHEDULE_MODULE::MAKE_SCHEDULE(11, lib, isect, kMax, s.nsch, s.scaln, kLD, s.nrangn, s.imethn, ngroup,
                                        nres, fact);
  }
};

TEST_F(Schedules, ReaderTakesTheLinesBetweenRuleAndComment) {
  Schedule s;
  read(s,
       "any text\n"
       "- not yet the table? it is: a line beginning with -\n" +
           step(9, 1, 4, {0.5f, 1, 2}) + "\n\n" + step(9, 3, 9999, {1, 1, 1}) +
           "\n# trailer\n" + step(9, 1, 7, {1, 1, 1}) + "\n",
       3, {2.0f, 1.0f, 0.5f});
  // The blank line is a step too: short of every number, so reported, with
  // conjugate gradients, a span that never cuts and every factor 1.0.
  EXPECT_EQ(s.nsch, 3);
  EXPECT_EQ(s.imethn[0], 1);
  EXPECT_EQ(s.imethn[1], 1);
  EXPECT_EQ(s.imethn[2], 3);
  EXPECT_EQ(s.nrangn[0], 0);
  EXPECT_EQ(s.span(1), 4);
  EXPECT_EQ(s.span(2), 9999);
  EXPECT_EQ(s.span(3), 9999);
  EXPECT_EQ(lines_with("rdsch___222W>"), 1);
  // Factors multiplied by the group weights.
  EXPECT_FLOAT_EQ(s.f(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(s.f(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(s.f(1, 2), 2.0f);
  EXPECT_FLOAT_EQ(s.f(3, 3), 0.5f);
}

TEST_F(Schedules, ReaderErrors) {
  // No rule line: message 221, the schedule unchanged and not rescaled.
  Schedule s;
  read(s, "1 1 4 1 1 1\n", 3, {3, 3, 3});
  EXPECT_EQ(lines_with("_221E>"), 1);
  EXPECT_EQ(s.nsch, 7);
  EXPECT_EQ(s.f(1, 1), -5.0f);

  // A rule line without step lines, at the end of the file or before a
  // "#" line: message 773, the schedule unchanged and not rescaled.
  for (const char* text : {"# MTH NRNG\n-----\n", "-----\n# end\n1 1 4 1 1 1\n"}) {
    Schedule e;
    const int before = lines_with("_773E>");
    read(e, text, 3, {3, 3, 3});
    EXPECT_EQ(lines_with("_773E>") - before, 1) << text;
    EXPECT_EQ(e.nsch, 7);
    EXPECT_EQ(e.f(1, 1), -5.0f);
    EXPECT_EQ(e.imethn[0], -5);
  }

  // A short step line: message 222 with its step, the missing factors 1.0.
  Schedule t;
  read(t, "-\n" + step(1, 1, 4, {0.3f, 0.3f, 0.3f}) + "\n" + step(2, 1, 8, {0.7f}) + "\n", 3);
  EXPECT_EQ(t.nsch, 2);
  EXPECT_EQ(lines_with("rdsch___222W>"), 1);
  EXPECT_FLOAT_EQ(t.f(1, 2), 0.7f);
  EXPECT_FLOAT_EQ(t.f(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(t.f(3, 2), 1.0f);

  // A step line that cannot be read (a word that is no number, a method or
  // span no integer holds) is an error naming the step; the schedule as it
  // was, not half replaced.
  for (const std::string bad : {"1 1 4 x 1 1", "1 one 4 1 1 1", "1 1 3e9 1 1 1", "1 1.5e10 4 1 1 1"}) {
    Schedule b;
    const int before = lines_with("_788E>");
    read(b, "-\n" + step(1, 3, 7, {0.2f, 0.2f, 0.2f}) + "\n" + bad + "\n", 3, {3, 3, 3});
    EXPECT_EQ(lines_with("_788E>") - before, 1) << bad;
    EXPECT_EQ(b.nsch, 7) << bad;
    EXPECT_EQ(b.imethn[0], -5) << bad;
    EXPECT_EQ(b.f(1, 1), -5.0f) << bad;
  }

  // Exactly 50 steps read whole; 51 give message 223 and keep 50.
  for (int n : {50, 51}) {
    std::string text = "-\n";
    for (int k = 1; k <= n; ++k) text += step(k, 1, k, {1, 1, 1}) + "\n";
    Schedule u;
    const int before = lines_with("MAXSCH");
    read(u, text);
    EXPECT_EQ(u.nsch, 50);
    EXPECT_EQ(lines_with("MAXSCH") - before, n == 51 ? 1 : 0);
    EXPECT_EQ(u.span(50), 50);
  }
}

TEST_F(Schedules, WrittenScheduleReadsBackTheSame) {
  Schedule s;
  s.nsch = 3;
  const int ngroup = 35;
  for (int k = 1; k <= 3; ++k) {
    s.imethn[k - 1] = k == 2 ? 3 : 1;
    s.nrangn[2 * k - 2] = 5;  // not written: reads back as 0
    s.nrangn[2 * k - 1] = k == 3 ? 9999 : 10 * k;
    for (int g = 1; g <= ngroup; ++g) s.scaln[(k - 1) * kLD + g - 1] = 0.125f * g + k;
  }
  // Factors that three decimals or six columns cannot hold.
  s.scaln[0] = 0.0004f;
  s.scaln[1] = 150.0f;
  s.scaln[2] = -12.3456f;
  WRITE_SCHEDULE_MODULE::WRITE_SCHEDULE(14, "out.sch", kMax, s.nsch, s.scaln, kLD, s.nrangn, s.imethn, ngroup);
  const std::vector<std::string> lines = velk_test::lines_of(velk_test::read_file("out.sch"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(0, 16), "# MTH NRNG     1");
  EXPECT_EQ(lines[1], std::string(6 * 35 + 11, '-'));
  EXPECT_EQ(lines[3].substr(0, 17), " 2  3   20  2.125");
  Schedule r;
  std::vector<float> ones(35, 1.0f);
  READ_SCHEDULE_MODULE::READ_SCHEDULE(11, "out.sch", kMax, r.nsch, r.scaln, kLD, r.nrangn, r.imethn, ngroup, ones);
  EXPECT_EQ(r.nsch, 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(r.imethn[k - 1], s.imethn[k - 1]);
    EXPECT_EQ(r.nrangn[2 * k - 2], 0);
    EXPECT_EQ(r.span(k), s.span(k));
    for (int g = 1; g <= ngroup; ++g) EXPECT_EQ(r.f(g, k), s.f(g, k)) << g << " " << k;
  }
  EXPECT_EQ(lines_with("E>") + lines_with("W>"), 0);
}

// A library of two sections: spans 4, 8, 16, 9999 (one final step), and
// six steps with two final steps.
std::string library() {
  std::string t = "# a library\n#SCHEDULE  1\n# MTH NRNG\n-----\n";
  const int spans[] = {4, 8, 16, 9999};
  for (int k = 1; k <= 4; ++k) t += step(k, 1, spans[k - 1], {0.1f * k, 0.1f * k, 0.1f * k}) + "\n";
  t += "#SCHEDULE  2\n-----\n";
  for (int k = 1; k <= 6; ++k) t += step(k, 1, 2 * k, {float(k), float(k), float(k)}) + "\n";
  return t;
}

TEST_F(Schedules, SectionCutByModelLength) {
  velk_test::write_file("lib.sch", library());
  struct Case {
    int section, nres, nsch;
    std::vector<float> g1;  // factor of group 1 in each step kept
  };
  const Case cases[] = {
      {1, 10, 3, {0.1f, 0.2f, 0.4f}},              // the first span above 10 is 16; its last step's factors
      {1, 100, 4, {0.1f, 0.2f, 0.3f, 0.4f}},       // 9999 never cuts
      {2, 5, 3, {1, 2, 6}},                        // cut to 3 of 6: step 3 takes step 6, step 2 keeps its own
      {2, 7, 4, {1, 2, 5, 6}},                     // cut by two
      {2, 9, 5, {1, 2, 3, 5, 6}},                  // cut by one: step 4 takes step 5 as read, not its copy of 6
      {2, 1, 1, {1}},                              // steps 1 and 2 are never overwritten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "section " << c.section << ", " << c.nres << " residues");
    Schedule s;
    make(s, "lib.sch", c.section, c.nres);
    ASSERT_EQ(s.nsch, c.nsch);
    for (int k = 1; k <= c.nsch; ++k) EXPECT_FLOAT_EQ(s.f(1, k), c.g1[k - 1]) << k;
  }
  // The group weights multiply every step.
  Schedule s;
  make(s, "lib.sch", 1, 100, 3, {1.0f, 2.0f, 0.0f});
  EXPECT_FLOAT_EQ(s.f(2, 4), 0.8f);
  EXPECT_FLOAT_EQ(s.f(3, 4), 0.0f);
  EXPECT_EQ(lines_with("W>") + lines_with("E>"), 0);
}

TEST_F(Schedules, MissingSectionLeavesTheSchedule) {
  velk_test::write_file("lib.sch", library() + "#SCHEDULE  0\n# no table\n#SCHEDULE  1\n-----\n");
  for (int section : {5, 3, 4}) {
    Schedule s;
    const int before = lines_with("E>");
    make(s, "lib.sch", section, 10);
    EXPECT_EQ(s.nsch, 7);
    EXPECT_EQ(s.f(1, 1), -5.0f);
    EXPECT_EQ(s.imethn[0], -5);
    EXPECT_EQ(lines_with("E>") - before, 1);
  }
  EXPECT_EQ(lines_with("1000E>"), 1);  // the section beyond the library
  EXPECT_EQ(lines_with("_221E>"), 1);   // the section without a table
  EXPECT_EQ(lines_with("_773E>"), 1);   // the section with a rule and no steps
}

TEST_F(Schedules, ProjectLibrarySections) {
  const std::string lib = std::string(VELK_LIB_DIR) + "/sched.lib";
  std::vector<float> ones(35, 1.0f);
  auto make35 = [&](Schedule& s, int section, int nres) {
    MAKE_SCHEDULE_MODULE::MAKE_SCHEDULE(11, lib, section, kMax, s.nsch, s.scaln, kLD, s.nrangn, s.imethn, 35, nres,
                                        ones);
  };
  for (int section : {1, 2, 3}) {
    Schedule s;
    make35(s, section, 100000);
    EXPECT_GE(s.nsch, 1) << section;
    EXPECT_EQ(s.span(s.nsch), 9999) << section;
    for (int g = 1; g <= 35; ++g) EXPECT_FLOAT_EQ(s.f(g, s.nsch), 1.0f) << section << " group " << g;
  }
  // Section 1: the covalent geometry from the first step, the soft sphere
  // later, the span growing step by step.
  Schedule s;
  make35(s, 1, 100000);
  for (int g = 1; g <= 4; ++g) EXPECT_FLOAT_EQ(s.f(g, 1), 1.0f);
  EXPECT_FLOAT_EQ(s.f(5, 1), 0.0f);
  for (int k = 2; k <= s.nsch; ++k) EXPECT_GT(s.span(k), s.span(k - 1));
  // A short model keeps fewer steps, ending on full weights.
  Schedule shortm;
  make35(shortm, 1, 25);
  EXPECT_LT(shortm.nsch, s.nsch);
  EXPECT_FLOAT_EQ(shortm.f(5, shortm.nsch), 1.0f);
  EXPECT_EQ(lines_with("W>") + lines_with("E>"), 0);
}

}  // namespace
