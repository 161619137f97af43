// CG_ROUTINES: conjugate-gradient minimisation with Beale restarts and a
// cubic line search over the selected atoms' coordinates.
#include "routines/cg_routines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/write_model_module.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace CG_ROUTINES {

namespace {

// Bound that ALFFUN puts on every step length in CONMIN, so one bad quotient can't send the
// coordinates to infinity.
constexpr float ALPHA_LIMIT = 1e9f;
// Serves twice in the line search: as the shortest move alpha * |s| still worth trying, and as the
// relative slope below which a first trial point counts as flat.
constexpr float TINY_STEP = 1.2e-7f;
constexpr float GRADIENT_FLOOR = 1.44e-14f;  // (1.2e-7)^2

// A coordinate triple over atoms 1..n (index i at [i-1]).
struct Vec {
  // The arrays cover atoms 1..n even though only the selected atoms' entries are used, so the same
  // atom index works here and in the model arrays.
  std::vector<float> x, y, z;
  explicit Vec(int n) : x(n), y(n), z(n) {}
};

// The returned spans only view the vectors of v, so v must outlive them and its vectors must not
// be resized.
Coords ref(Vec& v) { return {v.x, v.y, v.z}; }

// The model's coordinates and gradient over atoms 1..n.
template <typename A>
std::span<float> first(A& a, int n) {
  // The shorter of n and the array's own size is taken, so the span can't run past the array.
  return {a.data(), std::min(static_cast<std::size_t>(n), static_cast<std::size_t>(a.size()))};
}
Coords coords(int n) { return {first(MODEL_COMMON::X, n), first(MODEL_COMMON::Y, n), first(MODEL_COMMON::Z, n)}; }
Coords gradient(int n) {
  return {first(OPT_COMMON::DVX, n), first(OPT_COMMON::DVY, n), first(OPT_COMMON::DVZ, n)};
}

// The selected atoms (1-based indices).
std::span<const int> selection() {
  // A view of the live selection, not a snapshot: a change of INDATS during a run would show
  // through it.
  return {MODEL_COMMON::INDATS.data(), static_cast<std::size_t>(MODEL_COMMON::NATMS(1))};
}

// n counts list entries, not atoms. Entries of atoms outside the list are left as they are, which
// is what keeps unselected atoms fixed when CONMIN moves positions back and forth.
void copy(const Coords& from, const Coords& to, std::span<const int> list, int n) {
  for (int k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::size_t>(list[static_cast<std::size_t>(k)] - 1);
    to.x[i] = from.x[i];
    to.y[i] = from.y[i];
    to.z[i] = from.z[i];
  }
}

// Calls f with the 0-based index of each listed atom.
template <typename F>
void each(std::span<const int> list, int n, F f) {
  for (int k = 0; k < n; ++k) f(static_cast<std::size_t>(list[static_cast<std::size_t>(k)] - 1));
}

}  // namespace

float ALFFUN(float a) {
  // Tested first because a clamp passes not-a-number through unchanged. The value -1e9 then makes
  // alpha * step negative in CONMIN, so the line search stops as failed instead of moving atoms to
  // undefined positions.
  if (std::isnan(a)) return -ALPHA_LIMIT;
  return std::clamp(a, -ALPHA_LIMIT, ALPHA_LIMIT);
}

bool CONVERGENCE(float a, float b) { return a <= b; }

void VCOPY3(const Coords& a, const Coords& b, std::span<const int> list, int n) {
  each(list, n, [&](std::size_t i) {
    b.x[i] = -a.x[i];
    b.y[i] = -a.y[i];
    b.z[i] = -a.z[i];
  });
}

float SPROD(const Coords& a, const Coords& b, std::span<const int> list, int n) {
  long double sx = 0, sy = 0, sz = 0;
  each(list, n, [&](std::size_t i) {
    sx += static_cast<long double>(a.x[i]) * b.x[i];
    sy += static_cast<long double>(a.y[i]) * b.y[i];
    sz += static_cast<long double>(a.z[i]) * b.z[i];
  });
  return static_cast<float>(sx + sy + sz);
}

float SPROD3(const Coords& a, const Coords& b, const Coords& c, std::span<const int> list, int n) {
  long double sx = 0, sy = 0, sz = 0;
  each(list, n, [&](std::size_t i) {
    // The difference is formed in float and only the product is widened, so VADD4, which also
    // forms y = g - gb in float, works with the same y values.
    sx += static_cast<long double>(a.x[i] - b.x[i]) * c.x[i];
    sy += static_cast<long double>(a.y[i] - b.y[i]) * c.y[i];
    sz += static_cast<long double>(a.z[i] - b.z[i]) * c.z[i];
  });
  return static_cast<float>(sx + sy + sz);
}

void VSUB(const Coords& a, const Coords& b, const Coords& c, std::span<const int> list, int n) {
  each(list, n, [&](std::size_t i) {
    c.x[i] = a.x[i] - b.x[i];
    c.y[i] = a.y[i] - b.y[i];
    c.z[i] = a.z[i] - b.z[i];
  });
}

void VADD(const Coords& a, const Coords& b, const Coords& c, float s, std::span<const int> list, int n) {
  // Each element depends only on the same element of the inputs, so c may be the same vector as a
  // or b.
  each(list, n, [&](std::size_t i) {
    c.x[i] = a.x[i] + s * b.x[i];
    c.y[i] = a.y[i] + s * b.y[i];
    c.z[i] = a.z[i] + s * b.z[i];
  });
}

void VADD2(float s1, const Coords& a, float s2, const Coords& b, float s3, const Coords& c, const Coords& d,
           std::span<const int> list, int n) {
  each(list, n, [&](std::size_t i) {
    d.x[i] = s1 * a.x[i] + s2 * b.x[i] + s3 * c.x[i];
    d.y[i] = s1 * a.y[i] + s2 * b.y[i] + s3 * c.y[i];
    d.z[i] = s1 * a.z[i] + s2 * b.z[i] + s3 * c.z[i];
  });
}

void VADD3(float s1, const Coords& a, float s2, const Coords& b, const Coords& c, std::span<const int> list, int n) {
  each(list, n, [&](std::size_t i) {
    const float ax = a.x[i], ay = a.y[i], az = a.z[i], bx = b.x[i], by = b.y[i], bz = b.z[i];
    c.x[i] = c.x[i] + s1 * ax + s2 * bx;
    c.y[i] = c.y[i] + s1 * ay + s2 * by;
    c.z[i] = c.z[i] + s1 * az + s2 * bz;
  });
}

void VADD4(float h, const Coords& g, const Coords& gb, const Coords& ry, const Coords& rd, float u1, float u2,
           float& u4, std::span<const int> list, int n) {
  long double sx = 0, sy = 0, sz = 0;
  each(list, n, [&](std::size_t i) {
    // y has to be taken before gb is overwritten on the next lines. After the call the old
    // gradient is gone and gb holds the restart matrix times y, so any product with the old
    // gradient must be formed beforehand.
    const float yx = g.x[i] - gb.x[i], yy = g.y[i] - gb.y[i], yz = g.z[i] - gb.z[i];
    gb.x[i] = h * yx + u1 * ry.x[i] + u2 * rd.x[i];
    gb.y[i] = h * yy + u1 * ry.y[i] + u2 * rd.y[i];
    gb.z[i] = h * yz + u1 * ry.z[i] + u2 * rd.z[i];
    sx += static_cast<long double>(yx) * gb.x[i];
    sy += static_cast<long double>(yy) * gb.y[i];
    sz += static_cast<long double>(yz) * gb.z[i];
  });
  u4 = static_cast<float>(sx + sy + sz);
}

void SPROD4(float s, const Coords& a, std::span<const int> list, int n) {
  each(list, n, [&](std::size_t i) {
    a.x[i] = s * a.x[i];
    a.y[i] = s * a.y[i];
    a.z[i] = s * a.z[i];
  });
}

void MOVSIZ(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const float> XO, std::span<const float> YO, std::span<const float> ZO,
            std::span<const int> list, int n, float& smax, float& savg, float& stot) {
  smax = 0.0f;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const int i = list[k] - 1;
    // The distance is per atom, over its three coordinates together, so the convergence limit is a
    // length and not a single-coordinate change.
    const float d = ALGEBRA_ROUTINES::DIST1(X[i], Y[i], Z[i], XO[i], YO[i], ZO[i]);
    if (d > smax) smax = d;
    sum += d;
  }
  // The divisor is at least 1, so an empty list gives a mean of 0 rather than 0/0. Shifts of 0.1
  // and 0.3 give smax 0.3 and savg 0.2, and add 0.3 to stot, which is never reset here.
  savg = static_cast<float>(sum / std::max(n, 1));
  stot += smax;
}

void WRDEB(const StatsOutput& out, bool closing, int iter, int nevals, float energy, float gsq, float ekin,
           float temp, float etot, float shiftavr, float shiftmax) {
  using namespace MODEL_COMMON;
  const int k = out.interval;
  // Besides switching output off, this keeps a zero interval away from the remainder below.
  if (k <= 0) return;
  // With an interval of 10, ordinary calls write at iterations 0, 10 and 20; a closing call writes
  // at 23 but not at 20.
  const bool due = closing ? iter % k != 0 : iter % k == 0;
  if (!due) return;

  // Statistics line on unit 18 (written only when the file is open).
  velk::units::write_line(18, velk::fmt_I(iter, 7) + velk::fmt_I(nevals, 7) + velk::fmt_F(energy, 16, 5) +
                                  velk::fmt_F(shiftavr, 8, 4) + velk::fmt_F(shiftmax, 8, 4) +
                                  velk::fmt_G(gsq, 16, 5) + velk::fmt_F(ekin, 16, 5) + velk::fmt_F(temp, 9, 2) +
                                  velk::fmt_F(etot, 16, 5));
  if (!STRING_ROUTINES::STRGIN(out.options, "REPORT_PDB")) return;

  // Snapshot: the model's own names, all atoms or the selected ones.
  std::string name = velk::fit("default", 256);
  // Past 9999 snapshots the number is written whole: the run goes on and
  // no two frames share a file.
  IO_ROUTINES::GENNAM2_WIDE(out.root, out.file_id, ".B", iter / k, out.ID2, name, out.file_ext);
  IO_ROUTINES::PREFIX(out.directory, name);
  std::vector<int> all;
  std::span<const int> list{INDATS.data(), static_cast<std::size_t>(NATMS(1))};
  int count[3] = {NATMS(1), 0, 0};
  // The vector all is declared outside this block because list only views it and must stay valid
  // until WRPDB2 has run. count[0] has to change together with list.
  if (out.all_atoms) {
    all.resize(static_cast<std::size_t>(NATM));
    for (int i = 1; i <= NATM; ++i) all[static_cast<std::size_t>(i - 1)] = i;
    list = all;
    count[0] = NATM;
  }
  auto span_of = [](auto& a) { return std::span(a.data(), a.size()); };
  WRITE_MODEL_MODULE::WRPDB2(14, name, span_of(X), span_of(Y), span_of(Z), NATM, NRES, span_of(RESNAM),
                             span_of(RESNUM), span_of(ATMNAM), span_of(IRESATM), span_of(CHAIN), span_of(BISO),
                             span_of(IATMS2), NSEGM, REMARK, list, count, out.noter);
}

// Each pass of the outer loop starts from steepest descent. The inner loop then runs one line
// search per iteration and builds the next direction from gradients and steps, storing no matrix.
// Control returns to the outer loop when a line search fails. Since each restart evaluates again
// and counts it, repeated failures end at max_evals.
void CONMIN(int& status, int max_evals, float min_atom_shift, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s,
            const StatsOutput& out) {
  using OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC;
  auto& ITER = OPT_COMMON::ITER;
  const int natm = std::max(MODEL_COMMON::NATM, 1);
  // The number of free coordinates, used as the longest run between Beale restarts: with 10
  // selected atoms, 30 iterations.
  const int n = 3 * MODEL_COMMON::NATMS(1);
  // S is the search direction, XS and GB the position and gradient at the start of the line
  // search, RD and RY the step and gradient change kept from the last restart iteration, and XB
  // the next direction while it is built.
  Vec S(natm), XB(natm), GB(natm), RY(natm), RD(natm), XS(natm);
  const Coords X = coords(natm), G = gradient(natm), s_ = ref(S), xb = ref(XB), gb = ref(GB), ry = ref(RY),
               rd = ref(RD), xs = ref(XS);
  const std::span<const int> sel = selection();
  const int nsel = MODEL_COMMON::NATMS(1);
  auto dot = [&](const Coords& a, const Coords& b) { return SPROD(a, b, sel, nsel); };
  status = 0;
  ITER(1) = ITER(2) = 0;
  float alpha = 1.0f, dg = 1.0f, dg1 = 0.0f, gsq = 0.0f, fmin = 0.0f, yy = 0.0f, dy = 0.0f;
  int nrst = n, failures = 0;
  bool rsw = true;
  // XS keeps the start point of the current line search; the closing
  // comparison uses it only once a line search has begun.
  bool searched = false;
  // An evaluation given up on an error (its energy is no energy of the point).
  bool given_up = false;

  // One evaluation with derivatives; false ends the run with its status.
  auto evaluate = [&]() {
    const float e = OBJFUNC(true, false, s);
    OPT_COMMON::ENERG2 = e;
    ITER(2) += 1;
    if (ITER(2) == 1) OPT_COMMON::ENERG1 = e;
    if (IO_ROUTINES::RECOVER(0)) {
      status = 3;
      given_up = true;
      return false;
    }
    // Tested after the evaluation, so with a limit of 200 it is the 201st evaluation that ends the
    // run. Its energy is already in ENERG2 and takes part in the closing comparison.
    if (ITER(2) > max_evals) {
      status = 1;
      return false;
    }
    return true;
  };

  for (;;) {
    // Restart point: steepest descent.
    if (!evaluate()) break;
    // Setting nrst to n makes the first iteration after steepest descent a restart iteration,
    // which fills RY, RD, yy and dy before anything reads them.
    nrst = n;
    rsw = true;
    VCOPY3(G, s_, sel, nsel);
    const float xsq = dot(X, X);
    gsq = dot(G, G);
    dg1 = -gsq;
    // Relative test: the gradient length must be at most 1.2e-7 times the larger of 1 and the
    // coordinate vector's length. With a squared coordinate length of 1e6, gsq has to reach
    // 1.44e-8. The status stays 0.
    if (gsq <= GRADIENT_FLOOR * std::max(1.0f, xsq)) break;

    bool restart = false;
    while (!restart) {
      // Start of an iteration.
      fmin = OPT_COMMON::ENERG2;
      const int ncalls = ITER(2);
      WRDEB(out, false, ITER(1), ITER(2), fmin, gsq, 0.0f, 0.0f, fmin, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);
      // Scales the last step by the ratio of old to new starting slope, so the first trial
      // predicts the same linear energy change. For alpha 0.5, dg -4 and dg1 -2 the trial is 1.
      alpha = ALFFUN(ALGEBRA_ROUTINES::DIVIDE2(alpha * dg, dg1));
      // nrst is 1 just after a restart iteration, whose direction is already scaled by dy / yy, so
      // a unit step is tried.
      if (nrst == 1) alpha = 1.0f;
      // Must come last, as it overrides both choices above. The direction is -G here, so 1/|G|
      // makes the first move exactly 1 long over all selected coordinates together.
      if (rsw) alpha = ALFFUN(ALGEBRA_ROUTINES::DIVIDE2(1.0f, std::sqrt(gsq)));
      // The start of the line is the first of the two points for the cubic; ap, fp and dp are its
      // step, energy and slope.
      float ap = 0.0f, fp = fmin, dp = dg1;
      dg = dg1;
      ITER(1) += 1;
      const float step = std::sqrt(dot(s_, s_));
      copy(X, xs, sel, nsel);
      copy(G, gb, sel, nsel);
      searched = true;

      // Line search.
      bool done = false, failed = false;
      for (;;) {
        // Also true for a negative alpha, such as the one ALFFUN returns for not-a-number.
        if (alpha * step <= TINY_STEP) {
          failed = true;
          break;
        }
        // Every trial is measured from the saved start XS, so rounding doesn't build up over the
        // trials.
        VADD(xs, s_, X, alpha, sel, nsel);
        if (!evaluate()) break;
        const float e = OPT_COMMON::ENERG2;
        const float dal = dot(G, s_);
        // The slope still falls but the energy is above the start, so the energy rose and came
        // down again in between; a cubic from this point could lead into the wrong valley.
        if (dal < 0.0f && e > fmin) {
          // Past a maximum: shorten the step and search again from the start.
          alpha = ALFFUN(alpha / 3.0f);
          ap = 0.0f;
          fp = fmin;
          dp = dg;
          continue;
        }
        // Needs both a sufficient drop and a slope at most 0.9 of the starting one. With fmin 100,
        // dg -10 and alpha 1, e must be at most 99.999 and dal within -9 to 9. A first trial that
        // passes still gets one interpolation unless its slope is practically zero.
        if (!(e > fmin + 0.0001f * alpha * dg || std::fabs(dal / dg) > 0.9f) &&
            (ITER(2) - ncalls > 1 || std::fabs(dal / dg) <= TINY_STEP)) {
          done = true;
          break;
        }
        // Cubic interpolation.
        const float u1 = dp + dal - 3.0f * (fp - e) / (ap - alpha);
        float u2 = u1 * u1 - dp * dal;
        // A negative value means the cubic has no stationary point, and its root would be
        // not-a-number; the checks below then judge the result.
        if (u2 < 0.0f) u2 = 0.0f;
        u2 = std::sqrt(u2);
        float at = alpha - (alpha - ap) * (dal + u2 - u1) / (dal - dp + 2.0f * u2);
        // Slopes of opposite sign bracket a minimum. A result outside the bracket or too near its
        // ends is replaced by the midpoint, so the bracket keeps shrinking.
        if (dal / dp <= 0.0f) {
          if (at < 1.01f * std::min(alpha, ap) || at > 0.99f * std::max(alpha, ap)) at = (alpha + ap) / 2.0f;
        } else {
          // Both slopes have the same sign, so the minimum lies outside the pair: before both
          // points if rising, beyond both if falling. With steps 1 and 2, an unusable result
          // becomes 0.5 when rising and 4 when falling.
          const bool stands = (dal > 0.0f && 0.0f < at && at < 0.99f * std::min(ap, alpha)) ||
                              (dal <= 0.0f && at > 1.01f * std::max(ap, alpha));
          if (!stands) at = dal <= 0.0f ? 2.0f * std::max(ap, alpha) : std::min(ap, alpha) / 2.0f;
        }
        ap = alpha;
        fp = e;
        dp = dal;
        alpha = ALFFUN(at);
      }
      // Neither flag is set only when evaluate() returned false.
      if (!done && !failed) goto closing;  // status set by the evaluation
      if (failed) {
        if (rsw) {
          alpha = 1.0f;
          ++failures;
          if (failures == 1) IO_ROUTINES::WRTMSG(610, "conmin");
          if (failures == 2) IO_ROUTINES::WRTMSG(611, "conmin");
        }
        // The outer loop evaluates again at the current X, which is the last trial point, and
        // starts over from -G.
        restart = true;
        break;
      }

      // Line search done: shifts and convergence.
      gsq = dot(G, G);
      MOVSIZ(X.x, X.y, X.z, XS.x, XS.y, XS.z, sel, nsel, OPT_COMMON::SHIFTMAX, OPT_COMMON::SHIFTAVR,
             OPT_COMMON::SHIFTTOT);
      if (CONVERGENCE(OPT_COMMON::SHIFTMAX, min_atom_shift)) goto closing;
      // From here S is the actual displacement, not a direction. RD, dy and U3 below rely on that,
      // so the scaling must come before them.
      SPROD4(alpha, s_, sel, nsel);
      // Powell's restart test.
      if (std::fabs(ALGEBRA_ROUTINES::DIVIDE2(dot(G, gb), gsq)) > 0.2f) nrst = n;
      const bool restart_iteration = nrst == n;
      if (restart_iteration) {
        VSUB(G, gb, ry, sel, nsel);
        copy(s_, rd, sel, nsel);
        yy = dot(ry, ry);
        dy = dot(s_, ry);
      }
      // Restart Hessian times the gradient, into XB.
      {
        const float rdg = dot(rd, G);
        // yy and dy belong to the last restart iteration, not to this step. The coefficients go in
        // with their signs reversed, so XB is already minus the matrix times G, a downhill
        // direction.
        const float u1 = -rdg / yy, u2 = 2.0f * rdg / dy - dot(ry, G) / yy, u3 = dy / yy;
        VADD2(-u3, G, -u1, ry, -u2, rd, xb, sel, nsel);
      }
      if (!restart_iteration) {
        // Doubly updated direction with y = G - GB.
        const float A = SPROD3(G, gb, rd, sel, nsel), B = SPROD3(G, gb, ry, sel, nsel),
                    U3 = SPROD3(G, gb, s_, sel, nsel);
        const float u1 = -A / yy, u2 = 2.0f * A / dy - B / yy, h = dy / yy;
        float u4 = 0.0f;
        VADD4(h, G, gb, ry, rd, u1, u2, u4, sel, nsel);
        const float gs = dot(G, s_), ggb = dot(G, gb);
        const float v1 = -gs / U3, v2 = (1.0f + u4 / U3) * gs / U3 - ggb / U3;
        VADD3(-v1, gb, -v2, s_, xb, sel, nsel);
      }
      copy(xb, s_, sel, nsel);
      dg1 = dot(G, s_);
      // A direction that doesn't lead downhill would make the line search meaningless, so the run
      // ends.
      if (dg1 > 0.0f) {
        status = 3;
        goto closing;
      }
      // Zero here and the increment below leave nrst at 1, which the next iteration reads as the
      // sign for a unit first step.
      if (restart_iteration) nrst = 0;
      ++nrst;
      rsw = false;
    }
  }

closing:
  // Without a line search fmin was never set, so the energy of the evaluation just made is
  // reported.
  if (!searched) fmin = OPT_COMMON::ENERG2;
  WRDEB(out, true, ITER(1), ITER(2), fmin, gsq, 0.0f, 0.0f, fmin, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);
  // The better of the last point and the start of the last line search;
  // a last point whose evaluation was given up is never kept.
  if (searched) {
    // S is no longer needed as a direction and holds the last trial point while the start point is
    // evaluated. That evaluation asks for no derivatives and isn't counted in ITER(2).
    copy(X, s_, sel, nsel);
    copy(xs, X, sel, nsel);
    const float e = OBJFUNC(false, false, s);
    // A tie keeps the last point. ENERG2 is changed only along with the coordinates, so it stays
    // the energy of the point kept.
    if (e < OPT_COMMON::ENERG2 || given_up) {
      OPT_COMMON::ENERG2 = e;
    } else {
      copy(s_, X, sel, nsel);
    }
  }
}

}  // namespace CG_ROUTINES
