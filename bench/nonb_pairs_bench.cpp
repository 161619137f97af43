// Benchmark of one rebuild of the dynamic non-bonded pair list: the double
// loop against the cell search over N atoms at protein density (a random
// globule of 8-atom residues, 0.08 atoms per cubic angstrom) with a 4 A
// contact shell, the selected x all search of a patch of it (counter
// "selected"), and one rebuild on 1tii (5,684 atoms, Debian's pymol-data)
// when it is installed.  Counter "pairs": pairs listed per rebuild.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "routines/nonb_pairs_routines.h"
#include "routines/restraint_routines.h"

namespace {

struct Model {
  std::vector<float> x, y, z;
  std::vector<int> iresatm, iatmr1, iattyp, indats;
  std::unique_ptr<bool[]> pick;
  int natm = 0, nres = 0;
  std::vector<int> nentries = std::vector<int>(64, 0), ientry = std::vector<int>(256, 0), jentry = ientry;
  std::vector<int> iapairs, ngh;

  void add(float ax, float ay, float az, bool new_residue) {
    x.push_back(ax);
    y.push_back(ay);
    z.push_back(az);
    if (new_residue || nres == 0) iatmr1.push_back(++natm), ++nres;
    else ++natm;
    iresatm.push_back(nres);
    iattyp.push_back(1);
  }
  void finish() {
    pick.reset(new bool[natm]);
    for (int i = 0; i < natm; ++i) pick[i] = true, indats.push_back(i + 1);
    iapairs.assign(2 * 200 * natm, 0);
    ngh.assign(natm, 0);
  }
  // Only the atoms within `radius` of the centre selected, as a repair
  // selects a neighbourhood of a model.
  void select_patch(float radius) {
    indats.clear();
    for (int i = 0; i < natm; ++i) {
      pick[i] = x[i] * x[i] + y[i] * y[i] + z[i] * z[i] < radius * radius;
      if (pick[i]) indats.push_back(i + 1);
    }
  }
  int rebuild(int ipair, float shell) {
    int npairs = 0;
    NONB_PAIRS_ROUTINES::PAIRS(ipair, x, y, z, natm, iatmr1, nres, std::span<const bool>(pick.get(), natm), 0,
                               1000000, shell, iapairs, 200 * natm, npairs, static_cast<int>(indats.size()), indats,
                               RESTRAINT_ROUTINES::COVALENT_DIST_PEPT, {}, 0, ngh, iattyp, iresatm, nentries, ientry,
                               jentry, 0, 64, 4, natm);
    return npairs;
  }
};

// N atoms uniformly in a sphere at protein density.
Model globule(int n) {
  Model m;
  std::mt19937 rng(42);
  const float radius = std::cbrt(3.0f * n / (4.0f * 3.14159265f * 0.08f));
  std::uniform_real_distribution<float> u(-radius, radius);
  while (m.natm < n) {
    const float a = u(rng), b = u(rng), c = u(rng);
    if (a * a + b * b + c * c <= radius * radius) m.add(a, b, c, m.natm % 8 == 0);
  }
  m.finish();
  return m;
}

bool read_pdb(const std::string& file, Model& m) {
  std::ifstream f(file);
  std::string line, last;
  while (std::getline(f, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.size() < 54 || (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0)) continue;
    const std::string key = line.substr(21, 6);
    m.add(std::stof(line.substr(30, 8)), std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8)), key != last);
    last = key;
  }
  if (m.natm == 0) return false;
  m.finish();
  return true;
}

void run(benchmark::State& state, Model& m, int ipair, float shell) {
  int pairs = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pairs = m.rebuild(ipair, shell));
  state.counters["pairs"] = pairs;
  state.counters["atoms"] = m.natm;
}

void BM_PairListDoubleLoop(benchmark::State& state) {
  Model m = globule(static_cast<int>(state.range(0)));
  run(state, m, 1, 4.0f);
}
void BM_PairListCellSearch(benchmark::State& state) {
  Model m = globule(static_cast<int>(state.range(0)));
  run(state, m, 2, 4.0f);
}
BENCHMARK(BM_PairListDoubleLoop)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairListCellSearch)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// The selected x all search (routine 5) of the atoms within 12 A of the
// globule's centre (about 580 at this density) against all N atoms.
void BM_PairListSelectedByAll(benchmark::State& state) {
  Model m = globule(static_cast<int>(state.range(0)));
  m.select_patch(12.0f);
  state.counters["selected"] = static_cast<double>(m.indats.size());
  run(state, m, 5, 4.0f);
}
BENCHMARK(BM_PairListSelectedByAll)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// One rebuild of a real protein at 4 A (double loop 1, cell search 2).
void BM_PairList1tii(benchmark::State& state) {
  Model m;
  if (!read_pdb("/usr/share/pymol/data/demo/1tii.pdb", m)) {
    state.SkipWithError("1tii.pdb not installed (Debian package pymol-data)");
    return;
  }
  run(state, m, static_cast<int>(state.range(0)), 4.0f);
}
BENCHMARK(BM_PairList1tii)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
