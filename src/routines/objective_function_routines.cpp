// OBJECTIVE_FUNCTION_ROUTINES: preparation and evaluation of the objective
// function (restraint terms, dynamic pair terms, solvent and symmetry terms)
// and its gradient.
#include "routines/objective_function_routines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/lib_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/sched_common.h"
#include "definitions/special_common.h"
#include "definitions/symmetry_common.h"
#include "routines/alloc_routines.h"
#include "routines/check_routines.h"
#include "routines/e_binormal_module.h"
#include "routines/e_coulomb_module.h"
#include "routines/e_cosine_module.h"
#include "routines/e_gauss_module.h"
#include "routines/e_harmonic_module.h"
#include "routines/e_lennard_module.h"
#include "routines/e_spline_module.h"
#include "routines/e_symmetry_module.h"
#include "routines/features_routines.h"
#include "routines/counted_messages.h"
#include "routines/io_routines.h"
#include "routines/nonb_pairs_routines.h"
#include "routines/pseudo_atoms_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/restraint_routines.h"
#include "support/instruction_sets.h"
#include "support/scratch.h"

namespace OBJECTIVE_FUNCTION_ROUTINES {

namespace {

using IO_ROUTINES::WRTMSG;

template <typename T, int R>
std::span<T> sp(velk::FArray<T, R>& a) { return {a.data(), a.size()}; }
template <typename T, int R>
std::span<const T> csp(const velk::FArray<T, R>& a) { return {a.data(), a.size()}; }

// Bucket depth of the excluded-pair hash.
constexpr int MAXBCK = 4;
// Coulomb numerator (kcal A / (mol e^2) times 4 pi) and 4 pi.
constexpr float COULOMB_NUMERATOR = 4170.0444f;
constexpr float FOUR_PI = 12.566371f;
// Switching intervals: the shortest accepted, its repair and the width floor.
constexpr float SWITCH_MIN = 1e-6f, SWITCH_REPAIR = 0.5f, SWITCH_FLOOR = 0.01f;
constexpr float RADIUS_MIN = 1e-4f;
constexpr float SHIFT_FORCE = 8.5e37f;

float scale(int group, int step) { return SCHED_COMMON::SCALN(group, step); }

// Repairs a too short switching interval and returns the two factors.
void switching(float ron, float& roff, float& f3, float& f6) {
  if (roff - ron < SWITCH_MIN) {
    roff = ron + SWITCH_REPAIR;
    WRTMSG(205, "preppdf", {.R1 = roff});
  }
  const float d = std::max(roff - ron, SWITCH_FLOOR);
  f3 = 1.0f / (d * d * d);
  f6 = 6.0f / (d * d * d);
}

// Adds g times the derivatives of the distance r of atoms i and j (0-based,
// u = rj - ri) to their gradient, the one arithmetic of every distance term's gradient.
inline void push_distance(float g, int i, int j, float r, float ux, float uy, float uz, float* dvx, float* dvy,
                          float* dvz) {
  float ex = 0.0f, ey = 0.0f, ez = 0.0f;
  if (!(std::fabs(r) < 1e-15f)) {
    const float q = 1.0f / r;
    ex = q * -ux;
    ey = q * -uy;
    ez = q * -uz;
  }
  dvx[i] += g * ex;
  dvy[i] += g * ey;
  dvz[i] += g * ez;
  dvx[j] += g * (-1.0f * ex);
  dvy[j] += g * (-1.0f * ey);
  dvz[j] += g * (-1.0f * ez);
}

// Forms 1-3 (lower bound, upper bound, harmonic) on the distance of two
// atoms, the soft-sphere term of one pair (and the arithmetic of the
// batches below, the bulk of a model's restraints and pairs), computed in
// place: the float arithmetic of the general path through FEATPDF2
// (distance, difference, gate, reduced deviation, spread of the
// derivative), without its per-restraint dispatch and work arrays, except
// that the deviation is multiplied by the reciprocal of the standard
// deviation where the form routines divide by it (a few units in the last
// place apart).
// side -1: lower bound, +1: upper bound, 0: harmonic; rsd is 1 / the
// standard deviation.  Coordinates and gradient are 0-based arrays; a and b
// are 1-based atom numbers.
inline float bound_distance(bool D, int side, float S, int a, int b, float mean, float rsd, const float* x,
                            const float* y, const float* z, float* dvx, float* dvy, float* dvz) {
  --a;
  --b;
  const float ux = x[b] - x[a], uy = y[b] - y[a], uz = z[b] - z[a];
  const float r = std::sqrt(ux * ux + uy * uy + uz * uz);
  const float d = r - mean;
  if ((side < 0 && d >= 0.0f) || (side > 0 && d <= 0.0f)) return 0.0f;
  const float zr = d * rsd;
  if (D) {
    // The derivative of r by atom a is (ra - rb) / r, zero for coincident atoms.
    push_distance(S * RESTRAINT_ROUTINES::RT * zr * rsd, a, b, r, ux, uy, uz, dvx, dvy, dvz);
  }
  return S * RESTRAINT_ROUTINES::RT * zr * zr / 2.0f;
}

// Distance runs at least this long take the interleaved path: packing the
// coordinates and gradient costs a pass over the atoms.
constexpr std::size_t LONG_RUN = 4096;

// Four floats in one register: an atom's x, y, z and an unused 0.
typedef float v4 __attribute__((vector_size(16)));

// A batch of distance bounds and harmonic terms (static restraints or
// soft-sphere pairs), evaluated together: the atoms' differences are
// gathered first, then every term's distance, gate, energy and gradient
// factors are computed in one straight loop without branches, which the
// compiler vectorises (square roots and divisions of several terms at
// once), and last the gradients are added in list order.  Each term gets
// exactly bound_distance's arithmetic; the caller adds the energies in list
// order.  The terms' atoms (0-based), sides, means and reciprocal standard
// deviations are read through a, b, side, mean and rsd: the packed
// distance arrays for restraints, the batch's own arrays for pairs.  side
// as for bound_distance, and OFF for a term that is zero (a soft-sphere
// pair of an atom without a sphere).
struct DistanceBatch {
  static constexpr std::size_t N = 64;
  static constexpr std::int32_t OFF = 2;
  const std::int32_t *a = nullptr, *b = nullptr, *side = nullptr;
  const float *mean = nullptr, *rsd = nullptr;
  float s_all = 0.0f;
  alignas(64) float S[N], ux[N], uy[N], uz[N];
  alignas(64) float t[N], gx[N], gy[N], gz[N];
  v4 gv[N];
  std::int32_t on[N];
  std::int32_t own_a[N], own_b[N], own_side[N];
  float own_mean[N], own_rsd[N];

  // The terms of the packed distance arrays from entry dk on.
  void point(const OPT_COMMON::PackedDistances& dist, std::size_t dk) {
    a = &dist.a[dk];
    b = &dist.b[dk];
    side = &dist.side[dk];
    mean = &dist.mean[dk];
    rsd = &dist.rsd[dk];
  }

  // The differences of the first m terms' atoms.
  void gather(std::size_t m, const float* x, const float* y, const float* z) {
    for (std::size_t k = 0; k < m; ++k) {
      const int i = a[k], j = b[k];
      ux[k] = x[j] - x[i];
      uy[k] = y[j] - y[i];
      uz[k] = z[j] - z[i];
    }
  }

  // v, or +0 where mask is zero.
  static float keep(float v, std::uint32_t mask) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) & mask);
  }

  // Energies of the first m terms into t and, when D, the gradient of atom
  // a (g times the derivative of r) into gx, gy, gz; on[k] is zero for a
  // term outside its gate (no energy, no gradient).  Every value is
  // computed and the unwanted ones masked to +0 (bound_distance's zeros):
  // the compiler vectorises no loop that selects between floats while the
  // floating-point exceptions must be kept.
  // With U, every term's factor is s_all instead of S[k] (a batch of one
  // group: the factors need no look-up).
  // The loop is compiled once per instruction set (evaluate_baseline,
  // evaluate_avx2 and evaluate_avx512 below), and evaluate takes the path
  // chosen for this processor.
  template <bool D, bool U = false>
  void evaluate(std::size_t m);
  template <bool D, bool U>
  [[gnu::always_inline]] inline void evaluate_lanes(std::size_t m) {
    const std::int32_t* __restrict sd = side;
    const float *__restrict mn = mean, *__restrict rs = rsd;
    const float su = s_all;
    for (std::size_t k = 0; k < m; ++k) {
      const float fk = U ? su : S[k];
      const float r = std::sqrt(ux[k] * ux[k] + uy[k] * uy[k] + uz[k] * uz[k]);
      const float d = r - mn[k];
      const std::int32_t sk = sd[k];
      const std::uint32_t off = (sk == OFF) | ((sk < 0) & (d >= 0.0f)) | ((sk == 1) & (d <= 0.0f));
      on[k] = static_cast<std::int32_t>(1u - off);
      const float zr = d * rs[k];
      t[k] = keep(fk * RESTRAINT_ROUTINES::RT * zr * zr / 2.0f, off - 1u);
      if (D) {
        const float g = fk * RESTRAINT_ROUTINES::RT * zr * rs[k];
        // The derivative of r by atom a is (ra - rb) / r, zero for
        // coincident atoms.
        const std::uint32_t apart = std::fabs(r) < 1e-15f ? 0u : ~0u;
        const float q = 1.0f / r;
        gx[k] = g * keep(q * -ux[k], apart);
        gy[k] = g * keep(q * -uy[k], apart);
        gz[k] = g * keep(q * -uz[k], apart);
      }
    }
  }

  // Adds the gradients of the first m terms in list order; atom b gets the
  // negated gradient of atom a, g (-1 ex) being exactly -(g ex).  Terms
  // that follow each other often share their first atom (restraints sorted
  // by atom): its gradient is held in registers while it is the same,
  // which adds the same values in the same order but spares a chain of
  // loads and stores through memory from one term to the next.  Each
  // term's energy is handed to add(k, t) in the same loop, so that the
  // chain of the energy sum overlaps the gradient's work.
  template <typename Add>
  void scatter(std::size_t m, float* dvx, float* dvy, float* dvz, Add add) const {
    int held = a[0];
    float hx = dvx[held], hy = dvy[held], hz = dvz[held];
    for (std::size_t k = 0; k < m; ++k) {
      add(k, t[k]);
      if (!on[k]) continue;
      const int i = a[k], j = b[k];
      if (i != held) {
        dvx[held] = hx;
        dvy[held] = hy;
        dvz[held] = hz;
        held = i;
        hx = dvx[i];
        hy = dvy[i];
        hz = dvz[i];
      }
      hx += gx[k];
      hy += gy[k];
      hz += gz[k];
      if (j == held) {
        hx -= gx[k];
        hy -= gy[k];
        hz -= gz[k];
      } else {
        dvx[j] -= gx[k];
        dvy[j] -= gy[k];
        dvz[j] -= gz[k];
      }
    }
    dvx[held] = hx;
    dvy[held] = hy;
    dvz[held] = hz;
  }

  // The interleaved forms of gather and scatter, for long runs: atom i's
  // coordinates at P[i] and its gradient at GR[i] (x, y, z, 0), so that an
  // atom costs one load (and one store) instead of three.  The arithmetic
  // and its order are those of gather and scatter.
  [[gnu::always_inline]] inline void gather(std::size_t m, const v4* P) {
    std::size_t k = 0;
    // Four terms at a time, their differences turned from rows (x, y, z,
    // 0) into the columns ux, uy, uz.
    for (; k + 4 <= m; k += 4) {
      const v4 d0 = P[b[k]] - P[a[k]], d1 = P[b[k + 1]] - P[a[k + 1]];
      const v4 d2 = P[b[k + 2]] - P[a[k + 2]], d3 = P[b[k + 3]] - P[a[k + 3]];
      const v4 xy01 = __builtin_shufflevector(d0, d1, 0, 4, 1, 5), xy23 = __builtin_shufflevector(d2, d3, 0, 4, 1, 5);
      const v4 z01 = __builtin_shufflevector(d0, d1, 2, 6, 2, 6), z23 = __builtin_shufflevector(d2, d3, 2, 6, 2, 6);
      store(ux + k, __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5));
      store(uy + k, __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7));
      store(uz + k, __builtin_shufflevector(z01, z23, 0, 1, 4, 5));
    }
    for (; k < m; ++k) {
      const v4 d = P[b[k]] - P[a[k]];
      ux[k] = d[0];
      uy[k] = d[1];
      uz[k] = d[2];
    }
  }
  static void store(float* p, v4 v) { std::memcpy(p, &v, sizeof v); }
  static v4 load(const float* p) {
    v4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  // The gradients gx, gy, gz of the first m terms as rows (x, y, z, 0) in gv.
  [[gnu::always_inline]] inline void rows(std::size_t m) {
    const v4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    std::size_t k = 0;
    for (; k + 4 <= m; k += 4) {
      const v4 x = load(gx + k), y = load(gy + k), z = load(gz + k);
      const v4 xy01 = __builtin_shufflevector(x, y, 0, 4, 1, 5), xy23 = __builtin_shufflevector(x, y, 2, 6, 3, 7);
      const v4 z01 = __builtin_shufflevector(z, zero, 0, 4, 1, 5), z23 = __builtin_shufflevector(z, zero, 2, 6, 3, 7);
      gv[k] = __builtin_shufflevector(xy01, z01, 0, 1, 4, 5);
      gv[k + 1] = __builtin_shufflevector(xy01, z01, 2, 3, 6, 7);
      gv[k + 2] = __builtin_shufflevector(xy23, z23, 0, 1, 4, 5);
      gv[k + 3] = __builtin_shufflevector(xy23, z23, 2, 3, 6, 7);
    }
    for (; k < m; ++k) gv[k] = v4{gx[k], gy[k], gz[k], 0.0f};
  }
  // (gv must hold the terms' gradients: rows.)
  template <typename Add>
  [[gnu::always_inline]] inline void scatter(std::size_t m, v4* GR, Add add) const {
    int held = a[0];
    v4 h = GR[held];
    for (std::size_t k = 0; k < m; ++k) {
      add(k, t[k]);
      if (!on[k]) continue;
      const int i = a[k], j = b[k];
      if (i != held) {
        GR[held] = h;
        held = i;
        h = GR[i];
      }
      const v4 g = gv[k];
      h += g;
      if (j == held)
        h -= g;
      else
        GR[j] -= g;
    }
    GR[held] = h;
  }

  // The first m terms: their energies handed to add(k, t) in list order,
  // and when D their gradients added.
  template <typename Add>
  void run(bool D, std::size_t m, const float* x, const float* y, const float* z, float* dvx, float* dvy,
           float* dvz, Add add) {
    gather(m, x, y, z);
    if (D) {
      evaluate<true>(m);
      scatter(m, dvx, dvy, dvz, add);
    } else {
      evaluate<false>(m);
      for (std::size_t k = 0; k < m; ++k) add(k, t[k]);
    }
  }
};

// A long run of n distance terms with derivatives, from entry dk of the
// packed distance arrays on, a batch at a time on the interleaved copies
// of the coordinates (P) and the gradient (GR); each batch's energies are
// handed to the adder that add_terms makes for its groups.  A batch of one
// group takes its factor once.
template <typename AddTerms>
[[gnu::always_inline]] inline void interleaved_run_lanes(DistanceBatch& batch, const OPT_COMMON::PackedDistances& dist,
                                                         std::size_t dk, std::size_t n, const float* factor,
                                                         const v4* P, v4* GR, AddTerms add_terms) {
  for (std::size_t done_terms = 0; done_terms < n;) {
    const std::size_t m = std::min<std::size_t>(n - done_terms, DistanceBatch::N);
    batch.point(dist, dk);
    const std::int32_t* group = &dist.group[dk];
    std::int32_t mixed = 0;
    for (std::size_t b = 0; b < m; ++b) mixed |= group[b] ^ group[0];
    batch.gather(m, P);
    if (mixed == 0) {
      batch.s_all = factor[group[0]];
      batch.evaluate_lanes<true, true>(m);
    } else {
      for (std::size_t b = 0; b < m; ++b) batch.S[b] = factor[group[b]];
      batch.evaluate_lanes<true, false>(m);
    }
    batch.rows(m);
    batch.scatter(m, GR, add_terms(group));
    dk += m;
    done_terms += m;
  }
}

// The long run and DistanceBatch::evaluate for each instruction set: the
// same loops, their vectors as wide as the set allows.
template <typename AddTerms>
void interleaved_run_baseline(DistanceBatch& batch, const OPT_COMMON::PackedDistances& dist, std::size_t dk,
                              std::size_t n, const float* factor, const v4* P, v4* GR, AddTerms add_terms) {
  interleaved_run_lanes(batch, dist, dk, n, factor, P, GR, add_terms);
}
template <typename AddTerms>
VELK_TARGET_AVX2 void interleaved_run_avx2(DistanceBatch& batch, const OPT_COMMON::PackedDistances& dist,
                                           std::size_t dk, std::size_t n, const float* factor, const v4* P, v4* GR,
                                           AddTerms add_terms) {
  interleaved_run_lanes(batch, dist, dk, n, factor, P, GR, add_terms);
}
template <typename AddTerms>
VELK_TARGET_AVX512 void interleaved_run_avx512(DistanceBatch& batch, const OPT_COMMON::PackedDistances& dist,
                                               std::size_t dk, std::size_t n, const float* factor, const v4* P,
                                               v4* GR, AddTerms add_terms) {
  interleaved_run_lanes(batch, dist, dk, n, factor, P, GR, add_terms);
}
template <typename AddTerms>
void interleaved_run(DistanceBatch& batch, const OPT_COMMON::PackedDistances& dist, std::size_t dk, std::size_t n,
                     const float* factor, const v4* P, v4* GR, AddTerms add_terms) {
  switch (velk::isa_path()) {
    case velk::IsaPath::avx512:
      interleaved_run_avx512(batch, dist, dk, n, factor, P, GR, add_terms);
      break;
    case velk::IsaPath::avx2:
      interleaved_run_avx2(batch, dist, dk, n, factor, P, GR, add_terms);
      break;
    default:
      interleaved_run_baseline(batch, dist, dk, n, factor, P, GR, add_terms);
  }
}
template <bool D, bool U>
void evaluate_baseline(DistanceBatch& batch, std::size_t m) {
  batch.evaluate_lanes<D, U>(m);
}
template <bool D, bool U>
VELK_TARGET_AVX2 void evaluate_avx2(DistanceBatch& batch, std::size_t m) {
  batch.evaluate_lanes<D, U>(m);
}
template <bool D, bool U>
VELK_TARGET_AVX512 void evaluate_avx512(DistanceBatch& batch, std::size_t m) {
  batch.evaluate_lanes<D, U>(m);
}
template <bool D, bool U>
void DistanceBatch::evaluate(std::size_t m) {
  switch (velk::isa_path()) {
    case velk::IsaPath::avx512:
      evaluate_avx512<D, U>(*this, m);
      break;
    case velk::IsaPath::avx2:
      evaluate_avx2<D, U>(*this, m);
      break;
    default:
      evaluate_baseline<D, U>(*this, m);
  }
}

// Angles and dihedrals under forms 1-3 (bounds, harmonic) and 7 (cosine),
// and dihedrals under form 10 (cubic spline), the rest of a model's
// restraints, computed in place with the float arithmetic of the feature
// routines (value, periodic difference, gate, derivative by the atoms,
// spread) in the same order, without the per-restraint dispatch and work
// arrays.  A dihedral that is undefined (collinear atoms) or has a too
// short central bond is left to the general path, which reports it.
struct P3 {
  float x, y, z;
};
inline P3 at(const float* x, const float* y, const float* z, int a) { return {x[a - 1], y[a - 1], z[a - 1]}; }
inline P3 sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 add(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 mul(float s, P3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline float dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float norm(P3 a) { return std::sqrt(dot(a, a)); }
inline float guarded_quotient(float a, float b) { return std::fabs(b) < 1e-15f ? 0.0f : a / b; }
inline float guarded_magnitude(float a) { return a < 0.0f ? -std::max(-a, 1e-15f) : std::max(a, 1e-15f); }
inline void push(float g, P3 d, int a, float* dvx, float* dvy, float* dvz) {
  dvx[a - 1] += g * d.x;
  dvy[a - 1] += g * d.y;
  dvz[a - 1] += g * d.z;
}

// The feature value of an angle or dihedral and its derivatives by the
// atoms (3 or 4 of them); false for a dihedral the general path must take.
struct AngularFeature {
  float value;
  P3 d[4];
};
inline bool angle_feature(bool D, const int* a, const float* x, const float* y, const float* z, AngularFeature& f) {
  const P3 r2 = at(x, y, z, a[1]);
  const P3 u = sub(at(x, y, z, a[0]), r2), v = sub(at(x, y, z, a[2]), r2);
  const float c = std::clamp(guarded_quotient(dot(u, v), norm(u) * norm(v)), -1.0f, 1.0f);
  f.value = ALGEBRA_ROUTINES::ARCCOS(c);
  if (D) {
    const float ul = guarded_magnitude(norm(u)), vl = guarded_magnitude(norm(v));
    const P3 uh = mul(1.0f / ul, u), vh = mul(1.0f / vl, v);
    // cos and |sin| of the angle from its cosine c: no trigonometric call.
    const float cv = c, sv = std::sqrt(std::max(0.0f, 1.0f - c * c));
    f.d[0] = mul(1.0f / guarded_magnitude(sv * ul), sub(mul(cv, uh), vh));
    f.d[2] = mul(1.0f / guarded_magnitude(sv * vl), sub(mul(cv, vh), uh));
    f.d[1] = mul(-1.0f, add(f.d[0], f.d[2]));
  }
  return true;
}
inline bool dihedral_feature(bool D, const int* a, const float* x, const float* y, const float* z,
                             AngularFeature& f) {
  const P3 r2 = at(x, y, z, a[1]), r3 = at(x, y, z, a[2]);
  const P3 F = sub(at(x, y, z, a[0]), r2), G = sub(r3, r2), H = sub(r3, at(x, y, z, a[3]));
  const P3 A = cross(F, G), B = cross(G, H);
  const float ab = norm(A) * norm(B);
  if (ab < 1e-4f) return false;
  const float c = std::clamp(dot(A, B) / ab, -1.0f, 1.0f);
  const float phi = ALGEBRA_ROUTINES::ARCCOS(c);
  f.value = dot(G, cross(A, B)) < 0.0f ? -phi : phi;
  if (D) {
    const float gl = norm(G);
    const float g = gl * gl;
    if (std::fabs(g) < 1e-15f) return false;
    const P3 d1 = mul(guarded_quotient(gl, dot(A, A)), A);
    const P3 d4 = mul(guarded_quotient(-gl, dot(B, B)), B);
    const float s1 = guarded_quotient(dot(F, G), g), s2 = guarded_quotient(dot(G, H), g);
    f.d[0] = d1;
    f.d[1] = sub(mul(s1 - 1.0f, d1), mul(s2, d4));
    f.d[2] = sub(mul(s2 - 1.0f, d4), mul(s1, d1));
    f.d[3] = d4;
  }
  return true;
}

// The energy of a form 1-3 or 7 term of an angle (feat 2) or dihedral
// (feat 3) on atoms a with parameters p and its feature f, and with D its
// gradient added to the atoms.
inline float angular_energy(bool D, int form, int feat, int nmod, float S, const int* a, const float* p,
                            const AngularFeature& f, float* dvx, float* dvy, float* dvz) {
  const int na = feat == 2 ? 3 : 4;
  float g, t;
  if (form == 7) {
    const float k = p[1], n = static_cast<float>(nmod);
    g = S * k * n * std::sin(n * f.value + p[0]);
    t = S * (std::fabs(k) - k * std::cos(n * f.value + p[0]));
  } else {
    const float d = ALGEBRA_ROUTINES::DIFFRAD2(f.value, p[0]);
    if ((form == 1 && d >= 0.0f) || (form == 2 && d <= 0.0f)) return 0.0f;
    const float zr = d / p[1];
    g = S * RESTRAINT_ROUTINES::RT * zr / p[1];
    t = S * RESTRAINT_ROUTINES::RT * zr * zr / 2.0f;
  }
  if (D)
    for (int k = 0; k < na; ++k) push(g, f.d[k], a[k], dvx, dvy, dvz);
  return t;
}

// The energy of a cubic-spline term (form 10) of n values with parameters
// p on a dihedral of atoms a and its feature f, and with D its gradient
// added to the atoms: SPLINE2's arithmetic in the same order.
inline float spline_energy(bool D, float S, int n, const float* p, const int* a, const AngularFeature& f, float* dvx,
                           float* dvy, float* dvz) {
  const std::span<const float> y(p + 6, static_cast<std::size_t>(n)), y2(p + 6 + n, static_cast<std::size_t>(n));
  if (D) {
    const float g = S * E_SPLINE_MODULE::DSPLINT(y, y2, n, f.value, p[1], p[2], p[3], p[4], p[5]);
    for (int k = 0; k < 4; ++k) push(g, f.d[k], a[k], dvx, dvy, dvz);
  }
  return S * E_SPLINE_MODULE::SPLINT(y, y2, n, f.value, p[1], p[2], p[3], p[4], p[5]);
}

using ALGEBRA_ROUTINES::LANE_MASK;
using ALGEBRA_ROUTINES::LANE_PICK;

// A run of consecutive angle (Feat 2) or dihedral (Feat 3) terms of the
// packed list, their feature values and derivatives computed lane by lane
// with exactly the arithmetic of angle_feature and dihedral_feature (the
// same operations in the same order; their guards, clamps and maxima as
// selects by bit masks, with every value computed, as DistanceBatch does)
// so that the loop is vectorised.  Their energies and gradients are then
// added one term at a time in list order, as for a single term.
struct AngularBatch {
  static constexpr std::size_t N = 32;
  // Shorter runs are evaluated a term at a time: the batch's gathering and
  // unused lanes would cost more than they save.
  static constexpr std::size_t MIN_RUN = 8;
  alignas(64) float px[4][N], py[4][N], pz[4][N];  // the atoms' coordinates
  alignas(64) float value[N], dx[4][N], dy[4][N], dz[4][N];
  // Zero for a term the general path must take (see dihedral_feature).
  alignas(64) std::uint32_t ok[N];

  void gather(const OPT_COMMON::PackedRestraint* r, std::size_t m, int na, const float* x, const float* y,
              const float* z) {
    for (std::size_t k = 0; k < m; ++k)
      for (int j = 0; j < na; ++j) {
        const int a = r[k].atoms[j] - 1;
        px[j][k] = x[a];
        py[j][k] = y[a];
        pz[j][k] = z[a];
      }
  }
  AngularFeature feature(std::size_t k) const {
    AngularFeature f;
    f.value = value[k];
    for (int j = 0; j < 4; ++j) f.d[j] = {dx[j][k], dy[j][k], dz[j][k]};
    return f;
  }

  static float quotient(float a, float b) { return LANE_PICK(LANE_MASK(std::fabs(b) < 1e-15f), 0.0f, a / b); }
  static float clamp_unit(float v) {
    return LANE_PICK(LANE_MASK(v < -1.0f), -1.0f, LANE_PICK(LANE_MASK(1.0f < v), 1.0f, v));
  }
  static float magnitude(float a) {
    const float na = -a;
    return LANE_PICK(LANE_MASK(a < 0.0f), -LANE_PICK(LANE_MASK(na < 1e-15f), 1e-15f, na),
                     LANE_PICK(LANE_MASK(a < 1e-15f), 1e-15f, a));
  }
  P3 point(int j, std::size_t k) const { return {px[j][k], py[j][k], pz[j][k]}; }
  void put(int j, std::size_t k, P3 d) {
    dx[j][k] = d.x;
    dy[j][k] = d.y;
    dz[j][k] = d.z;
  }

  // The loop is compiled once per instruction set, as DistanceBatch's.
  template <bool D, int Feat>
  void evaluate(std::size_t m);
  template <bool D, int Feat>
  [[gnu::always_inline]] inline void evaluate_lanes(std::size_t m) {
    for (std::size_t k = 0; k < m; ++k) {
      if (Feat == 2) {
        const P3 r2 = point(1, k);
        const P3 u = sub(point(0, k), r2), v = sub(point(2, k), r2);
        const float c = clamp_unit(quotient(dot(u, v), norm(u) * norm(v)));
        value[k] = ALGEBRA_ROUTINES::ARCCOS_LANE(c);
        ok[k] = ~0u;
        if (D) {
          const float ul = magnitude(norm(u)), vl = magnitude(norm(v));
          const P3 uh = mul(1.0f / ul, u), vh = mul(1.0f / vl, v);
          const float w = 1.0f - c * c;
          const float sv = std::sqrt(LANE_PICK(LANE_MASK(0.0f < w), w, 0.0f));
          const P3 d0 = mul(1.0f / magnitude(sv * ul), sub(mul(c, uh), vh));
          const P3 d2 = mul(1.0f / magnitude(sv * vl), sub(mul(c, vh), uh));
          put(0, k, d0);
          put(2, k, d2);
          put(1, k, mul(-1.0f, add(d0, d2)));
        }
      } else {
        const P3 r2 = point(1, k), r3 = point(2, k);
        const P3 F = sub(point(0, k), r2), G = sub(r3, r2), H = sub(r3, point(3, k));
        const P3 A = cross(F, G), B = cross(G, H);
        const float ab = norm(A) * norm(B);
        std::uint32_t fine = ~LANE_MASK(ab < 1e-4f);
        const float phi = ALGEBRA_ROUTINES::ARCCOS_LANE(clamp_unit(dot(A, B) / ab));
        value[k] = LANE_PICK(LANE_MASK(dot(G, cross(A, B)) < 0.0f), -phi, phi);
        if (D) {
          const float gl = norm(G);
          const float g = gl * gl;
          fine &= ~LANE_MASK(std::fabs(g) < 1e-15f);
          const P3 d1 = mul(quotient(gl, dot(A, A)), A);
          const P3 d4 = mul(quotient(-gl, dot(B, B)), B);
          const float s1 = quotient(dot(F, G), g), s2 = quotient(dot(G, H), g);
          put(0, k, d1);
          put(1, k, sub(mul(s1 - 1.0f, d1), mul(s2, d4)));
          put(2, k, sub(mul(s2 - 1.0f, d4), mul(s1, d1)));
          put(3, k, d4);
        }
        ok[k] = fine;
      }
    }
  }
};
template <bool D, int Feat>
void angular_baseline(AngularBatch& batch, std::size_t m) {
  batch.evaluate_lanes<D, Feat>(m);
}
template <bool D, int Feat>
VELK_TARGET_AVX2 void angular_avx2(AngularBatch& batch, std::size_t m) {
  batch.evaluate_lanes<D, Feat>(m);
}
template <bool D, int Feat>
VELK_TARGET_AVX512 void angular_avx512(AngularBatch& batch, std::size_t m) {
  batch.evaluate_lanes<D, Feat>(m);
}
template <bool D, int Feat>
void AngularBatch::evaluate(std::size_t m) {
  switch (velk::isa_path()) {
    case velk::IsaPath::avx512:
      angular_avx512<D, Feat>(*this, m);
      break;
    case velk::IsaPath::avx2:
      angular_avx2<D, Feat>(*this, m);
      break;
    default:
      angular_baseline<D, Feat>(*this, m);
  }
}

// How the objective function's loop evaluates a packed restraint.
enum Kind : std::int8_t {
  PACKED_BAD_INDEX,    // a selection entry outside the restraint table (message 565)
  PACKED_GENERAL,      // through FEATPDF2
  PACKED_DISTANCE,     // forms 1-3 on two atoms
  PACKED_ANGULAR,      // forms 1-3 and 7 on an angle or a dihedral
  PACKED_GAUSS,        // form 4 on a distance, angle or dihedral
  PACKED_BINORMAL,     // form 9 on a dihedral pair
  PACKED_SPLINE,       // form 10 on a dihedral
};

// The sums of a multiple-Gaussian term (form 4) at feature value x over its
// n packed components, with the arithmetic of GAUSS and gauss_slope in the
// same order: the deviation (x - mean, or for an angle or dihedral its
// periodic difference) divided by the standard deviation, softened, and
// the densities P and slope terms p f / sd (when D) summed in component
// order.  A component beyond the cut adds exactly zero to both sums and is
// skipped.
template <bool Periodic>
inline void gauss_sums(bool D, int n, float x, const OPT_COMMON::PackedGaussComponent* c, float& P, float& sum) {
  P = 0.0f;
  sum = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float s = c[k].sd;
    const float d = Periodic ? ALGEBRA_ROUTINES::DIFFRAD2(x, c[k].mean) : x - c[k].mean;
    float zs, slope;
    if (E_GAUSS_MODULE::soften(d / s, zs, slope)) continue;
    const float p = c[k].factor * std::exp(-zs * zs / 2.0f);
    P += p;
    if (D) sum += p * slope / s;
  }
}

// The atoms' coordinates and gradient as the distance terms read and add
// them: in three arrays (x, y, z), or interleaved (v4 rows, as in a long
// run of distance terms), with the same arithmetic either way.
struct PlanarAtoms {
  const float *x, *y, *z;
  float *dvx, *dvy, *dvz;
  void difference(int i, int j, float& ux, float& uy, float& uz) const {
    ux = x[j] - x[i];
    uy = y[j] - y[i];
    uz = z[j] - z[i];
  }
  void push(float g, int i, int j, float r, float ux, float uy, float uz) const {
    push_distance(g, i, j, r, ux, uy, uz, dvx, dvy, dvz);
  }
};
struct InterleavedAtoms {
  const v4* P;
  v4* GR;
  void difference(int i, int j, float& ux, float& uy, float& uz) const {
    const v4 d = P[j] - P[i];
    ux = d[0];
    uy = d[1];
    uz = d[2];
  }
  // push_distance's arithmetic on the rows.
  void push(float g, int i, int j, float r, float ux, float uy, float uz) const {
    v4 e = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!(std::fabs(r) < 1e-15f)) {
      const float q = 1.0f / r;
      e = v4{q * -ux, q * -uy, q * -uz, 0.0f};
    }
    GR[i] += g * e;
    GR[j] += g * (-1.0f * e);
  }
};

// Multiple-Gaussian term of the distance of two atoms, the distance with
// the arithmetic of bound_distance.
template <class Atoms>
inline float gauss_distance(bool D, int n, float S, const int* a, const OPT_COMMON::PackedGaussComponent* c,
                            const Atoms& atoms) {
  const int i = a[0] - 1, j = a[1] - 1;
  float ux, uy, uz;
  atoms.difference(i, j, ux, uy, uz);
  const float r = std::sqrt(ux * ux + uy * uy + uz * uz);
  float P, sum, g;
  gauss_sums<false>(D, n, r, c, P, sum);
  if (D && E_GAUSS_MODULE::gauss_derivative(S, sum, P, g)) atoms.push(g, i, j, r, ux, uy, uz);
  return E_GAUSS_MODULE::gauss_energy(S, P);
}

// A run of consecutive Gaussian distance terms, the bulk of the restraints
// from several templates, evaluated together so that the processor can
// overlap the terms' long chains of division, exponential and logarithm
// (one term at a time leaves it waiting on each): the distances, then every
// component's softened deviation, then its density, and last each term's
// sums, energy and gradient in list order.  Each term gets exactly
// gauss_distance's arithmetic.  Takes the entries from list[0] on while
// they are Gaussian distance terms, up to GAUSS_RUN terms and
// GAUSS_RUN_COMPONENTS components, at least one; their terms go to t, their
// components are read from c on, which is advanced past them.  Returns the
// number of terms taken.
constexpr std::size_t GAUSS_RUN = 32, GAUSS_RUN_COMPONENTS = 96;
template <class Atoms>
inline std::size_t gauss_distance_run(bool D, const OPT_COMMON::PackedRestraint* list, std::size_t left,
                                      const float* factor, const OPT_COMMON::PackedGaussComponent*& c,
                                      const Atoms& atoms, float* t) {
  if (static_cast<std::size_t>(list[0].nmod) > GAUSS_RUN_COMPONENTS) {
    t[0] = gauss_distance(D, list[0].nmod, factor[list[0].group], list[0].atoms, c, atoms);
    c += list[0].nmod;
    return 1;
  }
  // The entries of the run and their distances.
  std::size_t m = 0, nc = 0;
  float r[GAUSS_RUN], ux[GAUSS_RUN], uy[GAUSS_RUN], uz[GAUSS_RUN];
  while (m < std::min(left, GAUSS_RUN) && list[m].kind == PACKED_GAUSS && list[m].feat == 1 &&
         nc + static_cast<std::size_t>(list[m].nmod) <= GAUSS_RUN_COMPONENTS) {
    atoms.difference(list[m].atoms[0] - 1, list[m].atoms[1] - 1, ux[m], uy[m], uz[m]);
    r[m] = std::sqrt(ux[m] * ux[m] + uy[m] * uy[m] + uz[m] * uz[m]);
    nc += static_cast<std::size_t>(list[m].nmod);
    ++m;
  }
  // Each component's softened deviation and slope factor; a component
  // beyond the cut gets no density.
  float zs[GAUSS_RUN_COMPONENTS], slope[GAUSS_RUN_COMPONENTS], p[GAUSS_RUN_COMPONENTS];
  bool cut[GAUSS_RUN_COMPONENTS];
  for (std::size_t b = 0, k = 0; b < m; ++b)
    for (int q = 0; q < list[b].nmod; ++q, ++k)
      cut[k] = E_GAUSS_MODULE::soften((r[b] - c[k].mean) / c[k].sd, zs[k], slope[k]);
  for (std::size_t k = 0; k < nc; ++k)
    if (!cut[k]) p[k] = c[k].factor * std::exp(-zs[k] * zs[k] / 2.0f);
  // Each term's sums in component order, its energy and gradient.
  for (std::size_t b = 0, k = 0; b < m; ++b) {
    const float S = factor[list[b].group];
    float P = 0.0f, sum = 0.0f, g;
    for (int q = 0; q < list[b].nmod; ++q, ++k) {
      if (cut[k]) continue;
      P += p[k];
      if (D) sum += p[k] * slope[k] / c[k].sd;
    }
    t[b] = E_GAUSS_MODULE::gauss_energy(S, P);
    if (D && E_GAUSS_MODULE::gauss_derivative(S, sum, P, g))
      atoms.push(g, list[b].atoms[0] - 1, list[b].atoms[1] - 1, r[b], ux[b], uy[b], uz[b]);
  }
  c += nc;
  return m;
}

// Multiple-Gaussian term of an angle (feat 2) or dihedral (feat 3); false
// when the general path must evaluate it (an undefined dihedral or a too
// short central bond).
inline bool gauss_angular(bool D, int feat, int n, float S, const int* a, const OPT_COMMON::PackedGaussComponent* c,
                          const float* x, const float* y, const float* z, float* dvx, float* dvy, float* dvz,
                          float& t) {
  AngularFeature f;
  if (!(feat == 2 ? angle_feature(D, a, x, y, z, f) : dihedral_feature(D, a, x, y, z, f))) return false;
  float P, sum, g;
  gauss_sums<true>(D, n, f.value, c, P, sum);
  t = E_GAUSS_MODULE::gauss_energy(S, P);
  if (D && E_GAUSS_MODULE::gauss_derivative(S, sum, P, g)) {
    const int na = feat + 1;
    for (int k = 0; k < na; ++k) push(g, f.d[k], a[k], dvx, dvy, dvz);
  }
  return true;
}

// Multiple-binormal term (form 9) of a dihedral pair (8 atoms) with the form
// routine's arithmetic; false when the general path must evaluate it.
inline bool binormal_term(bool D, int n, float S, const int* a, std::span<const float> p, const float* x,
                          const float* y, const float* z, float* dvx, float* dvy, float* dvz, float& t) {
  AngularFeature f1{}, f2{};  // initialised: the compiler cannot see that d is set wherever D is
  if (!dihedral_feature(D, a, x, y, z, f1) || !dihedral_feature(D, a + 4, x, y, z, f2)) return false;
  const float value[2] = {f1.value, f2.value};
  velk::Scratch<float, 41> work(static_cast<std::size_t>(5 * n + 1));
  t = E_BINORMAL_MODULE::BINORMAL(S, std::span<const float>(value, 2), n, p, static_cast<int>(p.size()),
                                  work.span());
  float g1 = 0.0f, g2 = 0.0f;
  if (D && E_BINORMAL_MODULE::binormal_slopes(S, n, p, std::span<const float>(work.span()), g1, g2)) {
    for (int k = 0; k < 4; ++k) push(g1, f1.d[k], a[k], dvx, dvy, dvz);
    for (int k = 0; k < 4; ++k) push(g2, f2.d[k], a[k + 4], dvx, dvy, dvz);
  }
  return true;
}

// Packs the selected restraints in list order into P; with take, only the
// entries k of the selected list (0-based) whose take[k] is set.
void pack_list(OPT_COMMON::PackedRestraints& P, const std::vector<char>* take) {
  using namespace RESTR_COMMON;
  std::size_t taken = 0;
  for (int k = 1; k <= NICSR; ++k)
    if (!take || (*take)[static_cast<std::size_t>(k - 1)]) ++taken;
  P.list.assign(taken, {});
  P.restraint.assign(P.list.size(), 0);
  P.gauss.clear();
  OPT_COMMON::PackedDistances& dist = P.distances;
  // Most restraints are distances: room for all at once, not by doubling.
  const std::size_t most = P.list.size();
  for (auto* v : {&dist.a, &dist.b, &dist.side, &dist.group, &dist.run, &dist.reach}) {
    v->clear();
    v->reserve(most);
  }
  dist.mean.clear();
  dist.rsd.clear();
  dist.mean.reserve(most);
  dist.rsd.reserve(most);
  std::size_t run_start = 0;      // the first distance entry of the current run
  std::size_t stretch_start = 0;  // and of the current stretch
  const auto end_run = [&] {
    const std::size_t n = dist.a.size();
    for (std::size_t q = run_start; q < n; ++q) dist.run.push_back(static_cast<std::int32_t>(n - q));
    run_start = n;
  };
  const auto end_stretch = [&] {
    const std::size_t n = dist.a.size();
    for (std::size_t q = stretch_start; q < n; ++q) dist.reach.push_back(static_cast<std::int32_t>(n - q));
    stretch_start = n;
  };
  std::size_t slot = 0;
  for (int k = 1; k <= NICSR; ++k) {
    if (take && !(*take)[static_cast<std::size_t>(k - 1)]) continue;
    OPT_COMMON::PackedRestraint& r = P.list[slot];
    const int i = INDCSR(k);
    P.restraint[slot++] = i;
    if (i < 1 || i > NCSR) {
      r.kind = PACKED_BAD_INDEX;
      r.atoms[0] = k;
      end_run();
      end_stretch();
      continue;
    }
    const int form = ITCSR(1, i), nmod = ITCSR(2, i), feat = ITCSR(3, i), g = ITCSR(4, i), na = ITCSR(5, i),
              np = ITCSR(6, i);
    r.kind = PACKED_GENERAL;
    r.group = static_cast<std::int8_t>(g >= 1 && g <= RESTRAINT_CONSTANTS::MPHYCNS ? g : 0);
    r.form = static_cast<std::int8_t>(std::clamp(form, -1, 99));
    r.feat = static_cast<std::int8_t>(std::clamp(feat, -1, 99));
    r.nmod = nmod;
    const bool one_feature = (feat == 1 && na == 2) || (feat == 2 && na == 3) || (feat == 3 && na == 4);
    if (form >= 1 && form <= 3 && feat == 1 && na == 2 && np >= 2) {
      r.kind = PACKED_DISTANCE;
    } else if (((form >= 1 && form <= 3) || form == 7) && np >= 2 && one_feature && feat != 1) {
      r.kind = PACKED_ANGULAR;
    } else if (form == 4 && one_feature && nmod >= 1 && nmod <= np / 3) {
      r.kind = PACKED_GAUSS;
    } else if (form == 9 && feat == 4 && na == 8 && nmod >= 1 && nmod <= np / 6) {
      r.kind = PACKED_BINORMAL;
    } else if (form == 10 && feat == 3 && na == 4 && nmod >= 2 && np >= 6 && nmod <= (np - 6) / 2) {
      r.kind = PACKED_SPLINE;
    }
    if (r.kind == PACKED_DISTANCE || r.kind == PACKED_ANGULAR || r.kind == PACKED_GAUSS || r.kind == PACKED_SPLINE)
      for (int a = 0; a < na; ++a) r.atoms[a] = INDATM(IATM(i) + a);
    if (r.kind == PACKED_DISTANCE || r.kind == PACKED_ANGULAR) {
      r.p0 = PCSR(IPCSR(i));
      r.p1 = PCSR(IPCSR(i) + 1);
    }
    // A distance bound keeps the reciprocal of its standard deviation.
    if (r.kind == PACKED_DISTANCE) {
      r.p1 = 1.0f / r.p1;
      dist.a.push_back(r.atoms[0] - 1);
      dist.b.push_back(r.atoms[1] - 1);
      dist.side.push_back(form == 1 ? -1 : form == 2 ? 1 : 0);
      dist.group.push_back(r.group);
      dist.mean.push_back(r.p0);
      dist.rsd.push_back(r.p1);
    } else {
      end_run();
      if (!(r.kind == PACKED_GAUSS && r.feat == 1)) end_stretch();
    }
    if (r.kind == PACKED_GAUSS)
      for (int c = 0; c < nmod; ++c) {
        const int ip = IPCSR(i) + c;
        const float w = PCSR(ip), m = PCSR(ip + nmod), sd = PCSR(ip + 2 * nmod);
        P.gauss.push_back({m, sd, E_GAUSS_MODULE::density_factor(w, sd)});
      }
  }
  end_run();
  end_stretch();
  P.ncsr = NCSR;
  P.nicsr = NICSR;
  P.natmcns = NATMCNS;
  P.nprmcns = NPRMCNS;
  const void* tables[6] = {INDCSR.data(), ITCSR.data(), IATM.data(), INDATM.data(), IPCSR.data(), PCSR.data()};
  std::copy_n(tables, 6, P.tables);
  P.valid = true;
}

// While only some atoms move (a part of the model refined with the rest
// held), the restraints among held atoms alone add the same energy at every
// step and nothing to the gradient of a moving atom.  They are then
// evaluated once and their energy kept; each later evaluation goes through
// the restraints that touch a moving atom only.  The kept energy is valid
// while the selection, the held atoms' coordinates and the group factors
// stay as they were; the split is made again when the packed list is.
struct HeldSplit {
  bool made = false;    // moving and held are made from the packed list
  bool worth = false;   // enough restraints are held to gain by it
  bool known = false;   // held_energy is the held restraints' energy
  double held_energy = 0.0;
  std::vector<char> picked;            // the selection the split is for
  std::vector<float> x, y, z;          // the coordinates held_energy is for
  float factor[RESTRAINT_CONSTANTS::MPHYCNS + 1] = {};
  OPT_COMMON::PackedRestraints moving, held;
};
HeldSplit HELD;

// The selection differs from the one the split was made for.
bool selection_changed(const HeldSplit& h, int natmp) {
  if (h.picked.size() != static_cast<std::size_t>(natmp)) return true;
  for (int a = 1; a <= natmp; ++a)
    if ((MODEL_COMMON::PICATM(a, 1) ? 1 : 0) != h.picked[static_cast<std::size_t>(a - 1)]) return true;
  return false;
}

// Some held atom is not where it was when the held energy was worked out.
bool held_atoms_moved(const HeldSplit& h, int natm) {
  const auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
  for (int a = 1; a <= natm; ++a) {
    const std::size_t q = static_cast<std::size_t>(a - 1);
    if (h.picked[q]) continue;
    if (!same(MODEL_COMMON::X(a), h.x[q]) || !same(MODEL_COMMON::Y(a), h.y[q]) || !same(MODEL_COMMON::Z(a), h.z[q]))
      return true;
  }
  return false;
}

// Splits the selected restraints into those touching a moving atom (a
// selected real atom, any pseudo atom, or an index outside the model, whose
// message must still come at every evaluation) and those among held atoms.
void split_held(HeldSplit& h, int natm, int natmp) {
  using namespace RESTR_COMMON;
  h.made = true;
  h.known = false;
  h.picked.assign(static_cast<std::size_t>(natmp), 0);
  for (int a = 1; a <= natmp; ++a) h.picked[static_cast<std::size_t>(a - 1)] = MODEL_COMMON::PICATM(a, 1) ? 1 : 0;
  const auto moves = [&](int a) { return a < 1 || a > natm || h.picked[static_cast<std::size_t>(a - 1)]; };
  std::vector<char> touching(static_cast<std::size_t>(std::max(NICSR, 0)), 1);
  std::size_t held = 0;
  for (int k = 1; k <= NICSR; ++k) {
    const int i = INDCSR(k);
    if (i < 1 || i > NCSR) continue;
    bool any = false;
    for (int a = 0; a < ITCSR(5, i) && !any; ++a) any = moves(INDATM(IATM(i) + a));
    if (!any) {
      touching[static_cast<std::size_t>(k - 1)] = 0;
      ++held;
    }
  }
  // A few held restraints are not worth a second list.
  h.worth = held > 0 && held * 4 >= touching.size();
  if (!h.worth) return;
  pack_list(h.moving, &touching);
  for (char& t : touching) t = !t;
  pack_list(h.held, &touching);
}

// The first n entries of a restraint table (as many as it holds).
template <class T>
std::span<const T> in_use(const velk::FArray<T, 1>& a, int n) {
  return {a.data(), std::min(static_cast<std::size_t>(std::max(n, 0)), a.size())};
}
std::span<const int> descriptors_in_use() {
  using RESTR_COMMON::ITCSR;
  const std::size_t n = static_cast<std::size_t>(std::max(RESTR_COMMON::NCSR, 0)) *
                        static_cast<std::size_t>(ITCSR.allocated() ? ITCSR.extent(1) : 0);
  return {ITCSR.data(), std::min(n, ITCSR.size())};
}

template <class T>
bool same_entries(std::span<const T> now, const std::vector<T>& seen) {
  if (now.size() != seen.size()) return false;
  return now.empty() || std::memcmp(now.data(), seen.data(), now.size() * sizeof(T)) == 0;
}

// The packed list, and the copy of the table entries it was made from.
void pack_restraints() {
  using namespace RESTR_COMMON;
  auto& P = OPT_COMMON::PACKED;
  pack_list(P, nullptr);
  const auto keep = [](auto span, auto& v) { v.assign(span.begin(), span.end()); };
  keep(in_use(INDCSR, NICSR), P.seen_indcsr);
  keep(descriptors_in_use(), P.seen_itcsr);
  keep(in_use(IATM, NCSR), P.seen_iatm);
  keep(in_use(INDATM, NATMCNS), P.seen_indatm);
  keep(in_use(IPCSR, NCSR), P.seen_ipcsr);
  keep(in_use(PCSR, NPRMCNS), P.seen_pcsr);
  P.recheck = false;
  HELD.made = false;
}

// True when the packed list was built from the restraint tables as they
// are.  After a new run is prepared, the entries in use are compared with
// those the list was packed from: a run that follows another on the same
// restraints (the steps of a schedule, the trials of a repair, an energy
// after an optimisation) keeps the list, and the split of the restraints
// among held atoms, instead of packing them again.
bool packed_current() {
  using namespace RESTR_COMMON;
  auto& P = OPT_COMMON::PACKED;
  const void* tables[6] = {INDCSR.data(), ITCSR.data(), IATM.data(), INDATM.data(), IPCSR.data(), PCSR.data()};
  if (!(P.valid && P.ncsr == NCSR && P.nicsr == NICSR && P.natmcns == NATMCNS && P.nprmcns == NPRMCNS &&
        std::equal(tables, tables + 6, P.tables)))
    return false;
  if (P.recheck) {
    if (!same_entries(in_use(INDCSR, NICSR), P.seen_indcsr) || !same_entries(descriptors_in_use(), P.seen_itcsr) ||
        !same_entries(in_use(IATM, NCSR), P.seen_iatm) || !same_entries(in_use(INDATM, NATMCNS), P.seen_indatm) ||
        !same_entries(in_use(IPCSR, NCSR), P.seen_ipcsr) || !same_entries(in_use(PCSR, NPRMCNS), P.seen_pcsr))
      return false;
    P.recheck = false;
  }
  return true;
}

}  // namespace

// A type outside the table, such as the undefined type of atoms read
// without a topology, has no sphere.
float sphere_radius(int t) {
  return (t >= 1 && t <= LIB_COMMON::SVDWCNT.ubound(1)) ? LIB_COMMON::SVDWCNT(t) : 0.0f;
}

bool lennard_types(int ti, int tj) {
  const int nt = std::min(LIB_COMMON::AIJ.ubound(1), LIB_COMMON::AIJ.ubound(2));
  return ti >= 1 && tj >= 1 && ti <= nt && tj <= nt;
}

float SHELL(float contact_shell, float sphere_reach, float lj_roff, float coul_roff, float statpotmax, bool sphere,
            bool lennard, bool coulomb, bool statpot) {
  if (ALGEBRA_ROUTINES::DEFINED_R(contact_shell)) return contact_shell;
  float r = 0.0f;
  if (sphere) r = std::max(sphere_reach, 0.0f);
  if (lennard) r = std::max(r, lj_roff);
  if (coulomb) r = std::max(r, coul_roff);
  if (statpot) r = std::max(r, statpotmax);
  return r;
}

void PREPPDF(RunSettings& s) {
  using namespace MODEL_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  const int step = s.schedule_step;

  // Checks of the schedule step, the model and the restraints.
  CHECK_ROUTINES::CHK_SCHEDULE(s.schedule_step, s.n_schedule, "preppdf");
  CHECK_ROUTINES::CHK_MODEL(NATMSP, NATM, "preppdf");
  CHECK_ROUTINES::CHK_RSR(RESTR_COMMON::NCSR, RESTR_COMMON::NICSR, "preppdf");
  CHECK_ROUTINES::CHK_RSR_COMBINATION(s.sphere, s.lennard, s.statpot, "preppdf");

  // Method in force: the script's when defined, else the step's.
  if (ALGEBRA_ROUTINES::UNDEFINED_I(s.method)) s.method = SCHED_COMMON::IMETHN(s.schedule_step);

  // Excluded pairs.
  RESTRAINT_ROUTINES::MKEXCL(RESTR_COMMON::NEXCL, csp(RESTR_COMMON::IEXCL), csp(MKILST_COMMON::IATB),
                             MKILST_COMMON::NBND, csp(MKILST_COMMON::IATA), MKILST_COMMON::NANG,
                             csp(MKILST_COMMON::IATD), MKILST_COMMON::NDIH, s.exclude[0], s.exclude[1], s.exclude[2],
                             s.exclude[3], sp(HASH_COMMON::NENTRIES), sp(HASH_COMMON::IENTRY),
                             sp(HASH_COMMON::JENTRY), csp(IATTYP), csp(IRESATM), NATM, 0, DA::NBUCKETS, MAXBCK,
                             DA::MAXATM);

  // Coulomb factor.
  OPT_COMMON::COULCNV = ALGEBRA_ROUTINES::DIVIDE2(COULOMB_NUMERATOR, s.dielectric * FOUR_PI);
  if (s.dielectric == 0.0f) OPT_COMMON::COULCNV = 0.0f;

  // Dynamic pairs are wanted when a pair term is on with a positive factor.
  const int st = s.schedule_step;
  s.dynamic_pairs = s.dynamic_pairs || (s.sphere && scale(GROUP_SPHERE, st) > 0.0f) ||
                    (s.lennard && scale(GROUP_LENNARD, st) > 0.0f) ||
                    (s.coulomb && scale(GROUP_COULOMB, st) > 0.0f) ||
                    (s.statpot && scale(GROUP_STATPOT, st) > 0.0f);
  (void)step;

  // Soft-sphere radii of the chosen radius set.
  float reach = 0.0f;
  const int set = std::clamp(s.radius_set, 1, RADII_COMMON::VDWCNT.ubound(2));
  RDLIB_ROUTINES::SCALVDW(std::span<const float>(&RADII_COMMON::VDWCNT(1, set), RADII_COMMON::VDWCNT.ubound(1)),
                          RADII_COMMON::NVDWTYP, s.radii_factor, sp(LIB_COMMON::SVDWCNT), reach);
  if (s.sphere && scale(GROUP_SPHERE, st) > 0.0f) {
    for (int k = 1; k <= NATMS(1); ++k) {
      const int t = IATTYP(INDATS(k, 1));
      if (t < 1 || t > RADII_COMMON::NVDWTYP) {
        IO_ROUTINES::WRTMSG_COUNTED(203, "preppdf", {.I1 = t});
      } else if (t != SPECIAL_COMMON::IATUND && LIB_COMMON::SVDWCNT(t) < RADIUS_MIN) {
        WRTMSG(204, "preppdf", {.I1 = t, .R1 = LIB_COMMON::SVDWCNT(t)});
      }
    }
  }

  // Switching factors and the Lennard-Jones tables.
  switching(s.lj_ron, s.lj_roff, OPT_COMMON::RLNRD3, OPT_COMMON::RLNRD6);
  RESTRAINT_ROUTINES::LNRDCRM(1.0f, csp(PARAM_COMMON::EMINAT), csp(PARAM_COMMON::RMINAT), sp(LIB_COMMON::AIJ),
                              sp(LIB_COMMON::BIJ), LIB_COMMON::AIJ.ubound(1));
  switching(s.coul_ron, s.coul_roff, OPT_COMMON::RELCT3, OPT_COMMON::RELCT6);

  // Contact shell, counters, pair-search choice and shift bookkeeping.
  s.contact_shell = SHELL(s.contact_shell, reach, s.lj_roff, s.coul_roff, OPT_COMMON::STATPOTMAX, s.sphere,
                          s.lennard, s.coulomb, s.statpot);
  for (int k = 1; k <= 10; ++k) OPT_COMMON::ITER(k) = 0;
  OPT_COMMON::IPAIR = NONB_PAIRS_ROUTINES::IPAIRTYP(NATM, NATMS(1), NRES, RESTR_COMMON::NRANG2, s.nlogn_use,
                                                    s.nonbonded_sel_atoms, s.contact_shell);
  RESTR_COMMON::NPAIRS = 0;
  OPT_COMMON::SHIFTAVR = 0.0f;
  OPT_COMMON::SHIFTMAX = 0.0f;
  OPT_COMMON::SHIFTTOT = s.dynamic_pairs ? SHIFT_FORCE : 0.0f;

  // Pseudo atoms.
  PSEUDO_ATOMS_ROUTINES::PSEUDO(sp(X), sp(Y), sp(Z), NATM, NATMP, NATMS(1), NATMSP, csp(INDATS),
                                PSEUDO_COMMON::NPSDSV, csp(PSEUDO_COMMON::IPSTYP), csp(PSEUDO_COMMON::NPSDEF),
                                csp(PSEUDO_COMMON::IPSD), csp(PSEUDO_COMMON::INDPSD), sp(PSEUDO_COMMON::PSDSV),
                                sp(PSEUDO_COMMON::IPSDSV), PSEUDO_COMMON::NPSEUDO, PSEUDO_COMMON::NPSDATM,
                                static_cast<int>(PSEUDO_COMMON::PSDSV.size()));

  // The first evaluation checks the packed restraint list against the
  // restraint tables (packed again when they differ), and works out the
  // energy of the restraints among held atoms again.
  OPT_COMMON::PACKED.recheck = true;
  HELD.known = false;
}

void restraints_changed() { OPT_COMMON::PACKED.valid = false; }

float FEATPDF2(bool D, float S, int IFORM, int NMOD, int IFEAT, std::span<const int> ATOMS, int NA,
               std::span<const float> PRM, int NPRM, const RunSettings& s) {
  using namespace MODEL_COMMON;
  const auto x = csp(X), y = csp(Y), z = csp(Z), acc = csp(ATMACC);
  const auto ngh = csp(NATNGH);
  const auto dx = sp(OPT_COMMON::DVX), dy = sp(OPT_COMMON::DVY), dz = sp(OPT_COMMON::DVZ);
  const int n = NATMP;
  switch (IFORM) {
    case 1:
      return E_HARMONIC_MODULE::LEFTHARMONIC2(D, S, IFEAT, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, ngh, dx, dy, dz);
    case 2:
      return E_HARMONIC_MODULE::RIGHTHARMONIC2(D, S, IFEAT, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, ngh, dx, dy, dz);
    case 3:
      return E_HARMONIC_MODULE::HARMONIC2(D, S, IFEAT, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, ngh, dx, dy, dz);
    case 4:
      return E_GAUSS_MODULE::GAUSS2(D, S, IFEAT, NMOD, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, ngh, dx, dy, dz);
    case 5:
      return E_LENNARD_MODULE::LENNARD2(D, S, IFEAT, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, s.lj_ron, s.lj_roff,
                                        OPT_COMMON::RLNRD3, ngh, OPT_COMMON::RLNRD6, dx, dy, dz);
    case 6:
      return E_COULOMB_MODULE::COULOMB2(D, S, IFEAT, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, s.coul_ron, s.coul_roff,
                                        OPT_COMMON::RELCT3, OPT_COMMON::COULCNV, ngh, OPT_COMMON::RELCT6, dx, dy, dz);
    case 7:
      return E_COSINE_MODULE::COSINE2(D, S, NMOD, IFEAT, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, ngh, dx, dy, dz);
    case 8:
      return 0.0f;
    case 9:
      return E_BINORMAL_MODULE::BINORMAL2(D, S, IFEAT, NMOD, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, ngh, dx, dy, dz);
    case 10:
      return E_SPLINE_MODULE::SPLINE2(D, S, IFEAT, NMOD, ATOMS, NA, PRM, NPRM, x, y, z, acc, n, ngh, dx, dy, dz);
    default:
      WRTMSG(235, "featpdf2", {.I1 = IFORM});
      return 0.0f;
  }
}

NonBondedSettings nonbonded_settings(const RunSettings& s) {
  return {s.lj_ron, s.lj_roff, OPT_COMMON::RLNRD3, s.coul_ron, s.coul_roff, OPT_COMMON::RELCT3, OPT_COMMON::COULCNV};
}

float FEATPDF(float S, std::span<const float> X, int, int IFORM, int NMOD, int IFEAT, std::span<const float> PRM,
              int NPRM, float lj_ron, float lj_roff, float rlnrd3, float coul_ron, float coul_roff, float relct3,
              float coulcnv) {
  switch (IFORM) {
    case 1:
      return E_HARMONIC_MODULE::LEFTHARMONIC(S, X[0], IFEAT, PRM, NPRM);
    case 2:
      return E_HARMONIC_MODULE::RIGHTHARMONIC(S, X[0], IFEAT, PRM, NPRM);
    case 3: {
      float z = 0.0f;
      return E_HARMONIC_MODULE::HARMONIC(S, X[0], IFEAT, PRM, NPRM, z);
    }
    case 4: {
      velk::Scratch<float, 41> work(static_cast<std::size_t>(5 * std::max(NMOD, 0) + 1));
      return E_GAUSS_MODULE::GAUSS(S, X[0], IFEAT, NMOD, PRM, NPRM, work.span());
    }
    case 5: {
      float out[3];
      return E_LENNARD_MODULE::LENNARD(S, X[0], PRM, NPRM, lj_ron, lj_roff, rlnrd3, std::span<float>(out, 3));
    }
    case 6: {
      float out[2];
      return E_COULOMB_MODULE::COULOMB(S, X[0], PRM, NPRM, coul_ron, coul_roff, relct3, coulcnv,
                                       std::span<float>(out, 2));
    }
    case 7:
      return E_COSINE_MODULE::COSINE(S, X[0], NMOD, PRM, NPRM);
    case 8:
      return 0.0f;
    case 9: {
      velk::Scratch<float, 41> work(static_cast<std::size_t>(5 * std::max(NMOD, 0) + 1));
      return E_BINORMAL_MODULE::BINORMAL(S, X.first(2), NMOD, PRM, NPRM, work.span());
    }
    case 10:
      return E_SPLINE_MODULE::SPLINE(S, X[0], NMOD, PRM, NPRM);
    default:
      WRTMSG(235, "featpdf", {.I1 = IFORM});
      return 0.0f;
  }
}

void RSR10(int N, int IFEAT, std::span<const float> PRM, int NPRM, float& xbest, float& emin, float& width,
           const NonBondedSettings& NB) {
  const bool angular = CHECK_ROUTINES::ISANGLE(IFEAT);
  const float xmin = PRM[1], dx = PRM[3];
  auto wrap = [&](float x) { return angular ? ALGEBRA_ROUTINES::ANGRAD(x) : x; };
  auto energy = [&](float x) {
    return FEATPDF(1.0f, std::span<const float>(&x, 1), 1, 10, N, IFEAT, PRM, NPRM, NB[0], NB[1], NB[2], NB[3], NB[4],
                   NB[5], NB[6]);
  };

  // Coarse scan of the spline's grid points.
  xbest = xmin;
  emin = SHIFT_FORCE;
  float x = xmin;
  for (int k = 1; k <= N; ++k) {
    x = wrap(x);
    const float e = energy(x);
    if (e < emin) {
      emin = e;
      xbest = x;
    }
    x += dx;
  }

  // Fine scan of the two intervals around the best grid point.
  const float step = 2.0f * dx / 21.0f;
  x = xbest - dx;
  for (int k = 1; k <= 20; ++k) {
    x = wrap(x + step);
    const float e = energy(x);
    if (e < emin) {
      emin = e;
      xbest = x;
    }
  }

  // Width: the standard deviation of the harmonic well that rises by the
  // spline's rise 6 spacings away, the mean of both sides.
  const float h = 6.0f * std::fabs(dx);
  float sum = 0.0f;
  for (const float side : {-h, h}) {
    const float de = energy(wrap(xbest + side)) - emin;
    sum += de <= 1e-37f ? h : h * std::sqrt(RESTRAINT_ROUTINES::RT / (2.0f * de));
  }
  width = sum / 2.0f;
}

float RSRHEAVY10(int N, int IFEAT, std::span<const float> PRM, int NPRM, const NonBondedSettings& NB) {
  float xbest = 0.0f, emin = 0.0f, width = 0.0f;
  RSR10(N, IFEAT, PRM, NPRM, xbest, emin, width, NB);
  return xbest;
}

namespace {
// The (first) feature value of a restraint's atoms.
float measure(int IFEAT, std::span<const int> ATOMS, int NA, std::span<const float> X, std::span<const float> Y,
              std::span<const float> Z, std::span<const float> ATMACC, int NATM, std::span<const int> NATNGH) {
  float value[2] = {0.0f, 0.0f};
  FEATURES_ROUTINES::FEATURE(X, Y, Z, ATMACC, NATM, ATOMS, NA, IFEAT, std::span<float>(value, 2), 1, NATNGH);
  return value[0];
}
}  // namespace

float VHEAVY10(int N, int IFEAT, std::span<const int> ATOMS, int NA, std::span<const float> PRM, int NPRM,
               std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
               std::span<const float> ATMACC, int NATM, std::span<const int> NATNGH, const NonBondedSettings& NB) {
  const float xbest = RSRHEAVY10(N, IFEAT, PRM, NPRM, NB);
  float d = 0.0f;
  FEATURES_ROUTINES::DELTAF(measure(IFEAT, ATOMS, NA, X, Y, Z, ATMACC, NATM, NATNGH), xbest, IFEAT, d);
  return d;
}

float RVHEAVY10(int N, int IFEAT, std::span<const int> ATOMS, int NA, std::span<const float> PRM, int NPRM,
                std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const float> ATMACC, int NATM, std::span<const int> NATNGH, const NonBondedSettings& NB) {
  float xbest = 0.0f, emin = 0.0f, width = 0.0f;
  RSR10(N, IFEAT, PRM, NPRM, xbest, emin, width, NB);
  float d = 0.0f;
  FEATURES_ROUTINES::DELTAFN(measure(IFEAT, ATOMS, NA, X, Y, Z, ATMACC, NATM, NATNGH), xbest, width, IFEAT, d);
  return d;
}

namespace {
// Soft-sphere term of pair (i, j) with the group's factor sc.
inline float sphere_term(bool D, float sc, int i, int j, float rstdv, const float* x, const float* y, const float* z,
                         float* dvx, float* dvy, float* dvz) {
  const float ri = sphere_radius(MODEL_COMMON::IATTYP(i)), rj = sphere_radius(MODEL_COMMON::IATTYP(j));
  if (ri < RADIUS_MIN || rj < RADIUS_MIN) return 0.0f;
  return bound_distance(D, -1, sc, i, j, ri + rj, rstdv, x, y, z, dvx, dvy, dvz);
}
constexpr int DISTANCE_FEATURE = 1;
}  // namespace

float VDWDYN(bool D, int i, int j, const RunSettings& s) {
  using namespace MODEL_COMMON;
  return sphere_term(D, scale(GROUP_SPHERE, s.schedule_step), i, j, 1.0f / s.sphere_stdv, X.data(), Y.data(), Z.data(),
                     OPT_COMMON::DVX.data(), OPT_COMMON::DVY.data(), OPT_COMMON::DVZ.data());
}

float COULDYN(bool D, int i, int j, const RunSettings& s) {
  const int pair[2] = {i, j};
  const float prm[2] = {MODEL_COMMON::CHARGE(i), MODEL_COMMON::CHARGE(j)};
  return FEATPDF2(D, scale(GROUP_COULOMB, s.schedule_step), 6, 0, DISTANCE_FEATURE, std::span<const int>(pair, 2), 2,
                  std::span<const float>(prm, 2), 2, s);
}

float LNRDDYN(bool D, int i, int j, const RunSettings& s) {
  // An atom of a type outside the table (untyped) has no Lennard-Jones term.
  const int ti = MODEL_COMMON::IATTYP(i), tj = MODEL_COMMON::IATTYP(j);
  if (!lennard_types(ti, tj)) return 0.0f;
  const int pair[2] = {i, j};
  const float prm[2] = {LIB_COMMON::AIJ(ti, tj), LIB_COMMON::BIJ(ti, tj)};
  return FEATPDF2(D, scale(GROUP_LENNARD, s.schedule_step), 5, 0, DISTANCE_FEATURE, std::span<const int>(pair, 2), 2,
                  std::span<const float>(prm, 2), 2, s);
}

float ANYDYN(bool D, int i, int j, const RunSettings& s) {
  const int ci = MODEL_COMMON::IATTA(i), cj = MODEL_COMMON::IATTA(j);
  if (ci < 1 || cj < 1) return 0.0f;
  const int r = RESTR_COMMON::IARSR2(ci, cj);
  if (r < 1) return 0.0f;
  const int pair[2] = {i, j};
  const int np = RESTR_COMMON::ITACSR(6, r);
  return FEATPDF2(D, scale(GROUP_STATPOT, s.schedule_step), RESTR_COMMON::ITACSR(1, r), RESTR_COMMON::ITACSR(2, r),
                  RESTR_COMMON::ITACSR(3, r), std::span<const int>(pair, 2), 2,
                  std::span<const float>(&RESTR_COMMON::PACSR(RESTR_COMMON::IPACSR(r)), np), np, s);
}

float FEATPDF_NON_BONDED(bool D, int i, int j, bool G, const RunSettings& s) {
  float e = 0.0f;
  auto add = [&](float t, int group) {
    e += t;
    if (G) OPT_COMMON::VIOLTYP(group) += t;
  };
  if (s.sphere) add(VDWDYN(D, i, j, s), GROUP_SPHERE);
  if (s.coulomb) add(COULDYN(D, i, j, s), GROUP_COULOMB);
  if (s.lennard) add(LNRDDYN(D, i, j, s), GROUP_LENNARD);
  if (s.statpot) add(ANYDYN(D, i, j, s), GROUP_STATPOT);
  return e;
}

float SOLDYN(bool D, int a, const RunSettings& s) {
  const int c = MODEL_COMMON::IATTA(a);
  if (c < 1) return 0.0f;
  const int r = RESTR_COMMON::IARSR(c);
  if (r < 1) return 0.0f;
  const int np = RESTR_COMMON::ITACSR(6, r);
  return FEATPDF2(D, scale(GROUP_SOLVENT, s.schedule_step), RESTR_COMMON::ITACSR(1, r), RESTR_COMMON::ITACSR(2, r),
                  RESTR_COMMON::ITACSR(3, r), std::span<const int>(&a, 1), 1,
                  std::span<const float>(&RESTR_COMMON::PACSR(RESTR_COMMON::IPACSR(r)), np), np, s);
}

float FEATPDF_DYNAMIC_SOLVENT(bool D, int a, bool G, const RunSettings& s) {
  if (!s.solvent) return 0.0f;
  const float t = SOLDYN(D, a, s);
  if (G) OPT_COMMON::VIOLTYP(GROUP_SOLVENT) += t;
  return t;
}

float OBJFUNC(bool D, bool G, RunSettings& s) {
  using namespace MODEL_COMMON;
  using namespace RESTR_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  const int st = s.schedule_step;

  // Pair list when due; a failed update ends the evaluation.  The hash is
  // looked up with the multiplier MKEXCL filled it with (MAXATM).  A list
  // too short for the pairs found (crowded atoms) grows to them and the
  // search runs again.
  int pairs_needed = 0;
  NONB_PAIRS_ROUTINES::GETPAIRS(sp(OPT_COMMON::ITER), 0, s.dynamic_pairs, OPT_COMMON::SHIFTTOT, s.update_dynamic,
                                OPT_COMMON::IPAIR, csp(X), csp(Y), csp(Z), NATM, csp(IRESATM), csp(IATMR1), NRES,
                                csp(PICATM), NRANG1, NRANG2, s.contact_shell, sp(IAPAIRS), NPAIRS, csp(INDATS),
                                NATMS(1), csp(ISS), NSS, sp(NATNGH), csp(IATTYP), csp(HASH_COMMON::NENTRIES),
                                csp(HASH_COMMON::IENTRY), csp(HASH_COMMON::JENTRY), HASH_COMMON::MIJENTRY, DA::MPAIRS,
                                s.covalent_cys, DA::NBUCKETS, MAXBCK, DA::MAXATM, &pairs_needed);
  if (pairs_needed > DA::MPAIRS) {
    ALLOC_ROUTINES::UPDATE_MPAIRS(0, pairs_needed);
    NONB_PAIRS_ROUTINES::UPDDYN(OPT_COMMON::SHIFTTOT, OPT_COMMON::IPAIR, csp(X), csp(Y), csp(Z), NATM, csp(IRESATM),
                                csp(IATMR1), NRES, csp(PICATM), NRANG1, NRANG2, s.contact_shell, sp(IAPAIRS), NPAIRS,
                                csp(INDATS), NATMS(1), csp(ISS), NSS, sp(NATNGH), csp(IATTYP),
                                csp(HASH_COMMON::NENTRIES), csp(HASH_COMMON::IENTRY), csp(HASH_COMMON::JENTRY),
                                HASH_COMMON::MIJENTRY, s.covalent_cys, DA::MPAIRS, DA::NBUCKETS, MAXBCK, DA::MAXATM);
  }
  if (IO_ROUTINES::RECOVER(0)) return FAILED;

  if (G)
    for (int g = 1; g <= NPHYCNS; ++g) OPT_COMMON::VIOLTYP(g) = 0.0f;

  PSEUDO_ATOMS_ROUTINES::PSEUDO(sp(X), sp(Y), sp(Z), NATM, NATMP, NATMS(1), NATMSP, csp(INDATS),
                                PSEUDO_COMMON::NPSDSV, csp(PSEUDO_COMMON::IPSTYP), csp(PSEUDO_COMMON::NPSDEF),
                                csp(PSEUDO_COMMON::IPSD), csp(PSEUDO_COMMON::INDPSD), sp(PSEUDO_COMMON::PSDSV),
                                sp(PSEUDO_COMMON::IPSDSV), PSEUDO_COMMON::NPSEUDO, PSEUDO_COMMON::NPSDATM,
                                static_cast<int>(PSEUDO_COMMON::PSDSV.size()));

  // The whole gradient is cleared: a restraint may act on atoms that are
  // not selected, and a stale entry there would corrupt the minimiser's
  // search direction through the pseudo-atom spread.
  if (D) {
    const int n = std::min<int>(NATMP, static_cast<int>(OPT_COMMON::DVX.size()));
    std::fill_n(OPT_COMMON::DVX.data(), n, 0.0f);
    std::fill_n(OPT_COMMON::DVY.data(), n, 0.0f);
    std::fill_n(OPT_COMMON::DVZ.data(), n, 0.0f);
  }

  // Static restraints in list order, each scaled by its group's factor of
  // the step, from the packed list (rebuilt after the restraint tables or
  // the selection changed); the kinds that are not evaluated in place, and
  // the few that the in-place code leaves to it, go through FEATPDF2.
  if (!packed_current()) pack_restraints();
  float factor[RESTRAINT_CONSTANTS::MPHYCNS + 1];
  factor[0] = 0.0f;
  for (int g = 1; g <= RESTRAINT_CONSTANTS::MPHYCNS; ++g) factor[g] = scale(g, st);
  double e = 0.0;
  const float *xs = X.data(), *ys = Y.data(), *zs = Z.data();
  float *gx = OPT_COMMON::DVX.data(), *gy = OPT_COMMON::DVY.data(), *gz = OPT_COMMON::DVZ.data();
  DistanceBatch batch;
  AngularBatch angular;
  // Atoms (pseudo atoms included) of the interleaved copies, packed at the
  // first long run.
  const std::size_t natoms = std::min(static_cast<std::size_t>(std::max(NATMP, 0)), OPT_COMMON::DVX.size());
  static std::vector<v4> interleaved;
  bool coordinates_interleaved = false;
  // While gradient_interleaved, the gradient is held in the interleaved
  // copy GR: from the first long stretch of distance terms on until an
  // entry of another kind (or the end of the list) copies it back.  A
  // stretch of one template's distances is one run; with two templates
  // their Gaussian terms cut it into short runs, and the copy stays
  // interleaved across them instead of being made and undone per run.
  bool gradient_interleaved = false;
  const auto interleave = [&] {
    if (interleaved.size() < 2 * natoms) interleaved.resize(2 * natoms);
    v4 *P = interleaved.data(), *GR = P + natoms;
    if (!coordinates_interleaved) {
      for (std::size_t i = 0; i < natoms; ++i) P[i] = v4{xs[i], ys[i], zs[i], 0.0f};
      coordinates_interleaved = true;
    }
    if (!gradient_interleaved) {
      for (std::size_t i = 0; i < natoms; ++i) GR[i] = v4{gx[i], gy[i], gz[i], 0.0f};
      gradient_interleaved = true;
    }
    return InterleavedAtoms{P, GR};
  };
  const auto deinterleave = [&] {
    if (!gradient_interleaved) return;
    const v4* GR = interleaved.data() + natoms;
    for (std::size_t i = 0; i < natoms; ++i) {
      gx[i] = GR[i][0];
      gy[i] = GR[i][1];
      gz[i] = GR[i][2];
    }
    gradient_interleaved = false;
  };
  // With G, each selected restraint's term in list order (OPT_COMMON::TERMS).
  float* terms = nullptr;
  if (G) {
    OPT_COMMON::TERMS.assign(static_cast<std::size_t>(std::max(NICSR, 0)), 0.0f);
    terms = OPT_COMMON::TERMS.data();
  }
  // The list position of a distance entry is its place in the packed
  // distance arrays plus distance_to_list (the same along a run).
  const std::int32_t* distance_groups = nullptr;
  std::ptrdiff_t distance_to_list = 0;
  // The energies of a batch of distance terms (groups from group on), added
  // in list order to the total and, with G, to their groups' sums and terms.
  const auto add_terms = [&e, G, terms, &distance_groups, &distance_to_list](const std::int32_t* group) {
    return [&e, G, group, terms, &distance_groups, &distance_to_list](std::size_t b, float t) {
      if (G) {
        if (group[b] != 0) OPT_COMMON::VIOLTYP(group[b]) += t;
        terms[(group - distance_groups) + static_cast<std::ptrdiff_t>(b) + distance_to_list] = t;
      }
      e += t;
    };
  };
  // The restraints of one packed list, in its order.
  const auto run_list = [&](const OPT_COMMON::PackedRestraints& packed) {
    const std::size_t count = packed.list.size();
    const OPT_COMMON::PackedGaussComponent* components = packed.gauss.data();
    const OPT_COMMON::PackedDistances& dist = packed.distances;
    distance_groups = dist.group.data();
    // The term of entry k through FEATPDF2, scaled by sg.
    const auto general_term = [&packed, D, &s](std::size_t k, float sg) {
      const int i = packed.restraint[k], na = ITCSR(5, i), np = ITCSR(6, i);
      return FEATPDF2(D, sg, ITCSR(1, i), ITCSR(2, i), ITCSR(3, i), std::span<const int>(&INDATM(IATM(i)), na), na,
                      std::span<const float>(&PCSR(IPCSR(i)), np), np, s);
    };
    std::size_t dk = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const OPT_COMMON::PackedRestraint& r = packed.list[k];
      const int g = r.group;
      const float sg = factor[g];
      float t = 0.0f;
      bool done = true;
      if (gradient_interleaved && r.kind != PACKED_DISTANCE && !(r.kind == PACKED_GAUSS && r.feat == 1))
        deinterleave();
      switch (r.kind) {
        case PACKED_BAD_INDEX:
          IO_ROUTINES::WRTMSG(565, "objfunc", {.I1 = NCSR, .I2 = NICSR, .I3 = r.atoms[0], .I4 = packed.restraint[k]});
          continue;
        case PACKED_DISTANCE: {
          // A run of distance terms, the bulk of the restraints, from the
          // packed distance arrays; their energies added in list order.
          // A long stretch with derivatives (the template distances) works
          // on interleaved copies of the coordinates and the gradient.
          distance_to_list = static_cast<std::ptrdiff_t>(k) - static_cast<std::ptrdiff_t>(dk);
          if (D && (gradient_interleaved || static_cast<std::size_t>(dist.reach[dk]) >= LONG_RUN)) {
            const std::size_t n = static_cast<std::size_t>(dist.run[dk]);
            const InterleavedAtoms atoms = interleave();
            interleaved_run(batch, dist, dk, n, factor, atoms.P, atoms.GR, add_terms);
            dk += n;
            k += n - 1;
            continue;
          }
          const std::size_t m = std::min<std::size_t>(dist.run[dk], DistanceBatch::N);
          batch.point(dist, dk);
          for (std::size_t b = 0; b < m; ++b) batch.S[b] = factor[dist.group[dk + b]];
          batch.run(D, m, xs, ys, zs, gx, gy, gz, add_terms(&dist.group[dk]));
          dk += m;
          k += m - 1;
          continue;
        }
        case PACKED_ANGULAR:
        case PACKED_SPLINE: {
          // A run of angle terms, or of dihedral terms (bounds, harmonic,
          // cosine or spline): their features in vector lanes, then each
          // term in list order; a short run a term at a time.
          const auto angular_kind = [](const OPT_COMMON::PackedRestraint& q) {
            return q.kind == PACKED_ANGULAR || q.kind == PACKED_SPLINE;
          };
          // The term of entry q of the list from its feature f.
          const auto term_of = [&](std::size_t q, const AngularFeature& f) {
            const OPT_COMMON::PackedRestraint& rq = packed.list[q];
            if (rq.kind == PACKED_SPLINE)
              return spline_energy(D, factor[rq.group], rq.nmod, &PCSR(IPCSR(packed.restraint[q])), rq.atoms, f, gx,
                                   gy, gz);
            const float p[2] = {rq.p0, rq.p1};
            return angular_energy(D, rq.form, rq.feat, rq.nmod, factor[rq.group], rq.atoms, p, f, gx, gy, gz);
          };
          std::size_t m = 1;
          while (m < AngularBatch::N && k + m < count && angular_kind(packed.list[k + m]) &&
                 packed.list[k + m].feat == r.feat)
            ++m;
          if (m < AngularBatch::MIN_RUN) {
            AngularFeature f;
            done = r.feat == 2 ? angle_feature(D, r.atoms, xs, ys, zs, f) : dihedral_feature(D, r.atoms, xs, ys, zs, f);
            if (done) t = term_of(k, f);
            break;
          }
          angular.gather(&r, m, r.feat + 1, xs, ys, zs);
          if (r.feat == 2)
            D ? angular.evaluate<true, 2>(m) : angular.evaluate<false, 2>(m);
          else
            D ? angular.evaluate<true, 3>(m) : angular.evaluate<false, 3>(m);
          for (std::size_t b = 0; b < m; ++b) {
            const OPT_COMMON::PackedRestraint& rb = packed.list[k + b];
            const float tb = angular.ok[b] ? term_of(k + b, angular.feature(b)) : general_term(k + b, factor[rb.group]);
            if (G && rb.group != 0) OPT_COMMON::VIOLTYP(rb.group) += tb;
            if (G) terms[k + b] = tb;
            e += tb;
          }
          k += m - 1;
          continue;
        }
        case PACKED_GAUSS:
          if (r.feat == 1) {
            // A run of Gaussian distance terms, their terms added in list order.
            float run_terms[GAUSS_RUN];
            const std::size_t m =
                gradient_interleaved
                    ? gauss_distance_run(D, &r, count - k, factor, components, interleave(), run_terms)
                    : gauss_distance_run(D, &r, count - k, factor, components, PlanarAtoms{xs, ys, zs, gx, gy, gz},
                                         run_terms);
            for (std::size_t b = 0; b < m; ++b) {
              const int gb = packed.list[k + b].group;
              if (G && gb != 0) OPT_COMMON::VIOLTYP(gb) += run_terms[b];
              if (G) terms[k + b] = run_terms[b];
              e += run_terms[b];
            }
            k += m - 1;
            continue;
          }
          done = gauss_angular(D, r.feat, r.nmod, sg, r.atoms, components, xs, ys, zs, gx, gy, gz, t);
          components += r.nmod;
          break;
        case PACKED_BINORMAL: {
          const int i = packed.restraint[k];
          const std::span<const float> p(&PCSR(IPCSR(i)), static_cast<std::size_t>(ITCSR(6, i)));
          done = binormal_term(D, r.nmod, sg, &INDATM(IATM(i)), p, xs, ys, zs, gx, gy, gz, t);
          break;
        }
        default:
          done = false;
      }
      if (!done) t = general_term(k, sg);
      if (G && g != 0) OPT_COMMON::VIOLTYP(g) += t;
      if (G) terms[k] = t;
      e += t;
    }
    deinterleave();
  };
  const int natmp = std::min(NATMP, PICATM.extent(1));
  bool split = D && !G && NATMS(1) < NATM && natmp >= NATM && NICSR > 0;
  if (split) {
    if (!HELD.made || selection_changed(HELD, natmp)) split_held(HELD, NATM, natmp);
    split = HELD.worth;
  }
  if (split) {
    const bool kept = HELD.known && std::memcmp(factor, HELD.factor, sizeof factor) == 0 &&
                      !held_atoms_moved(HELD, NATM);
    if (!kept) {
      run_list(HELD.held);
      HELD.held_energy = e;
      HELD.x.assign(X.data(), X.data() + NATM);
      HELD.y.assign(Y.data(), Y.data() + NATM);
      HELD.z.assign(Z.data(), Z.data() + NATM);
      std::memcpy(HELD.factor, factor, sizeof factor);
      HELD.known = true;
    }
    e = HELD.held_energy;
    run_list(HELD.moving);
  } else {
    run_list(OPT_COMMON::PACKED);
  }

  // Pair terms over the dynamic list; the soft sphere alone (the usual
  // case) in one loop with its factor and radii looked up in place.
  if (s.sphere && !s.coulomb && !s.lennard && !s.statpot) {
    const float sc = scale(GROUP_SPHERE, st), rstdv = 1.0f / s.sphere_stdv;
    float& group_sum = OPT_COMMON::VIOLTYP(GROUP_SPHERE);
    // In batches as the distance restraints, each term sphere_term's.
    batch.a = batch.own_a;
    batch.b = batch.own_b;
    batch.side = batch.own_side;
    batch.mean = batch.own_mean;
    batch.rsd = batch.own_rsd;
    for (int p = 1; p <= NPAIRS; p += static_cast<int>(DistanceBatch::N)) {
      const std::size_t m = std::min<std::size_t>(DistanceBatch::N, static_cast<std::size_t>(NPAIRS - p + 1));
      for (std::size_t b = 0; b < m; ++b) {
        const int i = IAPAIRS(1, p + static_cast<int>(b)), j = IAPAIRS(2, p + static_cast<int>(b));
        const float ri = sphere_radius(IATTYP(i)), rj = sphere_radius(IATTYP(j));
        batch.own_a[b] = i - 1;
        batch.own_b[b] = j - 1;
        batch.own_side[b] = ri < RADIUS_MIN || rj < RADIUS_MIN ? DistanceBatch::OFF : -1;
        batch.own_mean[b] = ri + rj;
        batch.own_rsd[b] = rstdv;
        batch.S[b] = sc;
      }
      batch.run(D, m, xs, ys, zs, gx, gy, gz, [&e, G, &group_sum](std::size_t, float t) {
        if (G) group_sum += t;
        e += t;
      });
    }
  } else {
    for (int p = 1; p <= NPAIRS; ++p) e += FEATPDF_NON_BONDED(D, IAPAIRS(1, p), IAPAIRS(2, p), G, s);
  }

  // Dynamic solvent terms of the selected real atoms.
  if (s.solvent)
    for (int k = 1; k <= NATMS(1); ++k) e += FEATPDF_DYNAMIC_SOLVENT(D, INDATS(k, 1), G, s);

  // Symmetry term.
  SYMMETRY_COMMON::SYMOBJ = 0.0f;
  if (SYMMETRY_COMMON::NSEGSYM > 0) {
    SYMMETRY_COMMON::SYMOBJ = E_SYMMETRY_MODULE::E_SYMMETRY(
        D, SYMMETRY_COMMON::NSEGSYM, csp(SYMMETRY_COMMON::ISEGSYM), SYMMETRY_COMMON::NATMSYM,
        csp(SYMMETRY_COMMON::IATSYM1), csp(X), csp(Y), csp(Z), csp(SYMMETRY_COMMON::IATSYM2),
        csp(SYMMETRY_COMMON::WGHSYM), sp(OPT_COMMON::DVX), sp(OPT_COMMON::DVY), sp(OPT_COMMON::DVZ), 0);
    e += SYMMETRY_COMMON::SYMOBJ;
  }

  // Pseudo atoms pass their gradient to their defining atoms.
  if (D)
    PSEUDO_ATOMS_ROUTINES::DPSEUDO(csp(X), csp(Y), csp(Z), NATM, sp(OPT_COMMON::DVX), sp(OPT_COMMON::DVY),
                                   sp(OPT_COMMON::DVZ), csp(INDATS), NATMS(1), NATMP, NATMSP,
                                   csp(PSEUDO_COMMON::IPSTYP), csp(PSEUDO_COMMON::NPSDEF), csp(PSEUDO_COMMON::IPSD),
                                   csp(PSEUDO_COMMON::IPSDSV), csp(PSEUDO_COMMON::INDPSD), csp(PSEUDO_COMMON::PSDSV),
                                   0, 0, 0);

  // An energy or gradient that is infinite or not a number (a term that
  // overflows) must not reach a minimiser, a report or the coordinates:
  // it is an error (the run stops under the usual rule), and the evaluation
  // is given up as after a failed pair-list update.
  const float total = static_cast<float>(e);
  bool finite = std::isfinite(total);
  for (int k = 1; D && finite && k <= NATMS(1); ++k) {
    const int a = INDATS(k, 1);
    finite = std::isfinite(OPT_COMMON::DVX(a)) && std::isfinite(OPT_COMMON::DVY(a)) && std::isfinite(OPT_COMMON::DVZ(a));
  }
  if (!finite) {
    IO_ROUTINES::WRTMSG(774, "objfunc", {.R1 = total});
    return FAILED;
  }
  return total;
}

}  // namespace OBJECTIVE_FUNCTION_ROUTINES
