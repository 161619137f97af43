// Records of unformatted sequential files: each record is framed by its
// length in bytes as a 32-bit little-endian integer before and after it;
// fields are packed without gaps, integers 32-bit, reals IEEE.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace velk::unformatted {

static_assert(std::endian::native == std::endian::little, "records are written in the machine's byte order");

// Builds one record field by field.
struct RecordOut {
  std::string bytes;
  template <class T>
  RecordOut& put(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes.append(b, sizeof(T));
    return *this;
  }
  // A text of exactly n bytes (cut or blank-padded).
  RecordOut& text(std::string_view s, std::size_t n) {
    std::string t(s.substr(0, std::min(s.size(), n)));
    t.resize(n, ' ');
    bytes += t;
    return *this;
  }
};

inline bool write_record(std::FILE* f, const RecordOut& r) {
  const auto n = static_cast<std::int32_t>(r.bytes.size());
  return f && std::fwrite(&n, 4, 1, f) == 1 && (n == 0 || std::fwrite(r.bytes.data(), 1, r.bytes.size(), f) == r.bytes.size()) &&
         std::fwrite(&n, 4, 1, f) == 1;
}

// Reads one record; false at the end of the file or on a broken frame.
inline bool read_record(std::FILE* f, std::string& rec) {
  std::int32_t n = 0, m = 0;
  if (!f || std::fread(&n, 4, 1, f) != 1 || n < 0) return false;
  rec.assign(static_cast<std::size_t>(n), '\0');
  if (n > 0 && std::fread(rec.data(), 1, rec.size(), f) != rec.size()) return false;
  return std::fread(&m, 4, 1, f) == 1 && m == n;
}

// Takes fields off a record read; ok turns false when the record is short.
struct RecordIn {
  std::string_view bytes;
  std::size_t pos = 0;
  bool ok = true;
  template <class T>
  T get() {
    T v{};
    if (pos + sizeof(T) > bytes.size()) {
      ok = false;
      return v;
    }
    std::memcpy(&v, bytes.data() + pos, sizeof(T));
    pos += sizeof(T);
    return v;
  }
  std::string text(std::size_t n) {
    if (pos + n > bytes.size()) {
      ok = false;
      return std::string(n, ' ');
    }
    std::string s(bytes.substr(pos, n));
    pos += n;
    return s;
  }
};

}  // namespace velk::unformatted
