// Fixed-field formatter and list-directed number reader.
#include "support/fortran_format.h"

#include <cstdint>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace velk {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& s, int w) {
  if (w <= 0) return std::string();
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

}  // namespace

void append_I(std::string& out, long long v, int w) {
  if (w <= 0) return;
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  const auto n = static_cast<int>(res.ptr - buf);
  if (n > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w - n), ' ');
  out.append(buf, static_cast<std::size_t>(n));
}

std::string fmt_I(long long v, int w, int m) {
  if (w <= 0) return std::string();
  if (m < 0) {
    std::string out;
    append_I(out, v, w);
    return out;
  }
  unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(mag);
  if (m == 0 && v == 0) digits.clear();
  else if (static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  if (v < 0) digits.insert(0, 1, '-');
  return right(digits, w);
}

std::string fmt_F_fitting(double v, int w, int d) {
  if (!std::isfinite(v)) return std::string();
  for (int k = d; k >= 0; --k) {
    std::string f = fmt_F(v, w, k);
    if (f.find('*') == std::string::npos) return f;
  }
  return std::string();
}

std::string fmt_F_wide(double v, int w, int d) {
  std::string f = fmt_F_fitting(v, w, d);
  if (!f.empty()) return f;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.7G", std::min(w, 40), v);
  return buf;
}

std::string fmt_hybrid36(long long v, int w) {
  if (w <= 0) return std::string();
  long long decimal = 1, block = 26;  // 10**w; 26 * 36**(w-1)
  for (int k = 0; k < w; ++k) decimal *= 10;
  for (int k = 1; k < w; ++k) block *= 36;
  if (v < decimal) return fmt_I(v, w);
  const bool upper = v < decimal + block;
  // Offset by 10 * 36**(w-1): the first digit is a letter.
  long long n = v - decimal - (upper ? 0 : block) + block / 26 * 10;
  if (!upper && v - decimal - block >= block) return std::string(static_cast<std::size_t>(w), '*');
  const char* digits = upper ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out(static_cast<std::size_t>(w), '0');
  for (int k = w - 1; k >= 0; --k, n /= 36) out[static_cast<std::size_t>(k)] = digits[n % 36];
  return out;
}

void append_F(std::string& out, double v, int w, int d) {
  if (w <= 0) return;
  if (d < 0) d = 0;
  if (!std::isfinite(v)) {
    out += right(std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity"), w);
    return;
  }
  // Fixed notation with d decimals, the digits printf's "%.*f" gives (the
  // largest double has 309 integer digits); a stack buffer for the usual
  // precisions, since restraint and model files format millions of fields.
  char small[512];
  std::vector<char> big;
  char* buf = small;
  std::size_t size = sizeof(small);
  if (static_cast<std::size_t>(d) + 400 > size) {
    big.resize(static_cast<std::size_t>(d) + 400);
    buf = big.data();
    size = big.size();
  }
  const auto res = std::to_chars(buf, buf + size - 1, v, std::chars_format::fixed, d);
  char* end = res.ptr;
  // F w.0 keeps its decimal point ("43.").
  if (d == 0) *end++ = '.';
  const char* begin = buf;
  // Drop the optional zero before the point when the field has no room.
  if (end - begin > w) {
    if (end - begin >= 2 && begin[0] == '0' && begin[1] == '.') {
      ++begin;
    } else if (end - begin >= 3 && begin[0] == '-' && begin[1] == '0' && begin[2] == '.') {
      buf[1] = '-';
      ++begin;
    }
  }
  const auto n = static_cast<int>(end - begin);
  if (n > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w - n), ' ');
  out.append(begin, static_cast<std::size_t>(n));
}

std::string fmt_F(double v, int w, int d) {
  std::string out;
  append_F(out, v, w, d);
  return out;
}

std::string fmt_E(double v, int w, int d) {
  if (w <= 0) return std::string();
  if (d < 0) d = 0;
  if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity"), w);
  // Scientific form d.ddd with d digits in total, then shift to 0.ddd.
  int e = 0;
  std::string mant;
  if (v == 0.0) {
    mant = std::string(static_cast<std::size_t>(d), '0');
  } else {
    std::vector<char> buf(static_cast<std::size_t>(d) + 64);
    std::snprintf(buf.data(), buf.size(), "%.*e", d > 0 ? d - 1 : 0, std::fabs(v));
    std::string s(buf.data());
    std::size_t epos = s.find('e');
    e = std::atoi(s.c_str() + epos + 1) + 1;
    for (std::size_t i = 0; i < epos; ++i)
      if (s[i] != '.') mant.push_back(s[i]);
    if (d == 0) mant.clear();
  }
  std::string exp;
  int ae = std::abs(e);
  if (ae <= 99) exp = std::string("E") + (e < 0 ? "-" : "+") + (ae < 10 ? "0" : "") + std::to_string(ae);
  else if (ae <= 999) exp = std::string(e < 0 ? "-" : "+") + std::to_string(ae);
  else return stars(w);
  std::string body = "0." + mant + exp;
  if (std::signbit(v) && v != 0.0) body.insert(0, 1, '-');
  if (static_cast<int>(body.size()) > w) {
    if (body.rfind("0.", 0) == 0) body.erase(0, 1);
    else if (body.rfind("-0.", 0) == 0) body.erase(1, 1);
  }
  return right(body, w);
}

std::string fmt_G(double v, int w, int d) {
  if (w <= 0) return std::string();
  double a = std::fabs(v);
  if (std::isfinite(v) && d > 0) {
    if (a == 0.0) {
      int fw = w - 4;
      if (fw <= 0) return stars(w);
      return fmt_F(v, fw, d - 1) + "    ";
    }
    // Decide the decade after rounding to d significant digits.
    if (a >= 0.1 - 0.5 * std::pow(10.0, -d - 1) && a < std::pow(10.0, d) - 0.5) {
      int k = 0;
      double lim = 1.0;
      while (k < d && a >= lim - 0.5 * std::pow(10.0, k - d)) {
        lim *= 10.0;
        ++k;
      }
      int fw = w - 4;
      if (fw <= 0) return stars(w);
      return fmt_F(v, fw, d - k) + "    ";
    }
  }
  return fmt_E(v, w, d);
}

std::string fmt_A(std::string_view s, int w) {
  if (w <= 0) return std::string();
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

std::string fmt_L(bool v, int w) { return right(v ? "T" : "F", w); }

std::vector<ListValue> list_values(std::string_view rec) {
  std::vector<ListValue> out;
  // Room for the values of a usual record at once (a value takes at least
  // two characters with its separator), not grown one doubling at a time.
  out.reserve(std::min<std::size_t>(rec.size() / 2 + 1, 64));
  std::size_t i = 0, n = rec.size();
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  bool expect_value = true;  // a comma right after a separator gives a null value
  bool first = true;
  while (i < n) {
    while (i < n && is_blank(rec[i])) ++i;
    if (i >= n) break;
    char c = rec[i];
    if (c == '/') break;
    if (c == ',') {
      if (expect_value && !first) out.push_back({std::string(), true});
      else if (first) out.push_back({std::string(), true});
      expect_value = true;
      first = false;
      ++i;
      continue;
    }
    std::size_t j = i;
    if (c == '\'' || c == '"') {
      // Quoted character value: taken whole, doubled quotes kept as one.
      char q = c;
      std::string t;
      ++j;
      while (j < n) {
        if (rec[j] == q) {
          if (j + 1 < n && rec[j + 1] == q) { t.push_back(q); j += 2; continue; }
          ++j;
          break;
        }
        t.push_back(rec[j++]);
      }
      out.push_back({t, false});
      i = j;
    } else {
      while (j < n && !is_blank(rec[j]) && rec[j] != ',' && rec[j] != '/') ++j;
      std::string tok(rec.substr(i, j - i));
      i = j;
      std::size_t star = tok.find('*');
      long long rep = 1;
      if (star != std::string::npos && star > 0 && parse_int(tok.substr(0, star), rep) && rep > 0) {
        std::string val = tok.substr(star + 1);
        for (long long k = 0; k < rep && k < 65536; ++k) out.push_back({val, val.empty()});
      } else {
        out.push_back({tok, false});
      }
    }
    first = false;
    // Skip blanks and at most one comma after a value.
    while (i < n && is_blank(rec[i])) ++i;
    if (i < n && rec[i] == ',') ++i;
    expect_value = true;
  }
  return out;
}

namespace {

// Exact powers of ten of a double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal ([sign] digits [. digits], no exponent) whose digits make
// an integer below 2^53 and whose fraction has at most 22 digits: then the
// integer and the power of ten are exact doubles and one division gives the
// correctly rounded value, the same double that strtod gives.  Returns false
// for every other text, which then takes the general path.
bool plain_decimal(std::string_view t, double& x) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  std::uint64_t m = 0;
  int digits = 0, frac = -1;
  for (; i < n; ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      if (frac >= 0) ++frac;
    } else if (c == '.' && frac < 0) {
      frac = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  double v = static_cast<double>(m);
  if (frac > 0) v /= kPow10[frac];
  x = neg ? -v : v;
  return true;
}

}  // namespace

bool parse_real(std::string_view t, double& x) {
  std::size_t i = 0, n = t.size();
  if (n == 0) return false;
  if (plain_decimal(t, x)) return true;
  std::string norm;
  if (t[i] == '+' || t[i] == '-') norm.push_back(t[i++]);
  std::size_t digits = 0;
  while (i < n && t[i] >= '0' && t[i] <= '9') { norm.push_back(t[i++]); ++digits; }
  if (i < n && t[i] == '.') {
    norm.push_back(t[i++]);
    while (i < n && t[i] >= '0' && t[i] <= '9') { norm.push_back(t[i++]); ++digits; }
  }
  if (digits == 0) return false;
  if (i < n) {
    char c = t[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return false;
    norm.push_back('e');
    if (i < n && (t[i] == '+' || t[i] == '-')) norm.push_back(t[i++]);
    std::size_t ed = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') { norm.push_back(t[i++]); ++ed; }
    if (ed == 0 || i != n) return false;
  }
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(norm.c_str(), &end);
  if (end == nullptr || *end != '\0') return false;
  // Beyond the range of a double strtod gives an infinity: that is no
  // number either (nothing could store it or write it back).  A value below
  // the smallest double comes out as a denormal or zero and is kept.
  if (!std::isfinite(v)) return false;
  x = v;
  return true;
}

bool parse_real(std::string_view t, float& x) {
  double v = 0.0;
  if (!parse_real(t, v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  x = static_cast<float>(v);
  return true;
}

bool parse_int(std::string_view t, long long& v) {
  std::size_t i = 0, n = t.size();
  if (n == 0) return false;
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') { neg = t[0] == '-'; ++i; }
  if (i >= n) return false;
  long long r = 0;
  for (; i < n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    if (r > (9223372036854775807LL - 9) / 10) return false;
    r = r * 10 + (t[i] - '0');
  }
  v = neg ? -r : r;
  return true;
}

int list_read_real(std::string_view rec, double& x) {
  // A first value that is a plain token (no quote, null value, end mark or
  // repeat count) is read without splitting the whole record.
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  while (i < rec.size() && is_blank(rec[i])) ++i;
  if (i < rec.size() && std::string_view(",/'\"").find(rec[i]) == std::string_view::npos) {
    std::size_t j = i;
    while (j < rec.size() && !is_blank(rec[j]) && rec[j] != ',' && rec[j] != '/') ++j;
    const std::string_view tok = rec.substr(i, j - i);
    if (tok.find('*') == std::string_view::npos) {
      double v = 0.0;
      if (!parse_real(tok, v)) return 1;
      x = v;
      return 0;
    }
  }
  std::vector<ListValue> vals = list_values(rec);
  if (vals.empty()) return -1;
  if (vals[0].null) return 0;
  double v = 0.0;
  if (!parse_real(vals[0].text, v)) return 1;
  x = v;
  return 0;
}

}  // namespace velk
