// The choice of the kernels' instruction set: the processor's features, read
// once, and the VELK_ISA override.
#include "support/instruction_sets.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

namespace {

// Where VELK_ISA_DISPATCH is 0 the two wide cases are compiled out, so avx2 and avx512 fall to the
// default and only baseline is supported.
bool supported(IsaPath p) {
  switch (p) {
    case IsaPath::baseline:
      return true;
#if VELK_ISA_DISPATCH
    // The processor's features as the compiler's run-time library reads
    // them, which also checks that the operating system saves the wide
    // registers.
    case IsaPath::avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case IsaPath::avx512:
      // Asking for avx2 first also runs __builtin_cpu_init, and covers the FMA and BMI sets that
      // VELK_TARGET_AVX512 turns on as well.
      return supported(IsaPath::avx2) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512cd");
#endif
    default:
      return false;
  }
}

// Steps down one enum value at a time, so the values must stay consecutive and ordered by width:
// with AVX2 but no AVX-512, 2 becomes 1 and stops there. Baseline ends the loop.
IsaPath widest_up_to(IsaPath p) {
  while (p != IsaPath::baseline && !supported(p)) p = static_cast<IsaPath>(static_cast<int>(p) - 1);
  return p;
}

IsaPath first_choice() {
  const IsaPath widest = widest_up_to(IsaPath::avx512);
  const char* want = std::getenv("VELK_ISA");
  if (want == nullptr || *want == '\0') return widest;
  for (const IsaPath p : ISA_PATHS)
    if (std::strcmp(want, isa_name(p)) == 0) {
      const IsaPath got = widest_up_to(p);
      if (got != p)
        std::fprintf(stderr, "VELK_ISA=%s: this processor cannot run it; the %s path is taken\n", want,
                     isa_name(got));
      return got;
    }
  std::fprintf(stderr, "VELK_ISA=%s: unknown (baseline, avx2 or avx512); the %s path is taken\n", want,
               isa_name(widest));
  return widest;
}

// -1 until the first call chooses.
std::atomic<int> current{-1};

}  // namespace

// first_choice compares VELK_ISA with these strings exactly, case included.
const char* isa_name(IsaPath p) {
  switch (p) {
    case IsaPath::avx2:
      return "avx2";
    case IsaPath::avx512:
      return "avx512";
    default:
      return "baseline";
  }
}

bool isa_available(IsaPath p) { return supported(p); }

IsaPath isa_path() {
  int c = current.load(std::memory_order_relaxed);
  if (c < 0) {
    int unset = -1;
    const int chosen = static_cast<int>(first_choice());
    // When threads race on the first call, one exchange succeeds; a loser finds the stored value
    // in unset and returns that, so a path set meanwhile is kept.
    c = current.compare_exchange_strong(unset, chosen) ? chosen : unset;
  }
  return static_cast<IsaPath>(c);
}

// A path stored before the first isa_path call means VELK_ISA is not read.
bool set_isa_path(IsaPath p) {
  if (!supported(p)) return false;
  current.store(static_cast<int>(p), std::memory_order_relaxed);
  return true;
}

}  // namespace velk
