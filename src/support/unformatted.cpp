// Framed records of unformatted sequential files (see unformatted.h).
#include "support/unformatted.h"

#include <bit>
#include <cstring>

#include "support/units.h"

namespace velk::unformatted {

// The shifts work on the unsigned value and put the low byte first whatever the host's byte order:
// 258 is appended as the bytes 2, 1, 0, 0.
void put_int(std::string& rec, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) rec.push_back(static_cast<char>((u >> (8 * b)) & 0xffu));
}

void put_real(std::string& rec, float v) { put_int(rec, std::bit_cast<std::int32_t>(v)); }

std::int32_t get_int(std::string_view rec, std::size_t at) {
  std::uint32_t u = 0;
  // Without the step through unsigned char, a byte of 0x80 or more could sign-extend and set the
  // bits above it.
  for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(rec[at + b])) << (8 * b);
  return static_cast<std::int32_t>(u);
}

float get_real(std::string_view rec, std::size_t at) { return std::bit_cast<float>(get_int(rec, at)); }

void put_double(std::string& rec, double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  // Low half first, so that the eight bytes are little-endian as a whole; get_double joins them in
  // the same order.
  put_int(rec, static_cast<std::int32_t>(static_cast<std::uint32_t>(u)));
  put_int(rec, static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32)));
}

double get_double(std::string_view rec, std::size_t at) {
  const auto lo = static_cast<std::uint32_t>(get_int(rec, at));
  const auto hi = static_cast<std::uint32_t>(get_int(rec, at + 4));
  return std::bit_cast<double>(static_cast<std::uint64_t>(hi) << 32 | lo);
}

bool write_record(int unit, std::string_view rec) {
  // The length must fit a signed 32-bit frame, since Reader::next rejects a negative one.
  if (rec.size() > 0x7fffffffu) return false;
  std::string framed;
  framed.reserve(rec.size() + 8);
  put_int(framed, static_cast<std::int32_t>(rec.size()));
  framed.append(rec);
  put_int(framed, static_cast<std::int32_t>(rec.size()));
  return velk::units::write_raw(unit, framed);
}

// On a null stream or one that cannot seek, left_ stays 0 and next() returns false at once.
Reader::Reader(std::FILE* f) : f_(f) {
  if (!f_) return;
  const long here = std::ftell(f_);
  if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) return;
  const long end = std::ftell(f_);
  if (end < 0 || std::fseek(f_, here, SEEK_SET) != 0) return;
  left_ = end - here;
}

bool Reader::next(std::string& rec) {
  char frame[4];
  if (!f_ || left_ < 8 || std::fread(frame, 1, 4, f_) != 4) return false;
  const std::int32_t n = get_int(std::string_view(frame, 4), 0);
  // Checked before the resize, so a damaged length cannot ask for a huge buffer: with 20 bytes
  // left, n may be at most 12.
  if (n < 0 || n > left_ - 8) return false;
  rec.resize(static_cast<std::size_t>(n));
  if (n > 0 && std::fread(rec.data(), 1, rec.size(), f_) != rec.size()) return false;
  if (std::fread(frame, 1, 4, f_) != 4 || get_int(std::string_view(frame, 4), 0) != n) return false;
  left_ -= 8 + n;
  return true;
}

}  // namespace velk::unformatted
