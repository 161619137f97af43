// Helpers of the vector-lane fills (GCC vector types, compiled once per
// instruction set through target_clones): unaligned loads and stores, the
// lane shift that lets lane r continue lane r - 1, and whole-mask tests.
// They are macros, not functions, so that no vector is passed between code
// of two instruction sets; the shift expects the lane count W (8 or 16) and,
// with GCC, an index vector `down` = {W, 0, 1, ..., W - 2} in scope.
#pragma once

#include <cstdint>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

#define LANES_LOAD(T, p)                          \
  ({                                              \
    T lanes_v_;                                   \
    std::memcpy(&lanes_v_, (p), sizeof lanes_v_); \
    lanes_v_;                                     \
  })
#define LANES_STORE(p, v)                           \
  do {                                              \
    const auto lanes_v_ = (v);                      \
    std::memcpy((p), &lanes_v_, sizeof lanes_v_);   \
  } while (false)

// Lane r of the result takes lane r - 1 of a, lane 0 takes lane 0 of b.
#if defined(__clang__)
#define LANES_SHIFT(a, b)                                                                               \
  ({                                                                                                    \
    const auto sa_ = (a);                                                                               \
    const decltype(sa_) sb_ = (b);                                                                      \
    decltype(sa_ + 0) sr_;                                                                              \
    if constexpr (W == 8)                                                                               \
      sr_ = __builtin_shufflevector(sa_, sb_, 8, 0, 1, 2, 3, 4, 5, 6);                                   \
    else                                                                                                \
      sr_ = __builtin_shufflevector(sa_, sb_, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);     \
    sr_;                                                                                                \
  })
#else
#define LANES_SHIFT(a, b) __builtin_shuffle((a), (b), down)
#endif

// Tests of a 32-byte comparison mask: every lane set, some lane set.
#define LANES_ALL(m)                                       \
  ({                                                       \
    std::uint64_t w_[4];                                   \
    const auto m_ = (m);                                   \
    std::memcpy(w_, &m_, sizeof w_);                       \
    (w_[0] & w_[1] & w_[2] & w_[3]) == ~std::uint64_t{0};  \
  })
#define LANES_ANY(m)                               \
  ({                                               \
    std::uint64_t w_[4];                           \
    const auto m_ = (m);                           \
    std::memcpy(w_, &m_, sizeof w_);               \
    (w_[0] | w_[1] | w_[2] | w_[3]) != 0;          \
  })
