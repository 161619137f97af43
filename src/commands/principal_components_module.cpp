// Principal coordinates of a distance matrix file: double centring of the
// squared distances, the leading eigenvectors scaled by the square roots of
// their eigenvalues as coordinates, and the plot data table
// ("#COLUMNS N S N N") of the coordinates.
#include "commands/principal_components_module.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace PRINCIPAL_COMPONENTS_MODULE {

namespace {

constexpr std::string_view kLabel = "principal_components";
// The listings of the matrices hold at most 999 values on a line.
constexpr int kMaxObjects = 999;
// This one length cuts the label from the record, fixes where the numbers begin and sets the text
// length of the label array, so the three stay in step.
constexpr int kLabelLength = 10;

// On false the callers return without adding a message 966 of their own.
bool open_old(int unit, std::string_view name) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, name, "OLD", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

// The object count from the first record; false when it is missing or not
// a whole number.
bool read_count(int unit, int& n) {
  std::string line;
  if (velk::units::read_line(unit, line) != 0) return false;
  const auto values = velk::list_values(line);
  long long v = 0;
  // The empty test has to come first, because values[0] does not exist for a blank record.
  if (values.empty() || values[0].null || !velk::parse_int(values[0].text, v)) return false;
  // Clamping keeps the narrowing to int in range while leaving bad counts bad: -5 becomes -1 and
  // 5000000000 becomes 2^30, both refused by the command's limits.
  n = static_cast<int>(std::clamp<long long>(v, -1, 1LL << 30));
  return true;
}

// The record is the 1-based line in the file, or 0 when no single line is at fault. For a short
// record RDDIST passes the number of values it read in place of ndim.
void unusable(std::string_view why, int n, int ndim, int record) {
  IO_ROUTINES::WRTMSG(966, "principal_components", {.I1 = n, .I2 = ndim, .I3 = record, .S1 = why});
}

// Column line (4b, then 1..N as I8) and rows (I4 i, then F8.3 values).
void write_matrix(int unit, int n, auto value) {
  std::string line(4, ' ');
  for (int j = 1; j <= n; ++j) line += velk::fmt_I(j, 8);
  velk::units::write_line(unit, line);
  for (int i = 1; i <= n; ++i) {
    line = velk::fmt_I(i, 4);
    for (int j = 1; j <= n; ++j) line += velk::fmt_F(value(i, j), 8, 3);
    velk::units::write_line(unit, line);
  }
}

}  // namespace

bool RDDIST(int IUNIT, std::string_view FNAME, velk::FArray<float, 2>& DIST, int N, int LD,
            velk::FArray<std::string, 1>& LABLS) {
  (void)LD;
  if (!open_old(IUNIT, FNAME)) return false;
  int n2 = 0;
  if (!read_count(IUNIT, n2)) {
    velk::units::close(IUNIT);
    unusable("no object count", N, 0, 1);
    return false;
  }
  // N wins over the count in the file because the caller sized DIST and LABLS for N; the loop
  // below reads exactly N records.
  if (n2 != N) IO_ROUTINES::WRTMSG(614, "rddist", {.I1 = N, .I2 = n2});
  std::string line;
  for (int i = 1; i <= N; ++i) {
    if (velk::units::read_line(IUNIT, line) != 0) {
      velk::units::close(IUNIT);
      // Object i stands on record i + 1, since record 1 holds the count.
      unusable("missing record", N, 0, i + 1);
      return false;
    }
    LABLS(i) = velk::fit(line.size() > kLabelLength ? std::string_view(line).substr(0, kLabelLength) : line,
                         kLabelLength);
    // A record of 10 characters or fewer has a label but no numbers, so it ends as a short record
    // with got = 0.
    const auto values =
        velk::list_values(line.size() > kLabelLength ? std::string_view(line).substr(kLabelLength) : "");
    int got = 0;
    for (const auto& v : values) {
      // Values after the Nth are ignored.
      if (got == N) break;
      float x = 0.0f;  // beyond single precision is no number
      // An omitted or unreadable value ends the row, so got counts the good values before it: with
      // N = 4 and a bad third value, got is 2 and the record is refused.
      if (v.null || !velk::parse_real(v.text, x)) break;
      DIST(i, ++got) = x;
    }
    if (got < N) {
      velk::units::close(IUNIT);
      unusable("short record", N, got, i + 1);
      return false;
    }
  }
  velk::units::close(IUNIT);
  return true;
}

void GET_METRIC(const velk::FArray<float, 2>& DIST, int N, int LD, velk::FArray<float, 1>& D,
                velk::FArray<float, 2>& G) {
  (void)LD;
  // Grand sum over the strictly lower triangle, row sums over whole rows.
  long double s = 0.0L;
  for (int r = 2; r <= N; ++r)
    for (int c = 1; c < r; ++c) s += static_cast<long double>(DIST(r, c)) * DIST(r, c);
  const long double n = N;
  for (int k = 1; k <= N; ++k) {
    long double row = 0.0L;
    for (int j = 1; j <= N; ++j) row += static_cast<long double>(DIST(k, j)) * DIST(k, j);
    // D(k) is the squared distance of object k from the centroid. Two objects 2 apart give s = 4
    // and row = 4, so D = 4/2 - 4/4 = 1 for both.
    D(k) = static_cast<float>(row / n - s / (n * n));
  }
  // This needs a second pass because G(k, j) uses D(j) of later rows too. For the two objects 2
  // apart, the diagonal is (1 + 1 - 0) / 2 = 1 and the other cells are (1 + 1 - 4) / 2 = -1.
  for (int k = 1; k <= N; ++k)
    for (int j = 1; j <= N; ++j)
      G(k, j) = static_cast<float>((static_cast<double>(D(k)) + D(j) - static_cast<double>(DIST(k, j)) * DIST(k, j)) *
                                   0.5);
}

void GET_CARTES(const velk::FArray<float, 1>& EVAL, const velk::FArray<float, 2>& EVEC, int N, int LD,
                velk::FArray<float, 2>& CARTES, int NDIM) {
  (void)LD;
  // The first NDIM eigenvalues are taken as they come, so their order decides which dimensions are
  // kept. Distances that fit no Euclidean space give negative eigenvalues, whose square root would
  // be NaN; those dimensions become 0. The indices swap: objects are rows in EVEC but columns in
  // CARTES.
  for (int i = 1; i <= N; ++i)
    for (int k = 1; k <= NDIM; ++k)
      CARTES(k, i) = EVAL(k) > 1e-8f ? std::sqrt(EVAL(k)) * EVEC(i, k) : 0.0f;
}

void GET_DIST(const velk::FArray<float, 2>& CARTES, velk::FArray<float, 2>& DCOMP, int N, int NDIM, int LD) {
  (void)LD;
  // Both triangles and the zero diagonal are filled, because the listing prints the full square.
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      long double s = 0.0L;
      for (int k = 1; k <= NDIM; ++k) {
        const long double d = static_cast<long double>(CARTES(k, i)) - CARTES(k, j);
        s += d * d;
      }
      DCOMP(i, j) = static_cast<float>(std::sqrt(s));
    }
}

void PRINCIPAL_COMPONENTS(int IUNIT, int LUNIT, int OUNIT, std::string_view INFIL, std::string_view OUTFIL,
                          int NDIM) {
  using velk::units::write_line;
  // 1. Object count.
  if (!open_old(IUNIT, INFIL)) return;
  int n = 0;
  const bool counted = read_count(IUNIT, n);
  // The file is read twice: this first pass gets only the count that sizes the arrays, and RDDIST
  // then opens the same unit again from the top.
  velk::units::close(IUNIT);
  if (!counted) return unusable("no object count", 0, NDIM, 1);
  if (n < 1) return unusable("no objects", n, NDIM, 1);
  // GET_CARTES reads eigenvalues and eigenvector columns 1..NDIM, so NDIM = 4 with 3 objects would
  // run past both arrays.
  if (n < NDIM) return unusable("fewer objects than dimensions", n, NDIM, 1);
  if (n > kMaxObjects) return unusable("more than 999 objects", n, NDIM, 1);

  // 2. Work arrays.
  velk::FArray<float, 2> dist, g, evec, cartes, dcomp;
  velk::FArray<float, 1> d, eval, cumul;
  velk::FArray<std::string, 1> labls(kLabelLength);
  ALLOC_ROUTINES::ALLOC2REAL(dist, 1, n, 1, n, false, kLabel, "dist");
  ALLOC_ROUTINES::ALLOC1CHR(labls, 1, n, false, kLabel, "labls");
  ALLOC_ROUTINES::ALLOC2REAL(g, 1, n, 1, n, false, kLabel, "g");
  ALLOC_ROUTINES::ALLOC1REAL(d, 1, n, false, kLabel, "d");
  ALLOC_ROUTINES::ALLOC1REAL(eval, 1, n, false, kLabel, "eval");
  ALLOC_ROUTINES::ALLOC2REAL(evec, 1, n, 1, n, false, kLabel, "evec");
  ALLOC_ROUTINES::ALLOC2REAL(cartes, 1, NDIM, 1, n, false, kLabel, "cartes");
  ALLOC_ROUTINES::ALLOC1REAL(cumul, 1, n, false, kLabel, "cumul");
  ALLOC_ROUTINES::ALLOC2REAL(dcomp, 1, n, 1, n, false, kLabel, "dcomp");

  // 3-6. Distances, centred matrix, eigen analysis, coordinates.
  if (!RDDIST(IUNIT, INFIL, dist, n, n, labls)) return;
  GET_METRIC(dist, n, n, d, g);
  // The eigenvalues and eigenvectors of the centred matrix feed all later steps: coordinates,
  // variance fractions and listings.
  ALGEBRA_ROUTINES::MEIGNS(all(g), all(eval), all(evec), n, n);
  double total = 0.0;
  for (int k = 1; k <= n; ++k) total += eval(k);
  // The sum divides the fractions below, so it is tested before anything is written to the log or
  // the output file. All distances 0, as for a single object, end here.
  if (std::abs(total) <= 1e-12) return unusable("eigenvalues sum to zero", n, NDIM, 0);
  GET_CARTES(eval, evec, n, n, cartes, NDIM);

  // 7. Heading.
  write_line(LUNIT, "");
  write_line(LUNIT, "princ___> Principal components clustering");
  write_line(LUNIT, "");
  write_line(LUNIT, "          Input distance file    : " + std::string(velk::trimmed(INFIL)));
  write_line(LUNIT, "          Output coordinates file: " + std::string(velk::trimmed(OUTFIL)));
  write_line(LUNIT, "          Reduced number of dimensions         : " + velk::fmt_I(NDIM, 6));
  write_line(LUNIT, "");
  write_line(LUNIT, "");

  // 8. Eigenvalues with their fractions of the eigenvalue sum.
  double running = 0.0;
  // Negative eigenvalues count in the sum, so the running fraction may pass 1 before it returns:
  // 3, 2, -1 give 0.75, 1.25 and 1.
  for (int k = 1; k <= n; ++k) {
    running += eval(k);
    cumul(k) = static_cast<float>(running / total);
  }
  write_line(LUNIT, velk::fmt_A("#", 4) + velk::fmt_A("Eigenvalue", 18) + velk::fmt_A("Fract.of variance", 18) +
                        velk::fmt_A("Cumul.fract.var.", 18));
  for (int k = 1; k <= n; ++k)
    write_line(LUNIT, velk::fmt_I(k, 4) + velk::fmt_F(eval(k), 18, 6) + velk::fmt_F(eval(k) / total, 18, 6) +
                          velk::fmt_F(cumul(k), 18, 6));

  // 9. Coordinates to the log and the plot data table.
  write_line(LUNIT, "");
  write_line(LUNIT, "");
  write_line(LUNIT, "Cartesian coords in the lower dimensional space:");
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(OUNIT, OUTFIL, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
  // If the output file cannot be opened, only the table is skipped; the log still gets the
  // coordinates and all matrices.
  const bool to_file = ios == IO_ROUTINES::OPEN_OK;
  if (to_file) {
    std::string columns = "#COLUMNS N S";
    for (int k = 1; k <= NDIM; ++k) columns += " N";
    write_line(OUNIT, columns);
    write_line(OUNIT, "#  # LABEL         COORDINATES");
  }
  for (int i = 1; i <= n; ++i) {
    // The quotes keep a label with blanks together as one text column of the table.
    std::string row = velk::fmt_I(i, 4) + " '" + labls(i) + "' ";
    for (int k = 1; k <= NDIM; ++k) row += velk::fmt_F(cartes(k, i), 10, 4);
    write_line(LUNIT, row);
    if (to_file) write_line(OUNIT, row);
  }
  if (to_file) velk::units::close(OUNIT);

  // 10. Eigenvalues with row i of the eigenvector matrix.
  write_line(LUNIT, "");
  write_line(LUNIT, "");
  write_line(LUNIT, "Eigenvalue, normalized eigenvectors (columns): ");
  // Eigenvectors are columns, so the numbers after eigenvalue i are object i's components in all n
  // eigenvectors, not the vector that belongs to that eigenvalue.
  for (int i = 1; i <= n; ++i) {
    std::string row = velk::fmt_I(i, 4) + velk::fmt_F(eval(i), 15, 4);
    for (int k = 1; k <= n; ++k) row += velk::fmt_F(evec(i, k), 8, 4);
    write_line(LUNIT, row);
  }

  // 11-14. Input, recreated and difference matrices.
  write_line(LUNIT, "");
  write_line(LUNIT, "");
  write_line(LUNIT, "Original distance matrix: ");
  write_matrix(LUNIT, n, [&](int i, int j) { return dist(i, j); });
  // The recreated distances use just the NDIM kept dimensions, so they show what the reduction
  // lost.
  GET_DIST(cartes, dcomp, n, NDIM, n);
  write_line(LUNIT, "");
  write_line(LUNIT, "Distance matrix recreated from the lower dim.space:");
  write_matrix(LUNIT, n, [&](int i, int j) { return dcomp(i, j); });
  write_line(LUNIT, "");
  write_line(LUNIT, "Difference between the two matrices:");
  // The sign is recreated minus original: a distance of 5 that shrinks to 4 prints as -1.000.
  write_matrix(LUNIT, n, [&](int i, int j) { return dcomp(i, j) - dist(i, j); });
}

}  // namespace PRINCIPAL_COMPONENTS_MODULE
