// Density-map fitting routines (see em_routines.h).  Map file layout (one
// text file per map): an empty line; the count of title lines (I8); the
// title lines; nine integers (9I8) of which the first is N; six cell values
// (6ES12.5); "ZYX"; then N sections z = 1..N, each a section number (I8)
// followed by N*N values (6E12.5 per line), x fastest within a section.
#include "routines/em_routines.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "routines/check_routines.h"
#include "routines/ranlib_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace EM_ROUTINES {

using namespace EM_COMMON;
using velk::fmt_F;
using velk::fmt_I;

namespace {

// Fits atomic models, or whole maps, into a main density map by trying rotations and one-voxel
// moves. RUNSEARCH places a protein and calls TRANSLATE, which shifts the reference coordinates
// and has PDB2MAP search the orientations; MONTECARLOMIN then accepts or refuses the result. Each
// atom carries the state between them: start is the origin of a step, ref the pose that is
// rotated, work the pose being scored, obest the winner of one orientation search and best the
// accepted pose. READ_PDB must have filled the atoms first. MAP2MAP is a separate search of map
// against map.
constexpr float kPi = 3.1415927f;
constexpr int kMapUnit = 8;
constexpr int kModelUnit = 12;
constexpr int kLogUnit = 30;
constexpr int kScoreUnit = 60;
constexpr int kStartUnit = 80;

// Run-wide values of the search (kept between calls, cleared by RESET_RUN).
int g_kept_counter = 0;
// Taken from MAXT when MONTECARLOMIN sees step 1 and held at that value for the steps that follow.
double g_temperature = 0.0;
// Direction, angles and shift of the last step that save_step recorded; step_summary prints these,
// because the BEST_TMP values may by then belong to a later, refused trial.
std::array<double, 3> g_saved_dir{};
std::array<double, 3> g_saved_angles{};
std::array<double, 3> g_saved_shift{};
// Count and sum of squares grow over successive RMSD_CALC calls until RESET_RUN clears them.
int g_rmsd_count = 0;
double g_rmsd_sum = 0.0;
int g_idum = 0;

void out(std::string_view line) { velk::units::write_line(6, line); }

std::string rule(std::string_view head, int n, char c) { return std::string(head) + std::string(static_cast<std::size_t>(n), c); }

// Nearest integer, halves away from zero; far-off values are clamped so that
// they stay outside every grid.
int nint(double x) {
  // Written as a negated test so that NaN, which fails every comparison, also lands here and
  // becomes 1000000000. Two clamped values still add up within int range.
  if (!(std::fabs(x) < 1.0e9)) return x < 0 ? -1000000000 : 1000000000;
  return static_cast<int>(std::lround(x));
}

// Grid point i lies at coordinate i * u, so with u = 2 a coordinate of 7.1 gives 3.55 and point 4.
// A coordinate below u / 2 gives point 0 or less, which is outside the grid.
int grid_index(double c, double u) { return nint(c / u); }

// Takes the indices in the z, y, x order of the grid arrays; they count from 1.
bool inside(int iz, int iy, int ix) { return iz >= 1 && iz <= NZ && iy >= 1 && iy <= NY && ix >= 1 && ix <= NX; }

// Rounds to single precision but keeps the double type, so sums of such values still build up in
// double.
double sgl(double v) { return static_cast<double>(static_cast<float>(v)); }

// One uniform number in [0, 1).  The generator is seeded once per run (from
// RANDOM_SEED, or from the clock when that is 0), so draws within one clock
// tick do not repeat.
float draw() {
  if (!RANDOM_SEEDED) {
    int seed = RANDOM_SEED;
    // The clock value is made odd, which keeps it from being 0.
    if (seed == 0)
      seed = static_cast<int>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000007LL) | 1;
    // RAN3 takes a negative argument as the request to initialise, so the sign is forced whatever
    // sign RANDOM_SEED has.
    g_idum = -std::abs(seed);
    RANDOM_SEEDED = true;
  }
  return RANLIB_ROUTINES::RAN3(g_idum);
}

// The z-x-z rotation matrix of the three angles, new = m * old.
std::array<std::array<double, 3>, 3> rotation(double phi, double teta, double psi) {
  // With phi = 90 degrees and the other angles 0 the rows become (0, 1, 0), (-1, 0, 0), (0, 0, 1),
  // which sends (1, 0, 0) to (0, -1, 0). At teta = 0 only the sum phi + psi matters.
  const double cf = std::cos(phi), sf = std::sin(phi), ct = std::cos(teta), st = std::sin(teta);
  const double cp = std::cos(psi), sp = std::sin(psi);
  return {{{cp * cf - ct * sf * sp, cp * sf + ct * cf * sp, sp * st},
           {-sp * cf - ct * sf * cp, -sp * sf + ct * cf * cp, cp * st},
           {st * sf, -st * cf, ct}}};
}

// Half-width of the box of grid points that an atom's density reaches.
int box_half_width(int kind, float u, float res) {
  // Kind 1 reaches 2.0 coordinate units, the largest radius ZANDMASS assigns. Kinds 2 to 4 reach
  // half the resolution: res = 10 with u = 2 gives 2.5, rounded to 3 points each way. Kind 5 falls
  // to 0, the nearest point alone.
  switch (kind) {
    case 1: return nint(2.0 / u);
    case 2: case 3: case 4: return nint(res / (2.0 * u));
    default: return 0;
  }
}

// Density that atom a gives to grid point (iz, iy, ix), single precision.
double atom_density(const EM_ATOM& a, int iz, int iy, int ix, float u, float res, int kind) {
  // Uses the work coordinates, so the pose must have been put there before any density is made.
  const double g[3] = {ix * static_cast<double>(u), iy * static_cast<double>(u), iz * static_cast<double>(u)};
  const double s = res * 0.5, s2 = s * s, r = a.radius, r2 = r * r;
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) d2 += (g[i] - a.work[i]) * (g[i] - a.work[i]);
  double v = 0.0;
  switch (kind) {
    case 1: v = d2 <= r2 ? a.mass : 0.0; break;
    case 2: v = a.mass * std::exp(-0.5 * d2 / s2); break;
    case 3: {
      const double c = res * 2.5066283 * 0.5;
      // S switches between two forms: within the radius the point gets the full mass, beyond it
      // the Gaussian tail divided by c cubed.
      const double S = d2 <= r2 ? 1.0 : 0.0;
      v = a.mass * (S + (1.0 - S) * std::exp(-0.5 * d2 / s2) / (c * c * c));
      break;
    }
    case 4: {
      double e2 = 0.0;
      for (int i = 0; i < 3; ++i) e2 += (g[i] - a.work[i] - r) * (g[i] - a.work[i] - r);
      const double S = e2 <= r2 ? 1.0 : 0.0;
      const double V = 12.566370964 * r * r * r + 9.42477798 * res * (2.5066283 * (s2 + r2) + 2.0 * r * res);
      v = a.mass * (S + (1.0 - S) * std::exp(-0.5 * e2 / s2)) * 3.0 / V;
      break;
    }
    // No distance enters here; together with the zero half-width, each atom puts its whole mass on
    // one grid point.
    case 5: v = a.mass; break;
    default: v = 0.0;
  }
  return sgl(v);
}

// Opens the existing log for appending, writes the lines and closes it.  A
// missing log ends the run: the procedure creates it before any search.
void to_log(std::string_view logname, std::initializer_list<std::string> lines) {
  const std::string name(velk::trimmed(logname));
  if (!velk::units::open(kLogUnit, name, velk::units::Status::Old, true, true, 0))
    velk::fixed_stop("read_data> Error opening file: " + name);
  for (const auto& l : lines) velk::units::write_line(kLogUnit, l);
  velk::units::close(kLogUnit);
}

std::string f51(const Vec3& v) { return fmt_F(v[0], 5, 1) + " " + fmt_F(v[1], 5, 1) + " " + fmt_F(v[2], 5, 1); }
std::string f71(double a, double b, double c) { return fmt_F(a, 7, 1) + " " + fmt_F(b, 7, 1) + " " + fmt_F(c, 7, 1); }
// Angles are held in radians throughout and turned into degrees only for printing.
std::string deg3(double a, double b, double c) {
  const double k = 180.0 / kPi;
  return fmt_F(a * k, 5, 1) + " " + fmt_F(b * k, 5, 1) + " " + fmt_F(c * k, 5, 1);
}
std::string es(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*E", w, d, v);
  return buf;
}

// A numeric field without its surrounding blanks.
std::string_view bare(std::string_view f) {
  // A field of blanks alone has no first character to find and yields an empty view, which also
  // keeps the substr below from getting a bad position.
  const auto b = f.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return f.substr(b, f.find_last_not_of(' ') - b + 1);
}

// Reads a whole line; a missing line is a damaged file and ends the run.
std::string need_line(int unit, const std::string& file) {
  std::string line;
  // The unit is closed before the stop, as in the number readers below.
  if (velk::units::read_line(unit, line) != 0) {
    velk::units::close(unit);
    velk::fixed_stop("read_data> Error: the file ends too early: " + file);
  }
  return line;
}

int need_int(std::string_view field, const std::string& file, int unit) {
  long long v = 0;
  // The value is read as long long first, so a number too large for int is refused here instead of
  // being cut by the cast.
  if (!velk::parse_int(bare(field), v) || v < INT32_MIN || v > INT32_MAX) {
    velk::units::close(unit);
    velk::fixed_stop("read_data> Error: unreadable number '" + std::string(bare(field)) + "' in file: " + file);
  }
  return static_cast<int>(v);
}

double need_real(std::string_view field, const std::string& file, int unit) {
  double v = 0.0;
  if (!velk::parse_real(bare(field), v)) {
    velk::units::close(unit);
    velk::fixed_stop("read_data> Error: unreadable number '" + std::string(bare(field)) + "' in file: " + file);
  }
  return v;
}

std::string col(const std::string& line, int i, int j) { return velk::cols(line, i, j); }


bool is_xplor(std::string_view format) { return velk::eq_trim(format, "xplor"); }

}  // namespace

// Call this before a run that must not inherit the state of the previous one. g_idum needs no
// clearing, since the next draw sets it again once RANDOM_SEEDED is false.
void RESET_RUN() {
  g_kept_counter = 0;
  g_temperature = 0.0;
  g_saved_dir = {};
  g_saved_angles = {};
  g_saved_shift = {};
  g_rmsd_count = 0;
  g_rmsd_sum = 0.0;
  RANDOM_SEEDED = false;
}

// ---------------------------------------------------------------------------
// Map files

void READ_GRID(std::string_view format, std::string_view file, int map) {
  // Any other format is passed over silently and the grid keeps its contents.
  if (!is_xplor(format)) return;
  const std::string name(velk::trimmed(file));
  // Map 1 is the main map; higher numbers select an entry of GRIDDOCK, which must already have
  // been given its size, since nothing is allocated here.
  velk::FArray<double, 3>* target = nullptr;
  if (map == 1) target = &GRID;
  else if (map >= 2 && GRIDDOCK.allocated() && map <= GRIDDOCK.extent(1) && GRIDDOCK(map).allocated())
    target = &GRIDDOCK(map);
  // A map number that no grid was created for has nowhere to go.
  if (!target || !target->allocated() || target->extent(1) < NZ || target->extent(2) < NY ||
      target->extent(3) < NX) {
    // A missing grid or file is reported and the run goes on, whereas a damaged or mismatched file
    // further down ends it.
    out("read_data> Error: no grid was created for map no." + fmt_I(map, 2));
    return;
  }
  if (!velk::units::open(kMapUnit, name, velk::units::Access::Read)) {
    out("read_data> Error opening file:" + name);
    return;
  }
  if (map == 1) out("read_data> Reading electon density of the main map");
  else out("read_data> Reading electon density no." + fmt_I(map, 2));

  // Header: empty line, title count, the titles, the grid line, cell, "ZYX".
  need_line(kMapUnit, name);
  // The count decides how many lines are skipped, so a wrong count would shift every later line
  // out of its role.
  const int ntitle = need_int(col(need_line(kMapUnit, name), 1, 8), name, kMapUnit);
  for (int t = 0; t < ntitle; ++t) need_line(kMapUnit, name);
  const int n = need_int(col(need_line(kMapUnit, name), 1, 8), name, kMapUnit);
  need_line(kMapUnit, name);
  need_line(kMapUnit, name);
  // Compared before any value is stored, because NX decides how the running index is split into
  // rows.
  if (n != NX) {
    velk::units::close(kMapUnit);
    velk::fixed_stop("read_data> Error: the data in map no." + fmt_I(map, 2) +
                     " does not match the size of the grid you specified");
  }
  for (int z = 1; z <= NZ; ++z) {
    const int section = need_int(col(need_line(kMapUnit, name), 1, 8), name, kMapUnit);
    // Sections are placed by their order in the file; the number read is only printed for the last
    // one. WRITE_GRID numbers from 0, so a file of 64 sections ends with 63 and prints 64.
    if (z == NZ) out(std::to_string(section + 1));
    std::string line;
    int m = 0;
    const int total = NX * NY;
    // m runs on across lines, so a section may end in a short line and the next one starts on a
    // line of its own.
    while (m < total) {
      line = need_line(kMapUnit, name);
      for (int f = 0; f < 6 && m < total; ++f, ++m) {
        // With NX = 10, value m = 23 goes to x = 4, y = 3. The third field of a line, f = 2, takes
        // columns 25 to 36.
        const double v = need_real(col(line, 12 * f + 1, 12 * f + 12), name, kMapUnit);
        (*target)(z, m / NX + 1, m % NX + 1) = v;
      }
    }
  }
  velk::units::close(kMapUnit);
}

// Writes NEWGRIDPROT, so a caller that wants the map made by CONVERT2MAP must first copy GRIDPROT
// into it, as RUNSEARCH does.
void WRITE_GRID(int prot, std::string_view format, std::string_view tag) {
  out("MAP   > Writing grid of protein no." + fmt_I(prot, 3) + ": " + velk::fit(PDB(prot).file, 50));
  out(rule("dock   > ", 68, '='));
  if (!is_xplor(format)) return;
  // The tag first with the format xplor gives the file name first.xplor.
  const std::string name =
      std::string(velk::trimmed(velk::fit(tag, 5))) + "." + std::string(velk::trimmed(velk::fit(format, 5)));
  if (!velk::units::open(kMapUnit, name, velk::units::Access::Write)) {
    out("read_data> Error opening file:" + name);
    return;
  }
  out("read_data> Writing density map no." + fmt_I(prot, 2));
  // NX serves for all three axes here, so the grid must be a cube.
  const int n = NX;
  auto w = [](std::string_view l) { velk::units::write_line(kMapUnit, l); };
  w("");
  w(fmt_I(1, 8));
  w(velk::fit(name, 20) + "written by Velk-EM");
  std::string grid;
  // Each axis is written as size, first index and last index: 64 points give 64, 0, 63.
  for (int i = 0; i < 3; ++i) grid += fmt_I(n, 8) + fmt_I(0, 8) + fmt_I(n - 1, 8);
  w(grid);
  std::string cell;
  for (double v : {double(n), double(n), double(n), 90.0, 90.0, 90.0}) cell += es(v, 12, 5);
  w(cell);
  w("ZYX");
  for (int z = 1; z <= n; ++z) {
    w(fmt_I(z - 1, 8));
    std::string line;
    int inl = 0;
    for (int m = 0; m < n * n; ++m) {
      line += velk::fmt_E(NEWGRIDPROT(z, m / n + 1, m % n + 1), 12, 5);
      if (++inl == 6) {
        w(line);
        line.clear();
        inl = 0;
      }
    }
    // Flushes a last line of fewer than six values. With n = 4 a section holds 16 values, two full
    // lines and one of four.
    if (inl > 0) w(line);
  }
  velk::units::close(kMapUnit);
}

// Takes the centre from ref. It divides by P.mass, so that total must already match the atoms; a
// protein without mass gets the origin instead of a division by zero.
void COM(int prot) {
  EM_PROTEIN& P = PDB(prot);
  Vec3 s{};
  for (int a = 1; a <= P.natm; ++a)
    for (int i = 0; i < 3; ++i) s[i] += PROT(prot, a).mass * PROT(prot, a).ref[i];
  for (int i = 0; i < 3; ++i) P.com[i] = P.mass > 0.0 ? s[i] / P.mass : 0.0;
}

// The same centre taken from work. It overwrites the com that ROTATEANDTRANSLATEPDB uses as its
// target, so a later rotation will be held at this new point.
void COMNEW(int prot) {
  EM_PROTEIN& P = PDB(prot);
  Vec3 s{};
  for (int a = 1; a <= P.natm; ++a)
    for (int i = 0; i < 3; ++i) s[i] += PROT(prot, a).mass * PROT(prot, a).work[i];
  for (int i = 0; i < 3; ++i) P.com[i] = P.mass > 0.0 ? s[i] / P.mass : 0.0;
}

namespace {
// The getter chooses which coordinates are measured, so MINMAX and MINMAXNEW share one loop. Both
// write the same min and max, and a protein without atoms keeps its old box.
template <typename Get>
void bounding_box(int prot, Get get) {
  EM_PROTEIN& P = PDB(prot);
  if (P.natm < 1) return;
  P.min = P.max = get(PROT(prot, 1));
  for (int a = 2; a <= P.natm; ++a) {
    const Vec3& c = get(PROT(prot, a));
    for (int i = 0; i < 3; ++i) {
      // Starting from the first atom keeps min at or below max, so a value under min cannot also
      // exceed max and one test suffices.
      if (c[i] < P.min[i]) P.min[i] = c[i];
      else if (c[i] > P.max[i]) P.max[i] = c[i];
    }
  }
}
}  // namespace

void MINMAX(int prot) { bounding_box(prot, [](const EM_ATOM& a) -> const Vec3& { return a.ref; }); }
void MINMAXNEW(int prot) { bounding_box(prot, [](const EM_ATOM& a) -> const Vec3& { return a.work; }); }

// ---------------------------------------------------------------------------
// Models and model density

void ZANDMASS(int prot, int atom) {
  EM_ATOM& a = PROT(prot, atom);
  auto set = [&](int z, float mass, float radius) {
    a.z = z;
    a.mass = mass;
    a.radius = radius;
  };
  // The second character of the four-column name holds the element letter: the name " CA " has C
  // there and gets mass 12.011. Other letters leave the atom's values as they were.
  switch (velk::ch(a.name, 2)) {
    case 'H': set(1, 1.008f, 0.2245f); break;
    case 'C': set(6, 12.011f, 2.0f); break;
    case 'N':
      // NE, NE1, NE2 are the nitrogens of arginine, histidine and tryptophan;
      // only the element column makes such a name neon.
      if (velk::ch(a.name, 3) == 'E' && velk::trimmed(a.element) == "NE") set(10, 20.1797f, 1.53f);
      else set(7, 14.007f, 1.85f);
      break;
    case 'O': set(8, 15.999f, 1.77f); break;
    case 'S': set(16, 32.06f, 2.0f); break;
    case 'Z': set(30, 65.37f, 1.09f); break;
    case 'F': set(26, 55.847f, 0.65f); break;
    default: break;
  }
}

// Reads every file twice, because the atom table is sized by the largest count before any atom can
// be stored. That count is returned in maxatm. A file that is missing, has no atoms or holds an
// unreadable number ends the run.
void READ_PDB(int& maxatm, int order, const std::vector<std::string>& files) {
  if (!PDB.resize1(1, PROTS_NUM, false) || static_cast<int>(files.size()) < PROTS_NUM) {
    out("read_data> Error allocating memory");
    velk::fixed_stop("read_data> Error allocating memory");
  }
  // First pass: count the first unbroken run of ATOM lines of each file.
  maxatm = 0;
  for (int p = 1; p <= PROTS_NUM; ++p) {
    EM_PROTEIN& P = PDB(p);
    P = EM_PROTEIN{};
    P.file = velk::fit(files[static_cast<std::size_t>(p - 1)], 80);
    out(P.file);
    const std::string name(velk::trimmed(P.file));
    if (!velk::units::open(kModelUnit, name, velk::units::Access::Read))
      velk::fixed_stop("read_data> Error opening file:" + name);
    std::string line;
    int count = 0;
    bool in_atoms = false;
    while (velk::units::read_line(kModelUnit, line) == 0) {
      // A line shorter than four characters simply compares unequal, so blank lines do no harm.
      const bool atom = line.compare(0, 4, "ATOM") == 0;
      if (atom) {
        in_atoms = true;
        ++count;
      } else if (in_atoms) {
        // A TER or HETATM line therefore ends the model. The second pass relies on this when it
        // reads natm lines in a row without testing them again.
        break;
      }
    }
    velk::units::close(kModelUnit);
    if (count == 0) velk::fixed_stop("read_data> Error: no ATOM records in file:" + name);
    P.natm = count;
    maxatm = std::max(maxatm, count);
  }

  // Largest first, by the exchange procedure of the fitting order.
  if (order == 2 && PROTS_NUM > 1) {
    // Each exchange restarts the scan from the last protein. Counts 100, 300, 200 become 200, 300,
    // 100 and then 300, 200, 100. The strict comparison leaves equal counts alone, without which
    // the loop would not end.
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (int k = PROTS_NUM; k >= 2 && !exchanged; --k)
        for (int j = 1; j < k; ++j)
          if (PDB(j).natm < PDB(k).natm) {
            // Only natm and file have been filled at this point, so only they are exchanged. A
            // field filled earlier than this would have to move with them.
            std::swap(PDB(j).natm, PDB(k).natm);
            std::swap(PDB(j).file, PDB(k).file);
            exchanged = true;
            break;
          }
    }
  }

  PROT.set_fill_value(EM_ATOM{});
  if (!PROT.resize2(1, PROTS_NUM, 1, maxatm, false)) {
    out("read_data> Error allocating memory");
    velk::fixed_stop("read_data> Error allocating memory");
  }

  // Second pass: the atom fields by column.
  for (int p = 1; p <= PROTS_NUM; ++p) {
    EM_PROTEIN& P = PDB(p);
    const std::string name(velk::trimmed(P.file));
    if (!velk::units::open(kModelUnit, name, velk::units::Access::Read))
      velk::fixed_stop("read_data> Error opening file:" + name);
    std::string line;
    // Skips to the first ATOM line and leaves it in line, which is why the loop below reads a new
    // line only from the second atom on.
    while (velk::units::read_line(kModelUnit, line) == 0 && line.compare(0, 4, "ATOM") != 0) {
    }
    for (int a = 1; a <= P.natm; ++a) {
      if (a > 1) line = need_line(kModelUnit, name);
      // Padding to 80 columns lets the segment and element columns be cut from short lines as
      // well.
      const std::string l = velk::fit(line, 80);
      EM_ATOM& A = PROT(p, a);
      A = EM_ATOM{};
      A.serial = need_int(col(l, 7, 11), name, kModelUnit);
      A.name = col(l, 13, 16);
      A.resname = col(l, 18, 21);
      A.resnum = col(l, 24, 27);
      // The three coordinates stand in columns 31 to 38, 39 to 46 and 47 to 54.
      for (int i = 0; i < 3; ++i) A.ref[i] = need_real(col(l, 31 + 8 * i, 38 + 8 * i), name, kModelUnit);
      A.segment = col(l, 73, 76);
      A.element = col(l, 77, 78);
      // Needs name and element, so it comes after both are cut, and before the mass is added to
      // the protein's total.
      ZANDMASS(p, a);
      A.input = A.ref;
      P.mass += A.mass;
    }
    velk::units::close(kModelUnit);
    // COM divides by the total mass, so it must wait until the atom loop has finished; extent
    // likewise needs the box from MINMAX.
    COM(p);
    MINMAX(p);
    P.extent = std::max({P.max[0] - P.min[0], P.max[1] - P.min[1], P.max[2] - P.min[2]});
  }
}

// Adds to GRIDPROT without clearing it, so overlapping atoms sum up and the caller must empty the
// grid first. Atoms are taken from work, and points beyond the grid edge are dropped.
void ATOM2DENS(int prot, float u, float res, int kind) {
  if (kind < 1 || kind > 5) return;
  const int w = box_half_width(kind, u, res);
  for (int a = 1; a <= PDB(prot).natm; ++a) {
    const EM_ATOM& A = PROT(prot, a);
    const int ix = grid_index(A.work[0], u), iy = grid_index(A.work[1], u), iz = grid_index(A.work[2], u);
    for (int dz = -w; dz <= w; ++dz)
      for (int dy = -w; dy <= w; ++dy)
        for (int dx = -w; dx <= w; ++dx)
          if (inside(iz + dz, iy + dy, ix + dx))
            GRIDPROT(iz + dz, iy + dy, ix + dx) += atom_density(A, iz + dz, iy + dy, ix + dx, u, res, kind);
  }
}

void CONVERT2MAP(int prot, float u, float res, std::string_view /*format*/, int kind) {
  out("MAP   > Converting protein no." + fmt_I(prot, 3) + " into a density map: " + velk::fit(PDB(prot).file, 50));
  out(rule("dock   > ", 68, '='));
  // Without this the density of the previous pose would stay in the map, since ATOM2DENS only
  // adds.
  GRIDPROT.fill(0.0);
  ATOM2DENS(prot, u, res, kind);
  const double n3 = static_cast<double>(NX) * NY * NZ;
  float sum = 0.0f;
  for (double v : GRIDPROT) sum += static_cast<float>(v);
  const double mean = sum / n3;
  double ss = 0.0;
  for (double v : GRIDPROT) ss += (v - mean) * (v - mean);
  const double sd = n3 > 1.0 ? std::sqrt(ss / (n3 - 1.0)) : 0.0;
  // A flat map (no atom inside the grid) has no spread to divide by.
  if (!(sd > 0.0)) {
    GRIDPROT.fill(0.0);
    out("MAP   > Warning: the density map of protein no." + fmt_I(prot, 3) + " is flat; it is left at zero");
    return;
  }
  // Leaves the map with mean 0 and standard deviation 1, so its scale no longer depends on the
  // protein's mass.
  for (double& v : GRIDPROT) v = (v - mean) / sd;
}

// ---------------------------------------------------------------------------
// Scores and the best solutions

void APPLY_GRIDFILTER(int ix, int iy, int iz, double& value) {
  const double g = GRID(iz, iy, ix);
  // With VAL1 = 0.5, type 1 turns 0.4 into 0 and keeps 0.9, while type 2 turns 0.4 into 0 and 0.9
  // into 1, and leaves exactly 0.5 as it is. An unknown type silences the map.
  switch (FILTER_TYPE) {
    case 0: value = g; break;
    case 1: value = g >= VAL1 ? g : 0.0; break;
    case 2: value = g < VAL1 ? 0.0 : (g == VAL1 ? g : 1.0); break;
    case 3: value = g * g; break;
    default: value = 0.0;
  }
}

void APPLY_RHOFILTER(const velk::FArray<double, 3>& box, int dx, int dy, int dz, double& value) {
  const double b = box(dz, dy, dx);
  // Only type 3 changes the model side, to match the squared map value from APPLY_GRIDFILTER.
  value = FILTER_TYPE == 3 ? b * b : b;
}

// Scores the work coordinates. Mode 1 is the quick score, mass times the map value at the nearest
// point; mode 2 multiplies the map by the spread-out density of each atom; mode 3 only marks the
// points hit in GRIDFLAG and leaves the score at 0.
void CCF_PDB2MAP(int prot, double& score, float u, float res, int mode, int kind) {
  score = 0.0;
  const int natm = PDB(prot).natm;
  if (mode == 1) {
    if (FILTER_TYPE < 0) return;
    for (int a = 1; a <= natm; ++a) {
      const EM_ATOM& A = PROT(prot, a);
      const int ix = grid_index(A.work[0], u), iy = grid_index(A.work[1], u), iz = grid_index(A.work[2], u);
      // An atom outside the grid adds nothing, so a pose that hangs over the edge scores only
      // through its remaining atoms.
      if (!inside(iz, iy, ix)) continue;
      double g = GRID(iz, iy, ix);
      if (FILTER_TYPE != 0) APPLY_GRIDFILTER(ix, iy, iz, g);
      score += sgl(A.mass) * g;
    }
  } else if (mode == 2) {
    // The box holds the widest reach of the density kind, which for
    // SPHERE (2 / u) can exceed R / (2 u).
    const int wk = box_half_width(kind, u, res);
    const int w = std::max(nint(res / (2.0 * u)), wk);
    velk::FArray<double, 3> box;
    box.resize3(-w, w, -w, w, -w, w, false);
    if (kind >= 1 && kind <= 5)
      for (int a = 1; a <= natm; ++a) {
        const EM_ATOM& A = PROT(prot, a);
        const int ix = grid_index(A.work[0], u), iy = grid_index(A.work[1], u), iz = grid_index(A.work[2], u);
        for (int dz = -wk; dz <= wk; ++dz)
          for (int dy = -wk; dy <= wk; ++dy)
            for (int dx = -wk; dx <= wk; ++dx)
              if (inside(iz + dz, iy + dy, ix + dx))
                box(dz, dy, dx) = atom_density(A, iz + dz, iy + dy, ix + dx, u, res, kind);
        if (FILTER_TYPE < 0) continue;
        for (int dz = -wk; dz <= wk; ++dz)
          for (int dy = -wk; dy <= wk; ++dy)
            for (int dx = -wk; dx <= wk; ++dx) {
              // The box is not cleared between atoms. The same width and the same inside test as
              // in the filling loop make sure that only values written for this atom are read.
              if (!inside(iz + dz, iy + dy, ix + dx)) continue;
              double g = GRID(iz + dz, iy + dy, ix + dx), rho = box(dz, dy, dx);
              if (FILTER_TYPE != 0) APPLY_GRIDFILTER(ix + dx, iy + dy, iz + dz, g);
              // Squaring is done atom by atom, so where two atoms overlap their squares are added,
              // not the square of their sum.
              if (FILTER_TYPE == 3) APPLY_RHOFILTER(box, dx, dy, dz, rho);
              score += g * rho;
            }
      }
    out("CCF    > global score=" + fmt_F(score, 15, 2));
  } else if (mode == 3) {
    for (int a = 1; a <= natm; ++a) {
      const EM_ATOM& A = PROT(prot, a);
      const int ix = grid_index(A.work[0], u), iy = grid_index(A.work[1], u), iz = grid_index(A.work[2], u);
      // Marks are set and not removed here, so the final poses of several searches add up.
      if (inside(iz, iy, ix)) GRIDFLAG(iz, iy, ix) = 1;
    }
  }
}

// BEST_CCF is kept sorted by rank, but the stored coordinates stay where they are: RANK(prot,
// slot) tells which rank the model in a slot holds. A new solution at pos thus moves scores and
// rank numbers, and only one slot of coordinates is written.
void KEEP_BESTCCF(int prot, double score, int pos, int& restart) {
  const int m = MODELS_NUM;
  if (pos < 1 || pos > m) return;
  // RUNSEARCH has already put the start pose in slot 1, so counting resumes at 1 and the first new
  // solution takes slot 2.
  if (restart == 1) {
    g_kept_counter = 1;
    restart = 0;
  }
  ++g_kept_counter;
  // Runs from the bottom upwards so that each score is copied before it is overwritten; the lowest
  // one drops out.
  for (int i = m; i > pos; --i) BEST_CCF(prot, i) = BEST_CCF(prot, i - 1);
  BEST_CCF(prot, pos) = score;
  int slot = 0;
  // Free slots remain. With ranks 1, 0, 0 and a new best at pos 1, slot 2 is taken and the ranks
  // become 2, 1, 0.
  if (g_kept_counter <= m) {
    slot = g_kept_counter;
    for (int i = 1; i < g_kept_counter; ++i)
      if (RANK(prot, i) >= pos) ++RANK(prot, i);
    RANK(prot, slot) = pos;
  } else {
    for (int t = 1; t <= m; ++t) {
      // All slots are taken, so the model of the lowest rank gives up its place. With m = 3, ranks
      // 2, 1, 3 and pos 2, the result is 3, 1, 2 and slot 3 is overwritten. This test must come
      // before the next one, which would raise rank m to m + 1.
      if (RANK(prot, t) == m && slot == 0) {
        RANK(prot, t) = pos;
        slot = t;
      } else if (RANK(prot, t) >= pos) {
        ++RANK(prot, t);
      }
    }
  }
  if (slot == 0) return;
  for (int a = 1; a <= PDB(prot).natm; ++a) {
    const EM_ATOM& A = PROT(prot, a);
    BEST_MODEL_X(prot, slot, a) = static_cast<float>(A.work[0]);
    BEST_MODEL_Y(prot, slot, a) = static_cast<float>(A.work[1]);
    BEST_MODEL_Z(prot, slot, a) = static_cast<float>(A.work[2]);
  }
}

void CCF_MAP2MAP(int prot, int lx, int ly, int lz, double& score) {
  score = 0.0;
  // Reads the rotated copy in NEWGRIDDOCK, so ROTATEANDTRANSLATE must have run for this map first.
  const auto& D = NEWGRIDDOCK(prot);
  for (int z = 1; z <= lz; ++z)
    for (int y = 1; y <= ly; ++y)
      for (int x = 1; x <= lx; ++x) score += sgl(GRID(z, y, x)) * sgl(D(z, y, x));
  out("CCF    > score=" + fmt_F(score, 10, 2));
}

void CCF_MAP2MAPNEW(int x1, int y1, int z1, int x2, int y2, int z2, double& score, int prot) {
  score = 0.0;
  const Vec3& v = PDB(prot).voxel_shift;
  // The shift is cut towards zero to whole voxels: 3.7 becomes 3, and the main map's x = 10 is
  // then compared with x = 7 of the protein map.
  const int tx = static_cast<int>(v[0]), ty = static_cast<int>(v[1]), tz = static_cast<int>(v[2]);
  for (int x = x1; x <= x2; ++x)
    for (int y = y1; y <= y2; ++y)
      for (int z = z1; z <= z2; ++z)
        if (inside(z - tz, y - ty, x - tx) && inside(z, y, x))
          score += sgl(GRID(z, y, x)) * sgl(NEWGRIDPROT(z - tz, y - ty, x - tx));
  out("CCF    > score=" + fmt_F(score, 10, 2));
}

// ---------------------------------------------------------------------------
// Rigid-body moves and map rotation

void ROTATEANDTRANSLATEPDB(int prot, double phi, double teta, double psi, double& dx, double& dy, double& dz) {
  // Every trial starts again from ref, so rotations do not build up and ref stays unchanged.
  const auto m = rotation(phi, teta, psi);
  const EM_PROTEIN& P = PDB(prot);
  Vec3 s{};
  for (int a = 1; a <= P.natm; ++a) {
    EM_ATOM& A = PROT(prot, a);
    for (int i = 0; i < 3; ++i) A.work[i] = m[i][0] * A.ref[0] + m[i][1] * A.ref[1] + m[i][2] * A.ref[2];
    for (int i = 0; i < 3; ++i) s[i] += A.mass * A.work[i];
  }
  Vec3 d{};
  // Rotation is about the origin and carries the mass centre away; d is what brings it back to
  // P.com. A centre at (10, 0, 0) turned by phi = 90 degrees lands at (0, -10, 0), giving d =
  // (-10, -10, 0). P.com must therefore be the wanted centre before the call.
  for (int i = 0; i < 3; ++i) d[i] = (P.mass > 0.0 ? s[i] / P.mass : 0.0) - P.com[i];
  for (int a = 1; a <= P.natm; ++a)
    for (int i = 0; i < 3; ++i) PROT(prot, a).work[i] -= d[i];
  dx = d[0];
  dy = d[1];
  dz = d[2];
}

// Corrects a shift that is to be subtracted from the coordinates so that the box in min and max
// stays within 1 and NX * u. The box must be up to date.
void BACKTOGRID(int prot, double& dx, double& dy, double& dz, float u) {
  const EM_PROTEIN& P = PDB(prot);
  double* shift[3] = {&dx, &dy, &dz};
  const double top = NX * static_cast<double>(u);
  for (int i = 0; i < 3; ++i) {
    if (P.min[i] - *shift[i] < 1.0) *shift[i] = P.min[i] - 1.0;
    // With NX = 50 and u = 2 the top is 100; a max of 120 and a shift of 5 would give 115, so the
    // shift becomes 20. This test comes last, so the upper edge wins for a box longer than the
    // grid.
    if (P.max[i] - *shift[i] > top) *shift[i] = P.max[i] - top;
  }
}

void RAN_VEC(float vec[3]) {
  // Three separate draws in a fixed order, so one seed gives the same vector each time.
  const float r1 = draw(), r2 = draw(), r3 = draw();
  const float A = 2.0f * kPi * r1, B = 2.0f * kPi * r2;
  vec[0] = std::cos(B);
  vec[1] = std::sin(B);
  // The first two components lie on the unit circle and this one stays within 0.5 of zero, so the
  // vector's length varies from 1 to about 1.12.
  vec[2] = r3 * std::sin(A) * std::cos(A);
}

// Pairs atoms by their index, so both proteins must list them in the same order. The result covers
// every call since RESET_RUN: 100 atoms with a sum of 400 give 2.0, and 100 more that match
// exactly bring it down to 1.41.
void RMSD_CALC(int p, int q, float& rmsd) {
  for (int a = 1; a <= PDB(p).natm && a <= PDB(q).natm; ++a) {
    const EM_ATOM& A = PROT(p, a);
    if (A.name != " CA ") continue;
    const EM_ATOM& B = PROT(q, a);
    ++g_rmsd_count;
    for (int i = 0; i < 3; ++i) g_rmsd_sum += (A.ref[i] - B.ref[i]) * (A.ref[i] - B.ref[i]);
  }
  rmsd = g_rmsd_count > 0 ? static_cast<float>(std::sqrt(g_rmsd_sum / g_rmsd_count)) : 0.0f;
}

void ROTATEANDTRANSLATE(int map, int lx, int ly, int lz, double phi, double teta, double psi, double& sx,
                        double& sy, double& sz) {
  const auto m = rotation(phi, teta, psi);
  const int L[3] = {lx, ly, lz};
  double s[3];
  for (int i = 0; i < 3; ++i) {
    double lo = 0.0, hi = 0.0;
    for (int j = 0; j < 3; ++j) {
      // Indices run from 1 to L, so each matrix term reaches its extremes at 1 or L. The sums lo
      // and hi bound the rotated grid along axis i.
      lo += std::min(m[i][j], m[i][j] * L[j]);
      hi += std::max(m[i][j], m[i][j] * L[j]);
    }
    // Moves the middle of the rotated grid onto the middle of the original. For phi = 90 degrees
    // and L = 10, the y row spans -10 to -1, so s is -5.5 - 5.5 = -11 and source x = 1 lands at y
    // = 10.
    s[i] = (lo + hi) * 0.5 - (L[i] + 1) * 0.5;
  }
  sx = s[0];
  sy = s[1];
  sz = s[2];
  const auto& src = GRIDDOCK(map);
  auto& dst = NEWGRIDDOCK(map);
  for (int z = 1; z <= lz; ++z)
    for (int y = 1; y <= ly; ++y)
      for (int x = 1; x <= lx; ++x) {
        const int t[3] = {nint(m[0][0] * x + m[0][1] * y + m[0][2] * z - sx),
                          nint(m[1][0] * x + m[1][1] * y + m[1][2] * z - sy),
                          nint(m[2][0] * x + m[2][1] * y + m[2][2] * z - sz)};
        if (t[0] >= 1 && t[0] <= lx && t[1] >= 1 && t[1] <= ly && t[2] >= 1 && t[2] <= lz)
          dst(t[2], t[1], t[0]) = src(z, y, x);
      }
}

// Angles come in radians and the translation in voxels, and the translation is subtracted.
void ROTATEANDTRANSLATEMAP(int /*unused*/, double phi, double teta, double psi, double dx, double dy, double dz) {
  const double k = 180.0 / kPi;
  out("RotTrans> rotation angles (phi, teta, psi)=" + fmt_F(phi * k, 10, 1) + fmt_F(teta * k, 10, 1) +
      fmt_F(psi * k, 10, 1));
  out("RotTrans> translation vector (dx, dy, dz)=" + fmt_F(dx, 10, 2) + fmt_F(dy, 10, 2) + fmt_F(dz, 10, 2));
  const auto m = rotation(phi, teta, psi);
  // Cleared first because the loop runs over source voxels: after rounding, some target points are
  // reached by none and stay 0, while others are reached twice and keep the later value.
  NEWGRIDPROT.fill(0.0);
  for (int z = 1; z <= NZ; ++z)
    for (int y = 1; y <= NY; ++y)
      for (int x = 1; x <= NX; ++x) {
        const int tx = nint(m[0][0] * x + m[0][1] * y + m[0][2] * z - dx);
        const int ty = nint(m[1][0] * x + m[1][1] * y + m[1][2] * z - dy);
        const int tz = nint(m[2][0] * x + m[2][1] * y + m[2][2] * z - dz);
        if (inside(tz, ty, tx)) NEWGRIDPROT(tz, ty, tx) = GRIDPROT(z, y, x);
      }
}

namespace {
// Number of values an angle tries in one round: 2 hw / step - 1, in single
// precision as the angles are held.
int angle_count(float hw, float step) { return static_cast<int>(2.0f * hw / step - 1.0f); }

std::string range_line(std::string_view head, const float c[3], const float hw[3]) {
  const float k = 180.0f / kPi;
  auto r = [&](int i) { return fmt_F((c[i] - hw[i]) * k, 5, 1) + "->" + fmt_F((c[i] + hw[i]) * k, 5, 1); };
  return std::string(head) + "phi=" + r(0) + "  teta=" + r(1) + "  psi=" + r(2);
}

// Narrows the angle ranges after a round: the first round's ranges become
// pi/9 for phi and teta and psi/9; every later round's shrink by 1/8.
void narrow(float hw[3], int round) {
  // Half-widths of 180, 90 and 180 degrees become 20 degrees each after round 1, and 2.5 degrees
  // after round 2. The caller divides the step by 5 at the same time, which keeps the number of
  // trials per round small.
  if (round == 1) {
    hw[0] /= 9.0f;
    hw[1] = hw[0];
    hw[2] /= 9.0f;
  } else {
    for (int i = 0; i < 3; ++i) hw[i] *= 0.125f;
  }
}
}  // namespace

// Searches the orientation of each map in GRIDDOCK against GRID, round by round with finer steps.
// Translation is not searched: ROTATEANDTRANSLATE derives it from the rotation. The log is written
// afresh and stays open until the end.
void MAP2MAP(int lx, int ly, int lz, int /*unused*/, float step0, std::string_view logname) {
  // The entries are created empty first and then sized one by one, because each is an array of its
  // own.
  NEWGRIDDOCK.set_fill_value(velk::FArray<double, 3>{});
  bool ok = NEWGRIDDOCK.resize1(1, PROTS_NUM, false);
  for (int p = 1; ok && p <= PROTS_NUM; ++p) ok = NEWGRIDDOCK(p).resize3(1, lz, 1, ly, 1, lx, false);
  if (!ok) {
    out("dock   > Error allocating memory");
    velk::fixed_stop("dock   > Error allocating memory");
  }
  const std::string name(velk::trimmed(logname));
  if (!velk::units::open(20, name, velk::units::Access::Write)) velk::fixed_stop("read_data> Error opening file: " + name);
  auto log = [](std::string_view l) { velk::units::write_line(20, l); };
  const float k = 180.0f / kPi;
  for (int p = 1; p <= PROTS_NUM; ++p) {
    NEWGRIDDOCK(p).fill(0.0);
    log("dock   > Docking protein no." + fmt_I(p, 2));
    float c[3] = {kPi, kPi / 2.0f, kPi}, hw[3] = {kPi, kPi / 2.0f, kPi}, step = step0;
    float best = 0.0f, ba[3] = {0, 0, 0}, bs[3] = {0, 0, 0};
    int round = 0;
    // Continues while the step is above 0.2 degrees. A first step of 30 degrees gives rounds at
    // 30, 6, 1.2 and 0.24 degrees.
    while (step * 57.29578f + 0.8f > 1.0f) {
      ++round;
      // Each round is judged by itself. If none of its scores is positive, ba and bs keep the
      // values of the round before.
      best = 0.0f;
      const int n[3] = {angle_count(hw[0], step), angle_count(hw[1], step), angle_count(hw[2], step)};
      for (int i = 1; i <= n[0]; ++i)
        for (int j = 1; j <= n[1]; ++j)
          for (int l = 1; l <= n[2]; ++l) {
            const float a[3] = {c[0] - hw[0] + i * step, c[1] - hw[1] + j * step, c[2] - hw[2] + l * step};
            double sx, sy, sz, score;
            ROTATEANDTRANSLATE(p, lx, ly, lz, a[0], a[1], a[2], sx, sy, sz);
            CCF_MAP2MAP(p, lx, ly, lz, score);
            if (static_cast<float>(score) > best) {
              best = static_cast<float>(score);
              std::copy(a, a + 3, ba);
              bs[0] = static_cast<float>(sx);
              bs[1] = static_cast<float>(sy);
              bs[2] = static_cast<float>(sz);
            }
          }
      log("dock   > Search round" + fmt_I(round, 2));
      log("dock   > orientation range:");
      log(range_line("dock   > ", c, hw));
      log("dock   > step size:" + fmt_F(step * k, 6, 2));
      log("dock   > The rotation angles (phi, teta, psi) for the best fit are:");
      log("dock   > " + fmt_F(ba[0] * k, 5, 1) + " " + fmt_F(ba[1] * k, 5, 1) + " " + fmt_F(ba[2] * k, 5, 1));
      log("dock   > The translation vector (x, y, z) for the best fit is:");
      log("dock   > " + fmt_F(bs[0], 5, 1) + " " + fmt_F(bs[1], 5, 1) + " " + fmt_F(bs[2], 5, 1));
      log("dock   > The score is:" + es(best, 14, 4));
      log("dock   >");
      // The next round is centred on this round's winner; this comes after the report, which still
      // needs the old centre and range.
      std::copy(ba, ba + 3, c);
      step /= 5.0f;
      narrow(hw, round);
    }
  }
  velk::units::close(20);
}

// ---------------------------------------------------------------------------
// Orientation and translation search

void PDB2MAP(float u, float step0, std::string_view logname, int prot, float res, double& score, int& restart,
             int kind) {
  // Appends nothing, but ends the run here if the log is missing, before the long search is done.
  to_log(logname, {});
  BEST_TMP_PHI = BEST_TMP_TETA = BEST_TMP_PSI = 0.0;
  BEST_TMP_DX = BEST_TMP_DY = BEST_TMP_DZ = 0.0;
  // Kept over all rounds, so a finer round must beat the coarse ones, and a first pose needs a
  // quick score above 0.
  double best = 0.0;
  // Centre and half-width together cover 0 to 360 degrees for phi and psi and 0 to 180 for teta.
  float c[3] = {kPi, kPi / 2.0f, kPi}, hw[3] = {kPi, kPi / 2.0f, kPi}, step = step0;
  const float k = 180.0f / kPi;
  const int natm = PDB(prot).natm;
  bool found_any = false;
  int round = 0;
  while (step * 57.29578f + 0.8f > 1.0f) {
    ++round;
    bool found = false;
    const int n[3] = {angle_count(hw[0], step), angle_count(hw[1], step), angle_count(hw[2], step)};
    for (int i = 1; i <= n[0]; ++i)
      for (int j = 1; j <= n[1]; ++j)
        for (int l = 1; l <= n[2]; ++l) {
          const float a[3] = {c[0] - hw[0] + i * step, c[1] - hw[1] + j * step, c[2] - hw[2] + l * step};
          double dx, dy, dz, s;
          ROTATEANDTRANSLATEPDB(prot, a[0], a[1], a[2], dx, dy, dz);
          // The quick score is used for each orientation; the costly full score is worked out only
          // once, for the winner, after the rounds.
          CCF_PDB2MAP(prot, s, u, res, 1, kind);
          if (s > best) {
            best = s;
            BEST_TMP_PHI = a[0];
            BEST_TMP_TETA = a[1];
            BEST_TMP_PSI = a[2];
            BEST_TMP_DX = dx;
            BEST_TMP_DY = dy;
            BEST_TMP_DZ = dz;
            // The coordinates are saved as well as the angles, because the next trial overwrites
            // work.
            for (int at = 1; at <= natm; ++at) PROT(prot, at).obest = PROT(prot, at).work;
            found = true;
          }
        }
    // The centre stays where it was, yet step and ranges still shrink, so the next round looks
    // more closely around the same orientation.
    if (!found) {
      out("rotate > Search round" + fmt_I(round, 2) + " - no increase in the score");
      out(rule("rotate > ", 62, '-'));
    } else {
      found_any = true;
      out("rotate > Summary of search round" + fmt_I(round, 2) + " - increase in the score");
      out("rotate > Orientation range:");
      out(range_line("rotate > ", c, hw));
      out("rotate > Step size:" + fmt_F(step * k, 6, 2));
      out("rotate > The rotation angles (phi, teta, psi) for the best fit are:");
      out("rotate > " + deg3(BEST_TMP_PHI, BEST_TMP_TETA, BEST_TMP_PSI));
      out("rotate > The translation vector (x, y, z) for the best fit is:");
      out("rotate > " + f71(BEST_TMP_DX, BEST_TMP_DY, BEST_TMP_DZ));
      out("rotate > The simple score is:" + fmt_F(best, 10, 2));
      out(rule("rotate > ", 62, '-'));
      c[0] = static_cast<float>(BEST_TMP_PHI);
      c[1] = static_cast<float>(BEST_TMP_TETA);
      c[2] = static_cast<float>(BEST_TMP_PSI);
    }
    step /= 5.0f;
    narrow(hw, round);
  }
  // An orientation search that found no positive quick score scores the
  // pose it started from, not positions left by an earlier search.
  if (!found_any)
    for (int at = 1; at <= natm; ++at) PROT(prot, at).obest = PROT(prot, at).ref;
  // Mode 2 scores what is in work, which now holds the last orientation tried and not the winner.
  for (int at = 1; at <= natm; ++at) PROT(prot, at).work = PROT(prot, at).obest;
  CCF_PDB2MAP(prot, score, u, res, 2, kind);
  if (score > 0.0)
    for (int g = 1; g <= MODELS_NUM; ++g) {
      // A score already in the list ends the walk, so a pose found again is not entered twice.
      // With scores 9, 7, 4 a new 8 enters at rank 2 and gives 9, 8, 7, while another 7 changes
      // nothing.
      if (score == BEST_CCF(prot, g)) break;
      if (score > BEST_CCF(prot, g)) {
        KEEP_BESTCCF(prot, score, g, restart);
        break;
      }
    }
  // Holds when the pose has just entered at rank 1 and also when it equals the top score. In other
  // cases best is left alone, and MONTECARLOMIN may still copy obest into it.
  if (score == BEST_CCF(prot, 1)) {
    for (int at = 1; at <= natm; ++at) PROT(prot, at).best = PROT(prot, at).obest;
  } else {
    out("rotate > no increase in the score");
  }
}

namespace {
// Must be called before the next PDB2MAP, which resets the BEST_TMP values.
void save_step(const std::array<double, 3>& dir) {
  g_saved_dir = dir;
  g_saved_angles = {BEST_TMP_PHI, BEST_TMP_TETA, BEST_TMP_PSI};
  g_saved_shift = {BEST_TMP_DX, BEST_TMP_DY, BEST_TMP_DZ};
}

// Measures from start and not from ref, so successive trials do not add up. With u = 2 the
// direction (1, -1, 0) moves the atoms by (-2, 2, 0). The centre is worked out again because
// rotation brings the pose back to it.
void move_reference(int prot, float u, const std::array<double, 3>& dir) {
  for (int a = 1; a <= PDB(prot).natm; ++a)
    for (int i = 0; i < 3; ++i) PROT(prot, a).ref[i] = PROT(prot, a).start[i] - u * dir[i];
  COM(prot);
}

// Undoes a refused move; coordinates and centre have to go back together.
void restore_reference(int prot) {
  for (int a = 1; a <= PDB(prot).natm; ++a) PROT(prot, a).ref = PROT(prot, a).start;
  COM(prot);
}

std::string direction_line(const std::array<double, 3>& d) {
  return "TranRot> The translation vector in voxel units (x, y, z):" + f71(d[0], d[1], d[2]);
}

void step_summary(int prot, int mode, double best, std::string_view logname) {
  // The accepted pose becomes the reference from which the next step sets out.
  for (int a = 1; a <= PDB(prot).natm; ++a) PROT(prot, a).ref = PROT(prot, a).best;
  // In mode 2 com still belongs to the last direction tried, which need not be the accepted one.
  // In mode 1 the rotation has kept the centre of the accepted move, so com is already right.
  if (mode == 2) COM(prot);
  to_log(logname,
         {"TranRot> The new center of mass of the protein (x, y, z):" + f51(PDB(prot).com),
          "TranRot> The best translation vector in voxel units (x, y, z):" +
              f71(g_saved_dir[0], g_saved_dir[1], g_saved_dir[2]),
          "TranRot> The rotation angles (phi, teta, psi) for the best fit are:",
          "TranRot> " + deg3(g_saved_angles[0], g_saved_angles[1], g_saved_angles[2]),
          "TranRot> The second translation vector (x, y, z) for the best fit is:",
          "TranRot> " + f71(g_saved_shift[0], g_saved_shift[1], g_saved_shift[2]),
          "TranRot> The global score is:" + fmt_F(best, 15, 2), rule("TranRot> ", 63, '-')});
}
}  // namespace

// Makes one step of the search. Mode 0 only rotates in place, mode 1 tries one random diagonal
// move, mode 2 tries the whole neighbourhood, and another mode only adopts and reports best. Modes
// 1 and 2 need start to hold the current reference.
void TRANSLATE(float u, float step, std::string_view logname, float res, double& score, int prot, int k, int mode,
               double& best, int& restart, int kind) {
  // Read before PDB2MAP, which may itself raise rank 1. Read afterwards, a new top score would
  // equal best and look like no increase.
  best = BEST_CCF(prot, 1);
  if (mode == 0) {
    PDB2MAP(u, step, logname, prot, res, score, restart, kind);
    if (best < score) {
      save_step({0.0, 0.0, 0.0});
      best = score;
      step_summary(prot, mode, best, logname);
    } else {
      to_log(logname, {"TranRot> Summary of global rotation - no increase in the score"});
    }
  } else if (mode == 1) {
    std::array<double, 3> dir{};
    // A component is -1 or 1 and never 0, so each random step moves one voxel along all three
    // axes.
    for (double& d : dir) d = draw() < 0.33f ? -1.0 : 1.0;
    out(direction_line(dir));
    out(rule("TranRot> ", 71, '-'));
    move_reference(prot, u, dir);
    PDB2MAP(u, step, logname, prot, res, score, restart, kind);
    MONTECARLOMIN(score, prot, k, best, dir[0], dir[1], dir[2]);
    // MONTECARLOMIN sets best to score when it accepts, so a score still below best means the move
    // was refused.
    if (score < best) {
      restore_reference(prot);
      return;
    }
    save_step(dir);
    to_log(logname, {"TranRot> Minimization step no." + fmt_I(k, 4) + " ", rule("TranRot> ", 25, '=')});
    out("TranRot> The new center of mass of the protein (x, y, z):" + f51(PDB(prot).com));
    step_summary(prot, mode, best, logname);
  } else if (mode == 2) {
    to_log(logname, {"TranRot> Local exhaustive optimization for minimization step no." + fmt_I(k, 4)});
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          // The centre is the pose already scored; the other 26 neighbours are tried.
          if (dx == 0 && dy == 0 && dz == 0) continue;
          const std::array<double, 3> dir{double(dx), double(dy), double(dz)};
          out(direction_line(dir));
          out(rule("TranRot> ", 71, '-'));
          move_reference(prot, u, dir);
          PDB2MAP(u, step, logname, prot, res, score, restart, kind);
          // An accepted move changes best, so later directions are judged against it, and this may
          // be a lower score than the one the step began with.
          MONTECARLOMIN(score, prot, k, best, dir[0], dir[1], dir[2]);
          // Later accepted directions replace earlier ones, so the last one accepted is what the
          // summary reports.
          if (best == score) save_step(dir);
        }
    step_summary(prot, mode, best, logname);
  } else {
    step_summary(prot, mode, best, logname);
  }
}

// Decides whether a trial is kept and returns the verdict through previous, which becomes score on
// acceptance and is otherwise unchanged. The pose itself is read from obest, so it must follow
// PDB2MAP directly.
void MONTECARLOMIN(double score, int prot, int k, double& previous, double dx, double dy, double dz) {
  if (k == 1) g_temperature = MAXT;
  const double T = g_temperature;
  const std::string com_line = "MC_min > The new center of mass of the protein (x, y, z):" + f51(PDB(prot).com);
  const std::string vec_head = "MC_min > The tanslation vector (x, y, z) from last center of mass:";
  if (score > previous) {
    out("MC_min > Summary of minimization step number" + fmt_I(k, 4) + " ");
    out(rule("MC_min > ", 49, '='));
    out("MC_min > T = " + fmt_F(T, 7, 1));
    out(vec_head);
    out("MC_min > " + f71(dx, dy, dz));
    out(com_line);
    out("MC_min > The global score is:" + fmt_F(score, 15, 2));
    out(rule("MC_min > ", 65, '-'));
    // No coordinates are copied here: previous came from rank 1, so PDB2MAP has already put a
    // better pose into best.
    previous = score;
    return;
  }
  // A zero temperature accepts only equal scores.
  const double P = T > 0.0 ? std::exp((score - previous) / (1.9865 * T)) : (score == previous ? 1.0 : 0.0);
  // With T = 100, a score 100 below previous gives P = exp(-100 / 198.65) = 0.60, so about six
  // draws in ten accept it. An equal score gives P = 1, which every draw lies below.
  const float r = draw();
  out("MC_min > step no. " + fmt_I(k, 4) + "   P=" + fmt_F(P, 8, 3) + "   random=" + fmt_F(r, 8, 3));
  if (r < P) {
    previous = score;
    // PDB2MAP leaves best alone for a pose below the top score, so an accepted drop has to be
    // copied here.
    for (int a = 1; a <= PDB(prot).natm; ++a) PROT(prot, a).best = PROT(prot, a).obest;
    out("MC_min > Summary of minimization step number" + fmt_I(k, 4) + " (Monte Carlo)");
    out(rule("MC_min > ", 40, '='));
    out(com_line);
    out(vec_head);
    out("MC_min > " + f71(dx, dy, dz));
  } else {
    out("MC_min > Minimization step number" + fmt_I(k, 4) + " ");
    out(rule("MC_min > ", 33, '='));
    out("MC_min > no increase in the score");
  }
  out("MC_min > T = " + fmt_F(T, 7, 1));
  out("MC_min > The global score is:" + fmt_F(previous, 15, 2));
  out(rule("MC_min > ", 71, '-'));
}

// ---------------------------------------------------------------------------
// Search from one start

namespace {
// One coordinate file: an ATOM line per atom, nothing else.  A coordinate
// that fits no form of its eight columns is refused (message 830) before
// the file is opened, and the file is not written.
void write_model(const std::string& name, int unit, int prot, const std::function<Vec3(int)>& pos) {
  const int natm = PDB(prot).natm;
  // All coordinates are gathered first so that the check sees the whole model before a file is
  // created.
  std::vector<double> x(static_cast<std::size_t>(std::max(natm, 0))), y(x.size()), z(x.size());
  for (int a = 1; a <= natm; ++a) {
    const Vec3 c = pos(a);
    const auto k = static_cast<std::size_t>(a - 1);
    x[k] = c[0], y[k] = c[1], z[k] = c[2];
  }
  // A refusal skips this one file and the search goes on, while a file that cannot be opened ends
  // the run.
  if (!CHECK_ROUTINES::CHK_FIELDS_FIT({x, y, z}, natm, 8, 3, name, "write_model")) return;
  if (!velk::units::open(unit, name, velk::units::Access::Write)) velk::fixed_stop("read_data> Error opening file:" + name);
  for (int a = 1; a <= natm; ++a) {
    const EM_ATOM& A = PROT(prot, a);
    const auto k = static_cast<std::size_t>(a - 1);
    // Coordinates with fewer decimals where three do not fit; the serial
    // goes on in hybrid-36 past 99999, as PDB serials do.
    velk::units::write_line(unit, "ATOM  " + velk::fmt_hybrid36(a, 5) + " " + velk::fit(A.name, 4) + " " +
                                      velk::fit(A.resname, 4) + "  " + velk::fit(A.resnum, 4) + "   " +
                                      velk::fmt_F_fitting(x[k], 8, 3) + velk::fmt_F_fitting(y[k], 8, 3) +
                                      velk::fmt_F_fitting(z[k], 8, 3) + std::string(18, ' ') + velk::fit(A.segment, 4));
  }
  velk::units::close(unit);
}
}  // namespace

// Carries out the whole search from one starting place. The log and the score file must exist, and
// P.com must match ref. On return score holds the value of the last trial; the best ones are in
// BEST_CCF.
void RUNSEARCH(double sx, double sy, double sz, double& score, float u, float step, std::string_view logname,
               float res, int mode, int prot, int start, std::string_view scorefile, int kind,
               std::string_view format) {
  EM_PROTEIN& P = PDB(prot);
  const int natm = P.natm;
  const int m = MODELS_NUM;
  // 1-2. Place the protein and write the start model.
  const Vec3 shift{sx, sy, sz};
  // The shift is subtracted, in the same sense as the one BACKTOGRID corrects. It changes ref for
  // good, so the next start sets out from wherever ref then stands.
  for (int a = 1; a <= natm; ++a)
    for (int i = 0; i < 3; ++i) PROT(prot, a).ref[i] -= shift[i];
  // The centre moves with the atoms, so shifting it by the same vector spares a new sum over them.
  for (int i = 0; i < 3; ++i) P.com[i] -= shift[i];
  MINMAX(prot);
  write_model("first_" + std::to_string(start) + ".pdb", kStartUnit, prot, [&](int a) { return PROT(prot, a).ref; });

  // 3. Score the start pose.
  for (int a = 1; a <= natm; ++a) PROT(prot, a).work = PROT(prot, a).ref;
  CCF_PDB2MAP(prot, score, u, res, 2, kind);

  // 4. The start map.
  if (!GRIDPROT.allocated() || GRIDPROT.extent(1) != NZ) {
    // Done only when the grids are missing or have another z size; later searches reuse them.
    if (!GRIDPROT.resize3(1, NZ, 1, NY, 1, NX, false) || !NEWGRIDPROT.resize3(1, NZ, 1, NY, 1, NX, false)) {
      out("read_data> Error allocating memory");
      velk::fixed_stop("read_data> Error allocating memory");
    }
  }
  CONVERT2MAP(prot, u, res, format, kind);
  // WRITE_GRID prints NEWGRIDPROT, so the fresh map has to be copied there.
  NEWGRIDPROT = GRIDPROT;
  WRITE_GRID(prot, format, "first");

  // 5-7. The start pose is solution 1.
  for (int i = 2; i <= m; ++i) {
    BEST_CCF(prot, i) = 0.0;
    // Rank 0 marks a slot without a model, which the writing loop at the end passes over.
    RANK(prot, i) = 0;
  }
  BEST_CCF(prot, 1) = score;
  // Slot 1 and rank 1 agree with the count of 1 that KEEP_BESTCCF takes up when restart is 1.
  RANK(prot, 1) = 1;
  const std::string l1 = "dock   > The first center of mass of the protein on the grid (x, y, z):" + f51(P.com);
  const std::string l2 = "dock   > The first global score is:" + fmt_F(score, 15, 2);
  const std::string l3 = "dock   > Starting translation/rotation search";
  to_log(logname, {l1, l2, l3});
  out(l1);
  out(l2);
  out(l3);
  out(rule("dock   > ", 36, '='));
  for (int a = 1; a <= natm; ++a) {
    EM_ATOM& A = PROT(prot, a);
    BEST_MODEL_X(prot, 1, a) = static_cast<float>(A.work[0]);
    BEST_MODEL_Y(prot, 1, a) = static_cast<float>(A.work[1]);
    BEST_MODEL_Z(prot, 1, a) = static_cast<float>(A.work[2]);
    // Gives best a valid pose from the outset, so the final model is the start pose if no trial is
    // accepted.
    A.best = A.work;
  }

  // 8-9. The translation steps.
  int restart = 1;
  double best = 0.0;
  // One rotation in place comes before the moves, as step 0. In mode 0 the loop below does the
  // rotating itself, so it is left out.
  if (mode != 0) TRANSLATE(u, step, logname, res, score, prot, 0, 0, best, restart, kind);
  for (int k = 1; k <= STEPS_NUM; ++k) {
    // Fixes the origin of this step; move_reference and restore_reference both work from it while
    // ref changes.
    for (int a = 1; a <= natm; ++a) PROT(prot, a).start = PROT(prot, a).ref;
    TRANSLATE(u, step, logname, res, score, prot, k, mode, best, restart, kind);
  }

  // 10. Mark and write the final pose.
  for (int a = 1; a <= natm; ++a) PROT(prot, a).work = PROT(prot, a).best;
  double unused = 0.0;
  // Mode 3 sets the score to 0, so a throwaway variable protects the caller's value.
  CCF_PDB2MAP(prot, unused, u, res, 3, kind);
  CONVERT2MAP(prot, u, res, format, kind);
  NEWGRIDPROT = GRIDPROT;
  WRITE_GRID(prot, format, "final");

  // 11. The kept models, named by rank.
  for (int s = 1; s <= m; ++s) {
    if (RANK(prot, s) == 0) continue;
    // Slots are filled in order of arrival, so the name takes the rank: protein 1, start 2, rank 1
    // gives best_prot1_2_1.pdb.
    const std::string name = "best_prot" + std::to_string(prot) + "_" + std::to_string(start) + "_" +
                             std::to_string(RANK(prot, s)) + ".pdb";
    write_model(name, kScoreUnit, prot, [&](int a) {
      return Vec3{BEST_MODEL_X(prot, s, a), BEST_MODEL_Y(prot, s, a), BEST_MODEL_Z(prot, s, a)};
    });
  }

  // 12. The scores of this search.
  const std::string sname(velk::trimmed(scorefile));
  if (!velk::units::open(kScoreUnit, sname, velk::units::Status::Old, true, true, 0))
    velk::fixed_stop("read_data> Error opening file: " + sname);
  auto both = [&](const std::string& l) {
    velk::units::write_line(kScoreUnit, l);
    out(l);
  };
  both("Grid unit" + fmt_I(start, 3));
  both("The best score(s):");
  // Ranks that no solution reached are listed too, with a score of 0.
  for (int i = 1; i <= m; ++i) both("Solution" + fmt_I(i, 3) + "   " + fmt_F(BEST_CCF(prot, i), 12, 3));
  velk::units::close(kScoreUnit);
}

}  // namespace EM_ROUTINES
