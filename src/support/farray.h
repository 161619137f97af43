// The one growable array of the system: rank 1 to 3, a lower and an upper
// bound per dimension, elements stored by columns (first index fastest).
//
// A resize gives exactly the requested bounds; it keeps the values of the
// overlap of old and new bounds index by index when asked, and sets every
// other element to the fill value (0, 0.0, false, or a blank text of the
// array's text length).  Access is a plain index computation in release
// builds and bounds-checked when VELK_CHECKED_ARRAYS is defined.
//
// A text array may be given its bounds without storage (defer): it then
// counts as allocated with those bounds, and its blank elements are made
// when first reached: an access of an element makes the elements before it
// (in storage order) that are not made yet, a walk over the storage makes
// them all.  The fixed tables of the shared state are made so, and so is
// every text array resized with nothing to keep, so that a run pays only
// for the tables, and the leading parts of tables, that it uses; such a
// resize still fails when the system would not grant the table's memory
// at that time.
//
// A resize that keeps values moves the kept elements of a text (or other
// class) array into the new storage and makes only the others from the
// fill value.  An array marked dense (written whole soon after it is
// sized) takes a large zero-filled storage in huge pages.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <sys/mman.h>
#include <type_traits>
#include <utility>

#include "support/dense_memory.h"

namespace velk {

template <typename T, int Rank>
class FArray {
  static_assert(Rank >= 1 && Rank <= 3, "FArray has rank 1 to 3");

 public:
  using value_type = T;
  using Bounds = std::array<int, Rank>;

  FArray() = default;

  // A text array: every new element is a blank text of this length.
  explicit FArray(int text_length) { set_text_length(text_length); }

  FArray(const FArray& o)
      : lo_(o.lo_), hi_(o.hi_), size_(o.size_), allocated_(o.allocated_), dense_(o.dense_), fill_(o.fill_) {
    if (o.data_ && size_ > 0) data_ = copy_of(o.data_.get(), size_, o.made());
  }
  FArray& operator=(const FArray& o) {
    if (this != &o) {
      FArray tmp(o);
      swap(tmp);
    }
    return *this;
  }
  FArray(FArray&&) noexcept = default;
  FArray& operator=(FArray&&) noexcept = default;

  void swap(FArray& o) noexcept {
    std::swap(lo_, o.lo_);
    std::swap(hi_, o.hi_);
    std::swap(size_, o.size_);
    std::swap(allocated_, o.allocated_);
    std::swap(dense_, o.dense_);
    std::swap(fill_, o.fill_);
    data_.swap(o.data_);
  }

  // Sets the length that new text elements are given (texts only).
  void set_text_length(int n) {
    if constexpr (std::is_same_v<T, std::string>) set_fill_value(std::string(static_cast<std::size_t>(std::max(n, 0)), ' '));
  }
  int text_length() const {
    if constexpr (std::is_same_v<T, std::string>) return static_cast<int>(fill_.size());
    return 0;
  }
  const T& fill_value() const { return fill_; }
  void set_fill_value(const T& v) {
    // Elements not made yet of a partly made table are the old fill.
    if constexpr (kLazy)
      if (data_ && made() < size_ && v != fill_) make_up_to(size_);
    fill_ = v;
  }

  // Marks the array as written whole soon after each resize: a large
  // zero-filled storage of numbers is then taken in huge pages (fewer
  // first-write page faults).  Takes effect at the next resize.
  void set_dense(bool on) { dense_ = on; }

  // Resizes to exactly [lo, hi] per dimension.  An upper bound below its
  // lower bound gives an empty (but allocated) dimension.  Returns false,
  // leaving the array without storage, when memory cannot be had.
  bool resize(const Bounds& lo, const Bounds& hi, bool keep) noexcept {
    const std::size_t n = count(lo, hi);
    // A text array with no element to keep is blank throughout: it gets its
    // blanks at the first access, so that a table a run never reads (the
    // per-entry copies of a model, say) costs it nothing.
    if constexpr (kLazy)
      if (!keep || !allocated_ || size_ == 0 || deferred()) {
        // Whether the storage can be had is asked now, so that a table too
        // large for the memory fails here rather than at its first access.
        if (!storage_available(n)) {
          release();
          return false;
        }
        return defer(lo, hi);
      }
    const bool kept = keep && allocated_ && size_ > 0 && n > 0;
    Storage nd;
    try {
      if constexpr (kRaw) {
        if (n > 0) nd = make_filled(n, fill_, dense_);
        if (kept) copy_overlap(nd.get(), lo, hi, all_zero(fill_));
      } else {
        // Kept elements are moved in, not made from the fill value first.
        if (kept) nd = moved_into(lo, hi);
        else if (n > 0) nd = make_filled(n, fill_, false);
      }
    } catch (...) {
      release();
      return false;
    }
    data_ = std::move(nd);
    lo_ = lo;
    hi_ = hi;
    size_ = n;
    allocated_ = true;
    return true;
  }

  // Gives the array the bounds [lo, hi] and the fill value in every element,
  // as resize without keep does, but makes the storage of a text array only
  // at the first access of an element.  Other element types get it at once.
  bool defer(const Bounds& lo, const Bounds& hi) noexcept {
    if constexpr (!kLazy) {
      return resize(lo, hi, false);
    } else {
      release();
      lo_ = lo;
      hi_ = hi;
      size_ = count(lo, hi);
      allocated_ = true;
      return true;
    }
  }
  // True while a deferred array has not made its storage yet.
  bool deferred() const { return kLazy && allocated_ && size_ > 0 && !data_; }

  // Rank-specific conveniences.
  bool resize1(int lo1, int hi1, bool keep) noexcept
    requires(Rank == 1) { return resize({lo1}, {hi1}, keep); }
  bool resize2(int lo1, int hi1, int lo2, int hi2, bool keep) noexcept
    requires(Rank == 2) { return resize({lo1, lo2}, {hi1, hi2}, keep); }
  bool resize3(int lo1, int hi1, int lo2, int hi2, int lo3, int hi3, bool keep) noexcept
    requires(Rank == 3) { return resize({lo1, lo2, lo3}, {hi1, hi2, hi3}, keep); }

  // Drops the storage; the array is then not allocated.
  void release() noexcept {
    data_.reset();
    size_ = 0;
    allocated_ = false;
    lo_.fill(1);
    hi_.fill(0);
  }

  bool allocated() const { return allocated_; }
  std::size_t size() const { return size_; }
  int lbound(int dim = 1) const { return lo_[dim - 1]; }
  int ubound(int dim = 1) const { return hi_[dim - 1]; }
  // An array without storage has no elements in any dimension.
  int extent(int dim = 1) const { return allocated_ ? std::max(0, hi_[dim - 1] - lo_[dim - 1] + 1) : 0; }

  T* data() { return store(); }
  const T* data() const { return store(); }
  T* begin() { return store(); }
  T* end() { return store() + size_; }
  const T* begin() const { return store(); }
  const T* end() const { return store() + size_; }

  // Sets every element to v.
  void fill(const T& v) { std::fill(begin(), end(), v); }

  T& operator()(int i) requires(Rank == 1) { return at(offset({i})); }
  const T& operator()(int i) const requires(Rank == 1) { return at(offset({i})); }
  T& operator()(int i, int j) requires(Rank == 2) { return at(offset({i, j})); }
  const T& operator()(int i, int j) const requires(Rank == 2) { return at(offset({i, j})); }
  T& operator()(int i, int j, int k) requires(Rank == 3) { return at(offset({i, j, k})); }
  const T& operator()(int i, int j, int k) const requires(Rank == 3) { return at(offset({i, j, k})); }

  // Pointer to column j of a rank-2 array (elements (lo1..hi1, j) in order).
  T* column(int j) requires(Rank == 2) { return store() + offset({lo_[0], j}); }
  const T* column(int j) const requires(Rank == 2) { return store() + offset({lo_[0], j}); }

  bool in_bounds(const Bounds& idx) const {
    if (!allocated_) return false;
    for (int d = 0; d < Rank; ++d)
      if (idx[d] < lo_[d] || idx[d] > hi_[d]) return false;
    return true;
  }

 private:
  // Numbers and logicals live in plain C memory: a zero fill then comes
  // from calloc, whose large blocks are fresh pages of the system that cost
  // nothing until an element is written (or from a huge-page mapping for a
  // dense array).  Other elements are constructed one by one in memory of
  // operator new, so that a resize can move kept elements in.
  static constexpr bool kRaw = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "FArray elements need at most new's alignment");
  struct Release {
    std::size_t mapped = 0;  // numbers: bytes of a huge-page mapping, 0 for malloc
    std::size_t count = 0;   // other elements: how many were constructed
    void operator()(T* p) const noexcept {
      if constexpr (kRaw) {
        if (mapped > 0) dense_memory::release(p, mapped);
        else std::free(p);
      } else {
        std::destroy_n(p, count);
        ::operator delete(static_cast<void*>(p));
      }
    }
  };
  using Storage = std::unique_ptr<T[], Release>;

  static void check_count(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
  }

  // Storage for n elements (n > 0) of a class type, the first `made` of
  // them made by make_one(k, place); on an exception the elements made are
  // destroyed.
  template <typename MakeOne>
  static Storage build(std::size_t n, std::size_t made, MakeOne&& make_one) {
    check_count(n);
    T* p = static_cast<T*>(::operator new(n * sizeof(T)));
    std::size_t k = 0;
    try {
      for (; k < made; ++k) make_one(k, p + k);
    } catch (...) {
      std::destroy_n(p, k);
      ::operator delete(static_cast<void*>(p));
      throw;
    }
    return Storage(p, Release{0, made});
  }
  template <typename MakeOne>
  static Storage build(std::size_t n, MakeOne&& make_one) {
    return build(n, n, make_one);
  }

  // A copy of n elements (n > 0) of which the first `made` are made.
  static Storage copy_of(const T* src, std::size_t n, std::size_t made) {
    if constexpr (kRaw) {
      check_count(n);
      T* p = static_cast<T*>(std::malloc(n * sizeof(T)));
      if (!p) throw std::bad_alloc();
      std::copy(src, src + n, p);
      return Storage(p);
    } else {
      return build(n, made, [src](std::size_t k, T* place) { ::new (static_cast<void*>(place)) T(src[k]); });
    }
  }
  // Storage of n elements (n > 0), each v.
  static Storage make_filled(std::size_t n, const T& v, bool dense) {
    if constexpr (kRaw) {
      check_count(n);
      if (all_zero(v)) {
        if (dense && n * sizeof(T) >= dense_memory::kLeast) {
          std::size_t mapped = 0;
          if (void* m = dense_memory::acquire(n * sizeof(T), mapped)) return Storage(static_cast<T*>(m), Release{mapped, 0});
        }
        T* p = static_cast<T*>(std::calloc(n, sizeof(T)));
        if (!p) throw std::bad_alloc();
        return Storage(p);
      }
      T* p = static_cast<T*>(std::malloc(n * sizeof(T)));
      if (!p) throw std::bad_alloc();
      std::fill(p, p + n, v);
      return Storage(p);
    } else {
      return build(n, [&v](std::size_t, T* place) { ::new (static_cast<void*>(place)) T(v); });
    }
  }

  // Only texts are deferred: their elements cost a construction each, while
  // numbers and logicals are cheap to make at once and are read in the
  // tight loops, which then test nothing.
  static constexpr bool kLazy = std::is_same_v<T, std::string>;

  static std::size_t count(const Bounds& lo, const Bounds& hi) {
    std::size_t n = 1;
    for (int d = 0; d < Rank; ++d) {
      long long ext = static_cast<long long>(hi[d]) - lo[d] + 1;
      if (ext < 0) ext = 0;
      n *= static_cast<std::size_t>(ext);
    }
    return n;
  }

  // Elements made from the start of the storage (texts; all of them for
  // other types).
  std::size_t made() const {
    if constexpr (kLazy) return data_ ? data_.get_deleter().count : 0;
    return size_;
  }

  // The storage, every element made.
  T* store() const {
    if constexpr (kLazy)
      if (made() < size_) [[unlikely]] make_up_to(size_);
    return data_.get();
  }

  // True when the system grants the address space of n texts of the fill's
  // length now (their array and the characters of texts too long to be
  // held in place).  Small tables are not asked about: the heap has them.
  bool storage_available(std::size_t n) const noexcept {
    constexpr std::size_t kAsked = std::size_t{1} << 20;
    const std::size_t in_place = std::string().capacity();
    const std::size_t each = sizeof(T) + (fill_.size() > in_place ? fill_.size() + 1 : 0);
    if (n == 0 || n <= kAsked / each) return true;
    if (n > static_cast<std::size_t>(-1) / each) return false;
    // A mapping that is never touched costs no memory; it is returned at once.
    void* p = ::mmap(nullptr, n * each, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    ::munmap(p, n * each);
    return true;
  }

  // The element at storage offset off, made first when it is not yet.
  T& at(std::size_t off) const {
    if constexpr (kLazy)
      if (off >= made()) [[unlikely]] make_up_to(off + 1);
    return data_[off];
  }

  // Makes the elements of a text array up to offset k - 1 at least, as
  // fill values: at least twice as many as were made, so that a walk
  // element by element makes them in few steps.
  void make_up_to(std::size_t k) const {
    if (!make_elements(std::min(size_, std::max({k, 2 * made(), std::size_t{16}})))) {
      std::fprintf(stderr, "FArray: no memory for a table of %zu texts\n", size_);
      std::abort();
    }
  }
  bool make_elements(std::size_t k) const noexcept {
    try {
      if (!data_) data_ = build(size_, 0, [](std::size_t, T*) {});
      Release& r = data_.get_deleter();
      for (; r.count < k; ++r.count) ::new (static_cast<void*>(data_.get() + r.count)) T(fill_);
      return true;
    } catch (...) {
      return false;
    }
  }

  std::size_t offset(const Bounds& idx) const {
#ifdef VELK_CHECKED_ARRAYS
    if (!in_bounds(idx)) {
      std::fprintf(stderr, "FArray: index out of bounds (rank %d, first index %d)\n", Rank, idx[0]);
      std::abort();
    }
#endif
    std::size_t off = 0, stride = 1;
    for (int d = 0; d < Rank; ++d) {
      off += static_cast<std::size_t>(idx[d] - lo_[d]) * stride;
      stride *= static_cast<std::size_t>(hi_[d] - lo_[d] + 1);
    }
    return off;
  }

  // Copies the values of the overlap of the present and the new bounds
  // into nd (numbers and logicals), a run of the first dimension at a time.
  // Over a zero fill only the values that are not zero are written, so that
  // a page of fresh storage that would get nothing but zeros is never
  // touched.
  void copy_overlap(T* nd, const Bounds& nlo, const Bounds& nhi, bool zero_fill) {
    Bounds olo, ohi;
    for (int d = 0; d < Rank; ++d) {
      olo[d] = std::max(lo_[d], nlo[d]);
      ohi[d] = std::min(hi_[d], nhi[d]);
      if (ohi[d] < olo[d]) return;
    }
    auto new_off = [&](const Bounds& idx) {
      std::size_t off = 0, stride = 1;
      for (int d = 0; d < Rank; ++d) {
        off += static_cast<std::size_t>(idx[d] - nlo[d]) * stride;
        stride *= static_cast<std::size_t>(nhi[d] - nlo[d] + 1);
      }
      return off;
    };
    const std::size_t run = static_cast<std::size_t>(ohi[0] - olo[0] + 1);
    Bounds idx = olo;
    for (;;) {
      const T* from = data_.get() + offset_unchecked(idx);
      T* to = nd + new_off(idx);
      if (zero_fill) {
        for (std::size_t k = 0; k < run; ++k)
          if (!all_zero(from[k])) to[k] = from[k];
      } else {
        std::copy_n(from, run, to);
      }
      int d = 1;
      while (d < Rank) {
        if (++idx[d] <= ohi[d]) break;
        idx[d] = olo[d];
        ++d;
      }
      if (d >= Rank) break;
    }
  }

  static bool all_zero(const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    return std::all_of(bytes, bytes + sizeof(T), [](unsigned char b) { return b == 0; });
  }

  // New storage of bounds [nlo, nhi] (not empty) for a class-type array:
  // the elements of the overlap with the present bounds moved in, index by
  // index, the others made from the fill value.
  Storage moved_into(const Bounds& nlo, const Bounds& nhi) {
    Bounds idx = nlo;
    const std::size_t old_made = made();
    return build(count(nlo, nhi), [&](std::size_t, T* place) {
      bool old = true;
      for (int d = 0; d < Rank; ++d) old = old && idx[d] >= lo_[d] && idx[d] <= hi_[d];
      const std::size_t from = old ? offset_unchecked(idx) : 0;
      if (old && from < old_made) ::new (static_cast<void*>(place)) T(std::move(data_[from]));
      else ::new (static_cast<void*>(place)) T(fill_);
      for (int d = 0; d < Rank && ++idx[d] > nhi[d]; ++d) idx[d] = nlo[d];
    });
  }

  std::size_t offset_unchecked(const Bounds& idx) const {
    std::size_t off = 0, stride = 1;
    for (int d = 0; d < Rank; ++d) {
      off += static_cast<std::size_t>(idx[d] - lo_[d]) * stride;
      stride *= static_cast<std::size_t>(hi_[d] - lo_[d] + 1);
    }
    return off;
  }

  mutable Storage data_;
  Bounds lo_{};
  Bounds hi_{};
  std::size_t size_ = 0;
  bool allocated_ = false;
  bool dense_ = false;
  T fill_{};
};

template <typename T> using Array1 = FArray<T, 1>;
template <typename T> using Array2 = FArray<T, 2>;
template <typename T> using Array3 = FArray<T, 3>;

// The whole of an array as one span in storage order; empty when the array
// has no storage.  Routines that take spans get their arrays through this.
template <typename T, int Rank>
std::span<T> all(FArray<T, Rank>& a) {
  return a.allocated() ? std::span<T>(a.data(), a.size()) : std::span<T>();
}
template <typename T, int Rank>
std::span<const T> all(const FArray<T, Rank>& a) {
  return a.allocated() ? std::span<const T>(a.data(), a.size()) : std::span<const T>();
}

}  // namespace velk
