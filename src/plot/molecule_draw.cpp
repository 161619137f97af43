// Ball-and-stick drawing of the molecule and its atom labels.  Balls are
// filled discs, sticks flat polygons whose ends meet the balls' outlines,
// with a half-circle cap at the far end; everything is painted back to
// front (ascending z), optionally in perspective.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "main/top_frame.h"
#include "plot/mol_common.h"
#include "plot/molecule_module.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_primitives.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace MOLECULE_MODULE {

namespace {

using namespace MOL_COMMON;

// The half-width is this times the square of the width factor, so a factor of 1 gives 0.3 and a
// factor of 2 gives 1.2.
constexpr float FRACTION = 0.3f;     // stick half-width per width factor squared
constexpr float LABEL_OFFSET = 1.2f;  // label start right of the atom, in radii
// DRAW_BALL_STICK tests twice the bond count against this, so a drawing takes at most 5000 bonds
// although MAXBND is 8000.
constexpr int MAXPOINT = 10000;       // bond entries of the touching lists
constexpr int MAXDISP = 5000;         // displayed atoms of one drawing
constexpr float DEG = 57.29578f;

[[noreturn]] void fail(std::string_view text) {
  velk::units::write_line(6, text);
  velk::end_run(1);
}

}  // namespace

// Scale of a point at height z, which shrinks as the point lies deeper. With d = 10, e = 0 and
// zmax = 5, a point at z = 5 gives 10 / 10 = 1 and one at z = -5 gives 10 / 20 = 0.5. The negated
// comparisons below also catch a NaN.
float Perspective::factor(float z) const {
  if (!on) return 1.0f;
  const float den = zmax - z + d + e;
  // A point at or behind the eye has no projection.
  if (!(den > 1.0e-6f) || !(d > 0.0f))
    fail("persp____E> point at or behind the eye (z, largest z, D, E): " + velk::fmt_G(z, 12, 4) +
         velk::fmt_G(zmax, 12, 4) + velk::fmt_G(d, 12, 4) + velk::fmt_G(e, 12, 4));
  return d / den;
}

// The largest z is the sixth value of variable 32, not the maximum over the atoms, so an atom may
// lie above it and then gets a larger factor.
Perspective perspective_keywords() {
  Perspective p;
  p.on = velk::frame::lvar(31);
  p.d = velk::frame::rvar(49);
  p.e = velk::frame::rvar(50);
  p.zmax = velk::frame::rvar(32, 6);
  return p;
}

float PERSP(const Perspective& p, float c, float z) { return c * p.factor(z); }

// Turns n points, packed x, y, z, in place: first by a about x, then by b about y, then by g about
// z, all in degrees. A positive b takes the x axis towards +z, the sign that CALC_CAP counts on
// when it passes -u.
void ROT_3D(std::span<float> xyz, int n, float a, float b, float g) {
  auto cs = [](float deg, float& c, float& s) {
    if (deg == 0.0f) {
      c = 1.0f, s = 0.0f;
    } else {
      c = std::cos(deg / DEG), s = std::sin(deg / DEG);
    }
  };
  float cA, sA, cB, sB, cG, sG;
  cs(a, cA, sA), cs(b, cB, sB), cs(g, cG, sG);
  for (int k = 0; k < n; ++k) {
    float* p = &xyz[static_cast<std::size_t>(3 * k)];
    // The old coordinates are copied because all three results need them while p is being
    // overwritten.
    const float x = p[0], y = p[1], z = p[2];
    p[0] = cG * cB * x - (cA * sG + cG * sA * sB) * y + (sA * sG - cG * cA * sB) * z;
    p[1] = sG * cB * x + (cG * cA - sG * sA * sB) * y - (cG * sA + sG * cA * sB) * z;
    p[2] = sB * x + sA * cB * y + cA * cB * z;
  }
}

// Moves each stick end from the ball's centre to where the stick's edges meet the outline,
// sqrt(r*r - h*h) along the axis. A radius of 0.5 with half-width 0.3 gives 0.4. A ball no wider
// than the stick gives 0, so the stick then starts at the centre.
void CALC_SLB(const Perspective& p, const float p1[3], const float p2[3], float r1, float r2, float f, float w,
              float s1[3], float s2[3]) {
  float a[3] = {p1[0], p1[1], p1[2]}, b[3] = {p2[0], p2[1], p2[2]};
  const float f1 = p.factor(p1[2]), f2 = p.factor(p2[2]);
  a[0] *= f1, a[1] *= f1, r1 *= f1;
  b[0] *= f2, b[1] *= f2, r2 *= f2;
  // CALC_BOND computes the same half-widths before its taper; change both together or the corners
  // leave the outlines.
  const float h = f * w * w, h1 = h * f1 * f1, h2 = h * f2 * f2;
  // x and y are projected here but z is not; the ends keep a z so that CALC_CAP can work out the
  // tilt.
  const float l2 = (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]);
  const float t1 = l2 > 0.0f ? std::sqrt(std::max(0.0f, (r1 * r1 - h1 * h1) / l2)) : 0.0f;
  const float t2 = l2 > 0.0f ? std::sqrt(std::max(0.0f, (r2 * r2 - h2 * h2) / l2)) : 0.0f;
  for (int k = 0; k < 3; ++k) {
    s1[k] = a[k] + t1 * (b[k] - a[k]);
    s2[k] = b[k] + t2 * (a[k] - b[k]);
  }
}

// Rounds off the far end with nine points of a half-circle of radius h1, seen at the stick's tilt.
// They run from 162 down to 18 degrees; 180 and 0 are left out because corners 3 and 0 already
// stand there. With a z difference of 3 over a page length of 4, the cap bulges 0.6 h1 beyond the
// end.
int CALC_CAP(const float s1[3], const float s2[3], float h1, std::span<float> ox, std::span<float> oy) {
  float pts[27];
  for (int k = 0; k < 9; ++k) {
    const float t = static_cast<float>(162 - 18 * k) / DEG;
    pts[3 * k] = 0.0f, pts[3 * k + 1] = h1 * std::cos(t), pts[3 * k + 2] = h1 * std::sin(t);
  }
  const float dx = s2[0] - s1[0], dy = s2[1] - s1[1];
  const float l = std::sqrt(dx * dx + dy * dy);
  // The tilt out of the page; a stick along the line of sight is tilted by
  // 90 degrees.
  float u = std::atan2(s2[2] - s1[2], l) * DEG;
  // The sign makes the cap bulge away from the near end, whichever way the stick points in x.
  if (s2[0] > s1[0]) u = -u;
  float v = 0.0f;
  if (dx == 0.0f) {
    v = 90.0f;
    // For a stick upright on the page, the half turn does what the sign change does for the
    // others: the cap points down when the near end is above.
    if (s2[1] > s1[1]) u += 180.0f;
  } else {
    v = std::atan(dy / dx) * DEG;
  }
  // The tilt comes first, while the stick's direction is still the x axis; only then is the cap
  // turned within the page.
  ROT_3D(pts, 9, 0.0f, -u, 0.0f);
  ROT_3D(pts, 9, 0.0f, 0.0f, v);
  for (int k = 0; k < 9; ++k) {
    ox[static_cast<std::size_t>(4 + k)] = s1[0] + pts[3 * k];
    oy[static_cast<std::size_t>(4 + k)] = s1[1] + pts[3 * k + 1];
  }
  return 9;
}

// Fills ox and oy with the outline and returns its point count: 4 corners, or 13 with the cap, so
// both spans need at least 13 elements. p1 must be the far end. Corners 0 and 3 lie at the far end
// and 1 and 2 at the near one, an order that the cap and DRAW_BOND's line rely on.
int CALC_BOND(const Perspective& p, const float p1[3], const float p2[3], float r1, float r2, float f, float w,
              float taper, std::span<float> ox, std::span<float> oy) {
  if (p1[2] > p2[2]) fail("Error[calc_bond] zi>zj !");
  float s1[3], s2[3];
  CALC_SLB(p, p1, p2, r1, r2, f, w, s1, s2);
  const float f1 = p.factor(p1[2]), f2 = p.factor(p2[2]);
  const float h = f * w * w;
  float h1 = h * f1 * f1, h2 = h * f2 * f2;
  if (std::fabs(taper) > 0.001f) {
    // The taper narrows the far end and widens the near one: a z difference of 2, taper 0.1 and h
    // = 0.3 change both by 0.06, to 0.24 and 0.36 without perspective.
    const float dh = (p2[2] - p1[2]) * taper * h;
    h1 -= dh, h2 += dh;
  }
  if (s1[0] != s2[0]) {
    const float a = std::atan((s1[1] - s2[1]) / (s1[0] - s2[0]));
    const float c = std::cos(a), s = std::sin(a);
    ox[0] = s1[0] - h1 * s, oy[0] = s1[1] + h1 * c;
    ox[1] = s2[0] - h2 * s, oy[1] = s2[1] + h2 * c;
    ox[2] = s2[0] + h2 * s, oy[2] = s2[1] - h2 * c;
    ox[3] = s1[0] + h1 * s, oy[3] = s1[1] - h1 * c;
  } else {
    ox[0] = s1[0] - h1, oy[0] = s1[1];
    ox[1] = s2[0] - h2, oy[1] = s2[1];
    ox[2] = s2[0] + h2, oy[2] = s2[1];
    ox[3] = s1[0] + h1, oy[3] = s1[1];
  }
  // Without tilt the cap would collapse onto the far edge, so the four corners are enough.
  if (p1[2] == p2[2]) return 4;
  return 4 + CALC_CAP(s1, s2, h1, ox, oy);
}

// Lists the bonds of each displayed atom one after the other; ends[p] is where the atom at
// position p stops and the next begins. Atoms with 2, 0 and 3 bonds give ends 2, 2, 5. A bond with
// both atoms displayed is entered twice.
void BOND_LIST(std::span<const int> display, std::vector<int>& ends, std::vector<int>& entries) {
  ends.assign(display.size(), 0);
  entries.clear();
  for (std::size_t p = 0; p < display.size(); ++p) {
    for (int b = 1; b <= NBND; ++b)
      if (IBND(1, b) == display[p] || IBND(2, b) == display[p]) entries.push_back(b);
    ends[p] = static_cast<int>(entries.size());
  }
}

// Returns positions in display, not atom numbers, because the ends of BOND_LIST are indexed by
// position. Atoms of equal z keep their list order.
std::vector<int> RANK_SEQ(std::span<const int> display) {
  std::vector<int> order(display.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return Z(display[static_cast<std::size_t>(a)]) < Z(display[static_cast<std::size_t>(b)]);
  });
  return order;
}

void LINE_EQ(float x1, float y1, float x2, float y2, float& slope, float& intercept, bool& vertical) {
  vertical = x1 == x2;
  if (vertical) {
    slope = intercept = 0.0f;
    return;
  }
  slope = (y2 - y1) / (x2 - x1);
  intercept = y1 - slope * x1;
}

void DRAW_AT(const Perspective& p, int a) {
  const float f = p.factor(Z(a));
  PS_PRIMITIVES::CIRCLE(X(a) * f, Y(a) * f, RADIUS(a) * f, PEN(a), GREY(a));
}

// Far and near are found again from the present z, since a rotation after bonding can swap them
// and CALC_BOND stops the run on the wrong order.
void DRAW_BOND(const Perspective& p, int b) {
  const int i = IBND(1, b), j = IBND(2, b);
  const int far = Z(i) < Z(j) ? i : j, near = far == i ? j : i;
  const float p1[3] = {X(far), Y(far), Z(far)}, p2[3] = {X(near), Y(near), Z(near)};
  // Two atoms at one place give a stick without direction: not drawn.
  if (p1[0] == p2[0] && p1[1] == p2[1] && p1[2] == p2[2]) {
    velk::units::write_line(6, "draw_bond_W> bond of two atoms at one position not drawn: " + velk::fmt_I(i, 6) +
                                   velk::fmt_I(j, 6));
    return;
  }
  float ox[20], oy[20];
  const int n = CALC_BOND(p, p1, p2, RADIUS(far), RADIUS(near), FRACTION, BWIDTH(b), BTAPER(b), ox, oy);
  // A pen of 1 or more draws the filled outline; 0 or less draws a single line between the middles
  // of the two ends, with the sign of the pen turned.
  if (BPEN(b) >= 1) {
    PS_PRIMITIVES::PGONE(std::span<const float>(ox, 20), std::span<const float>(oy, 20), n, BPEN(b), BGREY(b));
  } else {
    using PLOT_COORDINATES::WPX, PLOT_COORDINATES::WPY;
    PS_PRIMITIVES::LINE(WPX(0.5f * (ox[0] + ox[3])), WPY(0.5f * (oy[0] + oy[3])), WPX(0.5f * (ox[1] + ox[2])),
                        WPY(0.5f * (oy[1] + oy[2])), -BPEN(b));
  }
}

// Paints the atoms by ascending z, each ball followed by its sticks, so that nearer ones cover
// them. A stick is drawn only at its first atom, which keeps a bond listed under both atoms from
// being painted twice.
void DRAW_BALL_STICK(const Perspective& p) {
  if (2 * NBND > MAXPOINT) fail("Error[draw_ball_stick]; increase maxpoint");
  if (NSEL[0] > MAXDISP) fail("Error[draw_ball_stick]; increase maxatm");
  const std::span<const int> display(&ISEL(1, 1), static_cast<std::size_t>(NSEL[0]));
  std::vector<int> ends, entries;
  BOND_LIST(display, ends, entries);
  for (int pos : RANK_SEQ(display)) {
    const int a = display[static_cast<std::size_t>(pos)];
    if (RADIUS(a) > 0.001f) DRAW_AT(p, a);
    const int from = pos == 0 ? 0 : ends[static_cast<std::size_t>(pos - 1)];
    for (int k = from; k < ends[static_cast<std::size_t>(pos)]; ++k) {
      const int b = entries[static_cast<std::size_t>(k)];
      if (IBND(1, b) == a) DRAW_BOND(p, b);
    }
  }
}

// Joins the items of each labelled atom with blanks: RESIDUE_TYPE1 and RESIDUE_NUMBER give "A 12"
// for alanine 12. A later item without a known word adds nothing, and a label over 20 characters
// ends the run.
void LABATM(std::span<const std::string> items) {
  using STRING_ROUTINES::INDEXW;
  for (int k = 1; k <= NSEL[2]; ++k) {
    const int a = ISEL(k, 3), r = IRESATM(a);
    std::string label;
    for (std::size_t v = 0; v < items.size(); ++v) {
      const std::string& w = items[v];
      std::string item;
      bool found = false;
      auto take = [&](std::string_view word, const std::string& text) {
        if (INDEXW(w, word) > 0) item = text, found = true;
      };
      take("ATOM_INDEX", std::to_string(a));
      take("RESIDUE_INDEX", std::to_string(r));
      take("RESIDUE_NUMBER", MRESNUM(r));
      take("ATOM_TYPE", ATMNAM(a));
      take("RESIDUE_TYPE3", MRESNAM(r));
      take("RESIDUE_TYPE1", residue_code(MRESNAM(r)));
      const std::size_t p0 = item.find_first_not_of(' ');
      item = p0 == std::string::npos ? std::string() : std::string(velk::trimmed(item.substr(p0)));
      if (v == 0) {
        label = item;
      } else if (found) {
        label = std::string(velk::trimmed(label)) + " " + item;
      }
      if (label.size() > 20) fail("Error[addstr]; increase the length of str.");
    }
    LABEL(k) = velk::fit(label, 20);
  }
}

void PLTLAB(const Perspective& p, int placement, int font) {
  for (int k = 1; k <= NSEL[2]; ++k) {
    const int a = ISEL(k, 3);
    float x = X(a), y = Y(a);
    int hj = 2;
    // The shift is made before the perspective factor, so it shrinks with the ball: x = 1 and
    // radius 0.5 start the label at 1.6 times the factor.
    if (placement == 2) x += LABEL_OFFSET * RADIUS(a), hj = 1;
    const float f = p.factor(Z(a));
    PS_PRIMITIVES::TEXT(velk::trimmed(LABEL(k)), x * f, y * f, font, 0.0f, hj, 2, true);
  }
}

void ACT49() {
  const Perspective p = perspective_keywords();
  PLOT_COORDINATES::TOPGSET("draw_ball_stick");
  DRAW_BALL_STICK(p);
  PLOT_COORDINATES::TOPGRESTORE("draw_ball_stick");
}

// The labels are built anew on each call, since PLTLAB reads LABEL by position in the set and the
// set may have changed.
void ACT50() {
  LABATM(velk::frame::svalues(LABEL_ITEMS_VARIABLE));
  const Perspective p = perspective_keywords();
  PLOT_COORDINATES::TOPGSET("pltlab");
  PLTLAB(p, velk::frame::ivar(56), velk::frame::ivar(57));
  PLOT_COORDINATES::TOPGRESTORE("pltlab");
}

}  // namespace MOLECULE_MODULE
