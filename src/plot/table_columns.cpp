// Row selection, column transforms and row text of the plot table.  The
// transform words apply in a fixed order whatever their order in the text:
// NORMALIZE, EXPONENTIAL, LOGARITHMIC1 to 4, CUMULATIVE, LINEAR, INVERSE;
// the logarithms and INVERSE store real variable 77 where they are not
// defined (argument or divisor below 1e-20).
#include "plot/table_columns.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "main/top_frame.h"
#include "plot/array_common.h"
#include "plot/array_routines.h"
#include "plot/grevo_frame.h"
#include "plot/ps_primitives.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace TABLE_COLUMNS {

namespace {

using namespace TABLE_COMMON;
using velk::frame::ivar;
using velk::frame::rvar;
using velk::frame::svar;

void log(std::string_view text) { velk::units::write_line(6, text); }

// The listed columns: the sum of the two NO_XY_SCOLUMNS values, from the
// list's first value on.
std::vector<int> listed() {
  std::vector<int> c;
  for (int i = 1; i <= ivar(46, 1) + ivar(46, 2); ++i) c.push_back(ivar(47, i));
  return c;
}

// A listed column must be one the table holds.
void check(std::string_view routine, std::span<const int> columns) {
  for (int c : columns)
    if (c < 1 || c > NCLM)
      GREVO::STOP(routine, "column not in the table (1 to " + std::to_string(NCLM) + "): " + std::to_string(c));
}

std::string F(float x) { return velk::fmt_F(x, 10, 5); }

}  // namespace

float RMINA(int np, std::span<const int> columns) {
  float m = 9.9e20f;
  for (int c : columns)
    for (int r = 1; r <= np; ++r) m = std::min(m, TABLE(r, c));
  return m;
}

float RMAXA(int np, std::span<const int> columns) {
  float m = -9.9e20f;
  for (int c : columns)
    for (int r = 1; r <= np; ++r) m = std::max(m, TABLE(r, c));
  return m;
}

void ACT63() {
  const int sc = ivar(60);
  if (sc < 1) GREVO::STOP("act63___E> SELECT_COLUMN < 1");
  const int np = ivar(61);
  if (np > 0 && sc > NCLM)
    GREVO::STOP("act63", "SELECT_COLUMN not in the table (1 to " + std::to_string(NCLM) + "): " + std::to_string(sc));
  const float lo = rvar(61, 1), hi = rvar(61, 2);
  int k = 0;
  for (int i = 1; i <= np; ++i) {
    const float v = TABLE(i, sc);
    // Written so that a value unordered with a bound drops the row.
    if (!(v + 0.00001f >= lo && v - 0.00001f <= hi)) continue;
    ++k;
    if (k == i) continue;
    for (int c = 1; c <= NCLM; ++c) TABLE(k, c) = TABLE(i, c);
    for (int s = 1; s <= MAXSCLM; ++s) STABLE(k, s) = STABLE(i, s);
  }
  velk::frame::set_ivar(61, k, "act63");
  log("act63____> new number of points: " + velk::fmt_I(k, 5));
}

void ACT43() {
  const std::string words = svar(36);
  auto has = [&](std::string_view w) { return words.find(w) != std::string::npos; };
  const float a = rvar(40, 1), b = rvar(40, 2), c = rvar(40, 3), d = rvar(40, 4), undef = rvar(77);
  const std::vector<int> cols = listed();
  const bool on_array = cols.empty();
  if (!on_array) check("act43", cols);
  const int np = ivar(61);
  const int nx = ARRAY_COMMON::NX, ny = ARRAY_COMMON::NY;

  // Applies f to every value of the listed columns, or of the array's used
  // part when no column is listed.
  auto apply = [&](const std::function<float(float)>& f) {
    if (on_array) {
      auto& arr = ARRAY_COMMON::array();
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) arr(i, j) = f(arr(i, j));
    } else {
      for (int col : cols)
        for (int r = 1; r <= np; ++r) TABLE(r, col) = f(TABLE(r, col));
    }
  };
  const float ymin = on_array ? ARRAY_ROUTINES::RMINARR(nx, ny) : RMINA(np, cols);
  auto ln = [&](double x) { return x < 1.0e-20 ? undef : static_cast<float>(std::log(x)); };
  auto lg = [&](double x) { return x < 1.0e-20 ? undef : static_cast<float>(std::log10(x)); };

  if (has("NORMALIZE") && !on_array) {
    log("act43____> y = y/(Sum y)");
    for (int col : cols) {
      float sum = 0.0f;
      for (int r = 1; r <= np; ++r) sum += TABLE(r, col);
      log("act43____> SUM = " + velk::fmt_G(sum, 14, 6));
      // A zero sum has no normalised form: the column is left as it is.
      if (sum == 0.0f) {
        log("act43____> the sum is zero; column " + std::to_string(col) + " left unchanged");
        continue;
      }
      for (int r = 1; r <= np; ++r) TABLE(r, col) /= sum;
    }
  }
  if (has("EXPONENTIAL") && !on_array) {
    log("act43____> parameters: " + F(a) + F(b) + F(c) + F(d));
    log("           y = a + exp[b + c*y^d]");
    for (int col : cols)
      for (int r = 1; r <= np; ++r)
        TABLE(r, col) = static_cast<float>(a + std::exp(b + c * std::pow(static_cast<double>(TABLE(r, col)), d)));
  }
  if (has("LOGARITHMIC1")) {
    log("act43____> y_min, parameters: " + F(ymin) + F(a) + F(b));
    log("           y = Ln[a + b*(y-y_min)]");
    apply([&](float y) { return ln(a + static_cast<double>(b) * (y - ymin)); });
  }
  if (has("LOGARITHMIC2")) {
    log("act43____> parameters: " + F(a) + F(b));
    log("           y = Ln[a + b*y]");
    apply([&](float y) { return ln(a + static_cast<double>(b) * y); });
  }
  if (has("LOGARITHMIC3")) {
    log("act43____> y_min, parameters: " + F(ymin) + F(a) + F(b));
    log("           y = Log10[a + b*(y-y_min)]");
    apply([&](float y) { return lg(a + static_cast<double>(b) * (y - ymin)); });
  }
  if (has("LOGARITHMIC4")) {
    log("act43____> parameters: " + F(a) + F(b));
    log("           y = Log10[a + b*y]");
    apply([&](float y) { return lg(a + static_cast<double>(b) * y); });
  }
  if (has("CUMULATIVE") && !on_array) {
    log("act43____> y_i = Sum_(k=1,i,1) y_k");
    for (int col : cols)
      for (int r = 2; r <= np; ++r) TABLE(r, col) += TABLE(r - 1, col);
  }
  if (has("LINEAR")) {
    log("act43____> parameters: " + F(a) + F(b));
    log("           y = a + b*y");
    apply([&](float y) { return a + b * y; });
  }
  if (has("INVERSE")) {
    log("act43____> parameters: " + F(a) + F(b));
    log("           y = a + b/y");
    apply([&](float y) { return std::fabs(y) < 1.0e-20f ? undef : a + b / y; });
  }
}

void ACT75() {
  const std::vector<int> cols = listed();
  check("act75", cols);
  std::string text;
  for (int col : cols) {
    std::string item;
    if (ISSTR(col)) {
      item = velk::trimmed(STABLE(1, ISLOT(col)));
    } else {
      item = velk::trimmed(PS_PRIMITIVES::CONDNS(TABLE(1, col)));
    }
    text += " " + item;
    if (text.size() > 150) {
      log("act75____E> increase LENSPRM");
      velk::end_run(1);
    }
  }
  velk::frame::set_svar(13, text, "act75");
}

}  // namespace TABLE_COLUMNS
