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

constexpr float ALPHA_LIMIT = 1e9f;
constexpr float TINY_STEP = 1.2e-7f;
constexpr float GRADIENT_FLOOR = 1.44e-14f;  // (1.2e-7)^2

// A coordinate triple over atoms 1..n (index i at [i-1]).
struct Vec {
  std::vector<float> x, y, z;
  explicit Vec(int n) : x(n), y(n), z(n) {}
};

// The model's coordinates and gradient as views of the same shape.
struct Ref {
  float* x;
  float* y;
  float* z;
};

Ref coords() { return {MODEL_COMMON::X.data(), MODEL_COMMON::Y.data(), MODEL_COMMON::Z.data()}; }
Ref gradient() { return {OPT_COMMON::DVX.data(), OPT_COMMON::DVY.data(), OPT_COMMON::DVZ.data()}; }
Ref ref(Vec& v) { return {v.x.data(), v.y.data(), v.z.data()}; }

// The selected atoms (1-based indices).
std::span<const int> selection() {
  return {MODEL_COMMON::INDATS.data(), static_cast<std::size_t>(MODEL_COMMON::NATMS(1))};
}

// Dot product accumulated in extended precision, one sum per axis.
float dot(Ref a, Ref b) {
  long double sx = 0, sy = 0, sz = 0;
  for (int i : selection()) {
    sx += static_cast<long double>(a.x[i - 1]) * b.x[i - 1];
    sy += static_cast<long double>(a.y[i - 1]) * b.y[i - 1];
    sz += static_cast<long double>(a.z[i - 1]) * b.z[i - 1];
  }
  return static_cast<float>(sx + sy + sz);
}

// Applies f to the 0-based index of every selected atom.
template <typename F>
void each(F f) {
  for (int i : selection()) {
    f(i - 1);
  }
}

void copy(Ref from, Ref to) {
  each([&](int k) {
    to.x[k] = from.x[k];
    to.y[k] = from.y[k];
    to.z[k] = from.z[k];
  });
}

}  // namespace

float ALFFUN(float a) {
  if (std::isnan(a)) return -ALPHA_LIMIT;
  return std::clamp(a, -ALPHA_LIMIT, ALPHA_LIMIT);
}

bool CONVERGENCE(float a, float b) { return a <= b; }

void MOVSIZ(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const float> XO, std::span<const float> YO, std::span<const float> ZO,
            std::span<const int> list, int n, float& smax, float& savg, float& stot) {
  smax = 0.0f;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const int i = list[k] - 1;
    const float d = ALGEBRA_ROUTINES::DIST1(X[i], Y[i], Z[i], XO[i], YO[i], ZO[i]);
    if (d > smax) smax = d;
    sum += d;
  }
  savg = static_cast<float>(sum / std::max(n, 1));
  stot += smax;
}

void WRDEB(const StatsOutput& out, bool closing, int iter, int nevals, float energy, float gsq, float ekin,
           float temp, float etot, float shiftavr, float shiftmax) {
  using namespace MODEL_COMMON;
  const int k = out.interval;
  if (k <= 0) return;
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
  IO_ROUTINES::GENNAM2(out.root, out.file_id, ".B", iter / k, out.ID2, name, out.file_ext);
  IO_ROUTINES::PREFIX(out.directory, name);
  std::vector<int> all;
  std::span<const int> list{INDATS.data(), static_cast<std::size_t>(NATMS(1))};
  int count[3] = {NATMS(1), 0, 0};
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

void CONMIN(int& status, int max_evals, float min_atom_shift, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s,
            const StatsOutput& out) {
  using OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC;
  auto& ITER = OPT_COMMON::ITER;
  const int natm = std::max(MODEL_COMMON::NATM, 1);
  const int n = 3 * MODEL_COMMON::NATMS(1);
  Vec S(natm), XB(natm), GB(natm), RY(natm), RD(natm), XS(natm);
  const Ref X = coords(), G = gradient(), s_ = ref(S), xb = ref(XB), gb = ref(GB), ry = ref(RY), rd = ref(RD),
            xs = ref(XS);
  status = 0;
  ITER(1) = ITER(2) = 0;
  float alpha = 1.0f, dg = 1.0f, dg1 = 0.0f, gsq = 0.0f, fmin = 0.0f, yy = 0.0f, dy = 0.0f;
  int nrst = n, failures = 0;
  bool rsw = true;
  // XS keeps the start point of the current line search; the closing
  // comparison uses it only once a line search has begun.
  bool searched = false;

  // One evaluation with derivatives; false ends the run with its status.
  auto evaluate = [&]() {
    const float e = OBJFUNC(true, false, s);
    OPT_COMMON::ENERG2 = e;
    ITER(2) += 1;
    if (ITER(2) == 1) OPT_COMMON::ENERG1 = e;
    if (IO_ROUTINES::RECOVER(0)) {
      status = 3;
      return false;
    }
    if (ITER(2) > max_evals) {
      status = 1;
      return false;
    }
    return true;
  };

  for (;;) {
    // Restart point: steepest descent.
    if (!evaluate()) break;
    nrst = n;
    rsw = true;
    each([&](int k) {
      s_.x[k] = -G.x[k];
      s_.y[k] = -G.y[k];
      s_.z[k] = -G.z[k];
    });
    const float xsq = dot(X, X);
    gsq = dot(G, G);
    dg1 = -gsq;
    if (gsq <= GRADIENT_FLOOR * std::max(1.0f, xsq)) break;

    bool restart = false;
    while (!restart) {
      // Start of an iteration.
      fmin = OPT_COMMON::ENERG2;
      const int ncalls = ITER(2);
      WRDEB(out, false, ITER(1), ITER(2), fmin, gsq, 0.0f, 0.0f, fmin, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);
      alpha = ALFFUN(ALGEBRA_ROUTINES::DIVIDE2(alpha * dg, dg1));
      if (nrst == 1) alpha = 1.0f;
      if (rsw) alpha = ALFFUN(ALGEBRA_ROUTINES::DIVIDE2(1.0f, std::sqrt(gsq)));
      float ap = 0.0f, fp = fmin, dp = dg1;
      dg = dg1;
      ITER(1) += 1;
      const float step = std::sqrt(dot(s_, s_));
      copy(X, xs);
      copy(G, gb);
      searched = true;

      // Line search.
      bool done = false, failed = false;
      for (;;) {
        if (alpha * step <= TINY_STEP) {
          failed = true;
          break;
        }
        each([&](int k) {
          X.x[k] = xs.x[k] + alpha * s_.x[k];
          X.y[k] = xs.y[k] + alpha * s_.y[k];
          X.z[k] = xs.z[k] + alpha * s_.z[k];
        });
        if (!evaluate()) break;
        const float e = OPT_COMMON::ENERG2;
        const float dal = dot(G, s_);
        if (dal < 0.0f && e > fmin) {
          // Past a maximum: shorten the step and search again from the start.
          alpha = ALFFUN(alpha / 3.0f);
          ap = 0.0f;
          fp = fmin;
          dp = dg;
          continue;
        }
        if (!(e > fmin + 0.0001f * alpha * dg || std::fabs(dal / dg) > 0.9f) &&
            (ITER(2) - ncalls > 1 || std::fabs(dal / dg) <= TINY_STEP)) {
          done = true;
          break;
        }
        // Cubic interpolation.
        const float u1 = dp + dal - 3.0f * (fp - e) / (ap - alpha);
        float u2 = u1 * u1 - dp * dal;
        if (u2 < 0.0f) u2 = 0.0f;
        u2 = std::sqrt(u2);
        float at = alpha - (alpha - ap) * (dal + u2 - u1) / (dal - dp + 2.0f * u2);
        if (dal / dp <= 0.0f) {
          if (at < 1.01f * std::min(alpha, ap) || at > 0.99f * std::max(alpha, ap)) at = (alpha + ap) / 2.0f;
        } else {
          const bool stands = (dal > 0.0f && 0.0f < at && at < 0.99f * std::min(ap, alpha)) ||
                              (dal <= 0.0f && at > 1.01f * std::max(ap, alpha));
          if (!stands) at = dal <= 0.0f ? 2.0f * std::max(ap, alpha) : std::min(ap, alpha) / 2.0f;
        }
        ap = alpha;
        fp = e;
        dp = dal;
        alpha = ALFFUN(at);
      }
      if (!done && !failed) goto closing;  // status set by the evaluation
      if (failed) {
        if (rsw) {
          alpha = 1.0f;
          ++failures;
          if (failures == 1) IO_ROUTINES::WRTMSG(610, "conmin");
          if (failures == 2) IO_ROUTINES::WRTMSG(611, "conmin");
        }
        restart = true;
        break;
      }

      // Line search done: shifts and convergence.
      gsq = dot(G, G);
      MOVSIZ({X.x, static_cast<std::size_t>(natm)}, {X.y, static_cast<std::size_t>(natm)},
             {X.z, static_cast<std::size_t>(natm)}, XS.x, XS.y, XS.z, selection(), MODEL_COMMON::NATMS(1),
             OPT_COMMON::SHIFTMAX, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTTOT);
      if (CONVERGENCE(OPT_COMMON::SHIFTMAX, min_atom_shift)) goto closing;
      each([&](int k) {
        s_.x[k] *= alpha;
        s_.y[k] *= alpha;
        s_.z[k] *= alpha;
      });
      // Powell's restart test.
      if (std::fabs(ALGEBRA_ROUTINES::DIVIDE2(dot(G, gb), gsq)) > 0.2f) nrst = n;
      const bool restart_iteration = nrst == n;
      if (restart_iteration) {
        each([&](int k) {
          ry.x[k] = G.x[k] - gb.x[k];
          ry.y[k] = G.y[k] - gb.y[k];
          ry.z[k] = G.z[k] - gb.z[k];
          rd.x[k] = s_.x[k];
          rd.y[k] = s_.y[k];
          rd.z[k] = s_.z[k];
        });
        yy = dot(ry, ry);
        dy = dot(s_, ry);
      }
      // Restart Hessian times the gradient, into XB.
      {
        const float rdg = dot(rd, G);
        const float u1 = -rdg / yy, u2 = 2.0f * rdg / dy - dot(ry, G) / yy, u3 = dy / yy;
        each([&](int k) {
          xb.x[k] = -u3 * G.x[k] - u1 * ry.x[k] - u2 * rd.x[k];
          xb.y[k] = -u3 * G.y[k] - u1 * ry.y[k] - u2 * rd.y[k];
          xb.z[k] = -u3 * G.z[k] - u1 * ry.z[k] - u2 * rd.z[k];
        });
      }
      if (!restart_iteration) {
        // Doubly updated direction with y = G - GB.
        long double a = 0, b = 0, u3 = 0;
        each([&](int k) {
          const float yx = G.x[k] - gb.x[k], yyv = G.y[k] - gb.y[k], yz = G.z[k] - gb.z[k];
          a += static_cast<long double>(yx) * rd.x[k] + static_cast<long double>(yyv) * rd.y[k] +
               static_cast<long double>(yz) * rd.z[k];
          b += static_cast<long double>(yx) * ry.x[k] + static_cast<long double>(yyv) * ry.y[k] +
               static_cast<long double>(yz) * ry.z[k];
          u3 += static_cast<long double>(yx) * s_.x[k] + static_cast<long double>(yyv) * s_.y[k] +
                static_cast<long double>(yz) * s_.z[k];
        });
        const float A = static_cast<float>(a), B = static_cast<float>(b), U3 = static_cast<float>(u3);
        const float u1 = -A / yy, u2 = 2.0f * A / dy - B / yy, h = dy / yy;
        long double u4 = 0;
        each([&](int k) {
          const float yx = G.x[k] - gb.x[k], yyv = G.y[k] - gb.y[k], yz = G.z[k] - gb.z[k];
          gb.x[k] = h * yx + u1 * ry.x[k] + u2 * rd.x[k];
          gb.y[k] = h * yyv + u1 * ry.y[k] + u2 * rd.y[k];
          gb.z[k] = h * yz + u1 * ry.z[k] + u2 * rd.z[k];
          u4 += static_cast<long double>(yx) * gb.x[k] + static_cast<long double>(yyv) * gb.y[k] +
                static_cast<long double>(yz) * gb.z[k];
        });
        const float gs = dot(G, s_), ggb = dot(G, gb);
        const float v1 = -gs / U3, v2 = (1.0f + static_cast<float>(u4) / U3) * gs / U3 - ggb / U3;
        each([&](int k) {
          const float bx = gb.x[k], by = gb.y[k], bz = gb.z[k];
          xb.x[k] = xb.x[k] - v1 * bx - v2 * s_.x[k];
          xb.y[k] = xb.y[k] - v1 * by - v2 * s_.y[k];
          xb.z[k] = xb.z[k] - v1 * bz - v2 * s_.z[k];
        });
      }
      copy(xb, s_);
      dg1 = dot(G, s_);
      if (dg1 > 0.0f) {
        status = 3;
        goto closing;
      }
      if (restart_iteration) nrst = 0;
      ++nrst;
      rsw = false;
    }
  }

closing:
  if (!searched) fmin = OPT_COMMON::ENERG2;
  WRDEB(out, true, ITER(1), ITER(2), fmin, gsq, 0.0f, 0.0f, fmin, OPT_COMMON::SHIFTAVR, OPT_COMMON::SHIFTMAX);
  // The better of the last point and the start of the last line search.
  if (searched) {
    copy(X, s_);
    copy(xs, X);
    const float e = OBJFUNC(false, false, s);
    if (e < OPT_COMMON::ENERG2) {
      OPT_COMMON::ENERG2 = e;
    } else {
      copy(s_, X);
    }
  }
}

}  // namespace CG_ROUTINES
