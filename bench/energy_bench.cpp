// Speed of one energy command on a model of the size of a four-chain
// protein (15,000 atoms in 1,875 residues of eight atoms, a globule at a
// protein's heavy-atom density) with the restraints of a modelling job:
// per atom a bond, an angle and a dihedral (harmonic, harmonic and cosine),
// and a template distance to every atom within 10 A (about 110 per atom,
// 1.7 million in all), each kind in a group of its own, with the dynamic
// soft-sphere term on (pair list and contact histogram).  The report goes
// to /dev/null.  Argument: 0 for the summary alone (as the modelling
// protocol asks for it), 1 with the residue energy profile as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/energy_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "routines/alloc_routines.h"
#include "routines/nonb_pairs_routines.h"
#include "routines/restraint_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

constexpr int kAtoms = 15000;
constexpr int kPerResidue = 8;
constexpr float kReach = 10.0f;  // template distances up to this (angstrom)

void add(int form, int nmod, int feat, int group, std::initializer_list<int> a, std::initializer_list<float> p) {
  RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM, RC::PCSR, RC::IPCSR,
                             DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR, RC::NICSR, 7,
                             std::span<const int>(a.begin(), a.size()), static_cast<int>(a.size()),
                             std::span<const float>(p.begin(), p.size()), static_cast<int>(p.size()), form, nmod, feat,
                             group, 35);
}

// The model and its restraints, made once per process.
void setup_model() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  const int n = kAtoms;
  M::NATM = M::NATMP = M::NATMSP = n;
  M::NRES = n / kPerResidue;
  M::NSS = 0;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, n, 1.0f, 1, {});
  ALLOC_ROUTINES::UPDATE_MPAIRS(0, 60 * n, {});
  M::NATMS(1) = n;
  // Atoms at least 2 A apart in a sphere at 0.055 atoms per cubic
  // angstrom, found on a grid of 2 A cells.
  std::mt19937 rng(7);
  const float radius = std::cbrt(3.0f * static_cast<float>(n) / (4.0f * 3.14159265f * 0.055f));
  std::uniform_real_distribution<float> u(-radius, radius);
  const int side = static_cast<int>(2.0f * radius / 2.0f) + 3;
  std::vector<std::vector<int>> cells(static_cast<std::size_t>(side * side * side));
  auto cell = [&](float v) { return std::clamp(static_cast<int>((v + radius) / 2.0f) + 1, 1, side - 2); };
  for (int i = 1; i <= n;) {
    const float x = u(rng), y = u(rng), z = u(rng);
    if (x * x + y * y + z * z > radius * radius) continue;
    const int cx = cell(x), cy = cell(y), cz = cell(z);
    bool free = true;
    for (int dx = -1; dx <= 1 && free; ++dx)
      for (int dy = -1; dy <= 1 && free; ++dy)
        for (int dz = -1; dz <= 1 && free; ++dz)
          for (int j : cells[static_cast<std::size_t>(((cx + dx) * side + cy + dy) * side + cz + dz)])
            if (std::hypot(M::X(j) - x, M::Y(j) - y, M::Z(j) - z) < 2.0f) free = false;
    if (!free) continue;
    M::X(i) = x;
    M::Y(i) = y;
    M::Z(i) = z;
    cells[static_cast<std::size_t>((cx * side + cy) * side + cz)].push_back(i);
    ++i;
  }
  for (int i = 1; i <= n; ++i) {
    M::ATMACC(i) = 0.0f;
    M::IATTYP(i) = 1 + i % 2;
    M::IATTA(i) = 0;
    M::CHARGE(i) = 0.0f;
    M::IRESATM(i) = (i - 1) / kPerResidue + 1;
    M::INDATS(i, 1) = i;
    M::PICATM(i, 1) = true;
    M::ATMNAM(i) = velk::fit(i % 2 ? "N" : "CA", 4);
  }
  for (int r = 1; r <= M::NRES; ++r) {
    M::IATMR1(r) = kPerResidue * (r - 1) + 1;
    M::RESNUM(r) = velk::fit(std::to_string(r), 5);
    M::RESNAM(r) = "ALA ";
  }
  RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = RC::NEXCL = 0;
  RC::NRANG1 = 0;
  RC::NRANG2 = 99999;
  RC::NPHYCNS = 35;
  for (int g = 1; g <= 35; ++g) {
    SCHED_COMMON::SCALN(g, 1) = 1.0f;
    RC::CSRNAM(g) = velk::fit("group " + std::to_string(g), 40);
  }
  SCHED_COMMON::IMETHN(1) = 1;
  MKILST_COMMON::NBND = MKILST_COMMON::NANG = MKILST_COMMON::NDIH = 0;
  PSEUDO_COMMON::NPSEUDO = 0;
  SYMMETRY_COMMON::NSEGSYM = 0;
  RADII_COMMON::NVDWTYP = 2;
  RADII_COMMON::VDWCNT(1, 1) = 0.8f;
  RADII_COMMON::VDWCNT(2, 1) = 0.9f;
  PARAM_COMMON::EMINAT(1) = -0.2f;
  PARAM_COMMON::EMINAT(2) = -0.1f;
  PARAM_COMMON::RMINAT(1) = 0.8f;
  PARAM_COMMON::RMINAT(2) = 0.9f;
  // The template distances, found by the pair search's cell grid.
  const NONB_PAIRS_ROUTINES::CellGrid grid(std::span<const float>(M::X.data(), static_cast<std::size_t>(n)),
                                           std::span<const float>(M::Y.data(), static_cast<std::size_t>(n)),
                                           std::span<const float>(M::Z.data(), static_cast<std::size_t>(n)), n, kReach);
  std::vector<std::pair<int, float>> partners;
  std::size_t count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) ALLOC_ROUTINES::UPDATE_MAXCNS(0, static_cast<int>(count + 4 * static_cast<std::size_t>(n)));
    std::normal_distribution<float> off(0.0f, 0.3f);
    for (int i = 1; i <= n; ++i) {
      // A residue's stereochemistry on its chain of atoms.
      if (pass == 1 && i + 3 <= n) {
        const float bond = std::hypot(M::X(i) - M::X(i + 1), M::Y(i) - M::Y(i + 1), M::Z(i) - M::Z(i + 1));
        add(3, 0, 1, 1, {i, i + 1}, {bond, 0.02f});
        add(3, 0, 2, 2, {i, i + 1, i + 2}, {1.9f, 0.5f});
        add(7, 3, 3, 3, {i, i + 1, i + 2, i + 3}, {0.0f, 1.4f});
      }
      partners.clear();
      grid.NEAR(M::X(i), M::Y(i), M::Z(i), [&](int j) {
        if (j <= i) return;
        const float d = std::hypot(M::X(i) - M::X(j), M::Y(i) - M::Y(j), M::Z(i) - M::Z(j));
        if (d <= kReach) partners.emplace_back(j, d);
      });
      // In the order the restraint maker writes them: by the second atom.
      std::sort(partners.begin(), partners.end());
      if (pass == 0) count += partners.size();
      else
        for (const auto& [j, d] : partners) add(3, 0, 1, 9, {i, j}, {d + off(rng), 0.4f + 0.05f * d});
    }
  }
}

void BM_EnergyCommand(benchmark::State& state) {
  setup_model();
  const bool profile = state.range(0) != 0;
  ENERGY_MODULE::EnergySettings s;
  s.run.sphere = true;
  s.run.radii_factor = 1.0f;
  s.run.sphere_stdv = 0.025f;
  s.run.contact_shell = 4.0f;
  s.run.update_dynamic = 0.39f;
  s.cut = std::vector<float>(35, 4.5f);
  s.cut2 = std::vector<float>(35, 1e10f);
  s.words = profile ? "ENERGY_PROFILE" : "";
  s.profile_file = "/dev/null";
  s.window = 1;
  int heavy = 0;
  // The first evaluation packs the restraints; a command that follows
  // another on the same restraints does not.
  ENERGY_MODULE::ENERGY(6, 17, s);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ENERGY_MODULE::ENERGY(6, 17, s));
    heavy = 0;
    for (int v : s.numvi) heavy += v;
  }
  state.counters["atoms"] = M::NATM;
  state.counters["restraints"] = RC::NICSR;
  state.counters["pairs"] = RC::NPAIRS;
  state.counters["heavy_violations"] = heavy;
  state.SetLabel(profile ? "with energy profile" : "summary");
}
BENCHMARK(BM_EnergyCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
