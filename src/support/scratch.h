// Work arrays of the numerical routines: a buffer of n elements that lives
// on the stack when n fits the inline capacity and on the heap otherwise,
// so that the small matrices of superposition and eigen decomposition cost
// no allocation.  The elements are value-initialised (zero).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

namespace velk {

template <typename T, std::size_t Inline>
class Scratch {
 public:
  explicit Scratch(std::size_t n) : n_(n) {
    if (n_ > Inline) {
      heap_ = std::make_unique<T[]>(n_);
      p_ = heap_.get();
    } else {
      std::fill(local_, local_ + Inline, T{});
      p_ = local_;
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  T* data() { return p_; }
  std::size_t size() const { return n_; }
  T& operator[](std::size_t i) { return p_[i]; }
  std::span<T> span() { return {p_, n_}; }

 private:
  std::size_t n_;
  T local_[Inline > 0 ? Inline : 1];
  std::unique_ptr<T[]> heap_;
  T* p_ = nullptr;
};

}  // namespace velk
