// A random chain of points with 3.8 A steps (a C-alpha trace without
// secondary structure), the input of the geometry benchmarks.
#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace velk_bench {

// n points from the origin; the normal generator g of rng draws the steps.
inline void random_chain(int n, std::mt19937& rng, std::vector<float>& x, std::vector<float>& y,
                         std::vector<float>& z) {
  std::normal_distribution<float> g(0.0f, 1.0f);
  x.assign(n, 0.0f);
  y.assign(n, 0.0f);
  z.assign(n, 0.0f);
  for (int k = 1; k < n; ++k) {
    const float dx = g(rng), dy = g(rng), dz = g(rng);
    const float s = 3.8f / std::sqrt(dx * dx + dy * dy + dz * dz);
    x[k] = x[k - 1] + dx * s;
    y[k] = y[k - 1] + dy * s;
    z[k] = z[k - 1] + dz * s;
  }
}

}  // namespace velk_bench
