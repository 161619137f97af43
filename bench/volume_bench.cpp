// Benchmark of the volume command's brick count: 2,000 and 10,000 atoms of
// radius 1.7 A packed at the heavy-atom density of proteins (0.05 per A^3)
// in a ball, brick edge 0.5 A, one trial.  The counter "grid_MB" is the
// memory of one trial's grid and stacks (13 bytes per brick), the command's
// peak beyond the atom arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "commands/volume_module.h"
#include "support/units.h"

namespace {

void BM_Volume(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float radius = std::cbrt(3.0f * n / (4.0f * 3.14159265f * 0.05f));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-radius, radius);
  std::vector<float> x, y, z;
  while (static_cast<int>(x.size()) < n) {
    const float a = u(rng), b = u(rng), c = u(rng);
    if (a * a + b * b + c * c > radius * radius) continue;
    x.push_back(a);
    y.push_back(b);
    z.push_back(c);
  }
  const std::vector<int> type(static_cast<std::size_t>(n), 1);
  const std::vector<float> radii = {1.7f};
  velk::units::open(6, "/dev/null", velk::units::Access::Write);
  for (auto _ : state)
    VOLUME_MODULE::VOLUME(6, 14, "", "", 0.5f, 1, 1.0f, x, y, z, n, type, radii, 1, false);
  velk::units::close(6);
  const double side = (2.0 * (radius + 1.7) + 2.2 * 0.5) / 0.5 + 1.0;
  state.counters["grid_MB"] = side * side * side * 13.0 / 1e6;
}
BENCHMARK(BM_Volume)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
