// Fixed-length text field helpers.
#include "support/fixed_text.h"

#include <cstdint>
#include <cstring>

#include <algorithm>

namespace velk {

int len_trim(std::string_view s) {
  // Eight blanks at a time first: fields are often long and mostly blank.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  std::size_t n = s.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + n - 8, 8);
    if (w != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  return static_cast<int>(n);
}

std::string_view trimmed(std::string_view s) { return s.substr(0, static_cast<std::size_t>(len_trim(s))); }

std::string fit(std::string_view s, int n) {
  if (n <= 0) return std::string();
  std::string r(s.substr(0, std::min(s.size(), static_cast<std::size_t>(n))));
  r.resize(static_cast<std::size_t>(n), ' ');
  return r;
}

void assign_field(std::string& f, std::string_view v) {
  // In place, without a temporary: v may be a part of f itself.
  const std::size_t k = std::min(f.size(), v.size());
  if (k > 0) std::memmove(f.data(), v.data(), k);
  std::fill(f.begin() + static_cast<std::ptrdiff_t>(k), f.end(), ' ');
}

void set_texts(std::span<std::string> texts, std::string_view v) {
  for (std::string& t : texts)
    if (t.size() == v.size())
      std::copy(v.begin(), v.end(), t.begin());
    else
      t.assign(v);
}

bool eq_trim(std::string_view a, std::string_view b) { return trimmed(a) == trimmed(b); }

std::string cols(std::string_view s, int i, int j) {
  if (j < i) return std::string();
  std::string r(static_cast<std::size_t>(j - i + 1), ' ');
  // The columns that lie inside the text; the others stay blank.
  const long long lo = std::max(i, 1), hi = std::min<long long>(j, static_cast<long long>(s.size()));
  if (hi >= lo)
    std::memcpy(r.data() + (lo - i), s.data() + (lo - 1), static_cast<std::size_t>(hi - lo + 1));
  return r;
}

}  // namespace velk
