// MD_ROUTINES: leapfrog molecular dynamics with velocity capping and
// rescaling, kinetic energy, temperature and initial velocities.
#include "routines/md_routines.h"

#include <algorithm>
#include <cmath>

#include "definitions/md_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/ranlib_routines.h"
#include "routines/string_routines.h"

namespace MD_ROUTINES {

namespace {

constexpr float ATOM_MASS = 0.012011f;       // kg/mol, carbon, for every atom
constexpr float KCAL = 4.1868e-7f;           // one kcal/mol in kg/mol A^2/fs^2
constexpr float GAS_CONSTANT = 8.3144103e-10f;  // kg/mol A^2/(fs^2 K)
constexpr float TEMPERATURE_FACTOR = 0.0029787901f;  // 3R/2, kcal/(mol K)
constexpr float HALF_MASS = 0.0060055f;
constexpr float SMALLEST_STEP = 0.0001f;     // fs; below it message 509
constexpr float RESCALE_THRESHOLD = 1e-6f;   // K
constexpr float RANDOM_BOUND = 8.5e37f;

std::span<const int> selection() {
  return {MODEL_COMMON::INDATS.data(), static_cast<std::size_t>(std::max(MODEL_COMMON::NATMS(1), 0))};
}

template <typename T, int R>
std::span<T> sp(velk::FArray<T, R>& a) { return {a.data(), a.size()}; }

float kinetic_kcal() {
  using namespace MODEL_COMMON;
  return EKINETIC(sp(VX), sp(VY), sp(VZ), NATMS(1), selection()) / KCAL;
}

void keep_lowest() {
  using namespace MODEL_COMMON;
  for (int i : selection()) {
    MD_COMMON::XMIN(i) = X(i);
    MD_COMMON::YMIN(i) = Y(i);
    MD_COMMON::ZMIN(i) = Z(i);
  }
}

// Turns the running sums into the mean energy, its deviation and the mean
// shift: nsum energies were summed over nsteps steps.
void finish_statistics(int nsum, int nsteps) {
  using namespace MD_COMMON;
  const float n = static_cast<float>(std::max(nsum, 1));
  EMDAVR = EMDAVR / n;
  EMDSTD = std::sqrt(std::max(0.0f, EMDSTD / n - EMDAVR * EMDAVR));
  if (nsteps > 0) SMDAVR = SMDAVR / static_cast<float>(nsteps);
}

}  // namespace

void SPEEDA(std::span<float> VX, std::span<float> VY, std::span<float> VZ, int NATMS, std::span<const int> list,
            int& seed, float T) {
  const float sd = std::sqrt(T * GAS_CONSTANT / ATOM_MASS);
  for (int k = 0; k < NATMS; ++k) {
    const std::size_t i = static_cast<std::size_t>(list[static_cast<std::size_t>(k)] - 1);
    VX[i] = RANLIB_ROUTINES::RAN22(seed, 0.0f, sd, -RANDOM_BOUND, RANDOM_BOUND);
    VY[i] = RANLIB_ROUTINES::RAN22(seed, 0.0f, sd, -RANDOM_BOUND, RANDOM_BOUND);
    VZ[i] = RANLIB_ROUTINES::RAN22(seed, 0.0f, sd, -RANDOM_BOUND, RANDOM_BOUND);
  }
}

float EKINETIC(std::span<const float> VX, std::span<const float> VY, std::span<const float> VZ, int NATMS,
               std::span<const int> list) {
  long double sx = 0, sy = 0, sz = 0;
  for (int k = 0; k < NATMS; ++k) {
    const std::size_t i = static_cast<std::size_t>(list[static_cast<std::size_t>(k)] - 1);
    sx += static_cast<long double>(VX[i]) * VX[i];
    sy += static_cast<long double>(VY[i]) * VY[i];
    sz += static_cast<long double>(VZ[i]) * VZ[i];
  }
  return HALF_MASS * static_cast<float>(sx + sy + sz);
}

float TMPKIN(float EK, int N) { return N > 0 ? EK / (static_cast<float>(N) * TEMPERATURE_FACTOR) : 0.0f; }

void MD(MdSettings& md, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s, const CG_ROUTINES::StatsOutput& out) {
  using namespace MODEL_COMMON;
  using OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC;
  namespace MC = MD_COMMON;
  const float dt = md.time_step;
  const int natms = NATMS(1);

  // Start: velocities, time step, constants of the integration.
  if (md.init_velocities) SPEEDA(sp(VX), sp(VY), sp(VZ), natms, selection(), md.rand_seed, md.temperature);
  // A step below the smallest is reported and kept: a step of 0 leaves
  // every atom where it is (each displacement is v x 0).
  if (dt < SMALLEST_STEP) IO_ROUTINES::WRTMSG(509, "md");
  const float c = -(dt * KCAL) / ATOM_MASS;
  // A negative cap would reverse every capped velocity; its size is meant.
  // With a step of 0 the cap is infinite (or NaN for a cap of 0, which
  // std::min passes over), so it caps nothing.
  const float vmax = std::fabs(md.cap_atom_shift) / dt;

  // The start state.
  const float e0 = OBJFUNC(true, false, s);
  OPT_COMMON::ENERG1 = OPT_COMMON::ENERG2 = e0;
  keep_lowest();
  MC::EMDMIN = MC::EMDMAX = e0;
  MC::IMDMIN = MC::IMDMAX = 0;
  MC::EMDAVR = e0;
  MC::EMDSTD = e0 * e0;
  MC::SMDAVR = 0.0f;
  int nsum = 1, nsteps = 0;
  if (IO_ROUTINES::RECOVER(0)) {
    finish_statistics(nsum, nsteps);
    return;
  }
  float ek = kinetic_kcal();
  float t = TMPKIN(ek, natms);
  float e = e0;
  CG_ROUTINES::WRDEB(out, false, 0, 0, e0, 0.0f, ek, t, ek + e0, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);

  const int interval = std::abs(md.equilibrate);
  for (int step = 1; step <= md.nsteps; ++step) {
    // Leapfrog step with capped velocity components.
    OPT_COMMON::ITER(1) = step;
    float smax = 0.0f;
    double ssum = 0.0;
    for (int i : selection()) {
      float d[3];
      float* v[3] = {&VX(i), &VY(i), &VZ(i)};
      const float g[3] = {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)};
      for (int a = 0; a < 3; ++a) {
        const float w = c * g[a] + *v[a];
        *v[a] = std::copysign(std::min(std::fabs(w), vmax), w >= 0.0f ? 1.0f : -1.0f);
        d[a] = *v[a] * dt;
      }
      X(i) += d[0];
      Y(i) += d[1];
      Z(i) += d[2];
      const float shift = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      smax = std::max(smax, shift);
      ssum += shift;
    }
    OPT_COMMON::SHIFTMAX = smax;
    OPT_COMMON::SHIFTAVR = natms > 0 ? static_cast<float>(ssum / natms) : 0.0f;
    OPT_COMMON::SHIFTTOT += smax;

    // Energy and temperature of the new state.
    e = OBJFUNC(true, false, s);
    OPT_COMMON::ENERG2 = e;
    nsteps = step;
    if (IO_ROUTINES::RECOVER(0)) {
      finish_statistics(nsum, nsteps - 1);
      return;
    }
    ek = kinetic_kcal();
    t = TMPKIN(ek, natms);

    // Extremes and running sums.
    if (e < MC::EMDMIN) {
      MC::EMDMIN = e;
      MC::IMDMIN = step;
      keep_lowest();
    } else if (e > MC::EMDMAX) {
      MC::EMDMAX = e;
      MC::IMDMAX = step;
    }
    MC::EMDAVR += e;
    MC::EMDSTD += e * e;
    MC::SMDAVR += OPT_COMMON::SHIFTAVR;
    ++nsum;
    CG_ROUTINES::WRDEB(out, false, step, step, e, 0.0f, ek, t, ek + e, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);

    // Temperature control over the selected real and pseudo atoms.
    if (interval > 0 && step % interval == 0 && t > RESCALE_THRESHOLD) {
      const float f = std::sqrt(md.temperature / t);
      for (int k = 1; k <= NATMSP; ++k) {
        const int i = INDATS(k, 1);
        VX(i) *= f;
        VY(i) *= f;
        VZ(i) *= f;
      }
    }
  }

  // End: statistics, the last line, the lowest-energy state unless FINAL.
  finish_statistics(nsum, nsteps);
  CG_ROUTINES::WRDEB(out, true, nsteps, nsteps, e, 0.0f, ek, t, ek + e, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);
  if (!STRING_ROUTINES::STRGIN(md.return_option, "FINAL")) {
    for (int i : selection()) {
      X(i) = MC::XMIN(i);
      Y(i) = MC::YMIN(i);
      Z(i) = MC::ZMIN(i);
    }
    // The energy reported is that of the state the model is left in.
    OPT_COMMON::ENERG2 = MC::EMDMIN;
  }
}

}  // namespace MD_ROUTINES
