// Side chains of substituted residues in a start model (see the header).
#include "commands/side_chain_start.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/build_model_module.h"
#include "commands/rotate_dihedrals_module.h"
#include "definitions/align_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/intcr_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace SIDE_CHAIN_START_MODULE {

namespace {

namespace M = MODEL_COMMON;
namespace AL = ALIGN_COMMON;

// Chi1 and chi2 are dihedral types 5 and 6 of the residue dihedral library.
constexpr int kChi1 = 5;
constexpr int kChi2 = 6;
// Phi and psi are dihedral types 2 and 3.
constexpr int kPhi = 2;
constexpr int kPsi = 3;
// Floor of one class's weight, so that a class the library never saw is
// rare, not impossible.
constexpr float kLeastWeight = 0.01f;
// Heavy atoms closer than this count as a contact (angstroms).
constexpr float kContact = 3.0f;
// Two nitrogen or oxygen atoms can hydrogen-bond, their centres 2.6-3.2 A
// apart: such a pair counts as a contact only closer than this.
// (Measured on the benchmark's pairs: chi1 within 40 degrees of the true
// structure on substituted residues of the first 13 pairs 0.574 -> 0.586,
// of the hard 5 0.530 -> 0.535; identical residues rebuilt 0.753 -> 0.757.)
constexpr float kPolarContact = 2.6f;
// The contact score's weight against the log of a class's weight: at half
// weight, a 1.4 A overlap (2 A^2) counts as much as a class e times rarer.
constexpr float kContactWeight = 0.5f;
// Each class is tried at its mean and this far either side (radians, 15
// degrees, about one class deviation): a class whose mean puts an atom just
// too close to a neighbour is not lost for a contact that a small turn
// removes.  (Measured on the benchmark's pairs: 10 degrees gained half as
// much, 20 lost.)
constexpr float kSubStep = 0.2618f;
// Two cysteine sulphurs closer than this are bridged (a disulfide bonds
// them at 2.04 A; the model's patch for disulfides takes them up to this
// distance), and count as a contact only closer than kBridgeContact.
constexpr float kBridge = 2.5f;
constexpr float kBridgeContact = 1.7f;
// A bridge's worth against the log of a class's weight: a covalent bond
// outweighs any class preference but the floor's (log 100 = 4.6) and a
// contact of 2.4 A^2.
constexpr float kBridgeWorth = 3.0f;
// The turns tried, in steps of kSubStep: the mean, then either side.
constexpr std::array<int, 3> kTurns{0, -1, 1};
// Atoms farther than this from CB cannot meet the side chain.
constexpr float kReach = 12.0f;

std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

// The backbone-dependent chi1 library: cells of kCell radians (20 degrees)
// from -180 degrees in phi and psi, per residue type by its one-letter code.
constexpr int kCells = 18;
constexpr float kCell = 2.0f * std::numbers::pi_v<float> / kCells;
struct Chi1Backbone {
  bool read = false;  // CHI1BB_LIB tried
  // weights[letter][phi cell][psi cell], a negative first weight where
  // the library has no cell
  std::vector<std::array<std::array<std::array<float, 3>, kCells>, kCells>> weights;
};
Chi1Backbone& chi1_backbone() {
  static Chi1Backbone table;
  return table;
}
// The cell of a finite angle (radians), any turn of it.
int cell(float angle) {
  const float from = std::remainder(angle, 2.0f * std::numbers::pi_v<float>) + std::numbers::pi_v<float>;
  const int k = static_cast<int>(std::floor(from / kCell));
  return std::clamp(k, 0, kCells) % kCells;
}
char one_letter_of(std::string_view name) {
  namespace RC = RESIDUES_CONSTANTS;
  for (std::size_t k = 0; k < RC::STANDARD_NAMES.size(); ++k)
    if (RC::STANDARD_NAMES[k] == name) return RC::STANDARD_CODES[k];
  return ' ';
}
// The chi1 range (0: 0..120, 1: 120..240, 2: 240..360 degrees) of a chi1
// in radians.
int chi1_range(float chi1) {
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  const float x = std::fmod(std::fmod(chi1, two_pi) + two_pi, two_pi);
  return std::min(2, static_cast<int>(x / (two_pi / 3.0f)));
}

bool hydrogen(std::string_view name) {
  const std::string_view n = velk::trimmed(name);
  return !n.empty() && n.front() == 'H';
}

// Nitrogen and oxygen atoms of a protein by their names' first letters.
bool polar(std::string_view name) {
  const std::string_view n = velk::trimmed(name);
  return !n.empty() && (n.front() == 'N' || n.front() == 'O');
}

char one_letter(int type) {
  if (type < 1 || type > RESIDUES_COMMON::MODRES.ubound()) return ' ';
  const std::string& c = RESIDUES_COMMON::MODRES(type);
  return c.empty() ? ' ' : c.front();
}

constexpr float kNoChi1 = -999.0f;
// A proline ring puckers with chi1 positive (about +26 degrees, chi2 -34)
// below this phi (radians, -68 degrees) and negative above it: counted on
// the 379 prolines of the chains of the residue dihedral library, this phi
// divides the two puckers right on 283 (0.75), where the commoner pucker
// alone is right on 196.  The ring shares the N-CA bond with phi.
constexpr float kEndoBelowPhi = -1.1868f;
// Residues of the template's type this close to a gap in the template's
// coverage get their side chains built again too.  (Measured on the
// benchmark's pairs: chi1 within 40 degrees of the true structure on such
// identical residues of the hard pairs 0.722 -> 0.742, with 1 residue on
// each side 0.738, with 3 the substituted residues lost 0.006.)
constexpr int kBesideGap = 2;
// A chi1 farther than this from every class mean of its type stands
// between rotamers (radians, 20 degrees: about one and a half class
// deviations).
constexpr float kBetweenClasses = 0.349f;

// A model residue that gets its side chain built again.
struct Residue {
  int index = 0;
  std::array<int, 4> chi1{};
  std::array<int, 4> chi2{};  // zeros when its type has no chi2 classes
  std::vector<int> moved;     // atoms past CB (turned by chi1)
  std::vector<int> moved2;    // atoms past the gamma position (turned by chi2)
  std::vector<int> others;    // heavy atoms of the rest of the model near CB
  // The chi1 its template residue gives (radians), for a residue whose
  // template's CG2 stands where its own chi1 atom belongs, or whose
  // template residue is alike, or the pucker of a proline; kNoChi1 else.
  float template_chi1 = kNoChi1;
  // The chi2 that closes a proline's ring at that pucker; kNoChi1 else.
  float given_chi2 = kNoChi1;
  // The weights of its type's chi1 ranges at its phi and psi, for a
  // substituted residue whose chi1 is chosen from the classes.
  std::optional<std::array<float, 3>> backbone;
};

// Position of a side-chain atom along the chain: the index in "ABGDEZH" of
// the second letter of its name (G gamma, D delta, ...; a hydrogen takes
// its heavy atom's letter), 0 for a name without one.
int remoteness(std::string_view name) {
  static constexpr std::string_view order = "ABGDEZH";
  const std::string_view n = velk::trimmed(name);
  const std::size_t k = n.size() < 2 ? std::string_view::npos : order.find(n[1]);
  return k == std::string_view::npos ? 0 : static_cast<int>(k);
}
constexpr int kGamma = 2;

// The four atoms of dihedral type k of model residue i, or zeros when one
// is missing.
std::array<int, 4> dihedral_atoms(int k, int i) {
  std::array<int, 4> a{};
  for (int j = 0; j < 4; ++j) {
    a[static_cast<std::size_t>(j)] = M::IDIHRES(j + 1, k, i);
    if (a[static_cast<std::size_t>(j)] < 1 || a[static_cast<std::size_t>(j)] > M::NATM) return {};
  }
  return a;
}

// The types of the template residues aligned to model residue i (entry
// e), one letter each.
std::string template_types(int i, int e) {
  std::string out;
  const int p = AL::INVALN(i, e);
  if (p < 1 || p > AL::NALN) return out;
  for (int t = 1; t < e; ++t) {
    const int r = AL::IALN(p, t);
    if (r >= 1) out.push_back(AL::IRESTYPN(r, t) == M::IRESTYP(i) ? '=' : one_letter(AL::IRESTYPN(r, t)));
  }
  return out;
}

// True when every template aligned to model residue i (entry e) has a
// residue of another type and shape, and at least one has a residue.
bool substituted(int i, int e) {
  const std::string types = template_types(i, e);
  const char own = one_letter(M::IRESTYP(i));
  return !types.empty() && std::none_of(types.begin(), types.end(), [&](char c) {
    return c == '=' || SAME_SHAPE(c, own);
  });
}

// True when a template aligned to model residue i (entry e) has a gap
// within kBesideGap residues of it: a residue it does not cover, or two
// residues in a row aligned to template residues not in a row (a
// deletion).  The main chain there moves away from the template's, and a
// side chain copied with its rotamer may no longer fit.
bool beside_gap(int i, int e) {
  const int p = AL::INVALN(i, e);
  if (p < 1 || p > AL::NALN) return false;
  const auto template_residue = [&](int j, int t) {
    const int q = AL::INVALN(j, e);
    return q < 1 || q > AL::NALN ? 0 : AL::IALN(q, t);
  };
  const int first = std::max(1, i - kBesideGap), last = std::min(M::NRES, i + kBesideGap);
  for (int t = 1; t < e; ++t) {
    if (AL::IALN(p, t) < 1) continue;
    for (int j = first; j <= last; ++j) {
      const int r = template_residue(j, t);
      if (r < 1 || (j < last && template_residue(j + 1, t) != r + 1)) return true;
    }
  }
  return false;
}

// True when every template residue aligned to model residue i (entry e)
// stands in the relation `related` (GAMMA_SWAPPED, ALIKE) to it, and at
// least one template has a residue there.
bool every_template(int i, int e, bool (*related)(char, char)) {
  const std::string types = template_types(i, e);
  const char own = one_letter(M::IRESTYP(i));
  return !types.empty() && std::all_of(types.begin(), types.end(), [&](char c) { return related(c, own); });
}

// The dihedral N-CA-CB-`gamma` (radians) of the first template residue
// aligned to model residue i (entry e) whose structure is in memory and
// has those atoms; kNoChi1 when none has.
float template_gamma_dihedral(int i, int e, std::string_view gamma) {
  const std::array<std::string_view, 4> names{"N", "CA", "CB", gamma};
  for (int t = 1; t < e; ++t)
    if (const auto d = TEMPLATE_DIHEDRAL(i, e, t, names)) return *d;
  return kNoChi1;
}

// The mean (radians) of the heaviest class of dihedral type k of residue
// type `type` whose mean lies on the side `sign` of zero within 90
// degrees; kNoChi1 when there is none.
float puckered_class_mean(int k, int type, int sign) {
  namespace DL = DIHLIB_COMMON;
  float best = kNoChi1, heaviest = -1.0f;
  for (int o = 1; o <= std::min(DL::NDIHOPT(k, type), 4); ++o) {
    const float mean = DL::ADIHLIB(o, k, type);
    if (std::abs(mean) >= 0.5f * std::numbers::pi_v<float> || mean * static_cast<float>(sign) <= 0.0f) continue;
    if (DL::WDIHLIB(o, k, type) > heaviest) {
      heaviest = DL::WDIHLIB(o, k, type);
      best = mean;
    }
  }
  return best;
}

bool defined(int a) { return a >= 1 && a <= M::NATM && ALGEBRA_ROUTINES::DEFINED_R(M::X(a)); }

// Builds the undefined atoms from the internal-coordinate table on a copy
// of the model and returns the copy: the table's zero lengths and angles
// filled from the parameter library on a copy too, so that the model's
// table and every other atom stay as they are.
std::array<std::vector<float>, 3> built_copy() {
  namespace IC = INTCR_COMMON;
  namespace PA = PARAM_COMMON;
  std::vector<float> x(M::X.data(), M::X.data() + M::NATM), y(M::Y.data(), M::Y.data() + M::NATM),
      z(M::Z.data(), M::Z.data() + M::NATM);
  const std::size_t n = static_cast<std::size_t>(std::max(IC::LENIC, 0));
  std::vector<float> b1(IC::B1IC.data(), IC::B1IC.data() + n), b2(IC::B2IC.data(), IC::B2IC.data() + n),
      t1(IC::T1IC.data(), IC::T1IC.data() + n), t2(IC::T2IC.data(), IC::T2IC.data() + n);
  BUILD_MODEL_MODULE::FILLIC(IC::LENIC, all(IC::TAR), b1, all(IC::IAR), all(IC::JAR), all(PA::BNDPF), PA::NBNDPF,
                             all(PA::ABNDPF), b2, all(IC::KAR), all(IC::LAR), t1, all(PA::ANGPF), PA::NANGPF,
                             all(PA::AANGPF), t2, all(M::IATTYP), M::NATM);
  bool done = false;
  BUILD_MODEL_MODULE::BUILDC(1, IC::LENIC, x, y, z, M::NATM, b1, b2, t1, t2, all(IC::PIC), all(IC::IAR),
                             all(IC::JAR), all(IC::KAR), all(IC::LAR), all(IC::TAR), false, done);
  return {std::move(x), std::move(y), std::move(z)};
}

float distance2(int a, int b) {
  const float dx = M::X(a) - M::X(b), dy = M::Y(a) - M::Y(b), dz = M::Z(a) - M::Z(b);
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

std::optional<float> TEMPLATE_DIHEDRAL(int i, int e, int t, std::span<const std::string_view, 4> names) {
  namespace MD = MDT_DAT_COMMON;
  const int p = i >= 1 && i <= AL::INVALN.ubound(1) && e >= 1 && e <= AL::INVALN.ubound(2) ? AL::INVALN(i, e) : 0;
  if (p < 1 || p > AL::NALN || t < 1 || t >= e || !MD::XN.allocated() || !MD::ACCEPTS.allocated() ||
      !MD::IATMR1N.allocated() || !MD::NATMN.allocated())
    return std::nullopt;
  if (t > MD::ACCEPTS.ubound() || t > MD::XN.ubound(2) || t > MD::IATMR1N.ubound(2) || t > MD::NATMN.ubound() ||
      !MD::ACCEPTS(t))
    return std::nullopt;
  const int r = AL::IALN(p, t);
  if (r < 1 || r > AL::NRESN(t)) return std::nullopt;
  const int nres = AL::NRESN(t), natm = std::min(MD::NATMN(t), MD::XN.ubound(1));
  const std::span<const int> first(&MD::IATMR1N(1, t), static_cast<std::size_t>(nres));
  const int f = first[ix(r)], n = ATOM_RESIDUE_ROUTINES::NATMRES(first, r, nres, natm);
  if (f < 1 || n < 1 || f + n - 1 > natm) return std::nullopt;
  std::array<float, 4> x{}, y{}, z{};
  for (std::size_t k = 0; k < 4; ++k) {
    int a = f;
    while (a < f + n && velk::trimmed(MD::ATMNAMN(a, t)) != names[k]) ++a;
    if (a == f + n || !ALGEBRA_ROUTINES::DEFINED_R(MD::XN(a, t))) return std::nullopt;
    x[k] = MD::XN(a, t);
    y[k] = MD::YN(a, t);
    z[k] = MD::ZN(a, t);
  }
  int status = 0;
  const float d = DIHEDRAL_ROUTINES::DIHEDRAL4(x, y, z, status);
  if (status != 0) return std::nullopt;
  return d;
}

bool SAME_SHAPE(char a, char b) {
  static constexpr std::array<std::pair<char, char>, 4> pairs{{{'D', 'N'}, {'E', 'Q'}, {'F', 'Y'}, {'S', 'C'}}};
  return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) {
    return (p.first == a && p.second == b) || (p.first == b && p.second == a);
  });
}

bool ALIKE(char a, char b) {
  static constexpr std::array<std::string_view, 2> groups{"LMFYW", "KR"};
  return a != b && !SAME_SHAPE(a, b) && std::any_of(groups.begin(), groups.end(), [&](std::string_view g) {
    return g.find(a) != std::string_view::npos && g.find(b) != std::string_view::npos;
  });
}

bool GAMMA_SWAPPED(char a, char b) {
  return (a == 'V' && (b == 'I' || b == 'T')) || (b == 'V' && (a == 'I' || a == 'T'));
}

bool BETWEEN_CHI1_CLASSES(float chi1, int type) {
  namespace DL = DIHLIB_COMMON;
  if (type == RESIDUES_COMMON::IPROTYP || type < 1 || type > DL::NDIHOPT.ubound(2) || DL::NDIHOPT(kChi1, type) < 2)
    return false;
  constexpr float turn = 2.0f * std::numbers::pi_v<float>;
  for (int o = 1; o <= std::min(DL::NDIHOPT(kChi1, type), DL::ADIHLIB.ubound(1)); ++o) {
    const float d = std::fmod(std::abs(chi1 - DL::ADIHLIB(o, kChi1, type)), turn);
    if (std::min(d, turn - d) <= kBetweenClasses) return false;
  }
  return true;
}

int PROLINE_PUCKER(float phi) { return phi < kEndoBelowPhi ? 1 : -1; }

bool FIXED_BY_CHI1(std::string_view name) {
  static constexpr std::array<std::string_view, 16> fixed{"N",  "CA", "C",  "O",   "OXT", "OT1", "OT2", "CB",
                                                          "H",  "HN", "HA", "HA1", "HA2", "HT1", "HT2", "HT3"};
  const std::string_view n = velk::trimmed(name);
  return std::find(fixed.begin(), fixed.end(), n) != fixed.end();
}

int BEST_CLASS(std::span<const ROTAMER> rotamers) {
  int best = 0;
  float lowest = std::numeric_limits<float>::max();
  for (std::size_t k = 0; k < rotamers.size(); ++k) {
    const float score =
        kContactWeight * rotamers[k].contacts - std::log(std::max(rotamers[k].weight, kLeastWeight * kLeastWeight)) -
        (rotamers[k].bridged ? kBridgeWorth : 0.0f);
    if (score < lowest) {
      lowest = score;
      best = static_cast<int>(k) + 1;
    }
  }
  return best;
}

float CONTACTS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
               std::span<const int> moved, std::span<const int> others, std::span<const bool> polar,
               std::span<const bool> bridging) {
  const auto is_polar = [&](int a) { return ix(a) < polar.size() && polar[ix(a)]; };
  const auto bridges = [&](int a) { return ix(a) < bridging.size() && bridging[ix(a)]; };
  float sum = 0.0f;
  for (int a : moved) {
    const bool pa = is_polar(a), ba = bridges(a);
    for (int b : others) {
      const float dx = X[ix(a)] - X[ix(b)], dy = Y[ix(a)] - Y[ix(b)], dz = Z[ix(a)] - Z[ix(b)];
      const float d2 = dx * dx + dy * dy + dz * dz;
      const float limit = ba && bridges(b) ? kBridgeContact : pa && is_polar(b) ? kPolarContact : kContact;
      if (d2 >= limit * limit) continue;
      const float short_by = limit - std::sqrt(d2);
      sum += short_by * short_by;
    }
  }
  return sum;
}

int READ_CHI1_BACKBONE(std::string_view path) {
  Chi1Backbone& table = chi1_backbone();
  table.read = true;
  table.weights.clear();
  std::ifstream in{std::string(path)};
  if (!in) return 0;
  std::array<std::array<float, 3>, kCells> none{};
  for (auto& w : none) w = {-1.0f, 0.0f, 0.0f};
  std::vector<std::array<std::array<std::array<float, 3>, kCells>, kCells>> weights(26);
  for (auto& t : weights) t.fill(none);
  int cells = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(line);
    std::string name;
    float phi = 0.0f, psi = 0.0f;
    std::array<float, 3> w{};
    if (!(words >> name >> phi >> psi >> w[0] >> w[1] >> w[2])) continue;
    const char code = one_letter_of(name);
    if (code == ' ' || !std::isfinite(phi) || !std::isfinite(psi) ||
        std::any_of(w.begin(), w.end(), [](float x) { return !(x >= 0.0f) || x > 1.0f; }))
      continue;
    const float to_radians = std::numbers::pi_v<float> / 180.0f;
    weights[static_cast<std::size_t>(code - 'A')][static_cast<std::size_t>(cell(phi * to_radians))]
           [static_cast<std::size_t>(cell(psi * to_radians))] = w;
    ++cells;
  }
  if (cells > 0) table.weights = std::move(weights);
  return cells;
}

std::optional<std::array<float, 3>> CHI1_BACKBONE_WEIGHTS(char code, float phi, float psi) {
  Chi1Backbone& table = chi1_backbone();
  if (!table.read) {
    std::string path;
    const std::string_view name = velk::trimmed(CHI1BB_LIB);
    if (!name.empty() && IO_ROUTINES::EXPAND(name, path)) READ_CHI1_BACKBONE(velk::trimmed(path));
    table.read = true;
  }
  if (table.weights.empty() || code < 'A' || code > 'Z' || !std::isfinite(phi) || !std::isfinite(psi))
    return std::nullopt;
  const auto& w = table.weights[static_cast<std::size_t>(code - 'A')][static_cast<std::size_t>(cell(phi))]
                               [static_cast<std::size_t>(cell(psi))];
  if (w[0] < 0.0f) return std::nullopt;
  return w;
}

int REBUILD_SUBSTITUTED(int E) {
  namespace DL = DIHLIB_COMMON;
  if (E < 2 || M::NATM < 1 || !AL::INVALN.allocated() || !AL::IALN.allocated() || !AL::NRESN.allocated() ||
      E > AL::NRESN.ubound() || E > AL::IALN.ubound(2))
    return 0;
  // A model that is not the alignment's last entry (another length or
  // another residue type anywhere) is left alone.
  if (M::NRES != AL::NRESN(E)) return 0;
  for (int i = 1; i <= M::NRES; ++i)
    if (AL::IRESTYPN(i, E) != M::IRESTYP(i)) return 0;
  // The residues to rebuild, with their atoms past CB undefined.
  std::vector<Residue> residues;
  for (int i = 1; i <= M::NRES; ++i) {
    const int type = M::IRESTYP(i);
    if (type < 1 || type > DL::NDIHOPT.ubound(2) || DL::NDIHOPT(kChi1, type) < 2) continue;
    // A proline under a template proline keeps the template's ring; under
    // a residue of another type, whose gamma atom stands where that type's
    // rotamer put it, its ring is closed at the pucker its phi favours.
    const bool proline = type == RESIDUES_COMMON::IPROTYP;
    if (proline ? !substituted(i, E) : !(substituted(i, E) || beside_gap(i, E))) continue;
    Residue r{.index = i, .chi1 = dihedral_atoms(kChi1, i)};
    // The main chain and CB must be in place to build from.
    if (r.chi1[0] < 1 || !defined(r.chi1[0]) || !defined(r.chi1[1]) || !defined(r.chi1[2])) continue;
    if (DL::NDIHOPT(kChi2, type) >= 2) r.chi2 = dihedral_atoms(kChi2, i);
    const int last = i < M::NRES ? M::IATMR1(i + 1) - 1 : M::NATM;
    for (int a = M::IATMR1(i); a <= last; ++a) {
      if (FIXED_BY_CHI1(M::ATMNAM(a))) continue;
      r.moved.push_back(a);
      if (remoteness(M::ATMNAM(a)) > kGamma) r.moved2.push_back(a);
    }
    if (r.moved.empty()) continue;
    // The template's CG2 marks where this residue's chi1 atom belongs; an
    // alike template residue's CG marks where its CG belongs.  (Measured
    // on the benchmark's pairs, the whole protocol, two seeds: chi1 within
    // 40 degrees of the true structure on the 163 alike residues 103 ->
    // 123 and 111 -> 124, on all 2,633 substituted ones 1,511 -> 1,535 and
    // 1,530 -> 1,539.  Given to every substituted residue, the template's
    // chi1 would be right on 897 of them.)
    if (proline) {
      // Its chi1 and chi2 at the pucker's class means (the ring closed by
      // the bonds of the next minimisation).
      const std::array<int, 4> phi = dihedral_atoms(kPhi, i);
      if (phi[0] < 1 || !std::all_of(phi.begin(), phi.end(), defined) || r.chi2[0] < 1) continue;
      const int pucker =
          PROLINE_PUCKER(DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(all(M::X), all(M::Y), all(M::Z), M::NATM, phi));
      r.template_chi1 = puckered_class_mean(kChi1, type, pucker);
      r.given_chi2 = puckered_class_mean(kChi2, type, -pucker);
      if (r.template_chi1 <= kNoChi1 || r.given_chi2 <= kNoChi1) continue;
    } else if (every_template(i, E, GAMMA_SWAPPED)) {
      r.template_chi1 = template_gamma_dihedral(i, E, "CG2");
    } else if (every_template(i, E, ALIKE)) {
      r.template_chi1 = template_gamma_dihedral(i, E, "CG");
    }
    // A substituted residue's classes weighed by its own phi and psi too:
    // its template residue, of another type, says nothing of its rotamer,
    // while the main chain it sits on does.
    if (!proline && r.template_chi1 <= kNoChi1 && substituted(i, E)) {
      const std::array<int, 4> phi = dihedral_atoms(kPhi, i), psi = dihedral_atoms(kPsi, i);
      if (phi[0] > 0 && psi[0] > 0 && std::all_of(phi.begin(), phi.end(), defined) &&
          std::all_of(psi.begin(), psi.end(), defined))
        r.backbone = CHI1_BACKBONE_WEIGHTS(
            one_letter(type), DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(all(M::X), all(M::Y), all(M::Z), M::NATM, phi),
            DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(all(M::X), all(M::Y), all(M::Z), M::NATM, psi));
    }
    residues.push_back(std::move(r));
  }
  if (residues.empty()) return 0;
  std::vector<std::array<float, 3>> kept;
  for (const Residue& r : residues)
    for (int a : r.moved) {
      kept.push_back({M::X(a), M::Y(a), M::Z(a)});
      M::X(a) = M::Y(a) = M::Z(a) = ALGEBRA_ROUTINES::UNDEF_R;
    }
  // Built from the internal coordinates; an atom the table cannot build
  // gets its copied coordinates back, and its residue keeps its rotamer.
  const auto copy = built_copy();
  std::size_t n = 0;
  std::vector<Residue> built;
  for (Residue& r : residues) {
    bool all_built = true;
    for (int a : r.moved) {
      const std::size_t k = ix(a);
      if (ALGEBRA_ROUTINES::DEFINED_R(copy[0][k])) {
        M::X(a) = copy[0][k];
        M::Y(a) = copy[1][k];
        M::Z(a) = copy[2][k];
      } else {
        all_built = false;
      }
    }
    if (!all_built)
      for (std::size_t j = 0; j < r.moved.size(); ++j) {
        const int a = r.moved[j];
        M::X(a) = kept[n + j][0];
        M::Y(a) = kept[n + j][1];
        M::Z(a) = kept[n + j][2];
      }
    n += r.moved.size();
    if (all_built) built.push_back(std::move(r));
  }
  // The heavy atoms each side chain can meet: every placed heavy atom of
  // the model within reach of CB but the residue's own N, CA, C and CB,
  // which its gamma atoms always sit next to.
  const auto [X, Y, Z] = std::tuple{all(M::X), all(M::Y), all(M::Z)};
  // std::vector<bool> has no span; one byte per atom.
  const std::unique_ptr<bool[]> polar_atoms(new bool[static_cast<std::size_t>(M::NATM)]);
  for (int a = 1; a <= M::NATM; ++a) polar_atoms[ix(a)] = polar(M::ATMNAM(a));
  const std::span<const bool> polars(polar_atoms.get(), static_cast<std::size_t>(M::NATM));
  const std::unique_ptr<bool[]> sulphur_atoms(new bool[static_cast<std::size_t>(M::NATM)]);
  for (int a = 1; a <= M::NATM; ++a) {
    const int res = M::IRESATM(a);
    sulphur_atoms[ix(a)] = res >= 1 && res <= M::NRES && M::IRESTYP(res) == RESIDUES_COMMON::ICYSTYP &&
                           velk::trimmed(M::ATMNAM(a)) == "SG";
  }
  const std::span<const bool> sulphurs(sulphur_atoms.get(), static_cast<std::size_t>(M::NATM));
  for (Residue& r : built) {
    const int cb = r.chi1[2];
    for (int b = 1; b <= M::NATM; ++b) {
      if (!defined(b) || hydrogen(M::ATMNAM(b)) || distance2(b, cb) > kReach * kReach) continue;
      if (M::IRESATM(b) == r.index) {
        const std::string_view name = velk::trimmed(M::ATMNAM(b));
        if (!FIXED_BY_CHI1(name) || name == "N" || name == "CA" || name == "C" || name == "CB") continue;
      }
      r.others.push_back(b);
    }
  }
  // Each side chain set to its best rotamer, twice over the residues so
  // that the first ones chosen see the side chains chosen after them.
  for (int pass = 0; pass < 2; ++pass)
    for (const Residue& r : built) {
      const int type = M::IRESTYP(r.index);
      const bool has_chi2 = r.chi2[0] > 0;
      // A residue with its template's chi1 takes that chi1 alone.
      const bool given = r.template_chi1 > kNoChi1;
      const int n1 = given ? 1 : std::min(DL::NDIHOPT(kChi1, type), 4);
      const bool given2 = has_chi2 && r.given_chi2 > kNoChi1;
      const int n2 = given2 ? 1 : has_chi2 ? std::min(DL::NDIHOPT(kChi2, type), 4) : 1;
      std::vector<int> heavy, own_sulphur, other_sulphurs;
      for (int a : r.moved)
        if (!hydrogen(M::ATMNAM(a))) heavy.push_back(a);
      for (int a : r.moved)
        if (sulphurs[ix(a)]) own_sulphur.push_back(a);
      if (!own_sulphur.empty())
        for (int b : r.others)
          if (sulphurs[ix(b)]) other_sulphurs.push_back(b);
      std::vector<ROTAMER> rotamers;
      // Each pair of classes at its means and turned kSubStep either way in
      // chi1 and in chi2, with the pair's weight (a chi1 the template gives
      // is kept as it is).  The means come first, so that of equal scores
      // (nothing in the way) the side chain stands at its classes' means,
      // not a turn off them.
      const std::size_t tried1 = given ? 1 : 3, tried2 = has_chi2 && !given2 ? 3 : 1;
      for (int o = 1; o <= n1; ++o)
        for (int q = 1; q <= n2; ++q)
          for (const int s1 : std::span(kTurns).first(tried1))
            for (const int s2 : std::span(kTurns).first(tried2)) {
              const float chi1 = given ? r.template_chi1 : DL::ADIHLIB(o, kChi1, type);
              ROTAMER c{.chi1 = chi1 + static_cast<float>(s1) * kSubStep,
                        .weight = given ? 1.0f : std::max(DL::WDIHLIB(o, kChi1, type), kLeastWeight)};
              // Weighed by its backbone too: the geometric mean of the
              // type's class weight and its chi1 range's weight at the
              // residue's phi and psi.  (Measured on the benchmark's pairs,
              // the choice right after the rebuild, two seeds: chi1 within
              // 40 degrees of the true structure on substituted residues
              // 1,455 -> 1,475 and 1,451 -> 1,469 of 2,499; the
              // backbone's weight alone 1,440 and 1,441.)
              if (!given && r.backbone)
                c.weight = std::sqrt(c.weight * std::max((*r.backbone)[static_cast<std::size_t>(chi1_range(chi1))],
                                                         kLeastWeight));
              ROTATE_DIHEDRALS_MODULE::SETIDIH(X, Y, Z, M::NATM, c.chi1, r.chi1, r.moved);
              if (has_chi2) {
                c.chi2 = given2 ? r.given_chi2 : DL::ADIHLIB(q, kChi2, type) + static_cast<float>(s2) * kSubStep;
                if (!given2) c.weight *= std::max(DL::WDIHLIB(q, kChi2, type), kLeastWeight);
                ROTATE_DIHEDRALS_MODULE::SETIDIH(X, Y, Z, M::NATM, c.chi2, r.chi2, r.moved2);
              }
              c.contacts = CONTACTS(X, Y, Z, heavy, r.others, polars, sulphurs);
              for (int a : own_sulphur)
                for (int b : other_sulphurs)
                  c.bridged = c.bridged || distance2(a, b) < kBridge * kBridge;
              rotamers.push_back(c);
            }
      const int best = BEST_CLASS(rotamers);
      if (best < 1) continue;
      ROTATE_DIHEDRALS_MODULE::SETIDIH(X, Y, Z, M::NATM, rotamers[ix(best)].chi1, r.chi1, r.moved);
      if (has_chi2) ROTATE_DIHEDRALS_MODULE::SETIDIH(X, Y, Z, M::NATM, rotamers[ix(best)].chi2, r.chi2, r.moved2);
    }
  return static_cast<int>(built.size());
}

}  // namespace SIDE_CHAIN_START_MODULE
