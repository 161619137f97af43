// MD_ROUTINES: leapfrog molecular dynamics with velocity capping and
// rescaling, kinetic energy, temperature and initial velocities.
#include "routines/md_routines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

// Coordinates and velocities of the selected atoms, in selection order, and
// the shifts of the step that led there.
struct State {
  std::vector<float> x, y, z, vx, vy, vz;
  float shiftmax = 0.0f, shiftavr = 0.0f, shifttot = 0.0f;
  void take() {
    using namespace MODEL_COMMON;
    shiftmax = OPT_COMMON::SHIFTMAX, shiftavr = OPT_COMMON::SHIFTAVR, shifttot = OPT_COMMON::SHIFTTOT;
    const auto sel = selection();
    for (auto* a : {&x, &y, &z, &vx, &vy, &vz}) a->resize(sel.size());
    for (std::size_t k = 0; k < sel.size(); ++k) {
      const int i = sel[k];
      x[k] = X(i), y[k] = Y(i), z[k] = Z(i), vx[k] = VX(i), vy[k] = VY(i), vz[k] = VZ(i);
    }
  }
  void put() const {
    using namespace MODEL_COMMON;
    OPT_COMMON::SHIFTMAX = shiftmax, OPT_COMMON::SHIFTAVR = shiftavr, OPT_COMMON::SHIFTTOT = shifttot;
    const auto sel = selection();
    for (std::size_t k = 0; k < sel.size(); ++k) {
      const int i = sel[k];
      X(i) = x[k], Y(i) = y[k], Z(i) = z[k], VX(i) = vx[k], VY(i) = vy[k], VZ(i) = vz[k];
    }
  }
};

bool coordinates_finite() {
  using namespace MODEL_COMMON;
  return std::ranges::all_of(selection(),
                             [](int i) { return std::isfinite(X(i)) && std::isfinite(Y(i)) && std::isfinite(Z(i)); });
}

void keep_lowest() {
  using namespace MODEL_COMMON;
  for (int i : selection()) {
    MD_COMMON::XMIN(i) = X(i);
    MD_COMMON::YMIN(i) = Y(i);
    MD_COMMON::ZMIN(i) = Z(i);
  }
}

// Running sums of the energies met and of the mean shifts, in double
// precision: the squares of large finite energies overflow a float.
struct Sums {
  int n = 0;
  double e = 0.0, e2 = 0.0, shift = 0.0;
  void add(float energy) {
    ++n;
    e += energy;
    e2 += static_cast<double>(energy) * energy;
  }
};

// The mean energy, its deviation and the mean shift into MD_COMMON: the sums
// hold the energies of nsteps steps and of the start.
void finish_statistics(const Sums& sums, int nsteps) {
  using namespace MD_COMMON;
  const double n = std::max(sums.n, 1);
  const double mean = sums.e / n;
  EMDAVR = static_cast<float>(mean);
  EMDSTD = static_cast<float>(std::sqrt(std::max(0.0, sums.e2 / n - mean * mean)));
  SMDAVR = nsteps > 0 ? static_cast<float>(sums.shift / nsteps) : 0.0f;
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
  Sums sums;
  sums.add(e0);
  int nsteps = 0;
  if (IO_ROUTINES::RECOVER(0)) {
    finish_statistics(sums, nsteps);
    return;
  }
  float ek = kinetic_kcal();
  float t = TMPKIN(ek, natms);
  float e = e0;
  CG_ROUTINES::WRDEB(out, false, 0, 0, e0, 0.0f, ek, t, ek + e0, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);

  const int interval = std::abs(md.equilibrate);
  // The state the current step starts from: a step that ends on coordinates,
  // an energy or a gradient that are not finite (message 774, here or from
  // the objective function), or on any other error of the evaluation, is
  // given up, and the run ends in that state as if it had been the last step.
  State start;
  for (int step = 1; step <= md.nsteps; ++step) {
    // Leapfrog step with capped velocity components.
    OPT_COMMON::ITER(1) = step;
    start.take();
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

    // Energy and temperature of the new state.  Coordinates that overflowed
    // have no energy: the objective function is not evaluated on them.
    const bool moved = coordinates_finite();
    if (!moved) IO_ROUTINES::WRTMSG(774, "md", {.R1 = std::numeric_limits<float>::quiet_NaN()});
    const float e_step = moved ? OBJFUNC(true, false, s) : OBJECTIVE_FUNCTION_ROUTINES::FAILED;
    bool given_up = !moved || IO_ROUTINES::RECOVER(0);
    const float ek_step = given_up ? 0.0f : kinetic_kcal();
    if (!given_up && !std::isfinite(ek_step + e_step)) {
      IO_ROUTINES::WRTMSG(774, "md", {.R1 = ek_step + e_step});
      given_up = true;
    }
    if (given_up) {
      start.put();
      break;
    }
    e = e_step;
    OPT_COMMON::ENERG2 = e;
    nsteps = step;
    ek = ek_step;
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
    sums.add(e);
    sums.shift += OPT_COMMON::SHIFTAVR;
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
  finish_statistics(sums, nsteps);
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
