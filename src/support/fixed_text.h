// Fixed-length text fields: a field is a std::string of exactly its length,
// blank-padded on the right.  Only the blank counts as trailing padding.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velk {

// Position of the last non-blank character (1-based); 0 for an all-blank text.
int len_trim(std::string_view s);

// The text without its trailing blanks.
std::string_view trimmed(std::string_view s);

// The text cut or blank-padded to exactly n characters.
std::string fit(std::string_view s, int n);

// Assigns v to the field f keeping f's length (cut or blank-padded).
void assign_field(std::string& f, std::string_view v);

// Every text of the range becomes v; one of v's length is written in place.
// For the large tables of one-character cells that are cleared at each
// read, where a string assignment per cell cost more than the reading.
void set_texts(std::span<std::string> texts, std::string_view v);

// Equality ignoring trailing blanks on either side.
bool eq_trim(std::string_view a, std::string_view b);

// Character at 1-based position i, or a blank beyond the text.
inline char ch(std::string_view s, int i) {
  return (i >= 1 && static_cast<std::size_t>(i) <= s.size()) ? s[static_cast<std::size_t>(i - 1)] : ' ';
}

// Substring of 1-based columns i..j (inclusive), blank beyond the text.
std::string cols(std::string_view s, int i, int j);

}  // namespace velk
