// MAKE_REGION_MODULE: random compact region of accessible atoms.
#include "commands/make_region_module.h"

#include <algorithm>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/ranlib_routines.h"

namespace MAKE_REGION_MODULE {

// Gathers the eligible atoms, draws one as the start, adds the nearest one to the patch centroid
// step by step, and rewrites BISO only once growth has ended. The patch holds 1-based positions in
// the eligible list, not atom numbers, so each entry goes through that list before a coordinate,
// accessibility or B factor is touched.
void MAKE_REGION(int NATM, std::span<float> BISO, std::span<const float> X, std::span<const float> Y,
                 std::span<const float> Z, std::span<const float> ATMACC, float threshold, int size, int& seed) {
  constexpr std::string_view tag = "make_region";
  // Eligible atoms, in ascending order.
  std::vector<int> eligible;
  for (int a = 1; a <= NATM; ++a)
    if (ATMACC[static_cast<std::size_t>(a - 1)] > threshold) eligible.push_back(a);
  const int n = static_cast<int>(eligible.size());
  if (n < size) IO_ROUTINES::WRTMSG(647, tag, {.I1 = size, .I2 = n});
  if (n < 1) return;  // no start: the B factors stay as they were

  // Start, then growth towards the centroid.
  std::vector<char> in(static_cast<std::size_t>(n), 0);
  // With eligible atoms 4, 9 and 12, a draw of 2 starts the patch at atom 9.
  const int k = RANLIB_ROUTINES::IRAN1(seed, 1, n);
  std::vector<int> patch = {k};
  in[static_cast<std::size_t>(k - 1)] = 1;
  std::vector<float> px, py, pz;
  // The start is already in the patch, so a size of 0 still gives one atom; size 5 with 3 eligible
  // gives 3.
  const int want = std::min(std::max(size, 1), n);
  while (static_cast<int>(patch.size()) < want) {
    // The centroid moves with each added atom, so it is recomputed from the whole patch.
    px.clear();
    py.clear();
    pz.clear();
    for (int j : patch) {
      const auto a = static_cast<std::size_t>(eligible[static_cast<std::size_t>(j - 1)] - 1);
      px.push_back(X[a]);
      py.push_back(Y[a]);
      pz.push_back(Z[a]);
    }
    const int c = static_cast<int>(patch.size());
    const float cx = ALGEBRA_ROUTINES::AVER1(px, c), cy = ALGEBRA_ROUTINES::AVER1(py, c),
                cz = ALGEBRA_ROUTINES::AVER1(pz, c);
    int best = 0;
    float dmin = 9.9e30f;
    for (int j = 1; j <= n; ++j) {
      if (in[static_cast<std::size_t>(j - 1)]) continue;
      const auto a = static_cast<std::size_t>(eligible[static_cast<std::size_t>(j - 1)] - 1);
      const float d = ALGEBRA_ROUTINES::DIST1SQ(X[a], Y[a], Z[a], cx, cy, cz);
      // A squared distance that is NaN or not below 9.9e30 fails this test, leaving best at 0 if
      // no other atom passes.
      if (d < dmin) {
        dmin = d;
        best = j;
      }
    }
    if (best == 0) break;  // only atoms without coordinates left
    patch.push_back(best);
    // The flag keeps an atom from being picked twice, so its accessibility is summed once.
    in[static_cast<std::size_t>(best - 1)] = 1;
  }

  // Marks and the accessibility of the patch.
  std::fill_n(BISO.begin(), NATM, 0.0f);
  float acc = 0.0f;
  for (int j : patch) {
    const auto a = static_cast<std::size_t>(eligible[static_cast<std::size_t>(j - 1)] - 1);
    BISO[a] = 1.0f;
    acc += ATMACC[a];
  }
  IO_ROUTINES::WRTMSG(970, tag, {.I1 = static_cast<int>(patch.size()), .I2 = k, .R1 = acc});
}

}  // namespace MAKE_REGION_MODULE
