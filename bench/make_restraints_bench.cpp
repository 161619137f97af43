// make_restraints on a 300-residue model (lysozyme's sequence repeated,
// about 4,700 atoms with hydrogens): STEREO from the shipped topology and
// parameter libraries, and SPHERE over every atom with a 4 A contact shell
// on coordinates spread at protein density (0.1 atoms per cubic angstrom);
// DISTANCE from 1 and 3 templates (the model's coordinates moved by up to
// 0.5 A each, sequences identical), over every atom and over the C-alpha
// atoms, with the default 8 A limit and splines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/make_restraints_module.h"
#include "commands/template_restraints_module.h"
#include "definitions/align_common.h"
#include "definitions/hash_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/most_constants.h"
#include "definitions/sigma_common.h"
#include "commands/read_parameters_module.h"
#include "commands/read_topology_module.h"
#include "definitions/atmcls_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/topol_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/patch_module.h"
#include "routines/rdlib_routines.h"
#include "routines/restraint_routines.h"
#include "support/fixed_text.h"

namespace {

namespace M = MODEL_COMMON;
namespace R = RESTR_COMMON;

using velk_bench::kLysozyme;

// Builds the model shared by the benchmarks below, once per process. The order matters: the
// libraries are read before GENSEG uses them, and the coordinates come last because the box size
// and the loop bounds need the atom count that generation gives.
void model_of_300_residues() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::topology_library();
  {
    using namespace DIHLIB_COMMON;
    RDLIB_ROUTINES::RDRDIH(11, velk_bench::kLib + "/resdih.lib", false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB,
                           NDIHOPT, WDIHLIB, ADIHLIB, SDIHLIB, DIHCLS, RESIDUES_CONSTANTS::MRESTYP,
                           RESIDUES_CONSTANTS::MDIHTYP, RESIDUES_CONSTANTS::MDIHOPT);
  }
  {
    using namespace PARAM_COMMON;
    using namespace RESTR_COMMON;
    namespace DA = DYNAMIC_ALLOCATION_COMMON;
    // Two passes over the same file: the first counts, then the arrays are sized, then the second
    // reads with counting off. The array arguments are evaluated anew in each pass, so the second
    // pass gets them as they stand after UPDATE_MAXACNS.
    for (bool counting : {true, false}) {
      READ_PARAMETERS_MODULE::READ_PARAMETERS(
          11, velk_bench::kLib + "/par.lib", false, NBNDPF, BNDPF, FBNDPF, ABNDPF, NANGPF, ANGPF, FANGPF, AANGPF,
          NDIHPF, DIHPF, FDIHPF, IDIHPF, ADIHPF, NIMPPF, IMPPF, FIMPPF, IIMPPF, AIMPPF, EMINAT, RMINAT, EMINAT2,
          RMINAT2, NMODPF, ITMFP, IAMFP, NAMFP, AMFP, IPMFP, NPMFP, PMFP, NACSR, ITACSR, IATT, NATTACNS, INDATT,
          IPACSR, NPRMACNS, PACSR, IARSR, IARSR2, DA::MAXACNS, DA::MATTACNS, DA::MPRMACNS, ATMCLS_COMMON::GRPATM,
          ATMCLS_COMMON::NGRPATM, counting);
      if (counting) ALLOC_ROUTINES::UPDATE_MAXACNS(0, 0, 0, 0);
    }
  }
  R::NPHYCNS = RESTRAINT_CONSTANTS::MPHYCNS;
  R::NRANG1 = 0;
  R::NRANG2 = 99999;
  std::vector<std::string> names;
  // The modulo starts the sequence again after its 129 letters, so 300 names are two whole copies
  // and the first 42 residues of a third.
  for (int k = 0; names.size() < 300; ++k)
    names.push_back(ATOM_RESIDUE_ROUTINES::CHR2CRM(std::string(1, kLysozyme[k % kLysozyme.size()])));
  // Room for 310 residues, ten more than the chain has.
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 310, 0, 1.0f, 1, {});
  PATCH_MODULE::GENSEG(6, false, true, {}, 0, static_cast<int>(names.size()), names, 1);
  PATCH_MODULE::index_dihedrals();
  M::NATMP = M::NATM;
  // Every atom selected, placed at random in a box of protein density.
  const float side = std::cbrt(M::NATM / 0.1f);
  std::mt19937 rng(7);
  // At about 4,700 atoms the volume is 47,000 cubic angstroms and the side about 36 A. Atoms are
  // drawn independently, so bonded atoms may lie far apart and others may nearly coincide; the
  // fixed seed repeats the same layout in every run.
  std::uniform_real_distribution<float> u(0.0f, side);
  // Selection 1 is the whole model, kept both as a list of atom indices (INDATS) and as a flag per
  // atom (PICATM); the two must agree.
  M::NATMS(1) = M::NATM;
  for (int i = 1; i <= M::NATM; ++i) {
    M::INDATS(i, 1) = i;
    M::PICATM(i, 1) = true;
    M::X(i) = u(rng);
    M::Y(i) = u(rng);
    M::Z(i) = u(rng);
  }
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
}

// Shared body of the three benchmarks below, which differ only in the restraint kind they pass as
// word. The model is built before the timed loop, and the counters are read after the last call.
void run(benchmark::State& state, const char* word) {
  model_of_300_residues();
  MAKE_RESTRAINTS_MODULE::Settings s;
  s.called54 = s.called56 = s.called57 = true;
  s.kind = word;
  for (auto _ : state) MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  state.counters["atoms"] = M::NATM;
  state.counters["restraints"] = R::NCSR;
}

void BM_MakeRestraintsStereo(benchmark::State& state) { run(state, "STEREO"); }
BENCHMARK(BM_MakeRestraintsStereo)->Unit(benchmark::kMillisecond);

void BM_MakeRestraintsSphere(benchmark::State& state) { run(state, "SPHERE"); }
BENCHMARK(BM_MakeRestraintsSphere)->Unit(benchmark::kMillisecond);

void BM_MakeRestraintsCoulomb(benchmark::State& state) { run(state, "COULOMB"); }
BENCHMARK(BM_MakeRestraintsCoulomb)->Unit(benchmark::kMillisecond);

// Templates 1..3 as the model's moved copies, aligned residue by residue;
// the model is entry ntpl + 1.
void templates(int ntpl) {
  namespace AL = ALIGN_COMMON;
  namespace MD = MDT_DAT_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  // Holds the template count of the last build. The same count returns at once; another count
  // rebuilds everything, because the model's entry moves with it, from 2 with one template to 4
  // with three.
  static int ready = 0;
  if (ready == ntpl) return;
  ready = ntpl;
  {
    using namespace SIGMA_COMMON;
    RDLIB_ROUTINES::RDAMOD(11, velk_bench::kLib + "/modprm.lib", NX, NA, A, NMOD, MOST_CONSTANTS::MAXNA,
                           MOST_CONSTANTS::MAXNX, MOST_CONSTANTS::MAXAMOD);
  }
  const int e = ntpl + 1;
  // The arrays are sized for four entries, the largest case here: three templates and the model.
  // More templates need larger values in all three calls.
  ALLOC_ROUTINES::AMAXSEQ(0, 4, DA::MAXRES, DA::MAXATM);
  ALLOC_ROUTINES::AMAXRES(0, DA::MAXRES, 4, 9, 4, 50);
  ALLOC_ROUTINES::AMAXATM(0, DA::MAXATM, 4, 5);
  AL::NALN = M::NRES;
  std::mt19937 rng(11);
  // The shift is drawn separately for x, y and z, so an atom can move by up to about 0.87 A in all
  // (the square root of 3 times 0.25).
  std::uniform_real_distribution<float> shift(-0.5f, 0.5f);
  for (int t = 1; t <= e; ++t) {
    AL::NRESN(t) = M::NRES;
    for (int p = 1; p <= M::NRES; ++p) {
      // The alignment has no gaps: position p holds residue p in every entry, so the map from
      // position to residue and its inverse are the same.
      AL::IALN(p, t) = AL::INVALN(p, t) = p;
      AL::IRESTYPN(p, t) = M::IRESTYP(p);
      AL::CALN(p, t) = std::string(1, kLysozyme[static_cast<std::size_t>(p - 1) % kLysozyme.size()]);
    }
    // The model's entry takes only the alignment and sequence; its coordinates stay in
    // MODEL_COMMON, so the structure arrays below are filled for the templates alone.
    if (t == e) break;
    MD::ACCEPTS(t) = true;
    MD::NATMN(t) = M::NATM;
    for (int r = 1; r <= M::NRES; ++r) {
      // Templates keep the model's atom order, so the first-atom indices and atom names carry over
      // unchanged.
      MD::IATMR1N(r, t) = M::IATMR1(r);
      MD::ACC(r, t) = 30.0f;
      MD::NEIGH(r, t) = 0;
    }
    for (int a = 1; a <= M::NATM; ++a) {
      MD::ATMNAMN(a, t) = M::ATMNAM(a);
      MD::XN(a, t) = M::X(a) + shift(rng);
      MD::YN(a, t) = M::Y(a) + shift(rng);
      MD::ZN(a, t) = M::Z(a) + shift(rng);
    }
  }
  namespace K = MKILST_COMMON;
  using MAKE_RESTRAINTS_MODULE::csp;
  using MAKE_RESTRAINTS_MODULE::sp;
  // The exclusions are made from the model's bond, angle and dihedral lists with its atom types
  // and residue numbers, so the model must exist before this call.
  RESTRAINT_ROUTINES::MKEXCL(R::NEXCL, csp(R::IEXCL), csp(K::IATB), K::NBND, csp(K::IATA), K::NANG, csp(K::IATD),
                             K::NDIH, true, true, true, true, sp(HASH_COMMON::NENTRIES), sp(HASH_COMMON::IENTRY),
                             sp(HASH_COMMON::JENTRY), csp(M::IATTYP), csp(M::IRESATM), M::NATM, 0, DA::NBUCKETS, 4,
                             DA::MAXATM);
}

// Selections 2 and 3: every atom, or the C-alpha atoms.
void distance_selections(bool ca_only) {
  int n = 0;
  for (int a = 1; a <= M::NATM; ++a) {
    // Atom names are padded to a fixed width, so they are trimmed before the comparison.
    if (ca_only && velk::trimmed(M::ATMNAM(a)) != "CA") continue;
    ++n;
    // The chosen atoms are packed at the front of both lists. Entries past n may remain from an
    // earlier, larger selection; NATMS marks where the valid ones end.
    M::INDATS(n, 2) = M::INDATS(n, 3) = a;
  }
  M::NATMS(2) = M::NATMS(3) = n;
}

void BM_TemplateDistances(benchmark::State& state) {
  model_of_300_residues();
  const int ntpl = static_cast<int>(state.range(0));
  const bool ca_only = state.range(1) != 0;
  // Needs the finished model, whose atoms it copies; templates and selections are both made
  // outside the timed loop.
  templates(ntpl);
  distance_selections(ca_only);
  R_DISTANCE_MODULE::Settings s;
  for (auto _ : state) {
    // Every iteration starts with an empty restraint list; otherwise the restraints of earlier
    // iterations would still be counted.
    R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
    // The model is the entry after the last template.
    R_DISTANCE_MODULE::R_DISTANCE(s, ntpl + 1);
  }
  state.counters["selected"] = M::NATMS(2);
  state.counters["restraints"] = R::NCSR;
  // Cleared only after the counter above has read NCSR, so a benchmark that runs next does not
  // start with these restraints.
  R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
}
// The template count alternates between 1 and 3, so in this order each new case rebuilds the
// templates.
BENCHMARK(BM_TemplateDistances)
    ->ArgNames({"templates", "ca_only"})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
