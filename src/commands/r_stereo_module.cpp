// Stereochemical restraints: every selected bond, angle, dihedral and
// improper of the model's topology lists becomes a restraint whose mean and
// strength come from the parameter library row of its atom types.  A tuple
// of types the library lacks gets a new row measured on the model, which
// stays in the library for the rest of the run.
#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "commands/make_restraints_module.h"
#include "commands/restraint_generators.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/residues_common.h"
#include "definitions/restr_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/features_routines.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace R_STEREO_MODULE {

namespace {

namespace M = MODEL_COMMON;
namespace P = PARAM_COMMON;

template <class T, int R>
std::span<const T> csp(const velk::FArray<T, R>& a) {
  return {a.data(), a.allocated() ? a.size() : 0};
}

// One parameter table of the library: type names (ntypes per row), row
// count, means (angstroms or degrees), force constants, periodicities
// (none for bonds and angles, which count as 1) and capacity.
struct Table {
  velk::FArray<std::string, 2>& names;
  int& count;
  velk::FArray<float, 1>& mean;
  velk::FArray<float, 1>& force;
  velk::FArray<int, 1>* period;
  int capacity;
  int ntypes;
  int periodicity(int k) const { return period ? (*period)(k) : 1; }
};

Table table_of(int kind) {
  switch (kind) {
    case KIND_BOND: return {P::BNDPF, P::NBNDPF, P::ABNDPF, P::FBNDPF, nullptr, P::MBNDPF, 2};
    case KIND_ANGLE: return {P::ANGPF, P::NANGPF, P::AANGPF, P::FANGPF, nullptr, P::MANGPF, 3};
    case KIND_DIHEDRAL: return {P::DIHPF, P::NDIHPF, P::ADIHPF, P::FDIHPF, &P::IDIHPF, P::MDIHPF, 4};
    default: return {P::IMPPF, P::NIMPPF, P::AIMPPF, P::FIMPPF, &P::IIMPPF, P::MIMPPF, 4};
  }
}

// Rows matching the types from row `first` on; match compares a library
// type with an atom type.
int find_row(const Table& t, std::span<const std::string> types, int first, RESTRAINT_ROUTINES::MatchFn match) {
  if (first > t.count) return 0;
  return RESTRAINT_ROUTINES::IFNDPRMS(types, t.ntypes, csp(t.names), first, t.count, match);
}

bool exact(std::string_view lib, std::string_view atom) { return ATOM_RESIDUE_ROUTINES::ATMEQVF(lib, atom); }
bool wildcard(std::string_view lib, std::string_view atom) { return ATOM_RESIDUE_ROUTINES::ATMXEQV(lib, atom); }

// Every row matching by `match`, in library order, at most MAXICN (223 on
// the eleventh, which is not kept).
void all_rows(const Table& t, std::span<const std::string> types, RESTRAINT_ROUTINES::MatchFn match,
              std::vector<int>& rows) {
  for (int k = find_row(t, types, 1, match); k > 0; k = find_row(t, types, k + 1, match)) {
    if (static_cast<int>(rows.size()) == MAXICN) {
      IO_ROUTINES::WRTMSG(223, "r_stereo", {.I1 = MAXICN + 1, .I2 = MAXICN, .S1 = "MAXICN"});
      return;
    }
    rows.push_back(k);
  }
}

// The rows found for each kind and tuple of atom types during one R_STEREO
// call (a model repeats few tuples many times); dropped when a row is
// added, since the new row may match tuples already looked up.
using RowCache = std::map<std::string, std::vector<int>>;
RowCache* g_rows = nullptr;

class RowCacheScope {
 public:
  RowCacheScope() { g_rows = &rows_; }
  ~RowCacheScope() { g_rows = nullptr; }
  RowCacheScope(const RowCacheScope&) = delete;
  RowCacheScope& operator=(const RowCacheScope&) = delete;

 private:
  RowCache rows_;
};

std::string cache_key(int kind, std::span<const std::string> types) {
  std::string key(1, static_cast<char>('0' + kind));
  for (const std::string& t : types) key += velk::fit(t, 4);
  return key;
}

}  // namespace

void R_STEREO(bool bonds, bool angles, bool dihedrals, bool impropers, int min_selected) {
  namespace K = MKILST_COMMON;
  const int before = RESTR_COMMON::NCSR;
  const RowCacheScope cache;
  int counts[4] = {0, 0, 0, 0};
  if (bonds) counts[0] = ADDCRS(csp(K::IATB), K::NBND, 2, 1, KIND_BOND, min_selected);
  if (angles) counts[1] = ADDCRS(csp(K::IATA), K::NANG, 3, 2, KIND_ANGLE, min_selected);
  if (dihedrals) counts[2] = ADDCRS(csp(K::IATD), K::NDIH, 4, 3, KIND_DIHEDRAL, min_selected);
  if (impropers) counts[3] = ADDCRS(csp(K::IATI), K::NIMP, 4, 3, KIND_IMPROPER, min_selected);
  IO_ROUTINES::WRTMSG(606, "r_stereo",
                      {.I1 = before, .I2 = RESTR_COMMON::NCSR, .i1 = std::span<const int>(counts, 4)});
}

int ADDCRS(std::span<const int> list, int n, int natoms, int feat, int kind, int min_selected) {
  const int before = RESTR_COMMON::NCSR;
  const std::span<const bool> pick = csp(M::PICATM);  // column 1 leads: the first selection
  n = std::min(n, static_cast<int>(list.size()) / natoms);
  for (int e = 1; e <= n; ++e) {
    const std::span<const int> atoms = list.subspan(static_cast<std::size_t>((e - 1) * natoms), natoms);
    const int nsel = RESTRAINT_ROUTINES::NSELAT(atoms, natoms, pick, M::NATM);
    if (nsel == natoms || nsel >= min_selected) ADDCR(atoms, natoms, feat, kind);
  }
  return RESTR_COMMON::NCSR - before;
}

void ADDCR(std::span<const int> atoms, int natoms, int feat, int kind) {
  // The kind.
  if (kind < KIND_BOND || kind > KIND_IMPROPER) {
    IO_ROUTINES::WRTMSG(602, "r_stereo", {.I1 = kind});
    return;
  }
  // An atom outside the model has no type or coordinates to read.
  for (int a = 0; a < natoms; ++a)
    if (atoms[a] < 1 || atoms[a] > M::NATM) return;
  const Table t = table_of(kind);

  // The atom types.
  std::vector<std::string> types(static_cast<std::size_t>(natoms));
  for (int a = 0; a < natoms; ++a) types[a] = ATOM_RESIDUE_ROUTINES::ATMCHM(atoms[a], M::NATM, csp(M::IATTYP));

  // The matching library rows.
  std::vector<int> rows;
  const std::string key = g_rows ? cache_key(kind, types) : std::string();
  if (const auto hit = g_rows ? g_rows->find(key) : RowCache::iterator{}; g_rows && hit != g_rows->end()) {
    rows = hit->second;
  } else {
    if (kind == KIND_DIHEDRAL) {
      all_rows(t, types, exact, rows);
      if (rows.empty()) all_rows(t, types, wildcard, rows);
    } else {
      int k = find_row(t, types, 1, exact);
      if (k == 0 && kind == KIND_IMPROPER) k = find_row(t, types, 1, wildcard);
      if (k > 0) rows.push_back(k);
    }
    if (g_rows && !rows.empty()) (*g_rows)[key] = rows;
  }

  // A row made from the model when the library has none.
  if (rows.empty()) {
    std::vector<std::string> names, residues;
    for (int a = 0; a < natoms; ++a) {
      names.push_back(M::ATMNAM(atoms[a]));
      residues.push_back(M::RESNAM(M::IRESATM(atoms[a])));
    }
    IO_ROUTINES::WRTMSG(607, "r_stereo",
                        {.i1 = atoms.first(natoms), .s1 = std::span<const std::string>(types),
                         .s2 = std::span<const std::string>(names), .s3 = std::span<const std::string>(residues)});
    const int k = ADDPRM(types, atoms, natoms, feat, kind);
    if (k == 0) return;
    rows.push_back(k);
  }

  // One restraint per row.
  const int group = IDISULFIDE(atoms, natoms);
  for (int k : rows) {
    const float force = t.force(k);
    if (std::fabs(force) < 1e-6f) continue;
    const int period = t.periodicity(k);
    if (kind == KIND_IMPROPER && period != 0) IO_ROUTINES::WRTMSG(603, "r_stereo", {.I1 = period});
    if (kind == KIND_DIHEDRAL && (period < 1 || period > 6)) IO_ROUTINES::WRTMSG(604, "r_stereo", {.I1 = period});
    if (kind != KIND_DIHEDRAL && force < 0.0f) IO_ROUTINES::WRTMSG(604, "r_stereo");
    float prm[2];
    int form = 3, nmod = 1;
    if (kind == KIND_BOND) {
      prm[0] = t.mean(k);
      prm[1] = RESTRAINT_ROUTINES::FOR2ST(force);
    } else if (kind == KIND_DIHEDRAL) {
      form = 7;
      nmod = period;
      prm[0] = ALGEBRA_ROUTINES::RADIANS(t.mean(k) + 180.0f);
      prm[1] = force;
    } else {
      prm[0] = ALGEBRA_ROUTINES::RADIANS(t.mean(k));
      prm[1] = RESTRAINT_ROUTINES::FOR2ST(force);
    }
    int rgroup = kind;
    switch (group) {
      case 1: break;
      case 2: rgroup = 18; break;
      case 3: rgroup = 19; break;
      case 4: rgroup = 20; break;
      default: IO_ROUTINES::WRTMSG(235, "addcsr", {.I1 = group}); break;
    }
    MAKE_RESTRAINTS_MODULE::append_restraint(atoms.first(natoms), prm, form, nmod, feat, rgroup);
  }
}

int ADDPRM(std::span<const std::string> types, std::span<const int> atoms, int natoms, int feat, int kind) {
  Table t = table_of(kind);
  // Room in the table.
  const int k = t.count + 1;
  if (k > t.capacity) {
    IO_ROUTINES::WRTMSG(223, "addprm", {.I1 = k, .I2 = t.capacity, .S1 = "MBNDPF"});
    return 0;
  }
  // The model must have atoms with coordinates to measure.
  if (M::NATMP <= 0) {
    IO_ROUTINES::WRTMSG(439, "addprm");
    return 0;
  }
  // The mean from the current geometry (degrees for angles).
  float value[2] = {FEATURES_ROUTINES::UNDEF, FEATURES_ROUTINES::UNDEF};
  bool placed = true;
  for (int a = 0; a < natoms; ++a) {
    const int i = atoms[a];
    placed = placed && i >= 1 && i <= M::NATMP && ALGEBRA_ROUTINES::DEFINED_R(M::X(i)) &&
             ALGEBRA_ROUTINES::DEFINED_R(M::Y(i)) && ALGEBRA_ROUTINES::DEFINED_R(M::Z(i));
  }
  if (placed)
    FEATURES_ROUTINES::FEATURE<float>(csp(M::X), csp(M::Y), csp(M::Z), csp(M::ATMACC), M::NATMP, atoms, natoms, feat,
                                      value, 1, csp(M::NATNGH));
  float mean = value[0];
  if (CHECK_ROUTINES::ISANGLE(feat)) mean = ALGEBRA_ROUTINES::DEGREES(mean);
  if (!placed || ALGEBRA_ROUTINES::UNDEFINED_R(mean)) {
    IO_ROUTINES::WRTMSG(950, "addprm", {.s1 = types.first(natoms)});
    return 0;
  }
  // Strength and periodicity by feature.
  float force = 0.0f;
  int period = 1;
  if (feat == 1) {
    force = 300.0f;
  } else if (feat == 2) {
    force = 60.0f;
  } else if (feat == 3 && kind == KIND_IMPROPER) {
    force = 60.0f;
    period = 0;
  } else if (feat == 3) {
    force = 10.0f;
    period = 3;
  } else {
    IO_ROUTINES::WRTMSG(235, "addprm", {.I1 = feat});
    return 0;
  }
  // The new row.
  t.count = k;
  for (int a = 1; a <= t.ntypes; ++a) t.names(a, k) = velk::fit(a <= natoms ? types[a - 1] : "", 4);
  t.mean(k) = mean;
  t.force(k) = force;
  if (t.period) (*t.period)(k) = period;
  if (g_rows) g_rows->clear();
  IO_ROUTINES::WRTMSG(440, "addprm", {.I1 = period, .R1 = mean, .R2 = force, .s1 = types.first(natoms)});
  return k;
}

int IDISULFIDE(std::span<const int> atoms, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    const int i = atoms[a];
    if (i < 1 || i > M::NATM) return 1;
    const int r = M::IRESATM(i);
    if (r < 1 || r > M::NRES || M::IRESTYP(r) != RESIDUES_COMMON::ICYSTYP) return 1;
  }
  auto named = [&](int a, const char* name) { return STRING_ROUTINES::INDEXW(M::ATMNAM(atoms[a]), name) > 0; };
  switch (natoms) {
    case 2: return named(0, "SG") && named(1, "SG") ? 2 : 1;
    case 3:
      return named(1, "SG") && ((named(0, "CB") && named(2, "SG")) || (named(0, "SG") && named(2, "CB"))) ? 3 : 1;
    case 4: return named(0, "CB") && named(1, "SG") && named(2, "SG") && named(3, "CB") ? 4 : 1;
    default: IO_ROUTINES::WRTMSG(235, "idisulfide", {.I1 = natoms}); return 1;
  }
}

}  // namespace R_STEREO_MODULE
