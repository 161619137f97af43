// E_SYMMETRY_MODULE: the internal-symmetry term over pairs of equivalent
// atoms, segment by segment.
#include "routines/e_symmetry_module.h"

#include <cmath>

#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"

namespace E_SYMMETRY_MODULE {

// Sums, over the pairs inside each segment, the weighted squared difference between a distance in
// one copy and the matching distance in the other, so the term depends on internal geometry alone
// and not on where either copy lies. IATMR2 supplies the last entry of each segment. The gradient
// is added to what DVX, DVY and DVZ already hold, so the caller clears them.
float E_SYMMETRY(bool D, int NSEGSYM, std::span<const int> ISEGSYM, int NATMSYM, std::span<const int> IATSYM1,
                 std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                 std::span<const int> IATSYM2, std::span<const float> WGHSYM, std::span<float> DVX,
                 std::span<float> DVY, std::span<float> DVZ, int) {
  float E = 0.0f;
  for (int s = 1; s <= NSEGSYM; ++s) {
    const int first = ISEGSYM[s - 1];
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(ISEGSYM, NSEGSYM, NATMSYM, s);
    for (int i = first; i <= last; ++i)
      for (int j = i + 1; j <= last; ++j) {
        const int a1 = IATSYM1[i - 1], b1 = IATSYM1[j - 1];
        const int a2 = IATSYM2[i - 1], b2 = IATSYM2[j - 1];
        const float u[3] = {X[a1 - 1] - X[b1 - 1], Y[a1 - 1] - Y[b1 - 1], Z[a1 - 1] - Z[b1 - 1]};
        const float v[3] = {X[a2 - 1] - X[b2 - 1], Y[a2 - 1] - Y[b2 - 1], Z[a2 - 1] - Z[b2 - 1]};
        const float d1 = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const float d2 = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float w = WGHSYM[i - 1] * WGHSYM[j - 1];
        const float delta = d1 - d2;
        E += w * delta * delta;
        if (!D) continue;
        const float g = 2.0f * w * delta;
        // Dividing by the distance turns u and v into unit vectors. With w = 1, d1 = 5 and d2 = 3,
        // delta is 2 and g is 4, so f1 = 0.8 and f2 = -1.33.
        const float f1 = ALGEBRA_ROUTINES::DIVIDE2(g, d1), f2 = -ALGEBRA_ROUTINES::DIVIDE2(g, d2);
        // The pair's distance gradient: f r on the first atom, -f r on the second.
        auto push = [&](int a, int b, float f, const float r[3]) {
          DVX[a - 1] += f * r[0];
          DVY[a - 1] += f * r[1];
          DVZ[a - 1] += f * r[2];
          DVX[b - 1] -= f * r[0];
          DVY[b - 1] -= f * r[1];
          DVZ[b - 1] -= f * r[2];
        };
        push(a1, b1, f1, u);
        push(a2, b2, f2, v);
      }
  }
  return E;
}

}  // namespace E_SYMMETRY_MODULE
