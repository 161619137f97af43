// Pseudo-random number generators with their process-wide state.  The
// integer arithmetic is that of 32-bit generators; products and sums that
// could leave the 32-bit range for unusual seeds are formed in 64 bits, so
// the streams of ordinary seeds are unchanged and no seed overflows.
#include "routines/ranlib_routines.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "support/stop.h"

namespace RANLIB_ROUTINES {

namespace {

using i64 = std::int64_t;

// Truncating remainder (sign of the dividend), as the generators use.
inline i64 rem(i64 a, i64 b) { return a % b; }

// --- RAN3: Knuth's subtractive generator. ---------------------------------
constexpr i64 MBIG = 1000000000;
constexpr i64 MSEED = 161803398;
constexpr float FAC3 = 1.0e-9f;

struct Ran3State {
  bool started = false;
  std::array<i64, 56> ma{};  // ma[1..55]
  int inext = 0;
  int inextp = 0;
} g_ran3;

// --- RAN1: three congruential generators and a shuffle table. -------------
constexpr i64 M1 = 259200, IA1 = 7141, IC1 = 54773;
constexpr float RM1 = 3.8580247e-6f;
constexpr i64 M2 = 134456, IA2 = 8121, IC2 = 28411;
constexpr float RM2 = 7.4373775e-6f;
constexpr i64 M3 = 243000, IA3 = 4561, IC3 = 51349;

struct Ran1State {
  bool started = false;
  i64 ix1 = 0, ix2 = 0, ix3 = 0;
  std::array<float, 98> r{};  // r[1..97]
} g_ran1;

// --- RAN2 and IRAN1: one congruential generator and a shuffle table. ------
constexpr i64 M = 714025, IA = 1366, IC = 150889;
constexpr float RM = 1.4005112e-6f;

struct Ran2State {
  bool started = false;
  i64 iy = 0;
  std::array<i64, 98> ir{};  // ir[1..97]
};
Ran2State g_ran2, g_iran1;

// --- RAN4 and IRAN2: the single congruential generator of RAN1's second.
constexpr i64 M4 = 134456, IA4 = 8121, IC4 = 28411;

// --- RAN6: multiplicative generator with a 256-entry table. --------------
struct Ran6State {
  bool started = false;
  std::array<float, 257> table{};  // table[1..256]
} g_ran6;

// Start and draw of RAN2's generator, shared by RAN2 and IRAN1 over their
// separate states.  Returns the drawn table value iy.
i64 draw_shuffled(Ran2State& st, int& idum, const char* stop_text) {
  i64 id = idum;
  if (!st.started || id < 0) {
    st.started = true;
    id = rem(IC - id, M);
    for (int j = 1; j <= 97; ++j) {
      id = rem(IA * id + IC, M);
      st.ir[j] = id;
    }
    id = rem(IA * id + IC, M);
    st.iy = id;
  }
  const i64 j = 1 + (97 * st.iy) / M;
  if (j > 97 || j < 1) velk::fixed_stop(stop_text);
  st.iy = st.ir[static_cast<std::size_t>(j)];
  id = rem(IA * id + IC, M);
  st.ir[static_cast<std::size_t>(j)] = id;
  idum = static_cast<int>(id);
  return st.iy;
}

}  // namespace

float RAN3(int& idum) {
  auto& st = g_ran3;
  // 1. Start: fill the table from the seed and warm it up four times.
  if (!st.started || idum < 0) {
    st.started = true;
    i64 mj = rem(MSEED - std::llabs(static_cast<i64>(idum)), MBIG);
    // A seed above MSEED in size gives a negative start; fold it into the
    // generator's range as every later value is folded.
    if (mj < 0) mj += MBIG;
    st.ma[55] = mj;
    i64 mk = 1;
    for (int i = 1; i <= 54; ++i) {
      const int ii = static_cast<int>(rem(21 * i, 55));
      st.ma[ii] = mk;
      mk = mj - mk;
      if (mk < 0) mk += MBIG;
      mj = st.ma[ii];
    }
    for (int k = 1; k <= 4; ++k)
      for (int i = 1; i <= 55; ++i) {
        st.ma[i] -= st.ma[1 + rem(i + 30, 55)];
        if (st.ma[i] < 0) st.ma[i] += MBIG;
      }
    st.inext = 0;
    st.inextp = 31;
    idum = 1;
  }
  // 2. Draw.
  if (++st.inext == 56) st.inext = 1;
  if (++st.inextp == 56) st.inextp = 1;
  i64 mj = st.ma[st.inext] - st.ma[st.inextp];
  if (mj < 0) mj += MBIG;
  st.ma[st.inext] = mj;
  return static_cast<float>(mj) * FAC3;
}

float RAN1(int& idum) {
  auto& st = g_ran1;
  // 1. Start: seed the three generators and fill the table.
  if (!st.started || idum < 0) {
    st.started = true;
    st.ix1 = rem(IC1 - static_cast<i64>(idum), M1);
    st.ix1 = rem(IA1 * st.ix1 + IC1, M1);
    st.ix2 = rem(st.ix1, M2);
    st.ix1 = rem(IA1 * st.ix1 + IC1, M1);
    st.ix3 = rem(st.ix1, M3);
    for (int j = 1; j <= 97; ++j) {
      st.ix1 = rem(IA1 * st.ix1 + IC1, M1);
      st.ix2 = rem(IA2 * st.ix2 + IC2, M2);
      st.r[j] = (static_cast<float>(st.ix1) + static_cast<float>(st.ix2) * RM2) * RM1;
    }
    idum = 1;
  }
  // 2. Draw: the third generator picks the slot.
  st.ix1 = rem(IA1 * st.ix1 + IC1, M1);
  st.ix2 = rem(IA2 * st.ix2 + IC2, M2);
  st.ix3 = rem(IA3 * st.ix3 + IC3, M3);
  const i64 j = 1 + (97 * st.ix3) / M3;
  if (j > 97 || j < 1) velk::fixed_stop("ran1__E>");
  const auto k = static_cast<std::size_t>(j);
  const float result = st.r[k];
  st.r[k] = (static_cast<float>(st.ix1) + static_cast<float>(st.ix2) * RM2) * RM1;
  return result;
}

float RAN2(int& idum) { return static_cast<float>(draw_shuffled(g_ran2, idum, "ran2__E>")) * RM; }

int IRAN1(int& idum, int lo, int hi) {
  const i64 iy = draw_shuffled(g_iran1, idum, "iran1__E>");
  return static_cast<int>(lo + (iy * (static_cast<i64>(hi) - lo + 1)) / M);
}

float RAN4(int& idum) {
  idum = static_cast<int>(rem(IA4 * static_cast<i64>(idum) + IC4, M4));
  // A negative seed leaves a negative remainder; the state is brought into
  // [0, M4) so that the number lies in [0, 1) as promised.
  if (idum < 0) idum += static_cast<int>(M4);
  return static_cast<float>(idum) / static_cast<float>(M4);
}

int IRAN2(int& idum, int lo, int hi) {
  idum = static_cast<int>(rem(IA4 * static_cast<i64>(idum) + IC4, M4));
  return static_cast<int>(lo + (static_cast<i64>(idum) * (static_cast<i64>(hi) - lo + 1)) / M4);
}

float RAN6(int& idum) {
  auto& st = g_ran6;
  // 1. Start: fill the table from the seed; idum itself is left alone.
  if (!st.started || idum < 0) {
    st.started = true;
    i64 b = std::llabs(static_cast<i64>(idum));
    for (int k = 1; k <= 256; ++k) {
      b = rem(IA4 * b + IC4, M4);
      st.table[k] = static_cast<float>(b) / static_cast<float>(M4);
    }
  }
  // 2. Draw: the 32-bit product with its sign bit cleared; its top 8 bits
  // pick the slot.
  const std::uint32_t prod = static_cast<std::uint32_t>(idum) * 32771u;
  const std::uint32_t next = prod & 0x7fffffffu;
  idum = static_cast<int>(next);
  const std::size_t k = 1 + (next >> 23);
  const float result = st.table[k];
  st.table[k] = static_cast<float>(next) * 4.656612e-10f;
  return result;
}

float RAN21(int& idum) {
  float x1, x2, r;
  do {
    x1 = 2.0f * RAN3(idum) - 1.0f;
    x2 = 2.0f * RAN3(idum) - 1.0f;
    r = x1 * x1 + x2 * x2;
  } while (r >= 1.0f || r == 0.0f);
  return x1 * std::sqrt(-2.0f * std::log(r) / r);
}

float RAN22(int& idum, float mean, float sd, float min, float max) {
  float g = mean + sd * RAN21(idum);
  if (g < min) g = min;
  if (g > max) g = max;
  return g;
}

float RAN23(float sd, int& idum) {
  const float u1 = RAN6(idum);
  const float u2 = RAN6(idum);
  return sd * std::sqrt(-2.0f * std::log(u1)) * std::cos(6.283185f * u2);
}

}  // namespace RANLIB_ROUTINES
