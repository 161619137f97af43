// The axes: frame, ticks every step from the first to the last tick (a
// major one every n-th tick from a given one, the others minor), labels
// at the major ticks.  Sizes are paper units: minor ticks 0.00975 long,
// major ticks 0.015, labels a further 0.015 plus the script's gap away.
#include "plot/axes_module.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_primitives.h"
#include "plot/world_module.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace AXES_MODULE {

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;
using WORLD_MODULE::DEFLT;

constexpr float MINOR = 0.00975f, MAJOR = 0.015f;
constexpr int UNDEF = -999;

// Exponent t of the decade of a positive d: log10 (d) truncated towards
// zero, one less below 1.
double decade(double d) {
  double t = std::trunc(std::log10(d));
  if (d < 1.0) t -= 1.0;
  return std::pow(10.0, t);
}

// Tick parameters of one axis as script variables: the completed values
// go back into them.
struct Axis {
  int wlo, whi;  // values of real 32: window min and max
  int rticks;    // real variable: first, step, last
  int imajor;    // integer variable: first major, interval
  int ilabel, idec, slabels, rfactor, rgap;
};

void complete(const Axis& a, float& first, float& step, float& last, int& major1, int& every, int& ndec) {
  first = rvar(a.rticks, 1), step = rvar(a.rticks, 2), last = rvar(a.rticks, 3);
  major1 = ivar(a.imajor, 1), every = ivar(a.imajor, 2), ndec = ivar(a.idec);
  TICKS(rvar(32, a.wlo), rvar(32, a.whi), step, first, last, major1, every, ndec);
  velk::frame::set_rvar(a.rticks, first, "axes2d", 1);
  velk::frame::set_rvar(a.rticks, step, "axes2d", 2);
  velk::frame::set_rvar(a.rticks, last, "axes2d", 3);
  velk::frame::set_ivar(a.imajor, major1, "axes2d", 1);
  velk::frame::set_ivar(a.imajor, every, "axes2d", 2);
  velk::frame::set_ivar(a.idec, ndec, "axes2d");
  // A step of zero or less never reaches the last tick; an interval below
  // 1 has no multiples.
  if (!(step > 0.0f)) GREVO::STOP("axes2d", "tick step must be positive: " + velk::fmt_G(step, 12, 4));
  if (every < 1) GREVO::STOP("axes2d", "major-tick interval must be positive: " + velk::fmt_I(every, 6));
}

// The labels of one axis: generated, or the script's strings.
std::vector<std::string> labels_of(const Axis& a, float first, float step, int n, int major1, int every, int ndec) {
  std::vector<std::string> lab;
  if (ivar(a.ilabel) == 2) {
    lab.assign(MAXTCK, std::string());
    const int m = AXSLBL(first, step, n, ndec, major1, every, lab, rvar(a.rfactor), lvar(39));
    lab.resize(static_cast<std::size_t>(m));
  } else {
    for (const std::string& s : velk::frame::svalues(a.slabels)) lab.push_back(std::string(velk::trimmed(s)));
  }
  return lab;
}

}  // namespace

bool MAJOR_TICK(int k, int major1, int major_every) {
  return k >= major1 && major_every > 0 && (k - major1) % major_every == 0;
}

void TICKS(float wmin, float wmax, float& step, float& first, float& last, int& major1, int& major_every, int& ndec) {
  // The last tick.
  if (DEFLT(last)) last = wmax;
  // The step, aiming at more than eight ticks.
  const double d = static_cast<double>(wmax) - wmin;
  if (DEFLT(step) && d > 0.0) {
    const double e = decade(d), r = d / e;
    double m = 0.1;
    for (double mult : {2.0, 1.0, 0.5, 0.4, 0.2, 0.1})
      if (std::trunc(r / mult) + 1.0 > 8.0) {
        m = mult;
        break;
      }
    step = static_cast<float>(m * e);
  }
  // The first multiple of the step at or above the minimum (for a
  // negative minimum that is itself a multiple, the next one above).
  // Counted directly rather than by adding steps, so a tiny step cannot
  // run for ever; a quotient within rounding of a whole number is one.
  if (DEFLT(first) && step > 0.0f) {
    if (wmin == 0.0f) {
      first = 0.0f;
    } else {
      const double q = std::fabs(static_cast<double>(wmin)) / step;
      const double k = std::ceil(q - 1.0e-5);
      first = static_cast<float>(wmin > 0.0f ? k * step : -(k - 1.0) * step);
    }
  }
  // Major ticks.
  if (major1 == UNDEF) major1 = 1;
  if (major_every == UNDEF) major_every = 2;
  // Decimals.  A power-of-ten step held in single precision lies
  // just off its exact logarithm; the small offset gives it its exact
  // number of decimals (0.1 -> 1, labels 0.0, 0.2, ...).
  if (ndec == UNDEF) {
    if (step >= 1.0f)
      ndec = -1;
    else if (step < 0.0f)
      ndec = -20000;
    else if (step > 0.0f)
      ndec = 1 - static_cast<int>(std::trunc(std::log10(static_cast<double>(step)) + 1.0e-5));
  }
}

int NUMTCK(float first, float step, float last) {
  if (last < first || !(step > 0.0f)) return 0;
  const double n = std::trunc((static_cast<double>(last) - first + 0.001 * step) / step) + 1.0;
  if (std::isnan(n)) return 0;  // an infinite bound or step: no ticks to place
  return n > 1.0e8 ? 100000000 : static_cast<int>(n);
}

int AXSLBL(float first, float step, int n, int ndec, int major1, int major_every, std::span<std::string> labels,
           float factor, bool suffix) {
  // The exponent suffix.
  std::string sfx;
  if (suffix && factor > 0.0f) {
    const int k = static_cast<int>(std::lround(std::log10(static_cast<double>(factor))));
    if (k != 0) sfx = 'E' + std::to_string(-k);
    const double p = std::pow(10.0, k);
    if (std::fabs(factor - p) > 0.001) {
      velk::units::write_line(6, "axslbl__W> E* in tick labels not quite correct ");
      velk::units::write_line(6, "           (factor not an integer power of 10): " + velk::fmt_F(factor, 15, 5) +
                                     velk::fmt_F(p, 15, 5));
    }
  }
  // One label per major tick.
  int m = 0;
  float v = first;
  for (int k = 1; k <= n; ++k, v += step) {
    if (!MAJOR_TICK(k, major1, major_every)) continue;
    if (m >= static_cast<int>(labels.size()) || m >= MAXTCK) GREVO::STOP("axslbl__E> increase MAXTCK");
    std::string s(120, ' ');
    // Steps added in single precision can leave a tick meant to be zero a
    // rounding error below it, which would read "-0.0".
    const float shown = std::fabs(v) < 1.0e-4f * step ? 0.0f : v;
    STRING_ROUTINES::R_STR(shown * factor, s, 10, std::max(ndec, -1));
    const std::size_t b = s.find_first_not_of(' ');
    labels[static_cast<std::size_t>(m++)] = std::string(velk::trimmed(s.substr(b == std::string::npos ? s.size() : b))) + sfx;
  }
  return m;
}

void AXES2D() {
  using namespace PLOT_COORDINATES;
  using PS_PRIMITIVES::LINE;
  using PS_PRIMITIVES::PS_TEXT;
  const Axis ax{1, 3, 33, 41, 31, 33, 34, 71, 67}, ay{2, 4, 34, 42, 32, 34, 37, 72, 68};
  // Complete the tick parameters, count the ticks.
  float xf, xs, xl, yf, ys, yl;
  int xm, xe, xd, ym, ye, yd;
  complete(ax, xf, xs, xl, xm, xe, xd);
  complete(ay, yf, ys, yl, ym, ye, yd);
  const int nx = NUMTCK(xf, xs, xl), ny = NUMTCK(yf, ys, yl);
  const int font = ivar(48), frame = ivar(72), pmajor = ivar(73), pminor = ivar(74);

  // The frame, an outline only.
  PS_PRIMITIVES::BOX(PX0, PY0, PX1, PY1, frame, 1.0f);

  // The labels.
  const std::vector<std::string> xlab = labels_of(ax, xf, xs, nx, xm, xe, xd);
  const std::vector<std::string> ylab = labels_of(ay, yf, ys, ny, ym, ye, yd);
  auto label = [](const std::vector<std::string>& l, int i) { return i < static_cast<int>(l.size()) ? l[i] : std::string(); };

  // The x ticks along the bottom, labels centred below them.
  const float gx = rvar(67) + MAJOR;
  for (int k = 1, i = 0; k <= nx; ++k) {
    const float x = WPX(xf) + static_cast<float>(k - 1) * WPDX(xs);
    if (!MAJOR_TICK(k, xm, xe)) {
      LINE(x, PY0, x, PY0 - MINOR, pminor);
      continue;
    }
    LINE(x, PY0, x, PY0 - MAJOR, pmajor);
    if (ivar(31) != 3) PS_TEXT(label(xlab, i++), x, PY0 - MAJOR - gx, font, 0.0f, 2, 3);
  }

  // The y ticks on the left or right edge.
  std::string side = velk::fit(svar(50), 5);
  STRING_ROUTINES::UPPER(side);
  const bool right = side == "RIGHT";
  const float gy = rvar(68) + MAJOR;
  std::size_t longest = 0;
  for (int k = 1, i = 0; k <= ny; ++k) {
    const float y = WPY(yf) + static_cast<float>(k - 1) * WPDY(ys);
    const bool major = MAJOR_TICK(k, ym, ye);
    const float len = major ? MAJOR : MINOR;
    if (right)
      LINE(PX1, y, PX1 + len, y, major ? pmajor : pminor);
    else
      LINE(PX0, y, PX0 - len, y, major ? pmajor : pminor);
    if (!major || ivar(32) == 3) continue;
    const std::string t = label(ylab, i++);
    longest = std::max(longest, velk::trimmed(t).size());
    if (right)
      PS_TEXT(t, PX1 + MAJOR + gy, y, font, 0.0f, 1, 2);
    else
      PS_TEXT(t, PX0 - MAJOR - gy, y, font, 0.0f, 3, 2);
  }

  // The side position for captions beyond the y labels.
  const float S = PS_PRIMITIVES::FONT_SIZE(font), m = static_cast<float>(longest);
  if (right)
    velk::frame::set_rvar(65, PX1 + MAJOR + gy + 0.65f * m * S - (yd > 0 ? 0.3f * S : 0.0f), "axes2d");
  else
    velk::frame::set_rvar(57, PX0 - MAJOR - gy - 0.65f * m * S + (yd > 0 ? 0.3f * S : 0.0f), "axes2d");
}

void ACT44() {
  PLOT_COORDINATES::TOPGSET("axes2d");
  AXES2D();
  PLOT_COORDINATES::TOPGRESTORE("axes2d");
}

}  // namespace AXES_MODULE
