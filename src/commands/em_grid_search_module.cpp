// The density-map fitting procedure: reads the target map and the proteins,
// chooses each protein's start (grid centre, every section of the grid, its
// own place, or centred again for the proteins after the first) and runs the
// search from one start for it.  Its keyword tables are looked up as whole
// words, case-sensitive.
#include "commands/em_grid_search_module.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "definitions/em_common.h"
#include "routines/em_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace EM_GRID_SEARCH_MODULE {

using namespace EM_COMMON;
using velk::fmt_F;
using velk::fmt_I;

// Keyword tables of the procedure, fixed-width entries.
inline const std::vector<std::string> DENSITIES = {"SPHERE    ", "GAUSS     ", "HYBRID    ", "GAUSS_NORM",
                                                   "TRACE     "};
inline const std::vector<std::string> DOCKS = {"INPUT", "SIZE "};
inline const std::vector<std::string> TRANSLATES = {"NONE      ", "RANDOM    ", "EXHAUSTIVE"};
inline const std::vector<std::string> STARTS = {"CENTER  ", "ENTIRE  ", "SPECIFIC"};
inline const std::vector<std::string> FILTERS = {"NONE      ", "THRESHOLD ", "THRESHOLD2", "SQUARE    "};

namespace {

// A protein after the first is searched again while it overlaps a placed
// protein; each search marks its own final pose, so the repeats are bounded.
constexpr int kMaxOverlapSearches = 5;

void out(std::string_view line) { velk::units::write_line(6, line); }

int lookup(const std::string& word, const std::vector<std::string>& table) {
  return STRING_ROUTINES::IFIND2WORD(word, table, static_cast<int>(table.size()));
}

void create_empty(const std::string& name) {
  if (!velk::units::open(30, name, velk::units::Access::Write)) velk::fixed_stop("read_data> Error opening file: " + name);
  velk::units::close(30);
}

void append(const std::string& name, std::initializer_list<std::string> lines) {
  if (!velk::units::open(30, name, velk::units::Status::Old, true, true, 0))
    velk::fixed_stop("read_data> Error opening file: " + name);
  for (const auto& l : lines) velk::units::write_line(30, l);
  velk::units::close(30);
}

// True when a reference atom of the protein lies on a marked grid point.
bool overlaps(int p, float u) {
  for (int a = 1; a <= PDB(p).natm; ++a) {
    const EM_ATOM& A = PROT(p, a);
    int idx[3];
    for (int i = 0; i < 3; ++i) {
      const double c = A.ref[i] / u;
      idx[i] = std::fabs(c) < 1.0e9 ? static_cast<int>(std::lround(c)) : -1;
    }
    if (idx[2] >= 1 && idx[2] <= NZ && idx[1] >= 1 && idx[1] <= NY && idx[0] >= 1 && idx[0] <= NX &&
        GRIDFLAG(idx[2], idx[1], idx[0]) == 1)
      return true;
  }
  return false;
}

}  // namespace

void EM_GRID_SEARCH(const std::string& mapfile, const std::string& format, int n, int nprot,
                    const std::string& order, const std::string& start, const std::string& translate,
                    const std::string& filter, const std::array<double, 2>& filter_values, int steps, float u,
                    float res, float& angle_step, double temperature, int kept, const std::string& logname,
                    const std::vector<std::string>& files, const std::string& density) {
  // 1. Settings and keyword look-ups.
  NX = NY = NZ = n;
  VAL1 = filter_values[0];
  VAL2 = filter_values[1];
  STEPS_NUM = steps;
  MODELS_NUM = kept;
  PROTS_NUM = nprot;
  MAXT = temperature;
  FILTER_TYPE = lookup(filter, FILTERS) - 1;
  const int start_mode = lookup(start, STARTS);
  const int trans_mode = lookup(translate, TRANSLATES) - 1;
  const int order_index = lookup(order, DOCKS);
  const int kind = lookup(density, DENSITIES);
  EM_ROUTINES::RESET_RUN();

  // Settings that would make every score 0 or the grid meaningless end the
  // run before any file is written.
  if (FILTER_TYPE < 0) velk::fixed_stop("read_data> Error: unknown map filter: " + filter);
  if (kind < 1) velk::fixed_stop("read_data> Error: unknown density kind: " + density);
  if (n < 1 || nprot < 1 || kept < 1 || steps < 0 || !(u > 0.0f) || !(res > 0.0f) ||
      static_cast<int>(files.size()) < nprot)
    velk::fixed_stop("read_data> Error: the grid size, the protein count, the kept solutions and the file list "
                     "must be positive and the grid unit and resolution above 0");

  // 2. The first angle step, in radians.
  if (angle_step > 0.0f && angle_step <= 90.0f) {
    angle_step = angle_step * 3.1415927f / 180.0f;
  } else {
    // The default step 2 arcsin(R / N) exists only for R <= N.
    if (res > static_cast<float>(n))
      velk::fixed_stop("read_data> Error: the resolution is larger than the grid size; no default search step");
    angle_step = 2.0f * std::asin(res / static_cast<float>(n));
    out("read_data> Warning: search step size must be larger than 0 and smaller than 90. It will be set to " +
        fmt_F(angle_step * 57.29578f, 7, 1));
  }

  // 3. The target map and the marks of placed proteins.
  if (GRID.resize3(1, n, 1, n, 1, n, false) && GRIDFLAG.resize3(1, n, 1, n, 1, n, false)) {
    EM_ROUTINES::READ_GRID(format, mapfile, 1);
    GRIDFLAG.fill(0);
  } else {
    out("read_data> Error allocating memory to the grid");
  }

  // 4-5. The proteins and the kept solutions.
  int maxatm = 0;
  EM_ROUTINES::READ_PDB(maxatm, order_index, files);
  if (!BEST_MODEL_X.resize3(1, nprot, 1, kept, 1, maxatm, false) ||
      !BEST_MODEL_Y.resize3(1, nprot, 1, kept, 1, maxatm, false) ||
      !BEST_MODEL_Z.resize3(1, nprot, 1, kept, 1, maxatm, false) || !RANK.resize2(1, nprot, 1, kept, false)) {
    out("dock_pdb> Error allocating memory for the coordinates of the docked models");
    velk::fixed_stop("dock_pdb> Error allocating memory for the coordinates of the docked models");
  }
  if (!BEST_CCF.resize2(1, nprot, 1, kept, false)) {
    out("read_data> Error allocating memory");
    velk::fixed_stop("read_data> Error allocating memory");
  }

  // 6. An empty log.
  const std::string log(velk::trimmed(logname));
  create_empty(log);

  // 7. Each protein in turn.
  for (int p = 1; p <= nprot; ++p) {
    EM_PROTEIN& P = PDB(p);
    const std::string l1 = "dock   > Docking protein no." + fmt_I(p, 2) + ": " + velk::fit(P.file, 50);
    const std::string l2 = "dock   > " + std::string(69, '=');
    append(log, {l1, l2});
    out(l1);
    out(l2);
    // The score file; protein numbers widen rather than collide.
    const std::string scorefile = "bestCC_prot" + std::to_string(p);
    create_empty(scorefile);
    const int mode = p == 1 ? start_mode : 4;
    double score = 0.0;
    const double centre = (n + 1) * static_cast<double>(u) * 0.5;

    if (mode == 1) {
      EM_ROUTINES::RUNSEARCH(P.com[0] - centre, P.com[1] - centre, P.com[2] - centre, score, u, angle_step, log,
                             res, trans_mode, p, 1, scorefile, kind, format);
    } else if (mode == 3) {
      EM_ROUTINES::RUNSEARCH(0.0, 0.0, 0.0, score, u, angle_step, log, res, trans_mode, p, 1, scorefile, kind,
                             format);
    } else if (mode == 2) {
      // Sections of the grid about the size of the protein.
      EM_ROUTINES::MINMAX(p);
      const double D = std::max({P.max[0] - P.min[0], P.max[1] - P.min[1], P.max[2] - P.min[2]});
      const double ratio = D > 0.0 ? n * static_cast<double>(u) / D : static_cast<double>(n);
      const int ns = std::min(n, static_cast<int>(std::lround(ratio)));
      if (ns < 1)
        velk::fixed_stop("read_data> Error: the protein is larger than twice the grid; no grid sections to search");
      const int step = n / ns;
      const int S = ns * ns * ns;
      struct Section {
        int a = 0, b = 0, c = 0;
        double score = 0.0;
      };
      std::vector<Section> list(static_cast<std::size_t>(S));
      out("INIT   > Initial scores in the entire grid");
      out("INIT   > " + std::string(33, '-'));
      for (int ia = 0; ia < ns; ++ia)
        for (int ib = 0; ib < ns; ++ib)
          for (int ic = 0; ic < ns; ++ic) {
            const int g[3] = {step / 2 + ia * step, step / 2 + ib * step, step / 2 + ic * step};
            for (int a = 1; a <= P.natm; ++a)
              for (int i = 0; i < 3; ++i) PROT(p, a).work[i] = PROT(p, a).ref[i] - (P.com[i] - g[i] * u);
            double s = 0.0;
            EM_ROUTINES::CCF_PDB2MAP(p, s, u, res, 2, kind);
            const auto at = std::find_if(list.begin(), list.end(), [&](const Section& e) { return e.score <= s; });
            if (at == list.end()) continue;
            std::move_backward(at, list.end() - 1, list.end());
            *at = Section{g[0], g[1], g[2], s};
          }
      out("INIT   > Initial posistive scores in the entire grid");
      out("INIT   > " + std::string(43, '-'));
      std::string positives = "INIT   > ";
      for (const auto& e : list)
        if (e.score > 0.0) positives += fmt_F(e.score, 12, 3);
      out(positives);
      for (int k = 1; k <= S && list[static_cast<std::size_t>(k - 1)].score != 0.0; ++k) {
        const Section& e = list[static_cast<std::size_t>(k - 1)];
        const std::string s1 = "dock   > Start docking in grid section no." + fmt_I(k, 2);
        const std::string s2 = "dock   > " + std::string(34, '=');
        const std::string s3 = "dock   > The center of the section is:" + fmt_I(e.a, 3) + fmt_I(e.b, 3) + fmt_I(e.c, 3);
        append(log, {s1, s2, s3});
        out(s1);
        out(s2);
        out(s3);
        EM_ROUTINES::RUNSEARCH(P.com[0] - e.a * u, P.com[1] - e.b * u, P.com[2] - e.c * u, score, u, angle_step,
                               log, res, trans_mode, p, k, scorefile, kind, format);
        if (k < S) {
          for (int a = 1; a <= P.natm; ++a) PROT(p, a).ref = PROT(p, a).input;
          EM_ROUTINES::COM(p);
        }
      }
    } else if (mode == 4) {
      // Centre the protein on the grid; search it only where it overlaps a
      // protein placed before it.
      double shift[3] = {P.com[0] - centre, P.com[1] - centre, P.com[2] - centre};
      for (int repeat = 0;; ++repeat) {
        for (int a = 1; a <= P.natm; ++a)
          for (int i = 0; i < 3; ++i) PROT(p, a).ref[i] -= shift[i];
        if (!overlaps(p, u)) break;
        if (repeat == kMaxOverlapSearches) {
          out("dock   > Warning: protein no." + fmt_I(p, 2) + " still overlaps after" + fmt_I(repeat, 3) +
              " searches");
          break;
        }
        EM_ROUTINES::RUNSEARCH(1.0, 1.0, 1.0, score, u, angle_step, log, res, trans_mode, p, 1, scorefile, kind,
                               format);
        for (double& s : shift) s = 1.0;
      }
    }
  }
}

}  // namespace EM_GRID_SEARCH_MODULE
