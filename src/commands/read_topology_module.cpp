// Readers of the residue topology library and of the topology model library.
//
// Residue topology file: lines of up to 16384 characters; "*" in column 1
// starts a title line; "!" starts a comment; the rest is blank-separated
// words (at most 50, each cut to 20 characters).  The record keyword is the
// first four characters of the first word, matched case-sensitively as a
// whole word of one entry of the keyword table.
//
// Topology model library: columns 1-4 the key "RESI", "PRES" or "ATOM";
// RESI/PRES give the residue name in columns 6-9; ATOM lines give, from
// column 5, one entry per model (at most 11, each cut to 4 characters) for
// the next atom of the residue in the order of the topology library.
#include "commands/read_topology_module.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "definitions/charmm_constants.h"
#include "definitions/radii_common.h"
#include "definitions/residues_constants.h"
#include "definitions/topol_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace READ_TOPOLOGY_MODULE {

namespace {

constexpr std::string_view kTag = "read_topology";
constexpr int kMaxWords = 50;
constexpr int kWordLength = 20;
constexpr int kLineLength = 16384;

// Record kinds: positions in the keyword table.
enum Record {
  MASS = 1, DECL, DEFA, AUTO, RESI, GROU, ATOM, BOND, ANGL, DIHE, IMPR, DONO, ACCE, IC, PATC, PRES, DELE, END
};

const std::vector<std::string>& KEYWS() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> v;
    for (const char* s : {"MASS", "DECL", "DEFA", "AUTO", "RESI", "GROU", "ATOM", "BOND", "ANGL THET", "DIHE PHI",
                          "IMPR IMPH", "DONO", "ACCE", "IC BUILD BILD", "PATC", "PRES", "DELE", "END"})
      v.push_back(velk::fit(s, 13));
    return v;
  }();
  return t;
}

// Deletion kinds after DELE: positions in the deletion table.
enum Deletion { D_ATOM = 1, D_BOND, D_ANGL, D_DIHE, D_IMPR, D_DONO, D_ACCE, D_IC };

const std::vector<std::string>& DKEYWS() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> v;
    for (const char* s : {"ATOM", "BOND", "ANGL THET", "DIHE PHI", "IMPR", "DONO", "ACCE", "IC BUILD BILD"})
      v.push_back(velk::fit(s, 13));
    return v;
  }();
  return t;
}

// Line keys of the topology model library.
constexpr std::array<std::string_view, 3> KEYS = {"RESI", "PRES", "ATOM"};

// Values the reader keeps from one read to the next: the default patches of
// DEFA records and the residue type that records go to (0: none open).
std::string g_first_patch = "NONE";
std::string g_last_patch = "NONE";
int g_current = 0;

// Word k (1-based) of the line, blank beyond the words read.
const std::string& word(const std::vector<std::string>& w, int nw, int k) {
  static const std::string blank(kWordLength, ' ');
  return (k >= 1 && k <= nw) ? w[static_cast<std::size_t>(k - 1)] : blank;
}

// The word after the first word that contains key; empty when no word
// contains it or when that word is the last one.
std::string word_after(const std::vector<std::string>& w, int nw, std::string_view key) {
  for (int k = 1; k < nw; ++k)
    if (w[static_cast<std::size_t>(k - 1)].find(key) != std::string::npos) return word(w, nw, k + 1);
  return {};
}

// Reads a real from word k; false (with a message naming the field) when it
// does not read, so that the record is refused.
bool real_field(const std::vector<std::string>& w, int nw, int k, std::string_view line, float& x) {
  int ierr = 0;
  float v = 0.0f;
  STRING_ROUTINES::STR_R(word(w, nw, k), v, ierr);
  if (ierr != 0) {
    IO_ROUTINES::WRTMSG(901, kTag, {.I1 = k, .S1 = line});
    return false;
  }
  x = v;
  return true;
}

// Empties the entry of residue type t: all its lists, deletions included.
void empty_entry(int t) {
  using namespace TOPOL_COMMON;
  NDELART(t) = NATMRT(t) = NBNDRT(t) = NANGRT(t) = NDIHRT(t) = NIMPRT(t) = NICRT(t) = 0;
  NDELBRT(t) = NDELGRT(t) = NDELDRT(t) = NDELIRT(t) = 0;
}

// AUTO switch: true when the first four characters of a present word occur
// in the switch's text.
bool auto_switch(const std::vector<std::string>& w, int nw, std::string_view text) {
  for (int k = 2; k <= std::min(nw, 3); ++k)
    if (text.find(velk::fit(word(w, nw, k), 4)) != std::string_view::npos) return true;
  return false;
}

void read_resi(const std::vector<std::string>& w, int nw, bool patch, std::string_view line) {
  using namespace TOPOL_COMMON;
  constexpr int MRESTYP = RESIDUES_CONSTANTS::MRESTYP;
  // Until an entry is opened, the records that follow have no residue.
  g_current = 0;
  const std::string& name = word(w, nw, 2);
  const int t = ATOM_RESIDUE_ROUTINES::ICRM2INT(velk::fit(name, 4));
  if (t > MRESTYP) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = t, .I2 = MRESTYP, .S1 = "MRESTYP"});
    return;
  }
  if (t == 0) {
    IO_ROUTINES::WRTMSG(240, kTag, {.S1 = name});
    return;
  }
  float charge = 0.0f;
  if (!real_field(w, nw, 3, line, charge)) return;
  if (INRT(t)) {
    IO_ROUTINES::WRTMSG(241, kTag, {.S1 = name});
    empty_entry(t);
  }
  INRT(t) = true;
  PATCHR(t) = patch;
  RESRT(t) = velk::fit(name, 4);
  TCHGRT(t) = charge;
  PTCHRT(1, t) = g_first_patch;
  PTCHRT(2, t) = g_last_patch;
  g_current = t;
}

void read_mass(const std::vector<std::string>& w, int nw, std::string_view line) {
  constexpr int MATTYP = CHARMM_CONSTANTS::MATTYP;
  const std::string type = velk::fit(word(w, nw, 3), 7);
  const int k = ATOM_RESIDUE_ROUTINES::IACRMTYP(type);
  if (k == 0) {
    IO_ROUTINES::WRTMSG(231, kTag, {.S1 = type});
    return;
  }
  if (k > MATTYP) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = k, .I2 = MATTYP, .S1 = "MATTYP"});
    return;
  }
  float mass = 0.0f;
  if (real_field(w, nw, 4, line, mass)) TOPOL_COMMON::AMRT(k) = mass;
}

void read_atom(const std::vector<std::string>& w, int nw, std::string_view line) {
  using namespace TOPOL_COMMON;
  constexpr int MAPRES = RESIDUES_CONSTANTS::MAPRES;
  const int t = g_current;
  float charge = 0.0f;
  if (!real_field(w, nw, 4, line, charge)) return;
  const int n = NATMRT(t) + 1;
  if (n > MAPRES) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = n, .I2 = MAPRES, .S1 = "MAPRES"});
    return;
  }
  const std::string type = velk::fit(word(w, nw, 3), 4);
  if (ATOM_RESIDUE_ROUTINES::IACRMTYP(type) == 0) IO_ROUTINES::WRTMSG(231, kTag, {.S1 = type});
  NATMRT(t) = n;
  ATIUPRT(n, t) = velk::fit(word(w, nw, 2), 4);
  ATRESRT(n, t) = type;
  ACRESRT(n, t) = charge;
}

void read_ic(const std::vector<std::string>& w, int nw, std::string_view line) {
  using namespace TOPOL_COMMON;
  constexpr int MCNSRES = RESIDUES_CONSTANTS::MCNSRES;
  const int t = g_current;
  std::array<float, 5> v{};
  for (int k = 0; k < 5; ++k)
    if (!real_field(w, nw, 6 + k, line, v[static_cast<std::size_t>(k)])) return;
  const int n = NICRT(t) + 1;
  if (n > MCNSRES) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = n, .I2 = MCNSRES, .S1 = "MCNSRES"});
    return;
  }
  NICRT(t) = n;
  for (int k = 1; k <= 4; ++k) ICART(k, n, t) = velk::fit(word(w, nw, k + 1), 7);
  for (int k = 1; k <= 5; ++k) RICRT(k, n, t) = v[static_cast<std::size_t>(k - 1)];
}

void read_patc(const std::vector<std::string>& w, int nw) {
  const std::string first = word_after(w, nw, "FIRS");
  const std::string last = word_after(w, nw, "LAST");
  if (!first.empty()) TOPOL_COMMON::PTCHRT(1, g_current) = velk::fit(first, 4);
  if (!last.empty()) TOPOL_COMMON::PTCHRT(2, g_current) = velk::fit(last, 4);
}

void read_dele(const std::vector<std::string>& w, int nw, std::string_view line) {
  using namespace TOPOL_COMMON;
  constexpr int MAPRES = RESIDUES_CONSTANTS::MAPRES;
  constexpr int MCNSRES = RESIDUES_CONSTANTS::MCNSRES;
  const int t = g_current;
  if (nw < 3) IO_ROUTINES::WRTMSG(244, kTag, {.I1 = nw});
  const auto& table = DKEYWS();
  const std::string what = velk::fit(word(w, nw, 2), 4);
  const int kind = velk::len_trim(what) == 0 ? 0 : STRING_ROUTINES::IFIND2WORD(what, table, static_cast<int>(table.size()));
  // The words from word 2 on, as a list record of their own.
  const std::span<const std::string> rest(w.data() + 1, static_cast<std::size_t>(std::max(nw - 1, 0)));
  switch (kind) {
    case D_ATOM: {
      if (nw < 3) return;  // nothing named to delete
      const int n = NDELART(t) + 1;
      if (n > MAPRES) {
        IO_ROUTINES::WRTMSG(223, kTag, {.I1 = n, .I2 = MAPRES, .S1 = "MAPRES"});
        return;
      }
      NDELART(t) = n;
      DELART(n, t) = velk::fit(word(w, nw, 3), 4);
      return;
    }
    case D_BOND: RDRTLINE(rest, nw - 1, 2, NDELBRT(t), DELBRT, t, MCNSRES); return;
    case D_ANGL: RDRTLINE(rest, nw - 1, 3, NDELGRT(t), DELGRT, t, MCNSRES); return;
    case D_DIHE: RDRTLINE(rest, nw - 1, 4, NDELDRT(t), DELDRT, t, MCNSRES); return;
    case D_IMPR: RDRTLINE(rest, nw - 1, 4, NDELIRT(t), DELIRT, t, MCNSRES); return;
    case D_DONO:
    case D_ACCE:
    case D_IC: return;
    default: IO_ROUTINES::WRTMSG(243, kTag, {.S1 = line}); return;
  }
}

}  // namespace

void RDRTLINE(std::span<const std::string> words, int nw, int k, int& N, velk::FArray<std::string, 3>& list, int t,
              int limit) {
  nw = std::min(nw, static_cast<int>(words.size()));
  if ((nw - 1) % k != 0) IO_ROUTINES::WRTMSG(244, kTag, {.I1 = nw});
  int groups = std::max(nw - 1, 0) / k;
  if (N + groups > limit) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = N + groups, .I2 = limit, .S1 = "MCNSRES"});
    groups = std::max(limit - N, 0);
  }
  for (int g = 1; g <= groups; ++g)
    for (int j = 1; j <= k; ++j)
      list(j, N + g, t) = velk::fit(words[static_cast<std::size_t>((g - 1) * k + j)], 7);
  N += groups;
}

void READ_TOPOLOGY(int unit, std::string_view fname, bool append, int& NRTL, int& NRESRT, int NRESTYP) {
  using namespace TOPOL_COMMON;
  // Open first: a file that cannot be read leaves the library as it was.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;

  // Start afresh unless adding to a library that is there.
  ++NRTL;
  if (!append || NRTL == 1) {
    NRTL = 1;
    NRESRT = NRESTYP;
    g_first_patch = g_last_patch = "NONE";
    g_current = 0;
    for (int t = 1; t <= std::min(NRESTYP, RESIDUES_CONSTANTS::MRESTYP); ++t) {
      INRT(t) = false;
      empty_entry(t);
      PTCHRT(1, t) = PTCHRT(2, t) = "NONE";
    }
  }

  // Records, line by line, until the end of the file or an END record.
  const auto& keys = KEYWS();
  std::vector<std::string> w(kMaxWords, std::string(kWordLength, ' '));
  std::string raw;
  while (velk::units::read_line(unit, raw) == 0) {
    if (raw.size() > kLineLength) raw.resize(kLineLength);
    if (!raw.empty() && raw[0] == '*') continue;
    const std::string line = raw.substr(0, raw.find('!'));
    std::fill(w.begin(), w.end(), std::string(kWordLength, ' '));
    int nw = 0;
    STRING_ROUTINES::STR_SN3(line, w, kMaxWords, nw);
    if (nw == 0) continue;

    const int kind = STRING_ROUTINES::IFIND2WORD(velk::fit(w[0], 4), keys, static_cast<int>(keys.size()));
    if (kind == 0) {
      IO_ROUTINES::WRTMSG(238, kTag, {.S1 = w[0] + word(w, nw, 2)});
      continue;
    }
    if (kind == END) break;

    // Records that belong to a residue need one that is open.
    const bool residue_record = kind == ATOM || (kind >= BOND && kind <= IMPR) || kind == IC || kind == PATC ||
                                kind == DELE;
    if (residue_record && g_current == 0) {
      IO_ROUTINES::WRTMSG(900, kTag, {.S1 = line});
      continue;
    }
    if (residue_record && g_current < 0) continue;  // its RESI or PRES record was refused

    constexpr int MCNSRES = RESIDUES_CONSTANTS::MCNSRES;
    const int t = g_current;
    switch (kind) {
      case MASS: read_mass(w, nw, line); break;
      case DEFA: {
        const std::string first = word_after(w, nw, "FIRS");
        const std::string last = word_after(w, nw, "LAST");
        if (!first.empty()) g_first_patch = velk::fit(first, 4);
        if (!last.empty()) g_last_patch = velk::fit(last, 4);
        break;
      }
      case AUTO:
        AUTANG = auto_switch(w, nw, "ANGL THET    ");
        AUTDIH = auto_switch(w, nw, "DIHE PHI     ");
        break;
      case RESI:
      case PRES:
        read_resi(w, nw, kind == PRES, line);
        // A refused residue keeps its records away from every entry.
        if (g_current == 0) g_current = -1;
        break;
      case ATOM: read_atom(w, nw, line); break;
      case BOND: RDRTLINE(w, nw, 2, NBNDRT(t), BNDRT, t, MCNSRES); break;
      case ANGL: RDRTLINE(w, nw, 3, NANGRT(t), ANGRT, t, MCNSRES); break;
      case DIHE: RDRTLINE(w, nw, 4, NDIHRT(t), DIHRT, t, MCNSRES); break;
      case IMPR: RDRTLINE(w, nw, 4, NIMPRT(t), IMPRT, t, MCNSRES); break;
      case IC: read_ic(w, nw, line); break;
      case PATC: read_patc(w, nw); break;
      case DELE: read_dele(w, nw, line); break;
      default: break;  // DECL, GROU, DONO, ACCE: not kept
    }
  }
  velk::units::close(unit);
  IO_ROUTINES::UNPREPFIL(fname, compressed);
}

void RDMODTOP(int unit, std::string_view fname) {
  using namespace TOPOL_COMMON;
  constexpr std::string_view tag = "rdmodtop";
  constexpr int MRESTYP = RESIDUES_CONSTANTS::MRESTYP;
  constexpr int MAPRES = RESIDUES_CONSTANTS::MAPRES;
  constexpr int MAXMOD = CHARMM_CONSTANTS::MAXMOD;

  // Every atom of every type stays in every model unless the file says so.
  for (int m = 1; m <= MAXMOD; ++m)
    for (int t = 1; t <= MRESTYP; ++t)
      for (int i = 1; i <= std::min(NATMRT(t), MAPRES); ++i) ATMMOD(i, t, m) = ATRESRT(i, t);
  NTOPMOD = 0;

  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;

  // The residue open (0: none yet, -1: its name was not found) and its
  // count of ATOM lines.
  int t = 0;
  int lines = 0;
  std::string name(4, ' ');
  auto check_complete = [&] {
    if (t <= 0) return;
    if (lines < NATMRT(t)) IO_ROUTINES::WRTMSG(503, tag, {.I1 = NATMRT(t), .I2 = lines, .S1 = name});
    if (lines > NATMRT(t)) IO_ROUTINES::WRTMSG(903, tag, {.I1 = NATMRT(t), .I2 = lines, .S1 = name});
  };

  std::vector<std::string> w(MAXMOD, std::string(4, ' '));
  std::string raw;
  while (velk::units::read_line(unit, raw) == 0) {
    if (raw.size() > kLineLength) raw.resize(kLineLength);
    const std::string key = velk::cols(raw, 1, 4);
    if (key == KEYS[0] || key == KEYS[1]) {
      check_complete();
      lines = 0;
      name = velk::cols(raw, 6, 9);
      t = ATOM_RESIDUE_ROUTINES::ICRM2INT(name);
      if (t == 0) {
        IO_ROUTINES::WRTMSG(260, tag, {.S1 = name});
        t = -1;
      }
    } else if (key == KEYS[2]) {
      if (t == 0) {
        IO_ROUTINES::WRTMSG(502, tag);
        continue;
      }
      if (t < 0) continue;  // residue not found: no place for its atoms
      const int n = ++lines;
      if (n > std::min(NATMRT(t), MAPRES)) continue;  // reported at the completeness check
      std::fill(w.begin(), w.end(), std::string(4, ' '));
      int nw = 0;
      const std::string rest = raw.size() > 4 ? raw.substr(4) : std::string();
      if (STRING_ROUTINES::STR_SN3(rest, w, MAXMOD, nw) > 0)
        IO_ROUTINES::WRTMSG(902, tag, {.I1 = MAXMOD, .S1 = raw});
      for (int m = 1; m <= nw; ++m) ATMMOD(n, t, m) = w[static_cast<std::size_t>(m - 1)];
      NTOPMOD = std::max(NTOPMOD, nw);
    }
  }
  check_complete();
  velk::units::close(unit);
  IO_ROUTINES::UNPREPFIL(fname, compressed);
}

}  // namespace READ_TOPOLOGY_MODULE
