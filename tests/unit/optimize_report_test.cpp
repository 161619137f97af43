// The run report: its lines in order for a minimisation, a dynamics run and
// the energy command's short form, the group table and the pair-routine
// line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_unit6.h"
#include "commands/optimize_module.h"

namespace {

using OPTIMIZE_MODULE::ReportItems;

// Items 1-34 with distinct values.
ReportItems base() {
  // The fields not named here stay at their defaults. For the optional ones that means absent,
  // which is why the energy command case, built from this alone, expects no method, group table,
  // counters or optimiser results. Designated initialisers have to follow the declaration order of
  // ReportItems.
  return {.unit = 6, .NRES = 12, .NATM = 90, .NATMS = 80, .NATMP = 93, .NATMSP = 82, .NCSR = 400, .NICSR = 350,
          .NPAIRS = 1234, .IPAIR = 2, .NRANG1 = 0, .NRANG2 = 99999, .UPDATE_DYNAMIC = 0.39f, .NLOGN_USE = 15,
          .CONTACT_SHELL = 4.0f, .SPHERE_STDV = 0.05f, .energy = 123.45678f, .SCHEDULE_STEP = 2, .N_SCHEDULE = 5,
          .DYNAMIC_PAIRS = true, .sphere = true, .coulomb = false, .lennard = false, .statpot = false,
          .COVALENT_CYS = false, .lj_ron = 6.5f, .lj_roff = 7.5f, .coul_ron = 6.5f, .coul_roff = 7.5f,
          .NONBONDED_SEL_ATOMS = 1, .ID1 = 3, .ID2 = 4, .SYMOBJ = 0.0f, .RADII_FACTOR = 0.82f};
}

// The labels of the report's lines (the text before ": "), blank lines as "".
std::vector<std::string> labels(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    // A line without a colon makes find return npos, so substr keeps the whole line and a blank
    // line stays "". Only the first colon counts. The loop below then strips the padding that
    // aligns the colons.
    std::string t = l.substr(0, l.find(':'));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    out.push_back(t);
  }
  return out;
}

// The opening lines common to all three callers, starting with two blank ones. For a minimisation
// or dynamics run the method line follows directly; for the energy command the switch settings do.
const std::vector<std::string> kHead = {
    "", "", "ID1, ID2", "Number of all residues in MODEL", "Number of all, selected real atoms",
    "Number of all, selected pseudo atoms", "Number of all static, selected restraints", "COVALENT_CYS",
    "NONBONDED_SEL_ATOMS", "Number of non-bonded pairs (excluding 1-2,1-3,1-4)", "Dynamic pairs routine"};

// Takes the first list by value so the shared pieces stay unchanged for the next case. Nested
// calls read from the innermost outwards, which is the order of the lines in the report.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Compares the complete label sequence for each caller, so a missing, extra or misplaced line
// fails. The printed values are left to FieldLayout.
TEST(RunReport, LinesInOrderForEachCaller) {
  const std::vector<std::string> names = {"Static restraints", "Soft-sphere overlap"};
  const std::vector<float> factors = {1.0f, 0.25f};
  // Ten counters go in, but the expected labels cover just four counter lines.
  const std::vector<int> iter = {17, 40, 3, 5, 0, 0, 0, 0, 0, 0};
  // Kept apart from the middle block because the convergence shift and iteration limit come
  // between the two when they are given.
  const std::vector<std::string> settings = {
      "Atomic shift for contacts update (UPDATE_DYNAMIC)", "LENNARD_JONES_SWITCH", "COULOMB_JONES_SWITCH"};
  const std::vector<std::string> middle = {"RESIDUE_SPAN_RANGE", "NLOGN_USE", "CONTACT_SHELL",
                                           "DYNAMIC_PAIRS,_SPHERE,_COULOMB,_LENNARD,_VELKORAN",
                                           "SCHEDULE_STEP, N_SCHEDULE", "SPHERE_STDV", "RADII_FACTOR"};
  const std::vector<std::string> table = {"All restraint types and their scaling factors", "1 Static restraints",
                                          "2 Soft-sphere overlap"};
  const std::vector<std::string> counters = {"Number of iterations", "Number of calls to energy function",
                                             "Number of updates of dynamic contacts",
                                             "Number of non-updates of dynamic contacts"};
  const std::vector<std::string> tail = {"", "", ""};

  struct Case {
    const char* name;
    ReportItems items;
    std::vector<std::string> expected;
  };
  // Adds what a minimisation knows on top of the base items: the group table, counters, starting
  // energy, exit status and convergence settings.
  ReportItems cg = base();
  cg.CSRNAM = names;
  cg.scales = factors;
  cg.NPHYCNS = 2;
  cg.ITER = iter;
  cg.MIN_ATOM_SHIFT = 0.01f;
  cg.ENERG1 = 5000.0f;
  cg.status = 0;
  cg.SHIFTMAX = 0.002f;
  cg.method = 1;
  cg.MAX_ITERATIONS = 200;

  // Starts from the minimisation items, so the convergence shift and exit status must be reset, or
  // their lines would appear in a dynamics report. MAX_ITERATIONS stays and keeps its line.
  ReportItems md = cg;
  md.MIN_ATOM_SHIFT.reset();
  md.status.reset();
  md.method = 3;
  md.TEMPERATURE = 300.0f;
  md.RAND_SEED = -8123;
  md.MD_TIME_STEP = 4.0f;
  md.EMDMAX = 900.0f;
  md.IMDMAX = 3;
  md.EMDMIN = 100.0f;
  md.IMDMIN = 7;
  md.EMDAVR = 400.0f;
  md.EMDSTD = 20.0f;
  md.SMDAVR = 0.03f;
  // FINAL padded with blanks to 150 characters; FieldLayout expects the same value printed without
  // the padding.
  const std::string ret = "FINAL" + std::string(145, ' ');
  md.return_option = ret;
  md.CAP_ATOM_SHIFT = 0.2f;
  // The dynamics list expects two lines labelled EQUILIBRATE and no label of its own for
  // init_velocities.
  md.EQUILIBRATE = 10;
  md.init_velocities = true;

  const std::vector<Case> cases = {
      {"minimisation", cg,
       join(join(join(join(join(join(join(join(kHead, {"Optimization method (OPTIMIZATON_METHOD)"}), settings),
                                     {"Atomic shift for convergence (MIN_ATOM_SHIFT)",
                                      "Maximal number of iterations (MAX_ITERATIONS)"}),
                                middle),
                           table),
                      {"Initial value of energy before optimization", "Current energy",
                       "Symmetry term within energy", "Optimizer exit status"}),
                 counters),
            join({"Final maximal atomic shift"}, tail))},
      {"dynamics", md,
       join(join(join(join(join(join(join(join(kHead, {"Optimization method (OPTIMIZATON_METHOD)"}), settings),
                                     {"Maximal number of iterations (MAX_ITERATIONS)"}),
                                middle),
                           table),
                      {"Initial value of energy before optimization", "Current energy",
                       "Symmetry term within energy"}),
                 counters),
            join({"Final maximal atomic shift", "TEMPERATURE", "EQUILIBRATE", "EQUILIBRATE",
                  "Seed for the random number generator (RAND_SEED)", "Molecular dynamics time step (MD_TIME_STEP)",
                  "CAP_ATOM_SHIFT", "Maximal energy, step", "Minimal energy, step", "Average energy, stand.dev.",
                  "Average atomic shift along one axis", "MODEL returned"},
                 tail))},
      {"energy command", base(),
       join(join(join(join(kHead, settings), middle),
                 {"Current energy", "Symmetry term within energy"}),
            tail)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, made before REPORT runs, so the lines of one caller do not mix
    // with those of the next.
    velk_test::CaptureUnit6 log;
    OPTIMIZE_MODULE::REPORT(c.items);
    const std::vector<std::string> lines = log.lines();
    std::vector<std::string> got = labels(lines);
    // Group lines carry their number and name: compare them squeezed.
    for (std::string& g : got) {
      // The rfind calls at position 0 are prefix tests. The loop drops leading blanks and shrinks
      // inner runs to one, so "   1     Static restraints" becomes "1 Static restraints".
      if (g.rfind("   ", 0) == 0 || g.rfind("  1", 0) == 0 || g.rfind("  2", 0) == 0) {
        std::string s;
        for (char ch : g)
          if (ch != ' ' || (!s.empty() && s.back() != ' ')) s += ch;
        g = s;
      }
    }
    EXPECT_EQ(got, c.expected);
  }
}

// Checks the exact text of chosen lines: labels fill 50 columns, then come a colon, a blank and
// the values in fixed-width fields.
TEST(RunReport, FieldLayout) {
  ReportItems r = base();
  const std::vector<std::string> names = {"Bond length potential"};
  const std::vector<float> factors = {0.5f};
  r.CSRNAM = names;
  r.scales = factors;
  r.NPHYCNS = 1;
  const std::string ret = "FINAL" + std::string(145, ' ');
  r.return_option = ret;
  // The energy and its step share one line, so both are set.
  r.EMDMIN = -12.5f;
  r.IMDMIN = 7;
  velk_test::CaptureUnit6 log;
  OPTIMIZE_MODULE::REPORT(r);
  const std::vector<std::string> l = log.lines();
  // Returns the first line with the given prefix. An absent line gives "(missing)", which fails
  // the comparison with a readable text. Both returns must deduce std::string, hence the explicit
  // construction.
  auto find = [&](std::string_view start) {
    for (const std::string& s : l)
      if (s.rfind(start, 0) == 0) return s;
    return std::string("(missing)");
  };
  EXPECT_EQ(find("ID1, ID2"), "ID1, ID2                                          :        3       4");
  // The pseudo atom counts are differences: 93 - 90 = 3 for all and 82 - 80 = 2 for the selected
  // ones.
  EXPECT_EQ(find("Number of all, selected pseudo"),
            "Number of all, selected pseudo atoms              :        3       2");
  EXPECT_EQ(find("COVALENT_CYS"), "COVALENT_CYS                                      :        F");
  EXPECT_EQ(find("Dynamic pairs"),
            "Dynamic pairs routine                             : 2, NATM x NATM cell sorting");
  EXPECT_EQ(find("LENNARD"), "LENNARD_JONES_SWITCH                              :    6.500   7.500");
  EXPECT_EQ(find("DYNAMIC_PAIRS"),
            "DYNAMIC_PAIRS,_SPHERE,_COULOMB,_LENNARD,_VELKORAN :        T       T       F       F       F");
  EXPECT_EQ(find("All restraint"), "All restraint types and their scaling factors     :");
  EXPECT_EQ(find("   1"), "   1     Bond length potential                    :   0.5000");
  // Energies take 16 columns with four decimals, so 123.45678 is rounded to 123.4568.
  EXPECT_EQ(find("Current energy"), "Current energy                                    :         123.4568");
  EXPECT_EQ(find("Minimal energy"), "Minimal energy, step                              :         -12.5000       7");
  EXPECT_EQ(find("MODEL returned"), "MODEL returned                                    : FINAL");
}

// A pair routine number without a name must produce a message and leave out the routine line,
// rather than print a wrong or empty name.
TEST(RunReport, UnknownPairRoutineGivesMessageInsteadOfLine) {
  ReportItems r = base();
  r.IPAIR = 9;
  velk_test::CaptureUnit6 log;
  OPTIMIZE_MODULE::REPORT(r);
  const std::vector<std::string> l = log.lines();
  bool message = false, routine_line = false;
  for (const std::string& s : l) {
    // Either the number 569 anywhere in a line or a line starting with "report" counts as the
    // message.
    message = message || s.find("569") != std::string::npos || s.rfind("report", 0) == 0;
    routine_line = routine_line || s.rfind("Dynamic pairs routine", 0) == 0;
  }
  EXPECT_TRUE(message);
  EXPECT_FALSE(routine_line);
}

}  // namespace
