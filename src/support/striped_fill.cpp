// Local alignment scores in 16-bit vector lanes (see striped_fill.h): the
// column loop compiled once for each instruction set, chosen at run time.
#include "support/striped_fill.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "support/instruction_sets.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELK_STRIPED_X86 1
#include <immintrin.h>
#endif

namespace velk::striped {

namespace {

// What one fill reads and writes; arrays of W x seg elements are striped.
struct Args {
  const std::int16_t* prof = nullptr;
  int seg = 0, ntypes = 0, len = 0, open = 0, ext = 0, limit = 0;
  bool charged = false;
  const int* seq = nullptr;
  std::int16_t *H0 = nullptr, *H1 = nullptr, *E0 = nullptr, *E1 = nullptr;
};

// What a fill of many sequences, one per lane, reads and writes.  Arrays
// of n x 32 elements hold row i's 32 lanes at elements (i - 1) 32 .. ;
// border(i - 1) is G of the left border at row i.
struct ManyArgs {
  const std::int16_t* bytype = nullptr;
  int n = 0, ntypes = 0, open = 0, ext = 0, limit = 0;
  bool charged = false;
  const std::int8_t* res = nullptr;
  const std::size_t* start = nullptr;
  const int* length = nullptr;
  int count = 0;
  int* out = nullptr;
  std::int16_t *G = nullptr, *E = nullptr;
  const std::int16_t* border = nullptr;
};

#ifdef VELK_STRIPED_X86

// SSE2 is part of every x86-64 processor: no region needed.
namespace sse2 {
using V = __m128i;
constexpr int W = 8;
inline V load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void store(std::int16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline V set1(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
inline V adds(V a, V b) { return _mm_adds_epi16(a, b); }
inline V vmax(V a, V b) { return _mm_max_epi16(a, b); }
inline bool any_gt(V a, V b) { return _mm_movemask_epi8(_mm_cmpgt_epi16(a, b)) != 0; }
inline V shift_in(V a, V b) { return _mm_or_si128(_mm_slli_si128(a, 2), _mm_srli_si128(b, 14)); }
#include "support/striped_fill_kernel.inc"
}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
using V = __m256i;
constexpr int W = 16;
inline V load(const std::int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void store(std::int16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline V set1(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
inline V adds(V a, V b) { return _mm256_adds_epi16(a, b); }
inline V vmax(V a, V b) { return _mm256_max_epi16(a, b); }
inline bool any_gt(V a, V b) { return !_mm256_testz_si256(_mm256_cmpgt_epi16(a, b), _mm256_cmpgt_epi16(a, b)); }
// The low half of b under the low half of a, then one 16-bit lane across.
inline V shift_in(V a, V b) { return _mm256_alignr_epi8(a, _mm256_permute2x128_si256(b, a, 0x20), 14); }
#include "support/striped_fill_kernel.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#endif
namespace avx512 {
using V = __m512i;
constexpr int W = 32;
inline V load(const std::int16_t* p) { return _mm512_loadu_si512(p); }
inline void store(std::int16_t* p, V v) { _mm512_storeu_si512(p, v); }
inline V set1(int x) { return _mm512_set1_epi16(static_cast<short>(x)); }
inline V adds(V a, V b) { return _mm512_adds_epi16(a, b); }
inline V vmax(V a, V b) { return _mm512_max_epi16(a, b); }
inline bool any_gt(V a, V b) { return _mm512_cmpgt_epi16_mask(a, b) != 0; }
inline V shift_in(V a, V b) {
  // Index 32 picks lane 0 of b.
  const V up = _mm512_set_epi16(30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                8, 7, 6, 5, 4, 3, 2, 1, 0, 32);
  return _mm512_permutex2var_epi16(a, up, b);
}
#include "support/striped_fill_kernel.inc"

// Each lane fills a sequence of its own: one step takes residues j ..
// j + COLUMNS - 1 of every lane's sequence and runs down the query rows
// once for all of them, with G = H + open + ext and E of column j - 1 by
// row in G and E (all lanes at once) and F carried down.  Keeping
// H + open + ext spares the opening sum of both gap states; the diagonal
// step adds the score less open + ext back (bytype holds it so), exact
// while H + score stays in range, which the limit sees to (a border value
// that saturated low gives a sum below 0 either way).  The scores of a row
// for the 32 lanes are picked from the row's scores by type by each lane's
// residue type; type 31, the least score, stands for the columns after a
// sequence's last, and raises no cell.  A lane whose sequence ends hands
// its best value out and starts the next sequence from the left border.
// (Four columns per step measure the same as two: the sums, not the loads,
// set the pace.)
constexpr int COLUMNS = 2;

void fill_many(const ManyArgs& a) {
  constexpr int PAST = 31, K = COLUMNS;
  const int n = a.n;
  const V oe = set1(a.open + a.ext), ext = set1(a.ext), zero = set1(0), low = set1(-32768);
  alignas(64) std::int16_t idx[K][W], tops[K][W], lane_best[W];
  int seqk[W], pos[W];
  int next = 0, active = 0;
  __mmask32 fresh = 0;
  auto take = [&](int l) {
    while (next < a.count && a.length[next] <= 0) a.out[next++] = 0;
    seqk[l] = -1;
    if (next >= a.count) return;
    seqk[l] = next++;
    pos[l] = 0;
    fresh |= __mmask32{1} << l;
    ++active;
  };
  // G(0, p) of the top border.
  auto top = [&](int p) {
    const long long h = a.charged && p > 0 ? a.open + static_cast<long long>(p) * a.ext : 0;
    return static_cast<std::int16_t>(std::max(h + a.open + a.ext, -32768LL));
  };
  for (int l = 0; l < W; ++l) take(l);
  V best = zero;
  while (active > 0) {
    if (fresh != 0) {
      for (int i = 0; i < n; ++i) {
        std::int16_t* const g = a.G + static_cast<std::size_t>(i) * W;
        std::int16_t* const e = a.E + static_cast<std::size_t>(i) * W;
        store(g, _mm512_mask_mov_epi16(load(g), fresh, set1(a.border[i])));
        store(e, _mm512_mask_mov_epi16(load(e), fresh, low));
      }
      best = _mm512_mask_mov_epi16(best, fresh, zero);
      fresh = 0;
    }
    for (int l = 0; l < W; ++l) {
      for (int c = 0; c < K; ++c) {
        idx[c][l] = PAST;
        tops[c][l] = 0;
      }
      if (seqk[l] < 0) continue;
      const int p = pos[l], len = a.length[seqk[l]];
      const std::int8_t* const r = a.res + a.start[seqk[l]];
      for (int c = 0; c < K; ++c) {
        if (p + c < len) idx[c][l] = static_cast<std::int16_t>(r[p + c] >= 1 && r[p + c] <= a.ntypes ? r[p + c] : 0);
        tops[c][l] = top(p + c);
      }
    }
    V types[K], diag[K], F[K];
    for (int c = 0; c < K; ++c) {
      types[c] = load(idx[c]);
      diag[c] = load(tops[c]);
      F[c] = low;
    }
    const std::int16_t* row = a.bytype;
    std::int16_t *g = a.G, *e = a.E;
    for (int i = 0; i < n; ++i, row += W, g += W, e += W) {
      const V prof = load(row);
      // Column c's E and G at this row feed column c + 1; G of column c
      // is the diagonal of column c + 1 one row down.
      V Ec = load(e), Gc = load(g), m = best;
#pragma GCC unroll 8
      for (int c = 0; c < K; ++c) {
        const V E = vmax(adds(Ec, ext), Gc);
        const V H = vmax(vmax(vmax(adds(diag[c], _mm512_permutexvar_epi16(types[c], prof)), zero), E), F[c]);
        const V G = adds(H, oe);
        F[c] = vmax(adds(F[c], ext), G);
        diag[c] = Gc;
        Ec = E;
        Gc = G;
        m = vmax(m, H);
      }
      best = m;
      store(e, Ec);
      store(g, Gc);
    }
    // A lane that went past the limit may have saturated high.
    bool read = false;
    for (int l = 0; l < W; ++l) {
      if (seqk[l] < 0 || (pos[l] += K) < a.length[seqk[l]]) continue;
      if (!read) store(lane_best, best);
      read = true;
      a.out[seqk[l]] = lane_best[l] > a.limit ? -1 : lane_best[l];
      --active;
      take(l);
    }
  }
}
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

int widest() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f")) return 32;
  if (__builtin_cpu_supports("avx2")) return 16;
  return 8;
}
#else
int widest() { return 0; }
#endif

std::atomic<int> limit{-1};

constexpr std::size_t kAlign = 64;

// A work array of n elements aligned for the widest lanes, kept per thread.
std::int16_t* aligned(std::vector<std::int16_t>& v, std::size_t n) {
  if (v.size() < n + kAlign / sizeof(std::int16_t)) v.resize(n + kAlign / sizeof(std::int16_t));
  const auto p = reinterpret_cast<std::uintptr_t>(v.data());
  return v.data() + ((kAlign - p % kAlign) % kAlign) / sizeof(std::int16_t);
}

}  // namespace

int lanes() {
  static const int w = widest();
  // The instruction set chosen for the numerical kernels (VELK_ISA) bounds
  // the lanes too, so that one variable forces every path.
  const velk::IsaPath path = velk::isa_path();
  const int chosen = std::min(w, path == velk::IsaPath::avx512 ? 32 : path == velk::IsaPath::avx2 ? 16 : 8);
  const int l = limit.load(std::memory_order_relaxed);
  return l < 0 ? chosen : std::min(chosen, l);
}

void limit_lanes(int w) { limit.store(w, std::memory_order_relaxed); }

Profile16::Profile16(int n, int ntypes, std::span<const std::int16_t> rows, int open, int ext, bool charged)
    : n_(n), ntypes_(ntypes), open_(open), ext_(ext), charged_(charged) {
  const int w = lanes();
  const std::size_t need = static_cast<std::size_t>(ntypes + 1) * static_cast<std::size_t>(std::max(n, 0));
  if (w == 0 || n < 1 || ntypes < 0 || rows.size() < need || open > 0 || ext > 0 || open < -8000 || ext < -8000)
    return;
  int smax = 0;
  for (std::size_t q = 0; q < need; ++q) {
    if (rows[q] < -8000 || rows[q] > 8000) return;
    smax = std::max<int>(smax, rows[q]);
  }
  W_ = w;
  seg_ = (n + W_ - 1) / W_;
  limit_ = 32767 - smax - 1;
  const std::size_t sw = static_cast<std::size_t>(seg_) * static_cast<std::size_t>(W_);
  // Rows past the query score the least, so that they stay at 0 or below
  // what the real rows reach.
  const std::int16_t* first = aligned(store_, static_cast<std::size_t>(ntypes + 1) * sw);
  at_ = static_cast<std::size_t>(first - store_.data());
  std::fill(store_.begin(), store_.end(), std::int16_t{-32768});
  for (int t = 0; t <= ntypes; ++t)
    for (int i = 1; i <= n; ++i) {
      const std::size_t s = static_cast<std::size_t>((i - 1) % seg_) * static_cast<std::size_t>(W_) +
                            static_cast<std::size_t>((i - 1) / seg_);
      store_[at_ + static_cast<std::size_t>(t) * sw + s] =
          rows[static_cast<std::size_t>(t) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1)];
    }
  // Type 31 is kept for the column after a sequence's end.
  if (W_ != 32 || ntypes + 1 > 31) return;
  const std::size_t nw = static_cast<std::size_t>(n) * 32;
  const std::int16_t* by = aligned(bytype_, nw);
  bytype_at_ = static_cast<std::size_t>(by - bytype_.data());
  std::fill(bytype_.begin(), bytype_.end(), std::int16_t{-32768});
  for (int t = 0; t <= ntypes; ++t)
    for (int i = 1; i <= n; ++i)
      bytype_[bytype_at_ + static_cast<std::size_t>(i - 1) * 32 + static_cast<std::size_t>(t)] = static_cast<std::int16_t>(
          rows[static_cast<std::size_t>(t) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1)] - open - ext);
}

int Profile16::best(std::span<const int> seq) const {
  if (!usable()) return -1;
  if (seq.empty()) return 0;
  thread_local std::vector<std::int16_t> h0, h1, e0, e1;
  const std::size_t sw = static_cast<std::size_t>(seg_) * static_cast<std::size_t>(W_);
  Args a;
  a.prof = store_.data() + at_;
  a.seg = seg_;
  a.ntypes = ntypes_;
  a.len = static_cast<int>(seq.size());
  a.open = open_;
  a.ext = ext_;
  a.limit = limit_;
  a.charged = charged_;
  a.seq = seq.data();
  a.H0 = aligned(h0, sw);
  a.H1 = aligned(h1, sw);
  a.E0 = aligned(e0, sw);
  a.E1 = aligned(e1, sw);
  // The left border; its gap states are below 0 and never matter.
  for (int i = 1; i <= seg_ * W_; ++i) {
    const std::size_t s = static_cast<std::size_t>((i - 1) % seg_) * static_cast<std::size_t>(W_) +
                          static_cast<std::size_t>((i - 1) / seg_);
    const long long v = charged_ ? open_ + static_cast<long long>(i) * ext_ : 0;
    a.H0[s] = static_cast<std::int16_t>(std::max(v, -32768LL));
    a.E0[s] = -32768;
  }
#ifdef VELK_STRIPED_X86
  switch (W_) {
    case 32: return avx512::fill(a);
    case 16: return avx2::fill(a);
    default: return sse2::fill(a);
  }
#else
  return -1;
#endif
}

void Profile16::best_many(std::span<const std::int8_t> res, std::span<const std::size_t> start,
                          std::span<const int> length, std::span<int> out) const {
  const std::size_t count = std::min({start.size(), length.size(), out.size()});
  if (bytype_.empty()) {
    std::vector<int> seq;
    for (std::size_t k = 0; k < count; ++k) {
      seq.resize(static_cast<std::size_t>(std::max(length[k], 0)));
      for (std::size_t r = 0; r < seq.size(); ++r) seq[r] = res[start[k] + r];
      out[k] = best(seq);
    }
    return;
  }
#ifdef VELK_STRIPED_X86
  thread_local std::vector<std::int16_t> h, e, border;
  const std::size_t nw = static_cast<std::size_t>(n_) * 32;
  ManyArgs a;
  a.bytype = bytype_.data() + bytype_at_;
  a.n = n_;
  a.ntypes = ntypes_;
  a.open = open_;
  a.ext = ext_;
  a.limit = limit_;
  a.charged = charged_;
  a.res = res.data();
  a.start = start.data();
  a.length = length.data();
  a.count = static_cast<int>(count);
  a.out = out.data();
  a.G = aligned(h, nw);
  a.E = aligned(e, nw);
  border.resize(static_cast<std::size_t>(n_));
  for (int i = 1; i <= n_; ++i)
    border[static_cast<std::size_t>(i - 1)] = static_cast<std::int16_t>(
        std::max((charged_ ? open_ + static_cast<long long>(i) * ext_ : 0LL) + open_ + ext_, -32768LL));
  a.border = border.data();
  avx512::fill_many(a);
#endif
}

}  // namespace velk::striped
