// Unformatted sequential files: each record is framed by its length in
// bytes, a 32-bit little-endian integer, before and after it.  Integers and
// reals inside records are 32-bit little-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velk::unformatted {

// Appends a 32-bit integer or an IEEE single-precision real, little-endian.
void put_int(std::string& rec, std::int32_t v);
void put_real(std::string& rec, float v);
// Reads the 32-bit integer or real at byte offset at (the caller checks
// that four bytes are there).
std::int32_t get_int(std::string_view rec, std::size_t at);
float get_real(std::string_view rec, std::size_t at);
// The same for an IEEE double-precision real (eight bytes).
void put_double(std::string& rec, double v);
double get_double(std::string_view rec, std::size_t at);

// Writes one framed record on a numbered unit (through the unit table, so
// that a file opened in place ends after the last record written); false
// when the unit is not open for writing.
bool write_record(int unit, std::string_view rec);

// Reads framed records from a stream and never trusts a length it has not
// checked against the bytes left in the file.
class Reader {
 public:
  explicit Reader(std::FILE* f);
  // The next record into rec; false at the end of the file, on a short or
  // damaged frame, or when the record is longer than the rest of the file.
  bool next(std::string& rec);

 private:
  std::FILE* f_;
  long long left_ = 0;  // bytes from the current position to the end
};

}  // namespace velk::unformatted
