// Reader of the force-field parameter library.  Format: lines of at most
// 16384 characters; a "*" in column 1 makes a title line; "!" starts a
// comment; the rest is split into blank-separated words (at most 420, each
// cut to 20 characters).  A line whose first word's first four characters
// name a section keyword opens that section (a line ending in "-" carries
// up to three continuation lines, which are skipped); "END" ends the file.
// Every other line is a data line of the current section:
//   BOND   t1 t2 force length
//   ANGL   t1 t2 t3 force angle                       (also THET)
//   DIHE   t1 t2 t3 t4 force multiplicity phase       (also PHI)
//   IMPR   t1 t2 t3 t4 force integer angle            (also IMPH)
//   NONB   type ignored depth radius [ignored depth14 radius14]  (also NBON)
//   MRFP   label form modality feature group NA NP reserved NA types NP reals
//   MODE   the same with atom-class names as keys; "VEL5" opens a MODE
//          section whose cubic-spline rows get their second derivatives
//   NBFI, HBON: ignored.
// Values are stored as written (angstroms, degrees, the file's energies).
// A row that cannot be stored whole (a table full, a line without all its
// numbers, a number that does not read, a key that names no atom type or
// class, an incomplete spline) is reported and left out, so that no table
// holds a half-read row; a dihedral or improper row without its last word
// (the phase, the equilibrium angle) is the one short row that is stored
// (reported, that value as its slot holds it).
#include "commands/read_parameters_module.h"

#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <vector>

#include "commands/read_restraints_module.h"
#include "definitions/charmm_constants.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace READ_PARAMETERS_MODULE {

namespace {

using velk::FArray;
constexpr std::string_view kTag = "rdparf";
constexpr int kRecl = 16384;      // characters of a line
constexpr int kMaxWords = 420;    // words kept of a line
constexpr int kWordLength = 20;   // characters kept of a word
constexpr int kMaxContinuation = 3;
constexpr int kDescriptor = 7;    // integers of a restraint descriptor
constexpr int kSplineForm = 10;

enum Section { kNone = 0, kBond = 1, kAngle, kDihedral, kImproper, kNonbond, kMrfp, kMode, kNbfix, kHbond, kEnd };

const std::array<std::string, 10> kSectionWords = {"BOND",      "ANGL THET", "DIHE PHI", "IMPR IMPH", "NBON NONB",
                                                    "MRFP",      "MODE",      "NBFI",     "HBON",      "END"};

// The words of one data line, 1-based; a word past the last is missing.
struct Words {
  std::string line;  // the line as read, for messages
  std::vector<std::string> w = std::vector<std::string>(kMaxWords, std::string(kWordLength, ' '));
  int n = 0;
  std::string_view operator()(int k) const { return velk::trimmed(w[static_cast<std::size_t>(k - 1)]); }
  bool has(int k) const { return k >= 1 && k <= n; }
};

// Reads word k as a real into x.  A missing word leaves x as it was; a word
// that does not read is reported under the section's label and gives false.
bool real_word(const Words& L, int k, float& x, std::string_view label) {
  if (!L.has(k)) return true;
  float v = x;
  int ierr = 0;
  STRING_ROUTINES::STR_R(L(k), v, ierr);
  if (ierr != 0) {
    IO_ROUTINES::WRTMSG(920, kTag, {.I1 = k, .S1 = label, .S2 = L(k)});
    return false;
  }
  x = v;
  return true;
}

// As real_word for an integer; a missing word gives 0.
bool int_word(const Words& L, int k, int& i, std::string_view label) {
  i = 0;
  if (!L.has(k)) return true;
  int ierr = 0;
  STRING_ROUTINES::STR_I(L(k), i, ierr);
  if (ierr != 0) {
    IO_ROUTINES::WRTMSG(920, kTag, {.I1 = k, .S1 = label, .S2 = L(k)});
    i = 0;
    return false;
  }
  return true;
}

// Message 223 for a table that has no room for `needed` entries.
bool room(int needed, int capacity, std::string_view name) {
  if (needed <= capacity) return true;
  IO_ROUTINES::WRTMSG(223, kTag, {.I1 = needed, .I2 = capacity, .S1 = name});
  return false;
}

// One of the four bonded tables: ntypes atom types, then a force constant,
// for dihedrals and impropers an integer, then the equilibrium value.
struct Bonded {
  int& n;
  FArray<std::string, 2>& types;
  FArray<float, 1>& force;
  FArray<int, 1>* integer;  // multiplicity or improper integer; none for bonds and angles
  FArray<float, 1>& value;
  int ntypes;
  int capacity;
  std::string_view capacity_name;
  std::string_view short_label;  // label of message 234, the line follows it directly
  std::string_view label;        // label of message 920
  bool keeps_last;               // a row without its last word (phase, angle) is stored

  int capacity_now() const {
    return std::min({capacity, types.extent(2), force.extent(), value.extent(),
                     integer ? integer->extent() : capacity});
  }
  void clear() {
    n = 0;
    types.fill(std::string(4, ' '));
    force.fill(0.0f);
    value.fill(0.0f);
    if (integer) integer->fill(0);
  }

  void row(const Words& L) {
    // Room for one more row.
    const int k = n + 1;
    if (!room(k, capacity_now(), capacity_name)) return;
    // Too few words: reported.  A dihedral or improper row that lacks only
    // its last value is stored with the value its slot holds; any other
    // short row is left out, as its missing numbers would stand as 0.0 (a
    // bond of length 0, an angle of 0 degrees, a multiplicity of 0) in
    // every restraint made from it.
    const int minwords = ntypes + (integer ? 3 : 2);
    if (L.n < minwords) {
      IO_ROUTINES::WRTMSG(234, kTag, {.S1 = std::string(short_label) + L.line});
      if (!(keeps_last && L.n == minwords - 1)) return;
    }
    // The numbers, read before anything is stored.
    float f = force(k), a = value(k);
    int m = 0;
    int w = ntypes + 1;
    if (!real_word(L, w++, f, label)) return;
    if (integer && !int_word(L, w++, m, label)) return;
    if (!real_word(L, w, a, label)) return;
    n = k;
    for (int t = 1; t <= ntypes; ++t) types(t, k) = velk::fit(L.has(t) ? L(t) : "", 4);
    force(k) = f;
    if (integer) (*integer)(k) = m;
    value(k) = a;
  }
};

// The label of the restraint-row messages of a section.
std::string_view row_label(int section) { return section == kMrfp ? "MRFP" : "MODE"; }

// The descriptor of a restraint row (words 2 to 8) with its key and
// parameter counts checked against what a line can carry.
bool descriptor(const Words& L, int section, std::array<int, kDescriptor>& d) {
  for (int j = 1; j <= kDescriptor; ++j)
    if (!int_word(L, j + 1, d[static_cast<std::size_t>(j - 1)], row_label(section))) return false;
  const int na = d[4], np = d[5];
  if (na < 0 || np < 0 || na > kMaxWords - 1 - kDescriptor - np) {
    IO_ROUTINES::WRTMSG(921, kTag, {.I1 = na, .I2 = np, .S1 = row_label(section)});
    return false;
  }
  return true;
}

// The descriptor of a restraint row and a line that holds all the keys and
// parameters it announces; a row cut short is reported and left out, never
// stored with its missing numbers as 0.  A row line of fewer than 10 words
// is reported even when it is whole (8 words: no key and no parameter).
bool whole_row(const Words& L, int section, std::array<int, kDescriptor>& d) {
  const std::string label(row_label(section));
  const bool short_line = L.n < 3 + kDescriptor;
  if (short_line) IO_ROUTINES::WRTMSG(234, kTag, {.S1 = label + L.line});
  if (L.n < 1 + kDescriptor) return false;
  if (!descriptor(L, section, d)) return false;
  if (L.n < 1 + kDescriptor + d[4] + d[5]) {
    if (!short_line) IO_ROUTINES::WRTMSG(234, kTag, {.S1 = label + L.line});
    return false;
  }
  return true;
}

// Reads the np parameters of a restraint row (words 9 + na on) into p,
// which holds the slots' present values; false when one does not read.
bool parameters(const Words& L, int na, std::vector<float>& p, std::string_view label) {
  for (std::size_t j = 0; j < p.size(); ++j)
    if (!real_word(L, kDescriptor + 2 + na + static_cast<int>(j), p[j], label)) return false;
  return true;
}

}  // namespace

void READ_PARAMETERS(int unit, std::string_view fname, bool append,
                     int& NBNDPF, FArray<std::string, 2>& BNDPF, FArray<float, 1>& FBNDPF,
                     FArray<float, 1>& ABNDPF,
                     int& NANGPF, FArray<std::string, 2>& ANGPF, FArray<float, 1>& FANGPF,
                     FArray<float, 1>& AANGPF,
                     int& NDIHPF, FArray<std::string, 2>& DIHPF, FArray<float, 1>& FDIHPF,
                     FArray<int, 1>& IDIHPF, FArray<float, 1>& ADIHPF,
                     int& NIMPPF, FArray<std::string, 2>& IMPPF, FArray<float, 1>& FIMPPF,
                     FArray<int, 1>& IIMPPF, FArray<float, 1>& AIMPPF,
                     FArray<float, 1>& EMINAT, FArray<float, 1>& RMINAT,
                     FArray<float, 1>& EMINAT2, FArray<float, 1>& RMINAT2,
                     int& NMODPF, FArray<int, 2>& ITMFP, FArray<int, 1>& IAMFP, int& NAMFP,
                     FArray<std::string, 1>& AMFP, FArray<int, 1>& IPMFP, int& NPMFP,
                     FArray<float, 1>& PMFP,
                     int& NACSR, FArray<int, 2>& ITACSR, FArray<int, 1>& IATT, int& NATTACNS,
                     FArray<int, 1>& INDATT, FArray<int, 1>& IPACSR, int& NPRMACNS,
                     FArray<float, 1>& PACSR, FArray<int, 1>& IARSR, FArray<int, 2>& IARSR2,
                     int MAXACNS, int MATTACNS, int MPRMACNS,
                     const FArray<std::string, 1>& GRPATM, int NGRPATM, bool counting) {
  using namespace CHARMM_CONSTANTS;
  // The improper table has no limit name of its own; it reports under the
  // dihedral table's name.
  Bonded tables[4] = {
      {NBNDPF, BNDPF, FBNDPF, nullptr, ABNDPF, 2, MBNDPF, "MBNDPF", "BOND:", "BOND", false},
      {NANGPF, ANGPF, FANGPF, nullptr, AANGPF, 3, MANGPF, "MANGPF", "ANGLE:", "ANGLE", false},
      {NDIHPF, DIHPF, FDIHPF, &IDIHPF, ADIHPF, 4, MDIHPF, "MDIHPF", "DIHEDRAL", "DIHEDRAL", true},
      {NIMPPF, IMPPF, FIMPPF, &IIMPPF, AIMPPF, 4, MIMPPF, "MDIHPF", "IMPROPER", "IMPROPER", true},
  };
  const std::span<const std::string> classes(GRPATM.data(),
                                             static_cast<std::size_t>(std::clamp(NGRPATM, 0, GRPATM.extent())));

  // Replacing empties every table that the file refills.
  if (!append) {
    for (Bonded& t : tables) t.clear();
    for (auto* a : {&EMINAT, &RMINAT, &EMINAT2, &RMINAT2}) a->fill(0.0f);
    NMODPF = NAMFP = NPMFP = 0;
    ITMFP.fill(0);
    IAMFP.fill(0);
    AMFP.fill(std::string(4, ' '));
    IPMFP.fill(0);
    PMFP.fill(0.0f);
    NACSR = NATTACNS = NPRMACNS = 0;
    for (auto* a : {&IATT, &INDATT, &IPACSR, &IARSR}) a->fill(0);
    ITACSR.fill(0);
    PACSR.fill(0.0f);
    IARSR2.fill(0);
  }

  // No section yet; open the file.
  int section = kNone;
  bool vel5 = false;
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;

  // MRFP row, filling pass only.
  auto mrfp_row = [&](const Words& L) {
    const int k = NMODPF + 1;
    if (!room(k, std::min({MMODPF, ITMFP.extent(2), IAMFP.extent(), IPMFP.extent()}), "MMODPF")) return;
    std::array<int, kDescriptor> d{};
    if (!whole_row(L, kMrfp, d)) return;
    const int na = d[4], np = d[5];
    if (!room(NAMFP + na, std::min(MATMMPF, AMFP.extent()), "MATMMPF")) return;
    if (!room(NPMFP + np, std::min(MPRMMPF, PMFP.extent()), "MPRMMPF")) return;
    std::vector<float> p(static_cast<std::size_t>(np));
    for (int j = 1; j <= np; ++j) p[static_cast<std::size_t>(j - 1)] = PMFP(NPMFP + j);
    if (!parameters(L, na, p, "MRFP")) return;
    NMODPF = k;
    for (int j = 1; j <= kDescriptor; ++j) ITMFP(j, k) = d[static_cast<std::size_t>(j - 1)];
    IAMFP(k) = NAMFP + 1;
    for (int j = 1; j <= na; ++j) AMFP(++NAMFP) = velk::fit(L.has(kDescriptor + 1 + j) ? L(kDescriptor + 1 + j) : "", 4);
    IPMFP(k) = NPMFP + 1;
    for (float v : p) PMFP(++NPMFP) = v;
  };

  // MODE row of the counting pass: the room the filling pass will take.
  // A line holds at most 420 words, so no count of a real row exceeds it.
  auto mode_count = [&](const Words& L) {
    auto count = [&](int k) {
      int v = 0, ierr = 0;
      if (L.has(k)) STRING_ROUTINES::STR_I(L(k), v, ierr);
      return std::clamp(v, 0, kMaxWords);
    };
    ++NACSR;
    NATTACNS += count(6);
    NPRMACNS += count(7) + (vel5 ? count(3) : 0);
  };

  // MODE row of the filling pass.
  auto mode_row = [&](const Words& L) {
    const int k = NACSR + 1;
    if (!room(k, std::min({MAXACNS, ITACSR.extent(2), IATT.extent(), IPACSR.extent()}), "MAXACNS")) return;
    std::array<int, kDescriptor> d{};
    if (!whole_row(L, kMode, d)) return;
    const int form = d[0], ns = d[1], na = d[4], np = d[5];
    if (!room(NATTACNS + na, std::min(MATTACNS, INDATT.extent()), "MATTACNS")) return;
    // A spline row gives scale, range, spacing, two slopes and ns values (a
    // line holds at most kMaxWords words, so no larger ns is complete), and
    // a spline completed on reading needs room for its second derivatives.
    // The grid is checked on every spline row, completed or given whole: the
    // spline's energy reads a point beyond the first and divides by the
    // spacing.
    const bool spline_row = form == kSplineForm, spline = vel5 && spline_row;
    if (spline_row && (ns < 2 || ns > kMaxWords || np < 6 + ns)) {
      const int needed = static_cast<int>(std::min<long long>(6LL + ns, INT_MAX));
      IO_ROUTINES::WRTMSG(922, kTag, {.I1 = ns, .I2 = np, .I3 = needed});
      return;
    }
    const int extra = spline ? ns : 0;
    // The row must carry every parameter its form reads for its modality (a
    // spline completed here with its second derivatives): the objective
    // function would take a short row's missing numbers from the next row,
    // or from past the table's end.
    if (CHECK_ROUTINES::SHORT_RECORD(form, ns, 0, 0, np + extra)) {
      IO_ROUTINES::WRTMSG(921, kTag, {.I1 = na, .I2 = np, .S1 = "MODE"});
      return;
    }
    if (!room(NPRMACNS + np + extra, std::min(MPRMACNS, PACSR.extent()), "MPRMACNS")) return;
    // Every key must name an atom class: class 0 has no map entry.
    std::vector<int> cls(static_cast<std::size_t>(na));
    for (int j = 1; j <= na; ++j) {
      const std::string_view key = L.has(kDescriptor + 1 + j) ? L(kDescriptor + 1 + j) : "";
      const int c = STRING_ROUTINES::IFIND2WORD(key, classes, static_cast<int>(classes.size()));
      if (c < 1 || c > IARSR.extent() || c > IARSR2.extent(1)) {
        IO_ROUTINES::WRTMSG(236, kTag, {.S1 = velk::fit(key, kWordLength)});
        return;
      }
      cls[static_cast<std::size_t>(j - 1)] = c;
    }
    std::vector<float> p(static_cast<std::size_t>(np));
    for (int j = 1; j <= np; ++j) p[static_cast<std::size_t>(j - 1)] = PACSR(NPRMACNS + j);
    if (!parameters(L, na, p, "MODE")) return;
    // Its spacing must be positive.
    if (spline_row && !(p[3] > 0.0f)) {
      IO_ROUTINES::WRTMSG(922, kTag, {.I1 = ns, .I2 = np, .I3 = 6 + ns});
      return;
    }
    // Store the row.
    NACSR = k;
    for (int j = 1; j <= kDescriptor; ++j) ITACSR(j, k) = d[static_cast<std::size_t>(j - 1)];
    IATT(k) = NATTACNS + 1;
    for (int c : cls) INDATT(++NATTACNS) = c;
    const int p0 = NPRMACNS + 1;
    IPACSR(k) = p0;
    for (float v : p) PACSR(++NPRMACNS) = v;
    if (spline) {
      std::span<float> P(&PACSR(p0), static_cast<std::size_t>(np + ns));
      READ_RESTRAINTS_MODULE::TOSPL(P, np + ns, form, NPRMACNS, ns, ITACSR(6, k), d[2]);
    }
    // The class map: a two-class row under both orders of its pair, any
    // other row under the class of its last key.
    if (na == 2) {
      IARSR2(cls[0], cls[1]) = k;
      IARSR2(cls[1], cls[0]) = k;
    } else if (na > 0) {
      IARSR(cls.back()) = k;
    }
  };

  // Non-bonded minima of one atom type.
  auto nonbond_row = [&](const Words& L) {
    const int t = ATOM_RESIDUE_ROUTINES::IACRMTYP(L(1));
    if (t < 1 || t > std::min({EMINAT.extent(), RMINAT.extent(), EMINAT2.extent(), RMINAT2.extent()})) {
      IO_ROUTINES::WRTMSG(231, kTag, {.S1 = velk::fit(L(1), kWordLength)});
      return;
    }
    // Without its depth and radius the row is left out, not stored as 0.0.
    if (L.n < 4) {
      IO_ROUTINES::WRTMSG(234, kTag, {.S1 = "NONBOND" + L.line});
      return;
    }
    float e = EMINAT(t), r = RMINAT(t), e14 = EMINAT2(t), r14 = RMINAT2(t);
    if (!real_word(L, 3, e, "NONBOND") || !real_word(L, 4, r, "NONBOND")) return;
    if (L.n == 7) {
      if (!real_word(L, 6, e14, "NONBOND") || !real_word(L, 7, r14, "NONBOND")) return;
    } else {
      e14 = e;
      r14 = r;
    }
    EMINAT(t) = e;
    RMINAT(t) = r;
    EMINAT2(t) = e14;
    RMINAT2(t) = r14;
  };

  // Line by line.
  Words L;
  std::string raw;
  bool more = velk::units::read_line(unit, raw) == 0;
  std::string rec;
  while (more) {
    // The line cut to its record length; blanks past its end are never
    // padded on, as every use below ignores trailing blanks.
    rec.swap(raw);
    if (rec.size() > static_cast<std::size_t>(kRecl)) rec.resize(static_cast<std::size_t>(kRecl));
    more = velk::units::read_line(unit, raw) == 0;
    if (!rec.empty() && rec[0] == '*') continue;
    const std::string_view line = velk::trimmed(rec);
    const std::string_view data = velk::trimmed(line.substr(0, line.find('!')));
    if (data.empty()) continue;
    L.line = std::string(line);
    STRING_ROUTINES::STR_SN3(data, L.w, kMaxWords, L.n);
    if (L.n == 0) continue;

    // Section keyword: the first four characters of the first word.
    const std::string first(L(1));
    std::string key = first.substr(0, std::min<std::size_t>(4, first.size()));
    bool opens_vel5 = false;
    if (key == "VEL5") {
      key = "MODE";
      opens_vel5 = true;
    }
    const int s = STRING_ROUTINES::IFIND2WORD(key, kSectionWords, static_cast<int>(kSectionWords.size()));
    if (s > 0) {
      if (first == "END") break;
      section = s;
      if (opens_vel5) vel5 = true;
      // Continuation lines of the keyword line are skipped.
      std::string_view last = line;
      for (int c = 0; c < kMaxContinuation && more && !last.empty() && last.back() == '-'; ++c) {
        rec.swap(raw);
        if (rec.size() > static_cast<std::size_t>(kRecl)) rec.resize(static_cast<std::size_t>(kRecl));
        more = velk::units::read_line(unit, raw) == 0;
        last = velk::trimmed(rec);
      }
      continue;
    }

    // Data line of the current section.
    switch (section) {
      case kNone:
        IO_ROUTINES::WRTMSG(233, kTag);
        IO_ROUTINES::WRTMSG(235, kTag, {.I1 = section});
        break;
      case kBond:
      case kAngle:
      case kDihedral:
      case kImproper:
        if (!counting) tables[section - kBond].row(L);
        break;
      case kNonbond:
        if (!counting) nonbond_row(L);
        break;
      case kMrfp:
        if (!counting) mrfp_row(L);
        break;
      case kMode:
        if (counting) {
          mode_count(L);
        } else {
          mode_row(L);
        }
        break;
      case kNbfix:
      case kHbond:
        break;
      default:
        IO_ROUTINES::WRTMSG(235, kTag, {.I1 = section});
        break;
    }
  }

  // Close; the filling pass reports the six row counts.
  velk::units::close(unit);
  if (counting) return;
  std::string counts(10, ' ');
  for (int c : {NBNDPF, NANGPF, NDIHPF, NIMPPF, NMODPF, NACSR}) counts += velk::fmt_I(c, 8);
  IO_ROUTINES::WRTMSG(232, kTag, {.S1 = velk::fit(counts, 80)});
}

}  // namespace READ_PARAMETERS_MODULE
