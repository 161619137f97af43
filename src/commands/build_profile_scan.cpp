// Profile search: the database scan of build_profile, FASTLDP_SCOREONLY's
// score computed over vector lanes.  The offset scores of the scoring
// matrix are striped once per iteration (lane r of segment k holds profile
// position r s + k + 1 of s = ceil(NPOS / W) segments), so that one
// sequence residue is s vector steps over one profile row; the gap state
// along the positions crosses from lane to lane in correction sweeps that
// stop as soon as it can no longer raise a cell.  Only maxima are taken,
// so the order of evaluation does not change a value.
//
// Cells never fall below 0 (the diagonal term is clamped there) and the gap
// values are not positive, so a gap state below 0 can never become a cell
// value, nor can anything derived from it: gap states are held at a floor
// far below 0 instead of running off towards the border costs.  With 16-bit
// lanes a best score within 2 x the largest pair score of the 16-bit limit
// could wrap, so the scan stops there and the sequence is scanned again
// with 32-bit lanes.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "commands/build_profile_module.h"
#include "support/vector_lanes.h"

namespace BUILD_PROFILE_MODULE {

namespace {

using v16s = short __attribute__((vector_size(32)));
using v8i = int __attribute__((vector_size(32)));

template <typename E>
struct Lanes;
template <>
struct Lanes<std::int16_t> {
  using V = v16s;
  static constexpr int W = 16;
  static constexpr int FLOOR = -20000;
};
template <>
struct Lanes<int> {
  using V = v8i;
  static constexpr int W = 8;
  static constexpr int FLOOR = -1000000000;
};

template <typename E>
struct ScanFill {
  int seg = 0, len = 0, nrr = 0;
  const int* seq = nullptr;
  const E* prof = nullptr;  // (nrr + 1) striped rows; row 0 for other types
  E g{}, e{};
  E limit{};                // largest cell value from which no sum can leave the lanes' range
  const E* top = nullptr;   // per column j = 0..len: H(0, j) and F(0, j), held at the floor
  const E* topf = nullptr;
  E *Hp, *Hc, *Ep, *Ec;     // columns j - 1 and j, striped
  E* Fs;                    // the gap state along the positions that each cell of column j took
  int best = 0;
};

#define PSCAN_MAX(a, b) ((a) > (b) ? (a) : (b))

template <typename E>
[[gnu::always_inline]] inline void scan_body(ScanFill<E>& f) {
  using V = typename Lanes<E>::V;
  constexpr int W = Lanes<E>::W;
  const int seg = f.seg;
  const std::size_t sw = static_cast<std::size_t>(seg) * W;
  [[maybe_unused]] V down;
  down[0] = W;
  for (int r = 1; r < W; ++r) down[r] = static_cast<E>(r - 1);
  const V g = V{} + f.g, e = V{} + f.e, floor = V{} + static_cast<E>(Lanes<E>::FLOOR), zero = V{};
  V vmax = zero;
  const V limit = V{} + f.limit;
  // Local copies: the stores of the scan could otherwise alias the record.
  E *Hp = f.Hp, *Hc = f.Hc, *Ep = f.Ep, *Ec = f.Ec, *const Fs = f.Fs;
  const E *const prof = f.prof, *const top = f.top, *const topf = f.topf;
  const int* const seq = f.seq;
  const int len = f.len, nrr = f.nrr;
  const E gs = f.g, es = f.e;
  for (int j = 1; j <= len; ++j) {
    const int t = seq[j - 1];
    const E* P = prof + static_cast<std::size_t>(t >= 1 && t <= nrr ? t : 0) * sw;
    // Position 1 of this column continues the top border.
    V diag = LANES_SHIFT(LANES_LOAD(V, Hp + sw - W), V{} + top[j - 1]);
    V F = LANES_SHIFT(floor, PSCAN_MAX(V{} + top[j] + gs, V{} + topf[j]) + es);
    for (int k = 0; k < seg; ++k) {
      const V left = LANES_LOAD(V, Hp + k * W);
      const V Ev = PSCAN_MAX(PSCAN_MAX(LANES_LOAD(V, Ep + k * W), left + g), floor) + e;
      LANES_STORE(Ec + k * W, Ev);
      const V D = PSCAN_MAX(diag + LANES_LOAD(V, P + k * W), zero);
      const V H = PSCAN_MAX(PSCAN_MAX(Ev, D), F);
      LANES_STORE(Hc + k * W, H);
      LANES_STORE(Fs + k * W, F);
      vmax = PSCAN_MAX(vmax, H);
      F = PSCAN_MAX(PSCAN_MAX(H + g, F), floor) + e;
      diag = left;
    }
    // The gap state of each lane's last position enters the next lane.
    for (int sweep = 0; sweep <= W; ++sweep) {
      F = LANES_SHIFT(F, floor);
      bool settled = false;
      for (int k = 0; k < seg; ++k) {
        // Nothing changes from here down where the entering state is no
        // larger than the one this row had, or than opening a gap here.
        V H = LANES_LOAD(V, Hc + k * W);
        const V Fk = LANES_LOAD(V, Fs + k * W);
        if (!LANES_ANY(F > PSCAN_MAX(Fk, H + g))) {
          settled = true;
          break;
        }
        F = PSCAN_MAX(F, Fk);
        LANES_STORE(Fs + k * W, F);
        H = PSCAN_MAX(H, F);
        LANES_STORE(Hc + k * W, H);
        vmax = PSCAN_MAX(vmax, H);
        F = PSCAN_MAX(PSCAN_MAX(H + g, F), floor) + e;
      }
      if (settled) break;
    }
    std::swap(Hp, Hc);
    std::swap(Ep, Ec);
    // A cell can rise by at most the largest pair score per column: stop
    // while the next column cannot yet leave the lanes' range.
    if (LANES_ANY(vmax > limit)) {
      f.best = std::numeric_limits<int>::max();
      return;
    }
  }
  int best = 0;
  for (int r = 0; r < W; ++r) best = std::max(best, static_cast<int>(vmax[r]));
  f.best = best;
}

__attribute__((target_clones("avx2", "default"))) void scan_short(ScanFill<std::int16_t>& f) {
  scan_body<std::int16_t>(f);
}
__attribute__((target_clones("avx2", "default"))) void scan_int(ScanFill<int>& f) { scan_body<int>(f); }

// Sequences the 16-bit lanes could not hold, several at a time in 32-bit
// lanes: each lane fills a sequence of its own, one residue (column) per
// step down the profile positions, with H and E of the column before by
// position in Hs and Es and F carried down; the pair scores of a step are
// gathered lane by lane.  The same floor argument as above: gap states are
// held at FLOOR.  A lane whose best passes the limit gets -1.
struct WideMany {
  const std::int16_t* pssm = nullptr;  // PSSM(1, 1); type r's scores from (r - 1) ld
  std::ptrdiff_t ld = 0;
  int npos = 0, nrr = 0, ioffset = 0, g = 0, e = 0, limit = 0;
  const std::int8_t* res = nullptr;
  const std::size_t* start = nullptr;
  const int* length = nullptr;
  const std::size_t* which = nullptr;  // the sequences to fill
  std::size_t count = 0;
  int* out = nullptr;
};

[[gnu::always_inline]] inline void scan_many_body(const WideMany& a) {
  constexpr int W = 8;
  using V = v8i;
  constexpr int FLOOR = Lanes<int>::FLOOR;
  const int n = a.npos;
  const auto n1 = static_cast<std::size_t>(n) + 1;
  auto held = [](long long v) { return static_cast<int>(std::max(v, static_cast<long long>(FLOOR))); };
  std::vector<int> Hs(n1 * W, 0), Es(n1 * W, 0), sc(n1 * W, 0), hb(n1), eb(n1);
  for (int i = 1; i <= n; ++i) {
    hb[static_cast<std::size_t>(i)] = held(a.g + static_cast<long long>(i) * a.e);
    eb[static_cast<std::size_t>(i)] = held(2LL * a.g + static_cast<long long>(i) * a.e);
  }
  const V g = V{} + a.g, e = V{} + a.e, floor = V{} + FLOOR, zero = V{};
  std::size_t next = 0;
  int seqk[W], pos[W], lane_best[W];
  int active = 0;
  auto take = [&](int l) {
    seqk[l] = -1;
    while (next < a.count && a.length[a.which[next]] <= 0) a.out[a.which[next++]] = 0;
    if (next >= a.count) return;
    seqk[l] = static_cast<int>(next++);
    pos[l] = 0;
    lane_best[l] = 0;
    ++active;
    for (std::size_t i = 1; i < n1; ++i) {
      Hs[i * W + static_cast<std::size_t>(l)] = hb[i];
      Es[i * W + static_cast<std::size_t>(l)] = eb[i];
    }
  };
  for (int l = 0; l < W; ++l) take(l);
  V best = zero;
  alignas(32) int diag0[W], fin[W];
  while (active > 0) {
    for (int l = 0; l < W; ++l) {
      diag0[l] = 0;
      fin[l] = FLOOR;
      int* const s = sc.data() + l;
      if (seqk[l] < 0) {
        for (int i = 1; i <= n; ++i) s[static_cast<std::size_t>(i) * W] = 0;
        continue;
      }
      const std::size_t k = a.which[seqk[l]];
      const int j = pos[l] + 1;
      const int r = a.res[a.start[k] + static_cast<std::size_t>(pos[l])];
      const std::int16_t* const col = r >= 1 && r <= a.nrr ? a.pssm + (r - 1) * a.ld : nullptr;
      for (int i = 1; i <= n; ++i)
        s[static_cast<std::size_t>(i) * W] = col ? a.ioffset + col[i - 1] : 0;
      // H(0, j - 1) on the diagonal of position 1; F entering it.
      diag0[l] = j > 1 ? held(a.g + static_cast<long long>(j - 1) * a.e) : 0;
      fin[l] = std::max(held(a.g + static_cast<long long>(j) * a.e) + a.g, held(2LL * a.g + static_cast<long long>(j) * a.e)) +
               a.e;
    }
    V diag = LANES_LOAD(V, diag0), F = LANES_LOAD(V, fin);
    for (std::size_t i = 1; i < n1; ++i) {
      const V left = LANES_LOAD(V, &Hs[i * W]);
      const V Ev = PSCAN_MAX(PSCAN_MAX(LANES_LOAD(V, &Es[i * W]), left + g), floor) + e;
      LANES_STORE(&Es[i * W], Ev);
      const V D = PSCAN_MAX(diag + LANES_LOAD(V, &sc[i * W]), zero);
      const V H = PSCAN_MAX(PSCAN_MAX(Ev, D), F);
      LANES_STORE(&Hs[i * W], H);
      best = PSCAN_MAX(best, H);
      F = PSCAN_MAX(PSCAN_MAX(H + g, F), floor) + e;
      diag = left;
    }
    for (int l = 0; l < W; ++l) {
      if (seqk[l] < 0) continue;
      lane_best[l] = std::max(lane_best[l], static_cast<int>(best[l]));
      best[l] = 0;
      const std::size_t k = a.which[seqk[l]];
      // A cell rises by at most the largest pair score per column: stop
      // while the next column cannot yet leave the range.
      if (lane_best[l] > a.limit) {
        a.out[k] = -1;
      } else if (++pos[l] < a.length[k]) {
        continue;
      } else {
        a.out[k] = lane_best[l];
      }
      --active;
      take(l);
    }
  }
}

// Compiled for each instruction set; the widest the lanes in use allow is
// taken (velk::striped::lanes(), which tests narrow to reach the others).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx512f"))) void scan_many_avx512(const WideMany& a) { scan_many_body(a); }
__attribute__((target("avx2"))) void scan_many_avx2(const WideMany& a) { scan_many_body(a); }
#endif
void scan_many_plain(const WideMany& a) { scan_many_body(a); }

void scan_many_int(const WideMany& a) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  const int w = velk::striped::lanes();
  if (w >= 32) return scan_many_avx512(a);
  if (w >= 16) return scan_many_avx2(a);
#endif
  scan_many_plain(a);
}

template <typename V>
void at_least(V& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

}  // namespace

FastldpProfile::FastldpProfile(const velk::FArray<std::int16_t, 2>& PSSM, int npos, int nrr, int ioffset, int igap1,
                               int igap2)
    : pssm_(&PSSM), npos_(npos), nrr_(nrr), ioffset_(ioffset), g_(igap1), e_(igap2) {
  seg16_ = std::max(1, (npos + 15) / 16);
  seg8_ = std::max(1, (npos + 7) / 8);
  long long smax = 0;
  for (int i = 1; i <= npos; ++i)
    for (int r = 1; r <= nrr; ++r) smax = std::max(smax, std::llabs(static_cast<long long>(ioffset) + PSSM(i, r)));
  smax_ = smax;
  // Gap values above 0 break the floor argument; such scans and values
  // beyond 32-bit lanes go to the plain routine.
  lanes_ = npos > 0 && nrr > 0 && igap1 <= 0 && igap2 <= 0 && igap1 > -1000000 && igap2 > -1000000 && smax < 1000000;
  narrow_ = lanes_ && igap1 > -2000 && igap2 > -2000 && smax < 2000;
  if (!lanes_) return;
  auto fill = [&](auto& prof, int W, int seg) {
    const std::size_t sw = static_cast<std::size_t>(seg) * W;
    prof.assign(static_cast<std::size_t>(nrr + 1) * sw, 0);
    for (int i = 1; i <= npos; ++i) {
      const std::size_t at = static_cast<std::size_t>((i - 1) % seg) * W + static_cast<std::size_t>((i - 1) / seg);
      for (int r = 1; r <= nrr; ++r)
        prof[static_cast<std::size_t>(r) * sw + at] =
            static_cast<std::remove_reference_t<decltype(prof[0])>>(ioffset + PSSM(i, r));
    }
  };
  fill(prof8_, 8, seg8_);
  if (!narrow_) return;
  fill(prof16_, 16, seg16_);
  std::vector<std::int16_t> rows(static_cast<std::size_t>(nrr + 1) * static_cast<std::size_t>(npos), 0);
  for (int r = 1; r <= nrr; ++r)
    for (int i = 1; i <= npos; ++i)
      rows[static_cast<std::size_t>(r) * static_cast<std::size_t>(npos) + static_cast<std::size_t>(i - 1)] =
          static_cast<std::int16_t>(ioffset + PSSM(i, r));
  striped16_ = velk::striped::Profile16(npos, nrr, rows, igap1, igap2, true);
}

template <typename E>
int FastldpProfile::run(std::span<const int> seq) const {
  constexpr int W = Lanes<E>::W;
  thread_local std::vector<E> H0, H1, E0, E1, Fs, top, topf;
  const int len = static_cast<int>(seq.size());
  const int seg = W == 16 ? seg16_ : seg8_;
  const std::size_t sw = static_cast<std::size_t>(seg) * W;
  for (auto* v : {&H0, &H1, &E0, &E1, &Fs}) at_least(*v, sw);
  for (auto* v : {&top, &topf}) at_least(*v, static_cast<std::size_t>(len) + 1);
  auto held = [](long long v) { return static_cast<E>(std::max(v, static_cast<long long>(Lanes<E>::FLOOR))); };
  // Borders: H(i, 0) = g + i e and E(i, 0) = 2g + i e; H(0, j) = g + j e and
  // F(0, j) = 2g + j e; H(0, 0) = 0.
  for (int i = 1; i <= seg * W; ++i) {
    const std::size_t at = static_cast<std::size_t>((i - 1) % seg) * W + static_cast<std::size_t>((i - 1) / seg);
    H0[at] = held(g_ + static_cast<long long>(i) * e_);
    E0[at] = held(2LL * g_ + static_cast<long long>(i) * e_);
  }
  top[0] = 0;
  topf[0] = 0;
  for (int j = 1; j <= len; ++j) {
    top[static_cast<std::size_t>(j)] = held(g_ + static_cast<long long>(j) * e_);
    topf[static_cast<std::size_t>(j)] = held(2LL * g_ + static_cast<long long>(j) * e_);
  }
  ScanFill<E> f;
  f.seg = seg;
  f.len = len;
  f.nrr = nrr_;
  f.seq = seq.data();
  f.g = static_cast<E>(g_);
  f.e = static_cast<E>(e_);
  f.top = top.data();
  f.topf = topf.data();
  f.Hp = H0.data();
  f.Hc = H1.data();
  f.Ep = E0.data();
  f.Ec = E1.data();
  f.Fs = Fs.data();
  f.limit = static_cast<E>(std::min<long long>(std::numeric_limits<E>::max() - 2 * smax_ - 1,
                                                std::numeric_limits<int>::max() / 2));
  if constexpr (W == 16) {
    f.prof = prof16_.data();
    scan_short(f);
  } else {
    f.prof = prof8_.data();
    scan_int(f);
  }
  return f.best;
}

int FastldpProfile::score(std::span<const int> seq, bool allow_narrow) const {
  if (!lanes_ || seq.empty()) {
    int s = 0;
    FASTLDP_SCOREONLY(*pssm_, seq, npos_, static_cast<int>(seq.size()), g_, e_, nrr_, ioffset_, s);
    return s;
  }
  if (allow_narrow && narrow_) {
    if (striped16_.usable()) {
      const int s = striped16_.best(seq);
      if (s >= 0) return s;
    } else {
      const int s = run<std::int16_t>(seq);
      if (s != std::numeric_limits<int>::max()) return s;
    }
  }
  const int s = run<int>(seq);
  if (s != std::numeric_limits<int>::max()) return s;
  int plain = 0;
  FASTLDP_SCOREONLY(*pssm_, seq, npos_, static_cast<int>(seq.size()), g_, e_, nrr_, ioffset_, plain);
  return plain;
}

void FastldpProfile::score_many(std::span<const std::int8_t> res, std::span<const std::size_t> start,
                                std::span<const int> length, std::span<int> out) const {
  const std::size_t count = std::min({start.size(), length.size(), out.size()});
  const bool many = lanes_ && narrow_ && striped16_.usable();
  if (many) {
    striped16_.best_many(res, start.first(count), length.first(count), out.first(count));
    // What the 16-bit lanes could not hold, in 32-bit lanes.
    std::vector<std::size_t> wide;
    for (std::size_t k = 0; k < count; ++k)
      if (out[k] < 0) wide.push_back(k);
    if (!wide.empty()) {
      WideMany a;
      a.pssm = &(*pssm_)(1, 1);
      a.ld = pssm_->extent(1);
      a.npos = npos_;
      a.nrr = nrr_;
      a.ioffset = ioffset_;
      a.g = g_;
      a.e = e_;
      a.limit = static_cast<int>(std::numeric_limits<int>::max() / 2 - 2 * smax_ - 1);
      a.res = res.data();
      a.start = start.data();
      a.length = length.data();
      a.which = wide.data();
      a.count = wide.size();
      a.out = out.data();
      scan_many_int(a);
    }
  }
  std::vector<int> seq;
  for (std::size_t k = 0; k < count; ++k) {
    // What the 16-bit lanes could not hold, or everything without them.
    if (many && out[k] >= 0) continue;
    seq.resize(static_cast<std::size_t>(std::max(length[k], 0)));
    for (std::size_t r = 0; r < seq.size(); ++r) seq[r] = res[start[k] + r];
    out[k] = score(seq, !many);
  }
}

}  // namespace BUILD_PROFILE_MODULE
