// The two-dimensional array's files and conversions.  Two file forms:
// index lines (text; "#" lines are comments; each other line "i j v1 v2 ...",
// of which the value at position k after the indices is taken; written as
// I7, I7 and the value per element, i outer, j inner) and the whole matrix
// (free format: the two extents, then one record per row of the chosen
// order; "XY": NX NY and record i holds (i, 1..NY); otherwise NY NX and
// record j holds (1..NX, j); written as 2I7, then the values).  A value is
// written in ten columns with five decimals, fewer when it needs the room,
// and always after a blank.
#include "plot/array_routines.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "main/top_frame.h"
#include "plot/array_common.h"
#include "plot/grevo_frame.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/whole_number.h"
#include "support/units.h"

namespace ARRAY_ROUTINES {

namespace {

using namespace ARRAY_COMMON;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

constexpr int IN_UNIT = 16, OUT_UNIT = 17;
constexpr int LENLINE = 2048;
constexpr int MAXVAL = 40;  // values after the two indices of an index line

void log(std::string_view text) { velk::units::write_line(6, text); }

// A stop whose whole line is given (the routine tag included).
[[noreturn]] void stop_line(std::string_view line) {
  log(line);
  velk::end_run(1);
}

// The array file's name: default naming with the extension; a name longer
// than the string field cannot be held and is refused.
std::string file_name(std::string_view ext, std::string_view routine) {
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ext, ivar(2), ivar(3), name, svar(17));
  if (velk::len_trim(name) > 255) GREVO::STOP(routine, "file name too long");
  return name;
}

// Reads values into out from the records starting at the next line of the
// unit: a record may span lines; a "/" ends it early, and null values keep
// what out held.  Stops on a word that is not a number of the type of out
// (a value beyond single precision is none: it would be an infinity) or an
// early end.
template <typename T>
void read_record(std::span<T> out, std::string_view what) {
  std::size_t got = 0;
  std::string line;
  while (got < out.size()) {
    if (velk::units::read_line(IN_UNIT, line) != 0)
      GREVO::STOP("act36", "end of file while reading " + std::string(what));
    bool slash = line.find('/') != std::string::npos;
    for (const velk::ListValue& v : velk::list_values(line)) {
      if (got >= out.size()) break;
      if (!v.null) {
        T x = 0;
        if (!velk::parse_real(v.text, x))
          GREVO::STOP("act36", "not a number in " + std::string(what) + ": " + v.text);
        out[got] = x;
      }
      ++got;
    }
    if (slash) break;
  }
}

// The index-line reader.
void read_index_lines() {
  log("act36____> reading formatted array file");
  const int k = ivar(64);
  if (k > MAXVAL) GREVO::STOP("act36__E> increase MAXCLM");
  if (k < 1) GREVO::STOP("act36", "value position below 1 (integer 64): " + std::to_string(k));
  auto& a = array();
  a.fill(rvar(64));
  NX = NY = 0;
  const bool mirror = lvar(36);
  std::string line;
  int count = 0;
  while (velk::units::read_line(IN_UNIT, line) == 0) {
    if (line.size() > LENLINE) line.resize(LENLINE);
    if (!line.empty() && line[0] == '#') continue;
    ++count;
    std::vector<std::string> w;
    std::string cur;
    for (char c : line) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u <= 32 || u == 255) {
        if (!cur.empty()) w.push_back(cur), cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) w.push_back(cur);
    if (w.empty()) continue;  // a blank line holds no element
    // The value as single precision holds it (beyond it: no number).
    long long i = 0, j = 0;
    float v = 0.0f;
    const std::string at = "line " + std::to_string(count) + ": ";
    if (w.size() < static_cast<std::size_t>(2 + k) || !velk::parse_int(w[0], i) || !velk::parse_int(w[1], j) ||
        !velk::parse_real(w[static_cast<std::size_t>(1 + k)], v))
      GREVO::STOP("act36", "index line does not read as i j and value " + std::to_string(k) + ": " + at + line);
    if (std::min(i, j) < 1) {
      log("act36__E> line; indices less than 0: " + velk::fmt_I(count, 4) + velk::fmt_I(static_cast<int>(i), 4) +
          velk::fmt_I(static_cast<int>(j), 4) + velk::fmt_G(v, 15, 5));
      for (std::size_t n = 2; n < w.size(); ++n)
        log("act36__E> i, buffr: " + velk::fmt_I(static_cast<int>(n - 1), 5) + " " + w[n]);
      velk::end_run(1);
    }
    if (i > MAXXARR) stop_line("act36___E> increase MAXXARR: " + velk::fmt_I(static_cast<int>(std::min<long long>(i, 99999999)), 8));
    if (j > MAXYARR) stop_line("act36___E> increase MAXYARR: " + velk::fmt_I(static_cast<int>(std::min<long long>(j, 99999999)), 8));
    const int ii = static_cast<int>(i), jj = static_cast<int>(j);
    NX = std::max(NX, ii), NY = std::max(NY, jj);
    a(ii, jj) = v;
    if (mirror) a(jj, ii) = v;
  }
  if (mirror) NX = NY = std::max(NX, NY);
}

// The whole-matrix reader.
void read_matrix(bool xmajor) {
  log("act36____> reading unformatted array file");
  // The extents are tested as the reals they were read as, before they
  // become integers, and a refused extent is shown as read.
  double dims[2] = {0.0, 0.0};
  read_record(std::span<double>(dims), "the array extents");
  const double dx = xmajor ? dims[0] : dims[1], dy = xmajor ? dims[1] : dims[0];
  const auto shown = [](double d) {
    int n = 0;
    return velk::whole_int(d, n) ? velk::fmt_I(n, 8) : velk::number_text(d);
  };
  if (dx > MAXXARR) stop_line("act36___E> increase MAXXARR: " + shown(dx));
  if (dy > MAXYARR) stop_line("act36___E> increase MAXYARR: " + shown(dy));
  int nx = 0, ny = 0;
  if (!velk::whole_int(dx, nx) || !velk::whole_int(dy, ny))
    GREVO::STOP("act36", "array extents are not whole numbers: " + velk::number_text(dx) + " " + velk::number_text(dy));
  if (nx < 0 || ny < 0) GREVO::STOP("act36", "negative array extents: " + std::to_string(nx) + " " + std::to_string(ny));
  NX = nx, NY = ny;
  auto& a = array();
  if (xmajor) {
    std::vector<float> rec(static_cast<std::size_t>(NY));
    for (int i = 1; i <= NX; ++i) {
      for (int j = 1; j <= NY; ++j) rec[static_cast<std::size_t>(j - 1)] = a(i, j);
      read_record(std::span<float>(rec), "row " + std::to_string(i));
      for (int j = 1; j <= NY; ++j) a(i, j) = rec[static_cast<std::size_t>(j - 1)];
    }
  } else {
    std::vector<float> rec(static_cast<std::size_t>(NX));
    for (int j = 1; j <= NY; ++j) {
      for (int i = 1; i <= NX; ++i) rec[static_cast<std::size_t>(i - 1)] = a(i, j);
      read_record(std::span<float>(rec), "row " + std::to_string(j));
      for (int i = 1; i <= NX; ++i) a(i, j) = rec[static_cast<std::size_t>(i - 1)];
    }
  }
}

bool xmajor() {
  return std::string(velk::trimmed(svar(58))) == "XY";
}

}  // namespace

void ACT36() {
  // The file.
  const std::string name = file_name("D", "act36");
  int notfound = 0;
  bool compressed = false;
  const std::string path = IO_ROUTINES::FULLFN(svar(5), name, ":.dat:.out:.mat", notfound, compressed, 1, 0);
  IO_ROUTINES::OPENF(IN_UNIT, velk::trimmed(path), "OLD");
  // The two forms.
  if (lvar(35)) read_index_lines();
  else read_matrix(xmajor());
  velk::units::close(IN_UNIT);
  TABLE_COMMON::DATA_SOURCE = 2;
}

void ACT70() {
  std::string name = file_name(".out", "act70");
  IO_ROUTINES::PREFIX(svar(18), name);
  auto& a = array();
  const bool index = lvar(35);
  log(index ? "act70____> writing formatted array file" : "act70____> writing unformatted array file");
  // A value in its ten columns: five decimals, or fewer while that is what
  // fits, and always a blank before it, since the reader splits the values
  // (and the index before them) at blanks.  A value that fits in no form
  // stops the run before the file is opened: asterisks read as no number.
  auto value = [](float v) {
    const std::string f = velk::fmt_F_fitting(v, 9, 5);
    return f.empty() ? f : " " + f;
  };
  for (int i = 1; i <= NX; ++i)
    for (int j = 1; j <= NY; ++j)
      if (value(a(i, j)).empty())
        GREVO::STOP("act70", "a value does not fit its 10 columns; the file is not written (i, j, value, file): " +
                                 std::to_string(i) + " " + std::to_string(j) + " " + velk::number_text(a(i, j)) + " " +
                                 std::string(velk::trimmed(name)));
  IO_ROUTINES::OPENF(OUT_UNIT, velk::trimmed(name), "UNKNOWN");
  auto put = [](std::string_view l) { velk::units::write_line(OUT_UNIT, l); };
  if (index) {
    for (int i = 1; i <= NX; ++i)
      for (int j = 1; j <= NY; ++j) put(velk::fmt_I(i, 7) + velk::fmt_I(j, 7) + value(a(i, j)));
  } else if (xmajor()) {
    put(velk::fmt_I(NX, 7) + velk::fmt_I(NY, 7));
    for (int i = 1; i <= NX; ++i) {
      std::string l;
      for (int j = 1; j <= NY; ++j) l += value(a(i, j));
      put(l);
    }
  } else {
    put(velk::fmt_I(NY, 7) + velk::fmt_I(NX, 7));
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) put(value(a(i, j)));
  }
  velk::units::close(OUT_UNIT);
}

void ACT55() {
  std::string opt = svar(57);
  STRING_ROUTINES::UPPER(opt);
  auto& a = array();
  if (opt.find("TRANSPOSE") != std::string::npos) {
    // Through a copy: the used part need not be square.
    std::vector<float> t(static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY));
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) t[static_cast<std::size_t>((j - 1) * NX + (i - 1))] = a(i, j);
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) a(j, i) = t[static_cast<std::size_t>((j - 1) * NX + (i - 1))];
    std::swap(NX, NY);
  }
  if (opt.find("REVERT_Y") != std::string::npos)
    for (int i = 1; i <= NX; ++i)
      for (int j = 1; j <= NY / 2; ++j) std::swap(a(i, j), a(i, NY + 1 - j));
  if (opt.find("REVERT_X") != std::string::npos)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX / 2; ++i) std::swap(a(i, j), a(NX + 1 - i, j));
}

void TAB2XY() {
  using namespace TABLE_COMMON;
  const int xc = ivar(37, 1), yc = ivar(37, 2), vc = ivar(40);
  for (int c : {xc, yc, vc})
    if (c < 1 || c > MAXCLM) GREVO::STOP("tab2xy", "column index out of range (1 to 40): " + std::to_string(c));
  if (static_cast<long long>(NX) * NY > MAXPNT) stop_line("tab2xy___E> increase MAXPNT: " + velk::fmt_I(NX * NY, 6));
  TABLE_ROUTINES::TABLE_ROWS(NX * NY);
  auto& a = array();
  int k = 0;
  for (int i = 1; i <= NX; ++i)
    for (int j = 1; j <= NY; ++j) {
      ++k;
      TABLE(k, xc) = static_cast<float>(i);
      TABLE(k, yc) = static_cast<float>(j);
      TABLE(k, vc) = a(i, j);
    }
  velk::frame::set_ivar(61, k, "tab2xy");
  NCLM = std::max({NCLM, xc, yc, vc});
  for (int c : {xc, yc, vc}) ISSTR(c) = false, ISLOT(c) = 0;
  NSCLM = 0;
  DATA_SOURCE = 1;
}

void XY2TAB() {
  using namespace TABLE_COMMON;
  auto& a = array();
  a.fill(0.0f);
  NX = NY = 0;
  const int xc = ivar(37, 1), yc = ivar(37, 2), vc = ivar(40), np = ivar(61);
  for (int c : {xc, yc, vc})
    if (c < 1 || c > NCLM) GREVO::STOP("xy2tab", "column index out of range (1 to " + std::to_string(NCLM) + "): " + std::to_string(c));
  for (int k = 1; k <= np; ++k) {
    // Nearest integer, halves away from zero; far values are clamped
    // before the conversion so that they fail the bounds test, not it.
    const auto nint = [](float v) { return static_cast<int>(std::clamp(std::round(v), -1.0e6f, 1.0e6f)); };
    const int ix = nint(TABLE(k, xc)), iy = nint(TABLE(k, yc));
    if (ix < 1 || ix > MAXXARR) stop_line("xy2tab___E> IX out of bounds: " + velk::fmt_I(ix, 6));
    if (iy < 1 || iy > MAXYARR) stop_line("xy2tab___E> IY out of bounds: " + velk::fmt_I(iy, 6));
    NX = std::max(NX, ix), NY = std::max(NY, iy);
    a(ix, iy) = TABLE(k, vc);
  }
  DATA_SOURCE = 2;
}

void ACT73() { TAB2XY(); }
void ACT74() { XY2TAB(); }

float RMINARR(int nx, int ny) {
  float m = 9.9e20f;
  auto& a = array();
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) m = std::min(m, a(i, j));
  return m;
}

float RMAXARR(int nx, int ny) {
  float m = -9.9e20f;
  auto& a = array();
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) m = std::max(m, a(i, j));
  return m;
}

}  // namespace ARRAY_ROUTINES
