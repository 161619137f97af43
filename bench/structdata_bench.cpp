// Benchmarks of the structure-derived data on real chains copied side by
// side to about 5,000 atoms: accessibility (the slice method), dihedral
// angles, secondary structure and residue neighbours.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "routines/getdata_routines.h"
#include "routines/psa_routines.h"

namespace {

// Times the surface accessibility and residue neighbour routines on one shared set of about 5,000
// protein atoms. structure() parses the PDB fixtures on its first call and keeps the result, so
// both benchmarks read the same arrays and file reading stays outside their timed loops. Atom and
// residue numbers stored in the arrays start at 1, as the routines are handed them, while the
// vectors themselves are indexed from 0.
struct Atoms {
  std::vector<float> x, y, z, radius;
  std::vector<std::string> name;
  std::vector<int> iatmr1, iresatm;
  int nres = 0;
};

// The fixtures' atoms, repeated at offsets of 40 A until there are 5,000.
const Atoms& structure() {
  static Atoms a = [] {
    Atoms s;
    const std::string dir = std::string(VELK_SOURCE_DIR) + "/tests/data/structdata/";
    int copy = 0;
    while (s.x.size() < 5000) {
      for (const char* f : {"4cup_A.pdb", "d1crj_cut.pdb"}) {
        std::ifstream in(dir + f);
        std::string line, key;
        // copy goes up after each file, not after each round, so the files land at x offsets of 0,
        // 40, 80 and so on.
        const float off = 40.0f * copy;
        while (std::getline(in, line) && s.x.size() < 5000) {
          if (line.rfind("ATOM", 0) != 0) continue;
          // These six columns hold the chain, residue number and insertion code; a change in them
          // starts a new residue. key is empty at the start of each file, so its first atom always
          // opens one.
          if (line.substr(21, 6) != key) {
            key = line.substr(21, 6);
            s.iatmr1.push_back(static_cast<int>(s.x.size()) + 1);
            ++s.nres;
          }
          s.x.push_back(std::stof(line.substr(30, 8)) + off);
          s.y.push_back(std::stof(line.substr(38, 8)));
          s.z.push_back(std::stof(line.substr(46, 8)));
          std::string n = line.substr(12, 4);
          // Names become left-justified and four wide: " CA " turns into "CA  ". The radius below
          // depends on this, since it reads the element from the first letter.
          n.erase(0, n.find_first_not_of(' '));
          n.resize(4, ' ');
          s.name.push_back(n);
          s.iresatm.push_back(s.nres);
          const char e = n[0];
          s.radius.push_back(e == 'N' ? 1.65f : e == 'O' ? 1.5f : e == 'S' ? 1.85f : 1.8f);
        }
        ++copy;
      }
    }
    return s;
  }();
  return a;
}

void BM_PSA(benchmark::State& state) {
  const Atoms& a = structure();
  const int n = static_cast<int>(a.x.size());
  std::vector<float> radii(n), area(n), rec(10 * a.nres);
  std::vector<int> radtyp(n), restyp(a.nres, 1);
  // Every atom is its own radius type, which lets the per-atom radius list serve as the table of n
  // types.
  for (int k = 0; k < n; ++k) radtyp[k] = k + 1;
  for (auto _ : state) {
    // Declared inside the loop so that each call starts from the same two values.
    float probe = 1.4f, step = 0.05f;
    PSA_ROUTINES::PSA(2, probe, step, a.x, a.y, a.z, n, a.nres, a.iatmr1, radtyp, restyp, a.name, 4, a.radius, n,
                      radii, area, rec);
    benchmark::DoNotOptimize(area.data());
  }
  state.counters["atoms"] = n;
}
BENCHMARK(BM_PSA)->Unit(benchmark::kMillisecond);

void BM_NEIGHS(benchmark::State& state) {
  const Atoms& a = structure();
  // The 50 slots per residue must match the 50 passed to NEIGHS.
  std::vector<int> ngh(a.nres), lst(50 * a.nres);
  for (auto _ : state) {
    GETDATA_ROUTINES::NEIGHS(a.x, a.y, a.z, a.nres, static_cast<int>(a.x.size()), a.iatmr1, 6.0f, ngh, lst, 50,
                             false);
    benchmark::DoNotOptimize(ngh.data());
  }
}
BENCHMARK(BM_NEIGHS)->Unit(benchmark::kMillisecond);

}  // namespace
