// The optimisers as the optimize command runs them on the helix of
// helix_model.h: molecular dynamics (temperature control, the velocity cap,
// the lowest-energy state), the statistics lines and snapshots, and the
// command's ends (restored structure, nothing to run, unknown methods, the
// remark line).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "capture_unit6.h"
#include "commands/optimize_module.h"
#include "definitions/md_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/restr_common.h"
#include "helix_model.h"
#include "routines/cg_routines.h"
#include "routines/io_routines.h"
#include "routines/md_routines.h"
#include "scratch_dir.h"
#include "support/units.h"

namespace {

namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace fs = std::filesystem;

// The helix, with unit 18 and the snapshots in the test's scratch directory.
class Optimisers : public velk_test::HelixModel {
 protected:
  void SetUp() override {
    HelixModel::SetUp();
    dir = velk_test::scratch_dir();
    for (int i = 1; i <= kAtoms; ++i) {
      M::VX(i) = M::VY(i) = M::VZ(i) = 0.0f;
      M::ATMNAM(i) = "CA  ";
    }
    for (int r = 1; r <= M::NRES; ++r) {
      M::RESNAM(r) = "ALA ";
      M::RESNUM(r) = velk_fit(std::to_string(r), 5);
      M::CHAIN(r) = "A";
    }
    M::NSEGM = 1;
    M::IATMS2(1) = kAtoms;
  }
  void TearDown() override {
    velk::units::close(18);
  }
  static std::string velk_fit(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  }
  // Statistics lines on unit 18.
  void open_statistics() { velk::units::open(18, (dir / "run.D").string(), velk::units::Access::Write); }
  std::vector<std::vector<double>> statistics() {
    velk::units::close(18);
    std::vector<std::vector<double>> rows;
    std::ifstream in(dir / "run.D");
    for (std::string l; std::getline(in, l);) {
      std::istringstream f(l);
      std::vector<double> row;
      for (double v; f >> v;) row.push_back(v);
      rows.push_back(row);
    }
    return rows;
  }
  CG_ROUTINES::StatsOutput output(int interval, std::string options = "") {
    return {.options = options, .interval = interval, .ID2 = 1, .root = "helix", .file_id = "DEFAULT",
            .file_ext = "", .directory = dir.string(), .all_atoms = true, .noter = false};
  }
  // Level-4 messages raise the error status without ending the test.
  struct KeepRunning {
    KeepRunning() { IO_ROUTINES::set_control_value(7, 1, 9); }
    ~KeepRunning() {
      IO_ROUTINES::set_control_value(8, 1, 0);
      IO_ROUTINES::set_control_value(7, 1, 1);
    }
  };
  fs::path dir;
};

float temperature_now() {
  const std::span<const int> sel(M::INDATS.data(), static_cast<std::size_t>(M::NATMS(1)));
  const float ek = MD_ROUTINES::EKINETIC({M::VX.data(), M::VX.size()}, {M::VY.data(), M::VY.size()},
                                         {M::VZ.data(), M::VZ.size()}, M::NATMS(1), sel) /
                   4.1868e-7f;
  return MD_ROUTINES::TMPKIN(ek, M::NATMS(1));
}

MD_ROUTINES::MdSettings dynamics(int steps, int equilibrate, std::string ret = "FINAL") {
  return {.equilibrate = equilibrate, .return_option = ret, .init_velocities = true, .rand_seed = -8123,
          .temperature = 300.0f, .time_step = 4.0f, .cap_atom_shift = 0.2f, .nsteps = steps};
}

TEST_F(Optimisers, DynamicsRescalesToTheTargetTemperature) {
  struct Case {
    const char* what;
    bool forces;  // selected atoms feel the restraints
    int equilibrate;
  };
  for (const Case c : {Case{"free atoms", false, 10}, Case{"restrained atoms", true, 10},
                       Case{"negative interval", false, -10}, Case{"no control", false, 0}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Free atoms: the restraints weigh 0 in the step, so velocities change
    // only by rescaling.
    if (!c.forces) SCHED_COMMON::SCALN(1, 1) = 0.0f;
    open_statistics();
    MD_ROUTINES::MdSettings md = dynamics(30, c.equilibrate);
    md.temperature = 300.0f;
    if (!c.forces) md.temperature = 450.0f;
    MD_ROUTINES::MD(md, s, output(1));
    const auto rows = statistics();
    ASSERT_EQ(rows.size(), 31u);  // steps 0..30, none at the closing
    // Column 8 is the temperature of the step, before that step's rescaling.
    const double start = rows[0][7];
    for (int step = 1; step <= 30; ++step) {
      const double t = rows[static_cast<std::size_t>(step)][7];
      EXPECT_EQ(rows[static_cast<std::size_t>(step)][0], step);
      if (c.forces) continue;
      const bool rescaled = c.equilibrate != 0 && step > 10;
      EXPECT_NEAR(t, rescaled ? md.temperature : start, 0.02) << "step " << step;
    }
    // The last step is a rescaling step: the velocities left are at the target.
    if (c.equilibrate != 0) EXPECT_NEAR(temperature_now(), md.temperature, 1e-3 * md.temperature);
    else EXPECT_NEAR(temperature_now(), start, 0.02);
  }
}

// A run of more than 9999 snapshots goes on: a number past the four digits
// of its group is written whole, so each frame keeps a file of its own
// (a group of asterisks would put them all under one name).
TEST_F(Optimisers, SnapshotNumbersPastFourDigitsKeepTheirOwnFiles) {
  KeepRunning keep;
  velk_test::CaptureUnit6 log;
  struct Case {
    int iter, interval;
    const char* name;
  };
  const Case cases[] = {{9999, 1, "helix.B99990001"},     {10000, 1, "helix.B100000001"},
                        {10001, 1, "helix.B100010001"},   {250000, 2, "helix.B1250000001"},
                        {40, 4, "helix.B00100001"}};
  for (const Case& c : cases) {
    M::X(1) = static_cast<float>(c.iter % 1000) / 10.0f;
    CG_ROUTINES::WRDEB(output(c.interval, "REPORT_PDB"), false, c.iter, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                       0.0f);
  }
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);
  for (const std::string& l : log.lines()) EXPECT_EQ(l.find("879"), std::string::npos) << l;
  for (const Case& c : cases) {
    std::ifstream in(dir / c.name);
    ASSERT_TRUE(in) << c.name;
    std::string first_atom;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("ATOM", 0) == 0) {
        first_atom = l;
        break;
      }
    ASSERT_GE(first_atom.size(), 38u) << c.name;
    EXPECT_NEAR(std::stod(first_atom.substr(30, 8)), (c.iter % 1000) / 10.0, 1e-3) << c.name;
  }
}

TEST_F(Optimisers, DynamicsCapsEveryShiftBetweenSnapshots) {
  perturb(1.0);
  MD_ROUTINES::MdSettings md = dynamics(12, 5);
  md.temperature = 3000.0f;
  md.time_step = 10.0f;
  md.cap_atom_shift = 0.05f;
  MD_ROUTINES::MD(md, s, output(1, "REPORT_PDB"));
  // One snapshot per step (number = step / interval), all atoms.
  std::vector<std::vector<std::array<double, 3>>> frames;
  for (int step = 0; step <= 12; ++step) {
    char name[64];
    std::snprintf(name, sizeof name, "helix.B%04d0001", step);
    std::ifstream in(dir / name);
    ASSERT_TRUE(in) << name;
    std::vector<std::array<double, 3>> xyz;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("ATOM", 0) == 0)
        xyz.push_back({std::stod(l.substr(30, 8)), std::stod(l.substr(38, 8)), std::stod(l.substr(46, 8))});
    ASSERT_EQ(xyz.size(), 60u);
    frames.push_back(xyz);
  }
  double largest = 0.0;
  for (std::size_t f = 1; f < frames.size(); ++f)
    for (std::size_t i = 0; i < 60; ++i)
      for (int a = 0; a < 3; ++a) largest = std::max(largest, std::fabs(frames[f][i][a] - frames[f - 1][i][a]));
  EXPECT_LE(largest, 0.05 + 0.0011);  // PDB coordinates carry 3 decimals
  EXPECT_GT(largest, 0.04);           // the cap was reached
}

TEST_F(Optimisers, DynamicsEndsInTheLowestEnergyStateWithItsEnergy) {
  perturb(0.5);
  MD_ROUTINES::MdSettings md = dynamics(40, 10, "LOWEST");
  MD_ROUTINES::MD(md, s, {});
  EXPECT_EQ(OPT_COMMON::ITER(1), 40);
  EXPECT_LE(MD_COMMON::EMDMIN, MD_COMMON::EMDAVR);
  EXPECT_LE(MD_COMMON::EMDAVR, MD_COMMON::EMDMAX);
  EXPECT_GT(MD_COMMON::EMDSTD, 0.0f);
  EXPECT_EQ(OPT_COMMON::ENERG2, MD_COMMON::EMDMIN);
  const float e = OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(false, false, s);
  EXPECT_NEAR(e, MD_COMMON::EMDMIN, 1e-4f * std::fabs(e) + 1e-4f);

  // FINAL keeps the last step's state and energy.
  SetUp();
  perturb(0.5);
  md = dynamics(40, 10, "FINAL");
  MD_ROUTINES::MD(md, s, {});
  EXPECT_NEAR(OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(false, false, s), OPT_COMMON::ENERG2,
              1e-4f * std::fabs(OPT_COMMON::ENERG2) + 1e-4f);
}

TEST_F(Optimisers, DynamicsWithoutStepsOrWithABadTimeStep) {
  // No steps: the start state only.
  const float x1 = M::X(1);
  MD_ROUTINES::MdSettings md = dynamics(0, 10, "LOWEST");
  MD_ROUTINES::MD(md, s, {});
  EXPECT_EQ(MD_COMMON::IMDMIN, 0);
  EXPECT_EQ(MD_COMMON::IMDMAX, 0);
  EXPECT_EQ(MD_COMMON::SMDAVR, 0.0f);
  EXPECT_NEAR(MD_COMMON::EMDSTD, 0.0f, 1e-3f * std::fabs(MD_COMMON::EMDAVR) + 1e-6f);
  EXPECT_EQ(M::X(1), x1);

  // A time step below 0.0001 fs is reported and the run goes on with it; a
  // step of 0 takes every step without moving an atom.
  for (float dt : {0.0f, 5e-5f}) {
    SCOPED_TRACE(dt);
    SetUp();
    perturb(0.5);
    const float x0 = M::X(1);
    KeepRunning keep;
    velk_test::CaptureUnit6 log;
    md = dynamics(5, 10, "FINAL");
    md.time_step = dt;
    MD_ROUTINES::MD(md, s, {});
    EXPECT_EQ(OPT_COMMON::ITER(1), 5);
    if (dt == 0.0f) {
      EXPECT_EQ(M::X(1), x0);
      EXPECT_EQ(OPT_COMMON::ENERG2, OPT_COMMON::ENERG1);
    }
    EXPECT_TRUE(std::isfinite(OPT_COMMON::ENERG2));
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("md______509W>", 0), 0u) << lines[0];
  }
}

TEST_F(Optimisers, DynamicsGivesUpAStepThatIsNotFinite) {
  // Each case makes a step end on values that are not finite: an atom whose
  // velocity carries it past the float range under an infinite cap (caught
  // on the coordinates), and restraints so narrow (standard deviation
  // 1e-6 A) that under a cap of 1e30 A their energy overflows a step or two
  // on (caught by the objective function).  The run
  // reports 774 once and ends in a state met with a finite energy: the
  // lowest one, or with FINAL the last one, never the failed step's.
  struct Case {
    const char* what;
    const char* message;  // the tag that reports it
    bool first_step;      // the first step fails: the start state stays
    float sd, cap;        // standard deviation of every restraint (0: 0.1 A kept)
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case c : {Case{"coordinate overflows", "md______774E>", true, 0.0f, inf},
                       Case{"energy overflows", "objfunc_774E>", false, 1e-6f, 1e30f}}) {
    for (const char* ret : {"LOWEST", "FINAL"}) {
      SCOPED_TRACE(std::string(c.what) + " " + ret);
      SetUp();
      perturb(0.5);
      if (c.sd > 0.0f) {
        for (int r = 1; r <= RC::NCSR; ++r) RC::PCSR(RC::IPCSR(r) + 1) = c.sd;
        OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
      }
      const std::vector<float> x0(M::X.data(), M::X.data() + kAtoms);
      KeepRunning keep;
      velk_test::CaptureUnit6 log;
      MD_ROUTINES::MdSettings md = dynamics(20, 0, ret);
      md.cap_atom_shift = c.cap;
      if (c.first_step) {
        md.init_velocities = false;
        M::VX(5) = 3e38f;
      }
      MD_ROUTINES::MD(md, s, {});
      int reports = 0, by_tag = 0;
      for (const std::string& l : log.lines()) {
        reports += l.find("774E>") == 8;
        by_tag += l.rfind(c.message, 0) == 0;
      }
      EXPECT_EQ(reports, 1);
      EXPECT_EQ(by_tag, 1);
      EXPECT_LT(OPT_COMMON::ITER(1), 20);
      for (int i = 1; i <= kAtoms; ++i)
        ASSERT_TRUE(std::isfinite(M::X(i)) && std::isfinite(M::Y(i)) && std::isfinite(M::Z(i))) << "atom " << i;
      for (const float v : {OPT_COMMON::ENERG2, MD_COMMON::EMDMIN, MD_COMMON::EMDMAX, MD_COMMON::EMDAVR,
                            MD_COMMON::EMDSTD, MD_COMMON::SMDAVR, OPT_COMMON::SHIFTMAX, OPT_COMMON::SHIFTTOT})
        EXPECT_TRUE(std::isfinite(v)) << v;
      // The energy given is the energy of the state the atoms are left in.
      IO_ROUTINES::set_control_value(8, 1, 0);
      EXPECT_NE(OPT_COMMON::ENERG2, OBJECTIVE_FUNCTION_ROUTINES::FAILED);
      const float e = OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(false, false, s);
      EXPECT_NEAR(e, OPT_COMMON::ENERG2, 1e-4f * std::fabs(e) + 1e-4f);
      if (c.first_step) {
        EXPECT_EQ(std::vector<float>(M::X.data(), M::X.data() + kAtoms), x0);
        EXPECT_EQ(OPT_COMMON::ENERG2, OPT_COMMON::ENERG1);
      }
    }
  }
}

TEST_F(Optimisers, StatisticsLinesAndSnapshotNames) {
  // Interval 5 over a run of 12 steps: steps 0, 5, 10 and the closing 12.
  open_statistics();
  MD_ROUTINES::MdSettings md = dynamics(12, 10);
  MD_ROUTINES::MD(md, s, output(5, "report_pdb"));
  const auto rows = statistics();
  ASSERT_EQ(rows.size(), 4u);
  const int steps[] = {0, 5, 10, 12};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rows[static_cast<std::size_t>(k)][0], steps[k]);
  for (const char* n : {"helix.B00000001", "helix.B00010001", "helix.B00020001"})
    EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_FALSE(fs::exists(dir / "helix.B00030001"));

  // The record layout: 2I7, F16.5, 2F8.4, G16.5, F16.5, F9.2, F16.5.
  open_statistics();
  CG_ROUTINES::WRDEB(output(5), false, 20, 41, 12.5f, 0.25f, 3.0f, 300.0f, 15.5f, 0.01f, 0.02f);
  CG_ROUTINES::WRDEB(output(5), true, 20, 41, 12.5f, 0.25f, 3.0f, 300.0f, 15.5f, 0.01f, 0.02f);
  CG_ROUTINES::WRDEB(output(0), false, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  velk::units::close(18);
  std::ifstream in(dir / "run.D");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line,
            "     20     41        12.50000  0.0100  0.0200     0.25000             3.00000   300.00        15.50000");
  EXPECT_FALSE(std::getline(in, line));
}

TEST_F(Optimisers, OptimizeRestoresAPerturbedStructure) {
  perturb(0.5);
  OPTIMIZE_MODULE::OptimizeSettings o;
  o.max_iterations = 2000;
  o.min_atom_shift = 1e-5f;
  s.method = 1;
  velk_test::CaptureUnit6 log;
  OPTIMIZE_MODULE::OPTIMIZE(o, s, {});
  EXPECT_EQ(OPTIMIZE_MODULE::last_exit_status(), 0);
  EXPECT_LT(distance_rms(), 0.05);
  EXPECT_LT(OPT_COMMON::ENERG2, OPT_COMMON::ENERG1 * 1e-3f);
  char expected[96];
  std::snprintf(expected, sizeof expected, "REMARK VELKORAN OBJECTIVE FUNCTION:%15.4f", OPT_COMMON::ENERG2);
  EXPECT_EQ(M::REMARK, velk_fit(expected, 80));
  bool report = false;
  for (const std::string& l : log.lines()) report = report || l.rfind("Optimizer exit status", 0) == 0;
  EXPECT_TRUE(report);
}

TEST_F(Optimisers, OptimizeWhenNothingRuns) {
  struct Case {
    const char* what;
    int method;
    int selected;
    int restraints;
    const char* message;  // prefix of a log line
    bool report;
  };
  const Case cases[] = {
      {"minimisation without selected atoms", 1, 0, -1, nullptr, true},
      {"dynamics without restraints", 3, 60, 0, nullptr, true},
      {"method 2", 2, 60, -1, "optim___202", false},
      {"method 7", 7, 60, -1, "optim___201", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    M::NATMS(1) = M::NATMSP = c.selected;
    if (c.restraints >= 0) RC::NICSR = c.restraints;
    OPT_COMMON::ENERG2 = 77.0f;  // an earlier command's result
    const float x1 = M::X(1);
    OPTIMIZE_MODULE::OptimizeSettings o;
    s.method = c.method;
    KeepRunning keep;
    velk_test::CaptureUnit6 log;
    OPTIMIZE_MODULE::OPTIMIZE(o, s, {});
    // The energy of the earlier command stays, and the remark line takes it.
    EXPECT_EQ(OPT_COMMON::ENERG2, 77.0f);
    EXPECT_EQ(M::X(1), x1);
    EXPECT_EQ(M::REMARK, velk_fit("REMARK VELKORAN OBJECTIVE FUNCTION:        77.0000", 80));
    bool report = false, md_stats = false, message = false;
    for (const std::string& l : log.lines()) {
      message = message || (c.message != nullptr ? l.rfind(c.message, 0) == 0 : l.rfind("optim", 0) == 0);
      report = report || l.rfind("Current energy", 0) == 0;
      md_stats = md_stats || l.rfind("Minimal energy", 0) == 0;
    }
    EXPECT_EQ(message, c.message != nullptr);
    EXPECT_EQ(report, c.report);
    EXPECT_FALSE(md_stats);  // no statistics of an earlier run
  }
}

TEST_F(Optimisers, NoReportStillWritesSnapshots) {
  perturb(0.3);
  OPTIMIZE_MODULE::OptimizeSettings o;
  o.max_iterations = 50;
  s.method = 1;
  velk_test::CaptureUnit6 log;
  OPTIMIZE_MODULE::OPTIMIZE(o, s, output(1, "NO_REPORT REPORT_PDB"));
  for (const std::string& l : log.lines()) EXPECT_NE(l.rfind("Current energy", 0), 0u);
  EXPECT_TRUE(fs::exists(dir / "helix.B00000001"));
}

}  // namespace
