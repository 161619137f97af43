// The string library: words, primes and splitting; number and logical
// conversion through the list-directed reader and the fixed-field formatter;
// whole-word search, substitution; case, blanks, joins and file-name parts.
#include "routines/string_routines.h"

#include <algorithm>
#include <cstring>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace STRING_ROUTINES {

namespace {

constexpr char kPrime = '\'';
constexpr int kMaxPrimes = 1024;     // primes per quote-aware split
constexpr int kListWords = 1024;     // words per line of the list readers
constexpr int kListWordLen = 40;     // characters kept of each of those words
constexpr int kStrginLen = 512;      // characters compared by STRGIN
constexpr int kMaxTail = 16384;      // tail that SUBS can move (MAXSTR)
constexpr int kRightSideLen = 64;    // result length of RIGHT_SIDE

// Trimmed length as every routine of the library measures it: the position
// of the last blank-free character.  Kept in one place so that a different
// trimming rule can be passed through here.
int lt(std::string_view s) { return velk::len_trim(s); }

bool is_sep(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 33 || u == 255;
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

int size_of(std::string_view s) { return static_cast<int>(s.size()); }

// s(i..j) with 1-based inclusive columns inside s; empty when j < i.
std::string_view part(std::string_view s, int i, int j) {
  if (j < i) return {};
  return s.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1));
}

// Position (1-based) of the first occurrence of sub in s(from..to), 0 when
// none; an empty sub is found at from.
int find_in(std::string_view s, std::string_view sub, int from, int to) {
  const std::size_t k = part(s, from, to).find(sub);
  return k == std::string_view::npos ? 0 : from + static_cast<int>(k);
}

// The text without leading and trailing blanks: trim(adjustl(s)).
std::string_view strip(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return velk::trimmed(s.substr(b));
}

// adjustl: leading blanks moved to the end, same length.
std::string adjustl(std::string_view s) {
  const std::size_t b = std::min(s.find_first_not_of(' '), s.size());
  return std::string(s.substr(b)) + std::string(b, ' ');
}

void put(std::string& field, std::string_view v) { velk::assign_field(field, v); }
void blank(std::string& field) { field.assign(field.size(), ' '); }

// Usable room of a caller's list: the declared capacity, never beyond the
// list's real size.
int room(int declared, std::size_t size) {
  return static_cast<int>(std::clamp<long long>(declared, 0, static_cast<long long>(size)));
}

// Ends the program with the given lines on the log and standard error; the
// last line is the stop text.
[[noreturn]] void stop_lines(std::initializer_list<std::string> lines) {
  const std::string* last = nullptr;
  for (const std::string& l : lines) {
    if (last) {
      velk::units::write_line(6, *last);
      std::fprintf(stderr, "%s\n", last->c_str());
    }
    last = &l;
  }
  velk::fixed_stop(last ? *last : std::string());
}

// Calls f(word) for each word of s in order (the offset rule: each word is
// the first word of the rest after the previous one).
template <typename F>
void each_word(std::string_view s, F&& f) {
  const int L = lt(s);
  int i = 1;
  for (;;) {
    while (i <= L && is_sep(s[static_cast<std::size_t>(i - 1)])) ++i;
    if (i > L) return;
    const int b = i;
    while (i <= L && !is_sep(s[static_cast<std::size_t>(i - 1)])) ++i;
    f(part(s, b, i - 1));
  }
}

// All words of s, each cut to maxlen characters, at most maxn of them;
// dropped counts the words beyond maxn.
std::vector<std::string_view> word_list(std::string_view s, int maxn, int maxlen, int& dropped) {
  std::vector<std::string_view> w;
  dropped = 0;
  each_word(s, [&](std::string_view x) {
    if (static_cast<int>(w.size()) < maxn) w.push_back(x.substr(0, static_cast<std::size_t>(maxlen)));
    else ++dropped;
  });
  return w;
}

// Quote-aware split of s; tag and label are the two lines written before
// the stop on an odd number of primes.
int split_quoted(std::string_view s, std::span<std::string> words, int maxw, int& nw, std::string_view tag,
                 std::string_view label) {
  // Empty text.
  nw = 0;
  if (s.empty()) return 0;
  const int cap = room(maxw, words.size());

  // No prime at all.
  if (s.find(kPrime) == std::string_view::npos) return STR_SN3(s, words, cap, nw);

  // Positions of the primes, which must pair up.
  std::vector<int> pos(kMaxPrimes);
  int np = 0;
  GETPOS2(s, "'", pos, kMaxPrimes, np);
  if (np % 2 != 0)
    stop_lines({std::string(tag) + velk::fmt_I(np, 4), std::string(label) + " " + std::string(velk::trimmed(s))});

  // The words before the first prime.
  int dropped = 0, k = 0;
  dropped += STR_SN3(part(s, 1, pos[0] - 1), words, cap, k);
  nw = k;

  // Each quoted text is one word, then the words up to the next quote.
  for (int q = 0; q < np; q += 2) {
    const int a = pos[static_cast<std::size_t>(q)], b = pos[static_cast<std::size_t>(q + 1)];
    const int c = q + 2 < np ? pos[static_cast<std::size_t>(q + 2)] : size_of(s) + 1;
    if (nw < cap) put(words[static_cast<std::size_t>(nw++)], part(s, a + 1, b - 1));
    else ++dropped;
    const std::string_view tail = part(s, b + 1, c - 1);
    if (!tail.empty()) {
      dropped += STR_SN3(tail, words.subspan(static_cast<std::size_t>(nw)), cap - nw, k);
      nw += k;
    }
  }
  return dropped;
}

}  // namespace

// ===========================================================================
// Character classes and positions

bool ILNDSP(std::string_view c) { return c.empty() || is_sep(c[0]); }

bool IRNDSP(std::string_view c) {
  if (c.empty()) return false;
  const auto u = static_cast<unsigned char>(c[0]);
  return u < 32 || u == 255;
}

int LENL(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!is_sep(s[i])) return static_cast<int>(i) + 1;
  return s.empty() ? 0 : size_of(s) + 1;
}

int LENL2(std::string_view s) {
  const int b = LENL(s);
  return b > size_of(s) && !s.empty() ? 1 : b;
}

int INDEXB(std::string_view s) {
  const int L = lt(s);
  if (L == 0) return 0;
  const int b = LENL(s);
  // Only separators within the trimmed length (tabs, say): no word.
  if (b > L) return 0;
  for (int j = b; j <= L; ++j)
    if (is_sep(s[static_cast<std::size_t>(j - 1)])) return j - 1;
  return L;
}

int NSTR(std::string_view s) {
  int n = 0;
  each_word(s, [&](std::string_view) { ++n; });
  return n;
}

bool ISPRIME(std::string_view s, int i) {
  if (i < 1 || i > size_of(s)) return false;
  return s[static_cast<std::size_t>(i - 1)] == kPrime && s[static_cast<std::size_t>(std::max(i - 1, 1) - 1)] != '\\';
}

// ===========================================================================
// Word extraction and splitting

void STR_S2(std::string_view s, std::string& word, int& iend) {
  iend = INDEXB(s);
  if (iend == 0) {
    blank(word);
    return;
  }
  put(word, part(s, LENL(s), iend));
}

void STR_S(std::string_view s, std::string& word) {
  int iend = 0;
  STR_S2(s, word, iend);
}

void STR_SN(std::string_view s, std::span<std::string> words, int n) {
  const int m = room(n, words.size());
  int k = 0;
  each_word(s, [&](std::string_view w) {
    if (k < m) put(words[static_cast<std::size_t>(k++)], w);
  });
  for (; k < m; ++k) blank(words[static_cast<std::size_t>(k)]);
}

int STR_SN3(std::string_view s, std::span<std::string> words, int maxw, int& nw) {
  const int cap = room(maxw, words.size());
  int dropped = 0;
  nw = 0;
  each_word(s, [&](std::string_view w) {
    if (nw < cap) put(words[static_cast<std::size_t>(nw++)], w);
    else ++dropped;
  });
  return dropped;
}

int STR_SN2(std::string_view s, std::span<std::string> words, int maxw, int& nw) {
  return split_quoted(s, words, maxw, nw, "str_sn2_E> # of ' <> even:, ", "Len,String: ");
}

int STR_SN4(std::string_view s, std::span<std::string> words, int maxw, int& nw) {
  // The part between the first "(" and the first ")".
  nw = 0;
  const std::size_t open = s.find('(');
  const std::size_t close = s.find(')');
  const int start = open == std::string_view::npos ? 1 : static_cast<int>(open) + 2;
  const int end = close == std::string_view::npos ? lt(s) : static_cast<int>(close);
  if (end == 0) return 0;
  return split_quoted(part(s, start, end), words, maxw, nw, "str_sn4_E> # of ' <> even:, ", "String: ");
}

int STR_SN6(std::string_view s, std::span<std::string> words, int maxw, int& nw) {
  // The escaped prime becomes a pair of backslashes, which no quote rule
  // sees, and the pair becomes a prime again inside each word.  The work
  // copy is as long as s, so no part of a long value is lost.
  std::string work(s);
  SUBS2(work, "\\'", "\\\\");
  const int dropped = STR_SN2(work, words, maxw, nw);
  for (int k = 0; k < nw; ++k) SUBS2(words[static_cast<std::size_t>(k)], "\\\\", "'");
  return dropped;
}

void STR_SN5(std::string_view s, std::span<std::string> fields, int maxn, int& n, std::string_view sep) {
  n = 0;
  const int L = lt(s);
  if (L == 0) return;
  const char sc = sep.empty() ? ' ' : sep[0];
  const int cap = room(maxn, fields.size());
  auto add = [&](int from, int to) {
    if (++n > cap) stop_lines({"str_sn5___E> increase MAXN: " + velk::fmt_I(cap, 4)});
    put(fields[static_cast<std::size_t>(n - 1)], part(s, from, to));
  };
  int prev = 0;
  for (int i = 1; i <= L; ++i) {
    if (s[static_cast<std::size_t>(i - 1)] == sc) {
      add(prev + 1, i - 1);
      prev = i;
    }
  }
  add(prev + 1, L);
}

void GETPOS2(std::string_view s, std::string_view sub, std::span<int> pos, int maxpos, int& npos) {
  npos = 0;
  const int L1 = lt(s), L2 = lt(sub);
  const int cap = room(maxpos, pos.size());
  const std::string_view w = sub.substr(0, static_cast<std::size_t>(L2));
  for (int i = 1; i <= L1 - L2 + 1; ++i) {
    if (part(s, i, i + L2 - 1) != w) continue;
    if (npos >= cap) velk::fixed_stop("getpos2__E> increase maxpos");
    pos[static_cast<std::size_t>(npos++)] = i;
  }
}

void RDLEFT(std::string_view s, int ipos, std::string& out) {
  if (ipos < 2 || ipos > size_of(s)) {
    blank(out);
    return;
  }
  int j = ipos - 1;
  while (j >= 1 && is_sep(s[static_cast<std::size_t>(j - 1)])) --j;
  if (j < 1) {
    blank(out);
    return;
  }
  const int e = j;
  while (j >= 1 && !is_sep(s[static_cast<std::size_t>(j - 1)])) --j;
  if (e - j > size_of(out)) {
    velk::units::write_line(6, " Error[rdleft]: strout too short.");
    return;
  }
  put(out, part(s, j + 1, e));
}

// ===========================================================================
// Number and logical conversion

void STR_R(std::string_view s, float& x, int& ierr) {
  // A blank text, or a first character that the list-directed read would
  // take for a non-finite value, a bare exponent, a null value or the end
  // of the list, is no number.
  const int b = LENL(s);
  if (s.empty() || b > size_of(s)) {
    ierr = 1;
    return;
  }
  if (std::string_view("nNdDeEiI,/").find(s[static_cast<std::size_t>(b - 1)]) != std::string_view::npos) {
    ierr = 1;
    return;
  }
  double v = x;
  ierr = velk::list_read_real(s, v);
  if (ierr != 0) return;
  // A value beyond single precision is a read error, not an infinity.
  if (std::fabs(v) > static_cast<double>(FLT_MAX)) {
    ierr = 1;
    return;
  }
  x = static_cast<float>(v);
}

void STR_I(std::string_view s, int& i, int& ierr) {
  float x = 0.0f;
  STR_R(s, x, ierr);
  // Halves away from zero; a value outside the integer range is an error.
  if (!velk::nearest_int(x, i)) {
    i = 0;
    ierr = 1;
  }
}

namespace {

// A field read with the edit F40.0, blanks ignored: its first 40
// characters; an empty field reads as zero.  x is left unchanged on failure.
void read_f40(std::string_view field, float& x, int& ierr) {
  std::string digits;
  for (char c : field.substr(0, std::min<std::size_t>(field.size(), kListWordLen)))
    if (c != ' ') digits.push_back(c);
  double v = 0.0;
  if (!digits.empty() && !velk::parse_real(digits, v)) {
    ierr = 1;
    return;
  }
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) {
    ierr = 1;
    return;
  }
  x = static_cast<float>(v);
  ierr = 0;
}

}  // namespace

void STR_R3(std::string_view s, float& x, int& ierr) {
  std::string word(kListWordLen, ' ');
  STR_S(s, word);
  read_f40(word, x, ierr);
}

void STR_R2(std::string_view s, float& x, int& ierr) { read_f40(s, x, ierr); }

void STR_I2(std::string_view s, int& i, int& ierr) {
  float x = 0.0f;
  read_f40(s, x, ierr);
  if (ierr != 0) return;
  int r = 0;
  if (!velk::nearest_int(x, r)) {
    ierr = 1;
    return;
  }
  i = r;
}

void STR_L(std::string_view s, bool& l, std::string_view opt, int& ierr) {
  ierr = 0;
  l = false;
  std::string w(255, ' ');
  STR_S(s, w);
  UPPER(w);
  if (velk::eq_trim(opt, "o") || velk::eq_trim(opt, "O")) {
    if (velk::eq_trim(w, "ON")) l = true;
    else if (!velk::eq_trim(w, "OFF")) ierr = 1;
    return;
  }
  if (w[0] == '.' && w[1] == 'T') l = true;
  else if (!(w[0] == '.' && w[1] == 'F')) ierr = 1;
}

namespace {
// The fixed-count readers report a failed value wherever it stands: a bad
// word before a good last one must not pass for a full row.
void keep_first_error(int& ierr, int e) {
  if (ierr == 0) ierr = e;
}
}  // namespace

void STR_RN(std::string_view s, std::span<float> x, int n, int& ierr) {
  const int m = room(n, x.size());
  int dropped = 0;
  const auto w = word_list(s, m, size_of(s), dropped);
  ierr = 0;
  for (int k = 0; k < m; ++k) {
    int e = 0;
    STR_R(k < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(k)] : "", x[static_cast<std::size_t>(k)], e);
    keep_first_error(ierr, e);
  }
}

void STR_IN(std::string_view s, std::span<int> i, int n, int& ierr) {
  const int m = room(n, i.size());
  int dropped = 0;
  const auto w = word_list(s, m, size_of(s), dropped);
  ierr = 0;
  for (int k = 0; k < m; ++k) {
    int e = 0;
    STR_I(k < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(k)] : "", i[static_cast<std::size_t>(k)], e);
    keep_first_error(ierr, e);
  }
}

void STR_LN(std::string_view s, std::span<bool> l, int n, std::string_view opt, int& ierr) {
  const int m = room(n, l.size());
  int dropped = 0;
  const auto w = word_list(s, m, size_of(s), dropped);
  ierr = 0;
  for (int k = 0; k < m; ++k) {
    int e = 0;
    STR_L(k < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(k)] : "", l[static_cast<std::size_t>(k)], opt,
          e);
    keep_first_error(ierr, e);
  }
}

int STR_RN2(std::string_view s, std::span<float> x, int maxx, int& nx, int& ierr) {
  int dropped = 0;
  const auto w = word_list(s, std::min(kListWords, room(maxx, x.size())), kListWordLen, dropped);
  nx = 0;
  ierr = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    STR_R(w[k], x[k], ierr);
    if (ierr > 0) break;
    nx = static_cast<int>(k) + 1;
  }
  return dropped;
}

int STR_IN2(std::string_view s, std::span<int> i, int maxx, int& nx, int& ierr) {
  int dropped = 0;
  const auto w = word_list(s, std::min(kListWords, room(maxx, i.size())), kListWordLen, dropped);
  nx = 0;
  ierr = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    STR_I(w[k], i[k], ierr);
    if (ierr > 0) break;
    nx = static_cast<int>(k) + 1;
  }
  return dropped;
}

int STR_LN2(std::string_view s, std::span<bool> l, int maxl, int& nl, std::string_view opt, int& ierr) {
  int dropped = 0;
  const auto w = word_list(s, std::min(kListWords, room(maxl, l.size())), kListWordLen, dropped);
  ierr = 0;
  for (std::size_t k = 0; k < w.size(); ++k) STR_L(w[k], l[k], opt, ierr);
  nl = static_cast<int>(w.size());
  return dropped;
}

void R_STR(float x, std::string& s, int npre, int ndec) {
  // The field must have a column before the point and at most 99.
  if (npre < 1) velk::fixed_stop("r_str___E> npre < 1");
  const long long wide = ndec < 0 ? npre : static_cast<long long>(npre) + ndec;
  if (wide > 99) velk::fixed_stop("r_str___E> field width out of range: " + velk::fmt_I(wide, 4));
  const int w = static_cast<int>(wide);
  // A field wider than s is a failed write, marked in column 1.
  if (w > size_of(s)) {
    if (!s.empty()) s[0] = '*';
    return;
  }

  // Integer field, rounded halves away from zero.
  if (ndec < 0) {
    if (int r = 0; velk::nearest_int(x, r))
      put(s, velk::fmt_I(r, w));
    else
      put(s, std::string(static_cast<std::size_t>(w), '*'));
    return;
  }

  // Move the value outwards by half a unit of the first decimal not
  // written, in single precision, so that stored values just below a
  // rounding boundary round outwards.
  const float sign = x < 0.0f ? -1.0f : 1.0f;
  float p = 1.0f;
  for (int k = 0; k < ndec + 1; ++k) p *= 10.0f;
  const float y = x + sign * 0.5f * (1.0f / p);

  // Fw.d with the point at column npre.
  put(s, velk::fmt_F(static_cast<double>(y), w, ndec));

  // A 0 before the point of a magnitude below 1.
  const auto at = [&](int i) { return static_cast<std::size_t>(i - 1); };
  if (npre > 1 && s.compare(at(npre - 1), 2, " .") == 0) s.replace(at(npre - 1), 2, "0.");
  if (npre > 2 && s.compare(at(npre - 1), 2, "-.") == 0) s.replace(at(npre - 2), 3, "-0.");
}

void I_STR(int i, std::string& s, int npre) {
  if (npre > size_of(s))
    velk::fixed_stop("i_str___E> string too short: " + velk::fmt_I(size_of(s), 4) + velk::fmt_I(npre, 4));
  if (npre < 1 || npre > 99) velk::fixed_stop("i_str___E> npre out of range: " + velk::fmt_I(npre, 4));
  put(s, velk::fmt_I(i, npre));
}

// ===========================================================================
// Search, comparison and substitution

std::string_view bare_word(std::string_view word) {
  const int L2 = lt(word);
  const int b = LENL(word);
  if (L2 == 0 || L2 < b) return {};
  return part(word, b, L2);
}

namespace {

// The first blank-delimited occurrence of a bare word w in s (1-based), 0
// when none.  w ends in a non-blank, so a match never reaches into the
// trailing blanks of s, and the end of s stands for a blank after it.
int blank_delimited(std::string_view s, std::string_view w) {
  const std::size_t m = w.size();
  // Beyond its last non-blank s holds blanks only, which end a word.
  const std::size_t n = static_cast<std::size_t>(lt(s));
  if (m == 0 || m > n) return 0;
  // The word starts of s: its first character and each one after a blank.
  std::size_t f = 0;
  for (;;) {
    const std::size_t e = f + m;
    if (e > n) return 0;
    if (s[f] == w[0] && (e == n || s[e] == ' ') && std::memcmp(s.data() + f, w.data(), m) == 0)
      return static_cast<int>(f) + 1;
    const void* b = std::memchr(s.data() + f, ' ', n - f);
    if (b == nullptr) return 0;
    f = static_cast<std::size_t>(static_cast<const char*>(b) - s.data());
    while (f < n && s[f] == ' ') ++f;
  }
}

}  // namespace

int INDEXW(std::string_view s, std::string_view word) {
  const std::string_view w = bare_word(word);
  return w.empty() ? 0 : blank_delimited(s, w);
}

int INDEXWR(std::string_view s, std::string_view word) {
  const int k = INDEXW(s, word);
  return k > 0 ? k + lt(word) - 1 : 0;
}

int INDEXR(std::string_view s, std::string_view sub) {
  if (sub.empty() || sub.size() > s.size()) return 0;
  const std::size_t f = s.find(sub);
  return f == std::string_view::npos ? 0 : static_cast<int>(f + sub.size());
}

int INDEX2(std::string_view s, std::string_view set) {
  const int L = lt(s);
  for (int i = 1; i <= L; ++i)
    if (set.find(s[static_cast<std::size_t>(i - 1)]) != std::string_view::npos) return i;
  return 0;
}

int INDEXS(std::string_view s, std::string_view sub) {
  const int L = lt(s);
  bool inside = false;
  int q = 1;
  for (int i = 1; i <= L; ++i) {
    if (!ISPRIME(s, i)) continue;
    inside = !inside;
    if (inside) {
      if (i > q) {
        const int k = find_in(s, sub, q, i - 1);
        if (k > 0) return k;
      }
    } else {
      q = i + 1;
    }
  }
  // An unclosed quote hides the rest of the text.
  if (inside) return 0;
  return find_in(s, sub, q, size_of(s));
}

int INDEX3(std::string_view s, std::string_view pattern) {
  const int L = lt(s);
  if (L != lt(pattern)) return 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(L); ++i) {
    const char p = pattern[i], c = s[i];
    if (p == '#' ? !(c >= '0' && c <= '9') : p != c) return 0;
  }
  return 1;
}

bool STRGIN(std::string_view s, std::string_view word) {
  std::string a = velk::fit(s, kStrginLen);
  std::string w = velk::fit(word, kStrginLen);
  UPPER(a);
  UPPER(w);
  return INDEXW(a, w) > 0;
}

bool STRING_COMPARE(std::string_view a, std::string_view b) { return strip(a) == strip(b); }

int IFINDWORD(std::string_view word, std::span<const std::string> list, int n) {
  const int m = room(n, list.size());
  for (int k = 0; k < m; ++k)
    if (velk::eq_trim(list[static_cast<std::size_t>(k)], word)) return k + 1;
  return 0;
}

int IFIND2WORD(std::string_view word, std::span<const std::string> list, int n) {
  const int m = room(n, list.size());
  // The word is bared once for the whole list (INDEXW of each entry).
  const std::string_view w = bare_word(word);
  if (w.empty()) return 0;
  for (int k = 0; k < m; ++k)
    if (blank_delimited(list[static_cast<std::size_t>(k)], w) > 0) return k + 1;
  return 0;
}

int IFIND5WORD(std::string_view word, std::span<const std::string> list, int n) {
  const int m = room(n, list.size());
  for (int k = 0; k < m; ++k)
    if (STRGIN(list[static_cast<std::size_t>(k)], word)) return k + 1;
  return 0;
}

int IFIND6WORD(std::string_view word, std::span<const std::string> list, int n) {
  for (int k = room(n, list.size()); k >= 1; --k)
    if (INDEXW(list[static_cast<std::size_t>(k - 1)], word) > 0) return k;
  return 0;
}

int IFIND3WORD(std::string_view word, std::span<const std::string> list, int n) {
  const int m = room(n, list.size());
  for (int k = 0; k < m; ++k)
    if (list[static_cast<std::size_t>(k)].find(word) != std::string::npos) return k + 1;
  return 0;
}

int IFIND4WORD(std::string_view pattern, std::span<const std::string> list, int n, std::span<int> idx, int maxidx,
               int& nidx) {
  const int m = room(n, list.size());
  const int cap = room(maxidx, idx.size());
  int first = 0;
  nidx = 0;
  for (int k = 1; k <= m; ++k) {
    if (INDEX3(list[static_cast<std::size_t>(k - 1)], pattern) != 1) continue;
    if (first == 0) first = k;
    if (nidx < cap) idx[static_cast<std::size_t>(nidx++)] = k;
  }
  return first;
}

void IFINDWORDN(std::span<const std::string> words, int nw, std::span<const std::string> list, int n,
                std::span<int> idx) {
  const int m = std::min(room(nw, words.size()), room(nw, idx.size()));
  for (int j = 0; j < m; ++j) {
    const std::string& w = words[static_cast<std::size_t>(j)];
    const int k = IFINDWORD(w, list, n);
    if (k == 0)
      velk::units::write_line(6, " Error[ifindwordn]: Word not found in array; " + std::string(velk::trimmed(w)));
    else
      idx[static_cast<std::size_t>(j)] = k;
  }
}

void SUBS(std::string& s, int ipos, int lold, std::string_view new_) {
  const int L = lt(s);
  if (L == 0) velk::fixed_stop("subs____E> string is empty.");
  if (L < ipos || ipos < 0 || lold < 0) velk::fixed_stop("subs____E> Substitution out of range.");
  const long long from = static_cast<long long>(ipos) + lold + 1;
  const std::string tail(from <= L ? part(s, static_cast<int>(from), L) : std::string_view());
  // The text before, the new text and the tail must fit the field.
  if (static_cast<long long>(ipos) + static_cast<long long>(new_.size()) + static_cast<long long>(tail.size()) >
      static_cast<long long>(s.size()))
    velk::fixed_stop("subs____E> Too short for the substitution.");
  if (size_of(tail) + 1 > kMaxTail) velk::fixed_stop("subs____E> Increase MAXSTR.");
  std::string r = s.substr(0, static_cast<std::size_t>(ipos));
  r.append(new_);
  r.append(tail);
  put(s, r);
}

void SUBS2(std::string& s, std::string_view old, std::string_view new_) {
  const int L = lt(s);
  if (L == 0) return;
  const int lold = lt(old);
  if (lold == 0) velk::fixed_stop("subs2____E> string is empty.");
  const int lnew = lt(new_);
  // The scan ends at the trimmed length s had on entry and resumes right
  // after each inserted text, so a new that holds old cannot loop.
  int p = 1;
  while (p <= L) {
    const int k = find_in(s, old, p, size_of(s)) - p + 1;
    if (k <= 0) return;
    std::string rest = s.substr(static_cast<std::size_t>(p - 1));
    SUBS(rest, k - 1, lold, new_);
    s.replace(static_cast<std::size_t>(p - 1), std::string::npos, rest);
    p += k + lnew - 1;
  }
}

void SUBS2N(std::span<std::string> list, int n, std::string_view old, std::string_view new_) {
  const int m = room(n, list.size());
  for (int k = 0; k < m; ++k) SUBS2(list[static_cast<std::size_t>(k)], old, new_);
}

void SUBS2NN(std::span<std::string> table, int nrow, int ncol, std::string_view old, std::string_view new_) {
  for (long long j = 0; j < ncol; ++j)
    for (long long i = 0; i < nrow; ++i) {
      const auto at = static_cast<std::size_t>(j * nrow + i);
      if (at >= table.size()) return;
      if (INDEXW(table[at], old) > 0) put(table[at], new_);
    }
}

void RMSTRS(std::string& s, std::string_view sub) {
  const std::size_t lsub = static_cast<std::size_t>(lt(sub));
  if (lsub == 0) velk::fixed_stop("rmstrs___E> string is empty.");
  // Restart from the front: a removal may join the parts of a new occurrence.
  for (std::size_t k = s.find(sub); k != std::string::npos; k = s.find(sub)) {
    s.erase(k, lsub);
    s.append(lsub, ' ');
  }
}

// ===========================================================================
// Case, blanks, joining and file-name parts

void UPPER(std::string& s) {
  const auto L = static_cast<std::size_t>(lt(s));
  std::transform(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(L), s.begin(), to_upper);
}

void LOWER(std::string& s) { std::transform(s.begin(), s.end(), s.begin(), to_lower); }

void UPPER2(std::string_view s1, std::string& s2) {
  const int L = lt(s1);
  if (size_of(s2) < L)
    velk::fixed_stop("upper2__E> len(s2)<len_trim(s1): " + velk::fmt_I(size_of(s2), 5) + velk::fmt_I(L, 5));
  put(s2, s1);
  std::transform(s2.begin(), s2.end(), s2.begin(), to_upper);
}

void UPPERP(std::string& s) {
  const int L = lt(s);
  bool inside = false;
  for (int i = 1; i <= L; ++i) {
    if (ISPRIME(s, i)) inside = !inside;
    char& c = s[static_cast<std::size_t>(i - 1)];
    if (!inside) c = to_upper(c);
  }
}

void LOWERP(std::string& s) {
  bool inside = false;
  for (char& c : s) {
    if (c == kPrime) inside = !inside;
    if (!inside) c = to_lower(c);
  }
}

int LENR2(std::string_view s) { return std::max(lt(s), 1); }

int LENR(std::string_view s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (!is_sep(s[i - 1])) return static_cast<int>(i);
  return 0;
}

int LENR_ORG(std::string_view s) {
  if (s.empty() || s[0] == '\0') return 0;
  for (std::size_t i = s.size(); i > 0; --i)
    if (s[i - 1] != ' ' && s[i - 1] != '\0') return static_cast<int>(i);
  return 0;
}

void BLANK(std::string& s) {
  if (s.empty()) velk::fixed_stop("blank___E> string 0 length");
  std::fill(s.begin(), s.end(), ' ');
}

namespace {

// The displayable text of s (first to last displayable character) placed
// at the left or right end of the field, blanks elsewhere.
void justify(std::string& s, bool left) {
  const int e = LENR(s);
  const std::string text = e > 0 ? s.substr(static_cast<std::size_t>(LENL(s) - 1),
                                            static_cast<std::size_t>(e - LENL(s) + 1))
                                 : std::string();
  const std::string pad(s.size() - text.size(), ' ');
  s = left ? text + pad : pad + text;
}

}  // namespace

void LJUST(std::string& s) { justify(s, true); }

void RJUST(std::string& s) { justify(s, false); }

void SUBSTAB(std::string& s) {
  const auto L = static_cast<std::size_t>(lt(s));
  std::replace(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(L), '\t', ' ');
}

void PADBLN(std::string& s) {
  if (s.empty()) velk::fixed_stop("Error[padbln]: len(string) = 0");
  std::fill(s.begin() + lt(s), s.end(), ' ');
}

void RMBLANKS(std::string& s) {
  const int L = lt(s);
  int k = 0;
  for (int i = 0; i < L; ++i)
    if (s[static_cast<std::size_t>(i)] != ' ') s[static_cast<std::size_t>(k++)] = s[static_cast<std::size_t>(i)];
  std::fill(s.begin() + k, s.begin() + L, ' ');
}

void RMCHRS(std::string& s, std::string_view c) {
  const char r = c.empty() ? ' ' : c[0];
  // The search stays within the shrinking trimmed length: positions beyond
  // it are blanks, and a blank found there must not blank a real character.
  int L = lt(s);
  while (L != 0) {
    const std::size_t p = std::string_view(s).substr(0, static_cast<std::size_t>(L)).find(r);
    if (p == std::string_view::npos) return;
    --L;
    s.erase(p, 1);
    s.push_back(' ');
  }
}

void RMPRIMES(std::string& s) { RMCHRS(s, "'"); }

void CONCAT(std::string_view a, std::string_view b, std::string& c) {
  std::string r(velk::trimmed(a));
  r.append(strip(b));
  put(c, r);
}

void CONCAT2(std::string_view a, std::string_view b, std::string& c) {
  std::string r(velk::trimmed(a));
  r.append(velk::trimmed(b));
  put(c, r);
}

void ADDSTR(std::string& s, std::string_view add) {
  std::string r(velk::trimmed(s));
  r.append(strip(add));
  put(s, r);
}

void ADD2STR(std::string& s, std::string_view add) {
  std::string r(velk::trimmed(s));
  r.append(velk::trimmed(add));
  put(s, r);
}

void ADD3STR(std::string_view pre, std::string& s) {
  std::string r(velk::trimmed(pre));
  r.append(strip(s));
  put(s, r);
}

void ADD4STR(std::string_view pre, std::string& s) {
  std::string r(velk::trimmed(pre));
  r.append(velk::trimmed(s));
  put(s, r);
}

void CONCAT3(std::span<const std::string> list, int n, std::string& out) {
  const int m = room(n, list.size());
  if (m == 0) {
    velk::units::write_line(6, "concat3_w> no operands");
    blank(out);
    return;
  }
  put(out, list[0]);
  for (int k = 1; k < m; ++k) ADD2STR(out, list[static_cast<std::size_t>(k)]);
}

std::string RIGHT_SIDE(std::string_view s, int n) {
  if (n > kRightSideLen) velk::fixed_stop("right_side_E> increase maxlen");
  const int L = lt(s);
  const int k = std::clamp(n, 0, L);
  return velk::fit(adjustl(part(s, L - k + 1, L)), kRightSideLen);
}

namespace {

// Position of the last "/" within the trimmed name, 0 when none.
int last_slash(std::string_view f, int L) {
  const std::size_t k = f.substr(0, static_cast<std::size_t>(L)).rfind('/');
  return k == std::string_view::npos ? 0 : static_cast<int>(k) + 1;
}

// A "." at column 1 or 2 of a name that begins with "." (./name, .name,
// ../name) starts no extension.
bool starts_extension(std::string_view f, int dot) { return !(dot <= 2 && !f.empty() && f[0] == '.'); }

}  // namespace

void DIRECT(std::string_view f, std::string& dir) { put(dir, part(f, 1, last_slash(f, lt(f)))); }

void ROOTFN3(std::string_view f, std::string& name) {
  const int L = lt(f);
  put(name, part(f, last_slash(f, L) + 1, L));
}

void ROOTFN(std::string_view f, std::string& root) {
  const int L = lt(f);
  const int slash = last_slash(f, L);
  const std::size_t k = f.substr(0, static_cast<std::size_t>(L)).rfind('.');
  int dot = k == std::string_view::npos ? L + 1 : static_cast<int>(k) + 1;
  if (!starts_extension(f, dot)) dot = L + 1;
  put(root, part(f, slash + 1, dot - 1));
}

void ROOTFN2(std::string_view f, std::string& root) {
  const int L = lt(f);
  const int slash = last_slash(f, L);
  const int k = find_in(f, ".", slash + 1, L);
  int dot = k == 0 ? L + 1 : k;
  if (!starts_extension(f, dot)) dot = L + 1;
  if (dot - slash - 1 <= 0)
    stop_lines({" file: " + std::string(velk::trimmed(f)),
                " iend,ibeg: " + std::to_string(dot) + " " + std::to_string(slash),
                "Error[rootfn]: length of root <= 0"});
  put(root, part(f, slash + 1, dot - 1));
}

void DIROOT(std::string_view f, std::string& root) {
  const int L = lt(f);
  if (L == 0) velk::fixed_stop("Error[root]: length of root <= 0");
  const std::size_t k = f.substr(0, static_cast<std::size_t>(L)).rfind('.');
  const int dot = (k == std::string_view::npos || k == 0) ? L + 1 : static_cast<int>(k) + 1;
  put(root, part(f, 1, dot - 1));
}

}  // namespace STRING_ROUTINES
