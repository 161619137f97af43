// Instruction sets of the hot numerical kernels, chosen when the program
// runs: a kernel is compiled once per set (baseline x86-64, AVX2 with FMA,
// AVX-512) and each call takes the path of the processor's widest set, or
// the one the environment variable VELK_ISA names (baseline, avx2, avx512).
// Every path computes the same operations in the same order (floating-point
// contraction is off throughout), so results agree bit for bit; only the
// vector width differs.
#pragma once

namespace velk {

enum class IsaPath : int { baseline = 0, avx2 = 1, avx512 = 2 };
inline constexpr IsaPath ISA_PATHS[] = {IsaPath::baseline, IsaPath::avx2, IsaPath::avx512};

// The name of a path, as VELK_ISA writes it.
const char* isa_name(IsaPath p);

// True when this processor (and its operating system) can run path p.
bool isa_available(IsaPath p);

// The path the kernels take now: the one chosen at the first call (VELK_ISA
// if set and available, else the widest available; an unknown name or an
// unavailable set is reported once on standard error and replaced by the
// widest available set not above it), unless set_isa_path changed it.
IsaPath isa_path();

// Makes the kernels take path p (tests and benchmarks); false, and no
// change, when this processor cannot run it.
bool set_isa_path(IsaPath p);

}  // namespace velk

// Function attributes of the kernel copies: the extra instruction sets of a
// path.  A copy calls the kernel's body, which is inlined into it and so
// compiled for the path's set; everything else stays baseline code.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELK_ISA_DISPATCH 1
#define VELK_TARGET_AVX2 __attribute__((target("avx,avx2,fma,bmi,bmi2,popcnt")))
#define VELK_TARGET_AVX512 \
  __attribute__((target("avx,avx2,fma,bmi,bmi2,popcnt,avx512f,avx512vl,avx512bw,avx512dq,avx512cd")))
#else
#define VELK_ISA_DISPATCH 0
#define VELK_TARGET_AVX2
#define VELK_TARGET_AVX512
#endif
