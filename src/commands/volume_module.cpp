// Protein and cavity volume by brick counting over shifted grids, with the
// explicit-stack flood fill and the ".cav" picture file of the grid layers.
#include "commands/volume_module.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/orient_model_module.h"
#include "routines/algebra_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace VOLUME_MODULE {

namespace {

// Face offsets by state: 6 +x, 5 +y, 4 +z, 3 -x, 2 -y, 1 -z.
constexpr int DIRX[6] = {0, 0, -1, 0, 0, 1};
// The tables are indexed by state minus 1, so state 5 reads entry 4 of each and gives the step (0,
// 1, 0), which is +y. The three tables must be changed together.
constexpr int DIRY[6] = {0, -1, 0, 0, 1, 0};
constexpr int DIRZ[6] = {-1, 0, 0, 1, 0, 0};

// Picture character of a state s at position s + 2.
constexpr std::string_view kPictureChars = "*.12345o";

}  // namespace

bool CREATE_GRID(Grid& brick, int NX, int NY, int NZ, Stack& sx, Stack& sy, Stack& sz) {
  const long long total = static_cast<long long>(NX) * NY * NZ;
  // The limit is the largest 32-bit int. The product is formed in long long so that it can be
  // compared before the casts to int below, and the fill's stack counter is an int too.
  if (total > 2147483647LL) {
    IO_ROUTINES::WRTMSG(215, "volume", {.I1 = 2, .S1 = "brick"});
    return false;
  }
  struct Named {
    bool ok;
    const char* name;
  };
  // All four resizes run, in this order, before the loop body sees the first result. When several
  // fail, only the first one is reported.
  for (const Named& a : {Named{brick.resize3(1, NX, 1, NY, 1, NZ, false), "brick"},
                         Named{sx.resize1(1, static_cast<int>(total), false), "stackx"},
                         Named{sy.resize1(1, static_cast<int>(total), false), "stacky"},
                         Named{sz.resize1(1, static_cast<int>(total), false), "stackz"}})
    if (!a.ok) {
      IO_ROUTINES::WRTMSG(215, "volume", {.I1 = 2, .S1 = a.name});
      return false;
    }
  // The trials share one grid object, so the states left by the previous trial have to be
  // overwritten before atoms are marked again.
  std::fill(brick.data(), brick.data() + brick.size(), UNREACHED);
  return true;
}

void WRITE_PICTURES(int u, const Grid& brick, int NX, int NY, int NZ, int ti, int tj, int tk) {
  velk::units::write_line(u, "New cross-section: " + velk::fmt_I(ti, 5) + velk::fmt_I(tj, 5) + velk::fmt_I(tk, 5));
  std::string line(static_cast<std::size_t>(NX), ' ');
  for (int k = 1; k <= NZ; ++k) {
    velk::units::write_line(u, "Cross-section: " + velk::fmt_I(k, 5));
    for (int j = 1; j <= NY; ++j) {
      for (int i = 1; i <= NX; ++i) {
        // position state + 2, counted from 1; gap closure (-2) is drawn as protein
        const int s = std::max<int>(brick(i, j, k), PROTEIN) + 1;
        // State -1 gives index 0 and "*", 0 gives 1 and ".", 6 gives 7 and "o". The digits stand
        // for states 1 to 5, which a completed fill does not leave behind.
        line[static_cast<std::size_t>(i - 1)] = s >= 0 && s < 8 ? kPictureChars[static_cast<std::size_t>(s)] : '?';
      }
      velk::units::write_line(u, line);
    }
  }
}

void OCCUPY(std::int8_t& state) { state = PROTEIN; }

bool UNOCCUPIED(std::int8_t state) { return state != PROTEIN; }

bool WITHIN_BOUNDARIES(int i, int j, int k, int NX, int NY, int NZ) {
  return i >= 1 && i <= NX && j >= 1 && j <= NY && k >= 1 && k <= NZ;
}

// With v = 6 this one comparison rejects both protein and bricks already reached, because reaching
// a brick lowers its state at once.
bool UNVISITED_UNOCCUPIED(std::int8_t state, int v) { return static_cast<int>(state) == v; }

// Brick 1 spans 0 to u, hence the half-brick offset: with u = 0.5, index 3 has its centre at 1.25.
void BRICK_POSITION(int i, int j, int k, float u, float& x, float& y, float& z) {
  x = (static_cast<float>(i) - 0.5f) * u;
  y = (static_cast<float>(j) - 0.5f) * u;
  z = (static_cast<float>(k) - 0.5f) * u;
}

// The cast truncates towards zero: with u = 0.5, x = 1.25 gives 3.5 and so brick 3. A point below
// 0 gives an index of 0 or less, so callers must clamp before using the result on the grid.
void BRICK_INDS(float x, float y, float z, float u, int& i, int& j, int& k) {
  i = static_cast<int>(x / u + 1.0f);
  j = static_cast<int>(y / u + 1.0f);
  k = static_cast<int>(z / u + 1.0f);
}

// n is both the number of entries and the 1-based index of the top, so it is raised before the
// write. The stacks must have room for entry n + 1; the fill needs at most one entry per brick,
// since a brick is pushed only while in state 6.
void PUSH_STACK(int i, int j, int k, Stack& stackx, Stack& stacky, Stack& stackz, int& n, int size) {
  (void)size;
  ++n;
  stackx(n) = i;
  stacky(n) = j;
  stackz(n) = k;
}

void POP_STACK(Stack& stackx, Stack& stacky, Stack& stackz, int& n, int size, int& i, int& j, int& k) {
  (void)size;
  --n;
  if (n > 0) {
    i = stackx(n);
    j = stacky(n);
    k = stackz(n);
  }
}

// Each brick's state doubles as its record of directions still to try, so the stacks need to hold
// coordinates only. A state only goes down, from 6 to 0, which ends the walk and stops any brick
// from being entered twice.
void FLOOD_FILL(Grid& brick, int NX, int NY, int NZ, Stack& stackx, Stack& stacky, Stack& stackz) {
  const int size = stackx.extent();
  int ci = 1, cj = 1, ck = 1;  // candidate
  int pi = 1, pj = 1, pk = 1;  // current brick
  int n = 0;
  do {
    // The bounds test must come first, as it guards the grid access. After a pop the candidate is
    // still the neighbour that was last turned down, and it fails here again, so the parent simply
    // goes on with its next direction.
    if (WITHIN_BOUNDARIES(ci, cj, ck, NX, NY, NZ) && UNVISITED_UNOCCUPIED(brick(ci, cj, ck), UNREACHED)) {
      pi = ci, pj = cj, pk = ck;
      PUSH_STACK(ci, cj, ck, stackx, stacky, stackz, n, size);
    }
    if (n == 0) break;  // the seed brick is occupied: nothing to fill
    std::int8_t& s = brick(pi, pj, pk);
    if (s > 0) {
      // The direction is taken from the state before it is lowered: a new brick in state 6 gives d
      // = 5, steps to +x and is left in state 5.
      const int d = s - 1;
      s = static_cast<std::int8_t>(s - 1);
      ci = pi + DIRX[d], cj = pj + DIRY[d], ck = pk + DIRZ[d];
    } else {
      // At state 0 all six directions have been tried, so the walk returns to the brick below on
      // the stack. Popping the seed brings n to 0 and ends the loop.
      POP_STACK(stackx, stacky, stackz, n, size, pi, pj, pk);
    }
  } while (n > 0);
}

void VOLUME(int LOGU, int PICU, std::string_view PICFIL, std::string_view WORDS, float GRID_UNIT,
            int NUMBER_OF_STEPS, float RADII_FACTOR, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, std::span<const int> IRADTYP, std::span<const float> RADTAB,
            int NRADTYP, bool ORIENT) {
  (void)NRADTYP;
  using velk::fmt_F;
  using velk::fmt_I;
  using velk::units::write_line;
  const float u = GRID_UNIT;
  const int n = NUMBER_OF_STEPS;
  // Without a positive brick edge, a trial or an atom there is nothing to
  // count (and nothing to divide the sums by).
  if (!(u > 0.0f) || n < 1 || NATM < 1) {
    // The negated comparison in the test also sends a brick edge that is NaN here.
    IO_ROUTINES::WRTMSG(967, "volume", {.I1 = n, .I2 = NATM, .R1 = u});
    return;
  }
  // A coordinate that is not finite gives a grid of no size.
  if (!CHECK_ROUTINES::CHK_XYZ_FINITE(X, Y, Z, NATM, "volume")) return;

  // 1. Picture file.
  const bool pictures = STRING_ROUTINES::STRGIN(WORDS, "CROSS-SECTIONS");
  // If the open fails this stays false, and the trials are counted without pictures.
  bool picture_open = false;
  if (pictures) {
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(PICU, PICFIL, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
    picture_open = ios == IO_ROUTINES::OPEN_OK;
  }

  // 2. Radii.
  std::vector<float> r(static_cast<std::size_t>(NATM), 0.0f);
  float rmax = 0.0f;
  for (int a = 0; a < NATM; ++a) {
    const int t = IRADTYP[static_cast<std::size_t>(a)];
    // Radius types count from 1. An atom of radius 0 marks no bricks, because no distance is below
    // 0, but its position still counts towards the extent of the grid.
    if (t >= 1 && static_cast<std::size_t>(t) <= RADTAB.size())
      r[static_cast<std::size_t>(a)] = RADII_FACTOR * RADTAB[static_cast<std::size_t>(t - 1)];
    rmax = std::max(rmax, r[static_cast<std::size_t>(a)]);
  }

  // 3. Working copy of the coordinates, optionally on its principal axes.
  std::vector<float> x(X.begin(), X.begin() + NATM), y(Y.begin(), Y.begin() + NATM), z(Z.begin(), Z.begin() + NATM);
  if (ORIENT) ORIENT_MODEL_MODULE::ORIENT_MODEL(LOGU, x, y, z, NATM);

  // 4. Trials.
  double sum_c = 0.0, sum_c2 = 0.0, sum_p = 0.0, sum_p2 = 0.0;
  // Declared outside the trial loops so that the storage is reused and the report can still read
  // the sizes.
  int NX = 0, NY = 0, NZ = 0;
  Grid brick;
  Stack sx, sy, sz;
  for (int ti = 1; ti <= n; ++ti)
    for (int tj = 1; tj <= n; ++tj)
      for (int tk = 1; tk <= n; ++tk) {
        // a-b. Offsets and the shift that puts every sphere ox from the low faces.
        const float ox = (static_cast<float>(ti - 1) / n + 1.05f) * u;
        // The offset runs from 1.05 bricks up in steps of 1/n brick: with n = 2 and u = 0.5 it is
        // 0.525, then 0.775. Staying above one brick keeps the first layer on each axis free of
        // protein, so the fill's corner brick is empty.
        const float oy = (static_cast<float>(tj - 1) / n + 1.05f) * u;
        const float oz = (static_cast<float>(tk - 1) / n + 1.05f) * u;
        const float xmin = *std::min_element(x.begin(), x.end()), ymin = *std::min_element(y.begin(), y.end()),
                    zmin = *std::min_element(z.begin(), z.end());
        // The working copy is moved in place in every trial. Since the minima are taken afresh
        // each time, the shifts of earlier trials do not add up.
        ALGEBRA_ROUTINES::TRANS1(x, y, z, NATM, ox + rmax - xmin, oy + rmax - ymin, oz + rmax - zmin);
        // c. Grid size.
        const float xmax = *std::max_element(x.begin(), x.end()), ymax = *std::max_element(y.begin(), y.end()),
                    zmax = *std::max_element(z.begin(), z.end());
        // Adding the offset again leaves a free layer at the high side too. For one atom of radius
        // 2 with u = 0.5 and ox = 0.525, the sphere ends at 4.525 and NX is int(11.1) = 11, whose
        // centre lies at 5.25.
        NX = static_cast<int>((xmax + rmax + ox) / u + 1.0f);
        NY = static_cast<int>((ymax + rmax + oy) / u + 1.0f);
        NZ = static_cast<int>((zmax + rmax + oz) / u + 1.0f);
        // d-e. Grid and stacks, every brick empty.
        if (!CREATE_GRID(brick, NX, NY, NZ, sx, sy, sz)) {
          // Earlier trials may already have written pictures, so the file is closed before
          // leaving; no averages are reported.
          if (picture_open) velk::units::close(PICU);
          return;
        }
        // f. Protein bricks: centres strictly inside an atom sphere.
        for (int a = 0; a < NATM; ++a) {
          const auto ka = static_cast<std::size_t>(a);
          const float ra = r[ka];
          int i1, j1, k1, i2, j2, k2;
          BRICK_INDS(x[ka] - ra, y[ka] - ra, z[ka] - ra, u, i1, j1, k1);
          BRICK_INDS(x[ka] + ra, y[ka] + ra, z[ka] + ra, u, i2, j2, k2);
          // Only the bricks around the atom's bounding cube are tested, clamped to the grid's
          // index range.
          for (int i = std::max(i1, 1); i <= std::min(i2, NX); ++i)
            for (int j = std::max(j1, 1); j <= std::min(j2, NY); ++j)
              for (int k = std::max(k1, 1); k <= std::min(k2, NZ); ++k) {
                float bx, by, bz;
                BRICK_POSITION(i, j, k, u, bx, by, bz);
                // Where atoms overlap, a brick is just set to -1 again, so the protein count
                // measures the union of the spheres.
                if (ALGEBRA_ROUTINES::DIST1(bx, by, bz, x[ka], y[ka], z[ka]) < ra) OCCUPY(brick(i, j, k));
              }
        }
        // g. Flood fill from the corner.
        FLOOD_FILL(brick, NX, NY, NZ, sx, sy, sz);
        // h. Pictures.
        if (picture_open) WRITE_PICTURES(PICU, brick, NX, NY, NZ, ti, tj, tk);
        // i. Counts.
        long long cavity = 0, empty = 0, protein = 0;
        for (std::size_t b = 0; b < brick.size(); ++b) {
          const std::int8_t s = brick.data()[b];
          cavity += s == UNREACHED;
          empty += s == 0;
          protein += s == PROTEIN;
        }
        const long long total = static_cast<long long>(NX) * NY * NZ;
        // A brick in any state other than 6, 0 or -1 makes the sum fall short. This is only
        // logged, and the trial still enters the averages.
        if (cavity + empty + protein != total) {
          write_line(LOGU, "volume___E> Internal error. Sum of cavity, occupied and empty bricks is not");
          write_line(LOGU, "            equal to the number of all bricks: " + fmt_I(cavity, 10) + fmt_I(protein, 10) +
                               fmt_I(empty, 10) + fmt_I(total, 10));
        }
        // j. Accumulators.
        sum_c += static_cast<double>(cavity);
        sum_c2 += static_cast<double>(cavity) * static_cast<double>(cavity);
        sum_p += static_cast<double>(protein);
        sum_p2 += static_cast<double>(protein) * static_cast<double>(protein);
      }

  // 5-6. Averages and standard errors; a negative variance from rounding is 0.
  if (picture_open) velk::units::close(PICU);
  // Computed in double because n cubed can exceed the range of int.
  const double N = static_cast<double>(n) * n * n;
  const double mc = sum_c / N, mp = sum_p / N;
  // This is the standard error of the mean, the variance over the trials divided by N. Four counts
  // of 10 and four of 12 give a mean of 11, a variance of 122 - 121 = 1 and an error of sqrt(1/8)
  // = 0.354; a single trial gives 0.
  const double sc = std::sqrt(std::max(0.0, (sum_c2 / N - mc * mc) / N));
  const double sp = std::sqrt(std::max(0.0, (sum_p2 / N - mp * mp) / N));
  const float v = u * u * u;

  // 7. Report.
  write_line(LOGU, "");
  write_line(LOGU, "volume____> RADII_FACTOR                   : " + fmt_F(RADII_FACTOR, 10, 3));
  write_line(LOGU, "volume____> GRID_UNIT (ie, brick size) [A] : " + fmt_F(u, 10, 3));
  write_line(LOGU, "volume____> NUMBER_OF_STEPS                : " + fmt_I(n, 10));
  // These are the sizes of the last trial's grid; other trials can differ because the offsets
  // enter the size.
  write_line(LOGU, "volume____> Number of grid units           : " + fmt_I(NX, 10) + fmt_I(NY, 10) + fmt_I(NZ, 10));
  write_line(LOGU, "volume____> Entire grid size               : " + fmt_F(NX * u, 10, 2) + fmt_F(NY * u, 10, 2) +
                       fmt_F(NZ * u, 10, 2));
  write_line(LOGU, "volume____> Number of trials               : " + fmt_I(static_cast<long long>(N), 10));
  write_line(LOGU, "volume____> Average num. of cavity bricks  : " + fmt_F(mc, 10, 2));
  write_line(LOGU, "volume____> Cavity volume, std.err. [A^3]  : " + fmt_F(mc * v, 10, 4) + fmt_F(sc * v, 10, 4));
  // The lower bound of 1 avoids a division by zero when no brick centre lies inside an atom.
  write_line(LOGU, "volume____> Relative cavity volume         : " + fmt_F(mc / std::max(mp, 1.0), 10, 4));
  write_line(LOGU, "volume____> Average num. of protein bricks : " + fmt_F(mp, 10, 2));
  write_line(LOGU, "volume____> Protein volume, std.err. [A^3] : " + fmt_F(mp * v, 10, 4) + fmt_F(sp * v, 10, 4));
}

}  // namespace VOLUME_MODULE
