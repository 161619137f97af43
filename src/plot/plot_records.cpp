// Record-by-record reading of the plotting program's files (see the header).
#include "plot/plot_records.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace PLOT_RECORDS {

namespace {

// Only the space character goes, wherever it stands, so "1 2" reads as 12; a tab stays and is left
// to the parser.
std::string without_blanks(std::string_view f) {
  std::string t;
  for (char c : f)
    if (c != ' ') t += c;
  return t;
}

}  // namespace

// On failure x keeps its old value; the caller gets only the false return.
bool fixed_real(std::string_view f, int d, float& x) {
  const std::string t = without_blanks(f);
  if (t.empty()) {
    x = 0.0f;
    return true;
  }
  double v = 0.0;
  if (!velk::parse_real(t, v) || !std::isfinite(v)) return false;
  // The implied decimals apply only when no point is written: with d = 2, "1234" gives 12.34 while
  // "12.5" stays 12.5. An exponent does not prevent the scaling: with d = 1, "12E3" gives 1200.
  if (t.find('.') == std::string::npos) v /= std::pow(10.0, d);
  // Beyond single precision is no number: it would be stored as an
  // infinity.
  if (std::fabs(v) > std::numeric_limits<float>::max()) return false;
  x = static_cast<float>(v);
  return true;
}

bool fixed_int(std::string_view f, int& i) {
  const std::string t = without_blanks(f);
  if (t.empty()) {
    i = 0;
    return true;
  }
  long long k = 0;
  // The range is checked while k is still 64 bits wide, so the cast below cannot change the value.
  if (!velk::parse_int(t, k) || k < INT32_MIN || k > INT32_MAX) return false;
  i = static_cast<int>(k);
  return true;
}

Records::Records(int iu, int iout, std::string_view routine, std::string_view file)
    : iu_(iu), iout_(iout), routine_(routine), file_(velk::trimmed(file)) {
  IO_ROUTINES::OPENF(iu_, file_, "OLD");
}

bool Records::next(std::string& rec) {
  // A positive status is a read error and ends the run; a negative one is the end of the file,
  // which the caller may expect. Only a record actually read advances line_.
  const int ios = velk::units::read_line(iu_, rec);
  if (ios > 0) stop("Error[" + routine_ + "]; reading file: " + file_);
  if (ios < 0) return false;
  ++line_;
  return true;
}

std::string Records::need() {
  std::string rec;
  if (!next(rec)) stop(prefix() + "E> file ends after line " + std::to_string(line_) + " of " + file_);
  return rec;
}

void Records::skip(int n) {
  for (int k = 0; k < n; ++k) need();
}

namespace {

// Values of one list-directed read: a new record, then as many as needed.
template <typename T, typename Parse>
void list_read(Records& r, std::span<T> out, Parse parse) {
  // Even a read of no values consumes its record.
  std::size_t k = 0;
  // For five values from records holding three each, the first fills 0 to 2 and the second 3 and
  // 4; its surplus value is dropped unparsed. A blank record adds nothing, so reading goes on.
  do {
    const std::string rec = r.need();
    for (const velk::ListValue& v : velk::list_values(rec)) {
      if (k == out.size()) break;
      // A null value still counts in k, so the values after it keep their positions.
      if (!v.null && !parse(v.text, out[k])) r.bad("not a number: " + v.text);
      ++k;
    }
  } while (k < out.size());
}

}  // namespace

void Records::reals(std::span<float> out) {
  list_read(*this, out, [](const std::string& t, float& x) {
    double v = 0.0;
    if (!velk::parse_real(t, v) || !std::isfinite(v)) return false;
    x = static_cast<float>(v);
    return true;
  });
}

void Records::ints(std::span<int> out) {
  list_read(*this, out, [](const std::string& t, int& i) {
    long long v = 0;
    if (!velk::parse_int(t, v) || v < INT32_MIN || v > INT32_MAX) return false;
    i = static_cast<int>(v);
    return true;
  });
}

int Records::one_int() {
  // The zero is also the result when the record holds a null value.
  int n = 0;
  ints(std::span<int>(&n, 1));
  return n;
}

float Records::real_field(std::string_view rec, int first, int last, int d) {
  float x = 0.0f;
  const std::string f = velk::cols(rec, first, last);
  if (!fixed_real(f, d, x))
    bad("not a number in columns " + std::to_string(first) + "-" + std::to_string(last) + ": \"" + f + "\"");
  return x;
}

int Records::int_field(std::string_view rec, int first, int last) {
  int i = 0;
  const std::string f = velk::cols(rec, first, last);
  if (!fixed_int(f, i))
    bad("not an integer in columns " + std::to_string(first) + "-" + std::to_string(last) + ": \"" + f + "\"");
  return i;
}

void Records::close() { velk::units::close(iu_); }

void Records::log(std::string_view text) const { velk::units::write_line(iout_, text); }

void Records::stop(std::string_view text) {
  log(text);
  close();
  velk::end_run(1);
}

std::string Records::prefix() const {
  // The width is at least one more than the name, so a name of exactly 8 characters gets 9 and
  // still ends in "_".
  std::string p = velk::fit(routine_, std::max<int>(8, static_cast<int>(routine_.size()) + 1));
  for (char& c : p)
    if (c == ' ') c = '_';
  return p;
}

// line_ is the last record read, so a field must be checked before the next read for the message
// to name its line.
void Records::bad(std::string_view what) {
  stop(prefix() + "E> " + std::string(what) + " in line " + std::to_string(line_) + " of " + file_);
}

}  // namespace PLOT_RECORDS
