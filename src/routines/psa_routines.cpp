// Solvent accessibility by the slice method of Lee and Richards, with a
// partition of space into cubes for the neighbour search, and the
// per-residue accessibility records.
#include "routines/atom_residue_routines.h"
#include "routines/psa_routines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace PSA_ROUTINES {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

// A limit of the surface computation is exceeded: the areas cannot be
// completed, so the run ends (message 761 names the limit).
[[noreturn]] void limit_exceeded(const char* limit, int needed, int value) {
  IO_ROUTINES::WRTMSG(761, "cnctarea", {.I1 = needed, .I2 = value, .S1 = limit});
  velk::end_run(1);
}

// Reference areas of the twenty standard residue types (ALA, CYS, ASP, ...,
// the order of the residue library) for the five sums: all atoms,
// non-polar side chain, polar side chain, total side chain, main chain.
// First the contact areas, then the accessible-surface areas (square
// angstroms).
struct RefAreas {
  float all, nonpolar, polar, side, main;
};
constexpr std::array<RefAreas, 20> kContactRef = {{
    {33.27f, 23.16f, 0.00f, 23.16f, 10.11f},  // ALA
    {41.90f, 31.96f, 0.00f, 31.96f, 9.94f},   // CYS
    {39.38f, 15.95f, 13.44f, 29.40f, 9.98f},  // ASP
    {48.53f, 19.75f, 18.86f, 38.61f, 9.92f},  // GLU
    {60.81f, 51.54f, 0.00f, 51.54f, 9.28f},   // PHE
    {23.75f, 10.84f, 0.00f, 10.84f, 12.91f},  // GLY
    {54.98f, 30.43f, 15.18f, 45.61f, 9.37f},  // HIS
    {55.52f, 45.71f, 0.00f, 45.71f, 9.81f},   // ILE
    {61.45f, 38.72f, 12.81f, 51.53f, 9.92f},  // LYS
    {56.53f, 46.61f, 0.00f, 46.61f, 9.92f},   // LEU
    {61.86f, 51.94f, 0.00f, 51.94f, 9.92f},   // MET
    {40.91f, 14.56f, 16.38f, 30.93f, 9.98f},  // ASN
    {44.58f, 39.28f, 0.00f, 39.28f, 5.29f},   // PRO
    {51.60f, 17.00f, 24.68f, 41.67f, 9.92f},  // GLN
    {72.58f, 25.92f, 36.74f, 62.66f, 9.92f},  // ARG
    {33.77f, 15.76f, 7.86f, 23.62f, 10.15f},  // SER
    {41.85f, 24.92f, 7.01f, 31.93f, 9.92f},   // THR
    {47.71f, 37.89f, 0.00f, 37.89f, 9.82f},   // VAL
    {75.22f, 58.15f, 6.93f, 65.08f, 10.14f},  // TRP
    {62.17f, 42.35f, 10.56f, 52.91f, 9.26f},  // TYR
}};
constexpr std::array<RefAreas, 20> kSurfaceRef = {{
    {109.19f, 70.81f, 0.00f, 70.81f, 38.38f},    // ALA
    {136.20f, 98.30f, 0.00f, 98.30f, 37.90f},    // CYS
    {141.31f, 49.50f, 53.78f, 103.28f, 38.03f},  // ASP
    {174.46f, 61.20f, 75.42f, 136.63f, 37.83f},  // GLU
    {199.73f, 164.49f, 0.00f, 164.49f, 35.24f},  // PHE
    {81.20f, 33.14f, 0.00f, 33.14f, 48.06f},     // GLY
    {183.87f, 96.38f, 51.88f, 148.25f, 35.62f},  // HIS
    {177.22f, 139.76f, 0.00f, 139.76f, 37.45f},  // ILE
    {204.10f, 118.39f, 47.88f, 166.28f, 37.83f}, // LYS
    {180.35f, 142.52f, 0.00f, 142.52f, 37.83f},  // LEU
    {197.05f, 159.23f, 0.00f, 159.23f, 37.83f},  // MET
    {144.93f, 45.01f, 61.88f, 106.90f, 38.03f},  // ASN
    {140.92f, 120.12f, 0.00f, 120.12f, 20.80f},  // PRO
    {180.60f, 52.53f, 90.25f, 142.78f, 37.83f},  // GLN
    {243.03f, 79.70f, 125.54f, 205.23f, 37.83f}, // ARG
    {118.24f, 48.19f, 31.44f, 79.63f, 38.61f},   // SER
    {142.04f, 76.21f, 28.04f, 104.24f, 37.80f},  // THR
    {153.33f, 115.87f, 0.00f, 115.87f, 37.46f},  // VAL
    {248.09f, 185.88f, 23.69f, 209.56f, 38.53f}, // TRP
    {212.29f, 134.89f, 42.22f, 177.11f, 35.18f}, // TYR
}};

const std::array<std::string, 3> kMainChain = {"N", "C", "O"};
const std::array<std::string, 19> kPolarSide = {"AD1", "AD2", "AE1", "AE2", "ND1", "ND2", "NE",
                                                "NE1", "NE2", "NH1", "NH2", "NZ",  "OD1", "OD2",
                                                "OE1", "OE2", "OG",  "OG1", "OH"};

std::string_view name_of(std::string_view name, int namlen) {
  return name.substr(0, std::min<std::size_t>(name.size(), static_cast<std::size_t>(std::max(namlen, 0))));
}

}  // namespace

float PERCENTAGE(float value, float reference) { return reference > 0.000001f ? 100.0f * value / reference : 0.0f; }

int IMNCHF(std::string_view name, int namlen) {
  return STRING_ROUTINES::IFIND2WORD(name_of(name, namlen), kMainChain, static_cast<int>(kMainChain.size()));
}

int IPOLSDCH(std::string_view name, int namlen) {
  return STRING_ROUTINES::IFIND2WORD(name_of(name, namlen), kPolarSide, static_cast<int>(kPolarSide.size()));
}

void SORTAG(std::span<float> values, int n, std::span<int> tags) {
  if (n <= 0) return;
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a - 1] < values[b - 1]; });
  std::vector<float> sorted(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) sorted[k] = values[order[k] - 1];
  for (int k = 0; k < n; ++k) {
    values[k] = sorted[k];
    tags[k] = order[k];
  }
}

void CNCTAREA(float& STEP, float& PROBE, std::span<const float> X, std::span<const float> Y,
              std::span<const float> Z, std::span<const float> RADII, int NATM, std::span<float> AREA) {
  // Defaults for a step or probe of exactly 0, written back to the caller.
  if (STEP == 0.0f) STEP = DEFAULT_STEP;
  if (PROBE == 0.0f) PROBE = DEFAULT_PROBE;
  if (NATM <= 0) return;
  const float probe = PROBE;

  // Slices per sphere: 1/step + 0.5 rounded to the nearest whole number,
  // halves away from zero, evaluated in double precision from the step as
  // given (20 for the step 0.05, 10 for 0.1, 4 for 0.3).
  const int nslice = static_cast<int>(std::clamp(std::round(1.0 / static_cast<double>(STEP) + 0.5), 1.0, 1.0e6));

  // Enlarged radii, the largest of them and the lowest corner of the centres.
  const std::size_t na = static_cast<std::size_t>(NATM);
  std::vector<float> rad(na), rad2(na);
  float rmax = 0.0f;
  float xmin = 8.5e37f, ymin = 8.5e37f, zmin = 8.5e37f;
  for (std::size_t i = 0; i < na; ++i) {
    rad[i] = RADII[i] + probe;
    rad2[i] = rad[i] * rad[i];
    rmax = std::max(rmax, rad[i]);
    xmin = std::min(xmin, X[i]);
    ymin = std::min(ymin, Y[i]);
    zmin = std::min(zmin, Z[i]);
  }

  // Cubes of edge twice the largest enlarged radius, so that every atom
  // whose enlarged sphere meets atom i's lies in i's cube or one of the 26
  // around it.  Only the occupied cubes are kept (sorted by their indices),
  // so the partition grows with the atoms, not with the extent of the
  // structure: any spread of atoms is handled, with the same areas.
  const double edge = 2.0f * rmax > 0.0f ? 2.0 * static_cast<double>(rmax) : 1.0;
  // A cube index per axis, from 0; far-out values are held at a bound that
  // keeps the indices and their neighbours exact integers.
  auto cell = [&](float v, float lo) {
    const double c = std::floor((static_cast<double>(v) - static_cast<double>(lo)) / edge);
    return c >= 0.0 ? static_cast<long long>(std::min(c, 1.0e15)) : 0LL;
  };
  using Key = std::array<long long, 3>;  // z, y, x: the cube order of the partition
  std::vector<Key> key_of(na);
  for (std::size_t i = 0; i < na; ++i) key_of[i] = {cell(Z[i], zmin), cell(Y[i], ymin), cell(X[i], xmin)};
  std::vector<int> members(na);
  std::iota(members.begin(), members.end(), 0);
  std::stable_sort(members.begin(), members.end(), [&](int p, int q) { return key_of[p] < key_of[q]; });
  // Occupied cubes: their keys and where their atoms start in members.
  std::vector<Key> cubes;
  std::vector<int> start;
  for (std::size_t p = 0; p < na; ++p) {
    const Key& k = key_of[members[p]];
    if (cubes.empty() || cubes.back() != k) {
      cubes.push_back(k);
      start.push_back(static_cast<int>(p));
    }
  }
  start.push_back(static_cast<int>(na));
  for (std::size_t c = 0; c < cubes.size(); ++c)
    if (start[c + 1] - start[c] > MAXATOMSCUBE) limit_exceeded("MAXATOMSCUBE", start[c + 1] - start[c], MAXATOMSCUBE);
  auto find_cube = [&](const Key& k) -> int {
    const auto it = std::lower_bound(cubes.begin(), cubes.end(), k);
    return it != cubes.end() && *it == k ? static_cast<int>(it - cubes.begin()) : -1;
  };

  // Work lists of the current atom's neighbours and of one slice's arcs.
  struct Neighbour {
    float dx, dy, d2, d, dir;  // offsets, squared and plain distance in xy, direction of the neighbour
    int j;
  };
  std::vector<Neighbour> ngh;
  ngh.reserve(MAXINTERSECT);
  std::vector<float> arci(MAXINTERSECT + 2), arcf(MAXINTERSECT + 2);
  std::vector<int> tag(MAXINTERSECT + 2);

  for (std::size_t ir = 0; ir < na; ++ir) {
    const float xr = X[ir], yr = Y[ir], zr = Z[ir], rr = rad[ir], rr2 = rad2[ir];

    // Neighbours from the 27 cubes around the atom's cube, in increasing
    // cube order; a neighbour whose enlarged sphere cannot reach this one
    // never meets a slice circle and is not kept.
    ngh.clear();
    int collected = 0;
    const Key& k0 = key_of[ir];
    for (long long dz = -1; dz <= 1; ++dz) {
      for (long long dy = -1; dy <= 1; ++dy) {
        for (long long dx = -1; dx <= 1; ++dx) {
          const int c = find_cube({k0[0] + dz, k0[1] + dy, k0[2] + dx});
          if (c < 0) continue;
          for (int p = start[c]; p < start[c + 1]; ++p) {
            const int j = members[p];
            if (static_cast<std::size_t>(j) == ir) continue;
            if (++collected > MAXINTERSECT) limit_exceeded("MAXINTERSECT", collected, MAXINTERSECT);
            const float ddx = xr - X[j], ddy = yr - Y[j], ddz = zr - Z[j];
            const float reach = rr + rad[j];
            if (ddx * ddx + ddy * ddy + ddz * ddz >= reach * reach) continue;
            const float d2 = ddx * ddx + ddy * ddy;
            ngh.push_back({ddx, ddy, d2, std::sqrt(d2), std::atan2(ddy, ddx) + kPi, j});
          }
        }
      }
    }

    // An atom without neighbours has its full sphere.
    if (ngh.empty()) {
      const float r = rr - probe;
      AREA[ir] = (2.0f * rr * kTwoPi) * r * r / rr;
      continue;
    }

    // Slices along z: in each, the length of the circle outside all
    // neighbouring circles.
    const float h = 2.0f * rr / static_cast<float>(nslice);
    float zslice = zr - rr + h / 2.0f;
    float sum = 0.0f;
    for (int k = 1; k <= nslice; ++k, zslice += h) {
      const float dzr = zslice - zr;
      const float rho2 = rr2 - dzr * dzr;
      const float rho = std::sqrt(std::max(rho2, 0.0f));
      int narc = 0;
      bool buried = false;
      for (const Neighbour& n : ngh) {
        const float dzj = zslice - Z[n.j];
        const float rhoj2 = rad2[n.j] - dzj * dzj;
        if (rhoj2 <= 0.0f) continue;
        const float rhoj = std::sqrt(rhoj2);
        if (n.d >= rho + rhoj) continue;
        const float b = rho - rhoj;
        if (n.d <= std::fabs(b)) {
          if (b <= 0.0f) {
            buried = true;
            break;
          }
          continue;
        }
        if (++narc >= MAXINTERSECT) limit_exceeded("MAXINTERSECT", narc, MAXINTERSECT);
        const float q = std::clamp((n.d2 + rho2 - rhoj2) / (2.0f * n.d * rho), -1.0f, 1.0f);
        const float alpha = std::acos(q);
        float ti = n.dir - alpha, tf = n.dir + alpha;
        if (ti < 0.0f) ti += kTwoPi;
        if (tf > kTwoPi) tf -= kTwoPi;
        arci[narc - 1] = ti;
        if (tf < ti) {
          // The arc crosses angle zero: split it at 2 pi.
          arcf[narc - 1] = kTwoPi;
          ++narc;
          arci[narc - 1] = 0.0f;
        }
        arcf[narc - 1] = tf;
      }
      if (buried) continue;
      float freearc;
      if (narc == 0) {
        freearc = kTwoPi;
      } else {
        SORTAG(std::span<float>(arci.data(), static_cast<std::size_t>(narc)), narc,
               std::span<int>(tag.data(), static_cast<std::size_t>(narc)));
        freearc = arci[0];
        float t = arcf[tag[0] - 1];
        for (int a = 1; a < narc; ++a) {
          if (t < arci[a]) freearc += arci[a] - t;
          t = std::max(t, arcf[tag[a] - 1]);
        }
        freearc += kTwoPi - t;
      }
      sum += freearc * h;
    }
    // The slice integral is the area on the enlarged sphere divided by R;
    // the contact area is that area times (r/R)^2.
    const float r = rr - probe;
    AREA[ir] = sum * r * r / rr;
  }
}

void CNTACC(std::span<float> AREA, int NATM, std::span<const float> RADII, float PROBE) {
  for (int i = 0; i < NATM; ++i) {
    const float r = RADII[i];
    // An atom of radius 0 has contact area 0 and keeps it.
    if (r > 0.0f) AREA[i] *= (PROBE + r) * (PROBE + r) / (r * r);
  }
}

void RESAREA(int IACCTYP, std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NAMLEN, int NRES,
             int NATM, std::span<const float> AREA, std::span<const int> IRESTYP, std::span<float> RESACC) {
  for (int i = 1; i <= NRES; ++i) {
    float* rec = &RESACC[static_cast<std::size_t>(i - 1) * 10];
    std::fill(rec, rec + 10, 0.0f);
    const int t = IRESTYP[i - 1];
    if (t < 1 || t > 20) continue;

    // Sums by atom class.
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, i);
    for (int a = IATMR1[i - 1]; a <= last; ++a) {
      if (a < 1 || a > NATM) continue;
      const float s = AREA[a - 1];
      const std::string& name = ATMNAM[a - 1];
      if (IMNCHF(name, NAMLEN) > 0) {
        rec[8] += s;
      } else if (IPOLSDCH(name, NAMLEN) > 0) {
        rec[4] += s;
        rec[6] += s;
      } else {
        rec[2] += s;
        rec[6] += s;
      }
      rec[0] += s;
    }

    // Percentages of the residue type's reference areas.
    const RefAreas& ref = (IACCTYP == 2 ? kSurfaceRef : kContactRef)[static_cast<std::size_t>(t - 1)];
    rec[1] = PERCENTAGE(rec[0], ref.all);
    rec[3] = PERCENTAGE(rec[2], ref.nonpolar);
    rec[5] = PERCENTAGE(rec[4], ref.polar);
    rec[7] = PERCENTAGE(rec[6], ref.side);
    rec[9] = PERCENTAGE(rec[8], ref.main);
  }
}

void PSA(int IACCTYP, float& PROBE, float& STEP, std::span<const float> X, std::span<const float> Y,
         std::span<const float> Z, int NATM, int NRES, std::span<const int> IATMR1, std::span<const int> IRADTYP,
         std::span<const int> IRESTYP, std::span<const std::string> ATMNAM, int NAMLEN, std::span<const float> RADTAB,
         int NRADTYP, std::span<float> RADII, std::span<float> AREA, std::span<float> RESACC) {
  // 1. Each atom's radius from its radius type.
  for (int i = 0; i < NATM; ++i) {
    const int t = IRADTYP[i];
    RADII[i] = (t >= 1 && static_cast<std::size_t>(t) <= RADTAB.size()) ? RADTAB[t - 1] : 0.0f;
  }
  // 2. Contact areas.
  CNCTAREA(STEP, PROBE, X, Y, Z, RADII, NATM, AREA);
  // 3. Accessible-surface areas on request.
  if (IACCTYP == 2) CNTACC(AREA, NATM, RADII, PROBE);
  // 4. Residue records.
  RESAREA(IACCTYP, IATMR1, ATMNAM, NAMLEN, NRES, NATM, AREA, IRESTYP, RESACC);
}

// ---------------------------------------------------------------------------
// The residue (.psa) and atomic (.sol) accessibility files.

namespace {

bool open_for_writing(int unit, std::string_view name) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, name, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

// The six header lines shared by both files.
void write_settings(int unit, float probe, float step, int acctyp, int nres) {
  using velk::units::write_line;
  write_line(unit, "# probe radius       : " + velk::fmt_F(probe, 7, 3));
  write_line(unit, "# integration step   : " + velk::fmt_F(step, 7, 3));
  write_line(unit, "# water included     : ?");
  write_line(unit, "# hetatom included   : ?");
  write_line(unit, acctyp == 2 ? "# accessibility type : SURFACE" : "# accessibility type : CONTACT");
  write_line(unit, "# number of residues : " + velk::fmt_I(nres, 7));
}

std::string first3(std::string_view s) { return velk::fit(s.substr(0, std::min<std::size_t>(3, s.size())), 3); }

}  // namespace

void WRPSA(int IOUNIT, std::string_view FNAME, std::span<const float> RESACC, int NRES,
           std::span<const std::string> RESNUM, std::span<const std::string> RESNAM, float PROBE, float STEP,
           int IACCTYP, std::span<const std::string> CHAIN) {
  if (!open_for_writing(IOUNIT, FNAME)) return;
  using velk::units::write_line;
  // A plot table holds at most three text columns: ACCESS, the residue
  // number and the residue name.  A non-blank chain identifier therefore
  // joins the name as one word, name:chain in columns 15-19 (ALA:B, with
  // the ":" in column 18 where the blank stands otherwise).
  write_line(IOUNIT, "#COLUMNS S S S N N N N N N N N N N");
  write_line(IOUNIT, "# produced by VELKORAN");
  write_line(IOUNIT, "#");
  write_line(IOUNIT, "# File of summed (Sum) and % (per.) accessibilities");
  write_settings(IOUNIT, PROBE, STEP, IACCTYP, NRES);
  write_line(IOUNIT, "#");
  write_line(IOUNIT, "#       Res   Res      All atoms    Non P side    Polar Side    Total Side    Main Chain");
  write_line(IOUNIT, "#       Num  type      Sum  Per.     Sum  Per.     Sum  Per.     Sum  Per.     Sum  Per.");
  for (int i = 1; i <= NRES; ++i) {
    const float* rec = &RESACC[static_cast<std::size_t>(10 * (i - 1))];
    const std::string& c = CHAIN[static_cast<std::size_t>(i - 1)];
    // ACCESS, residue number (A5), 2X, name (A3), 1X, chain (A1), or
    // name:chain in the last five; then five pairs F7.2, F6.1 separated by
    // one blank.
    const std::string name = first3(RESNAM[static_cast<std::size_t>(i - 1)]);
    std::string line = "ACCESS " + velk::fit(RESNUM[static_cast<std::size_t>(i - 1)], 5) + "  " +
                       (velk::len_trim(c) > 0 ? velk::fit(std::string(velk::trimmed(name)) + ":" + c[0], 5)
                                              : name + "  ");
    for (int p = 0; p < 5; ++p) {
      if (p > 0) line += ' ';
      line += velk::fmt_F(rec[2 * p], 7, 2) + velk::fmt_F(rec[2 * p + 1], 6, 1);
    }
    write_line(IOUNIT, line);
  }
  velk::units::close(IOUNIT);
}

void WRSOL(int IOUNIT, std::string_view FNAME, std::span<const std::string> RESNUM,
           std::span<const std::string> RESNAM, int NRES, std::span<const std::string> ATMNAM, int NATM,
           std::span<const int> IRESATM, std::span<const std::string> CHAIN, std::span<const float> AREA,
           std::span<const float> RADII, std::span<const float> X, std::span<const float> Y,
           std::span<const float> Z, float PROBE, float STEP, int IACCTYP) {
  // Every number of the atom lines in its eight columns, with fewer
  // decimals where three do not fit (-1495.33); a value that no form fits
  // is refused (message 830) and no file is written, since a field of
  // asterisks is a line no reader takes.
  auto field = [](float v) { return velk::fmt_F_fitting(v, 8, 3); };
  if (!CHECK_ROUTINES::CHK_FIELDS_FIT({X, Y, Z, RADII, AREA}, NATM, 8, 3, FNAME, "wrsol")) return;
  if (!open_for_writing(IOUNIT, FNAME)) return;
  using velk::units::write_line;
  write_line(IOUNIT, "# produced by VELKORAN");
  write_line(IOUNIT, "#");
  write_line(IOUNIT, "# File of atomic accessibilities");
  write_settings(IOUNIT, PROBE, STEP, IACCTYP, NRES);
  for (int a = 1; a <= NATM; ++a) {
    const auto k = static_cast<std::size_t>(a - 1);
    const int r = IRESATM[k];
    const bool has_res = r >= 1 && r <= NRES;
    const auto rk = static_cast<std::size_t>(has_res ? r - 1 : 0);
    // PDB coordinate-record columns up to 54 (the index goes on in
    // hybrid-36 past 99999, as PDB serials do); radius and area in the
    // occupancy and temperature-factor places (two F8.3 after 2X).
    std::string line = "ATOM  " + velk::fmt_hybrid36(a, 5) + " " + velk::fit(ATMNAM[k], 4) + " " +
                       (has_res ? first3(RESNAM[rk]) : std::string(3, ' ')) + " " +
                       (has_res ? velk::fit(CHAIN[rk], 1) : std::string(" ")) + 
                       (has_res ? velk::fit(RESNUM[rk], 5) : std::string(5, ' ')) + "   " + field(X[k]) +
                       field(Y[k]) + field(Z[k]) + "  " + field(RADII[k]) + field(AREA[k]);
    write_line(IOUNIT, line);
  }
  velk::units::close(IOUNIT);
}

}  // namespace PSA_ROUTINES
