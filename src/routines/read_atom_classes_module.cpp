// Reader of the atom-class library: "ATMGRP name" opens a class, "ATOM  res
// atom" adds a member "res:atom"; records are the first 30 characters.
#include "routines/read_atom_classes_module.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "definitions/atmcls_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace READ_ATOM_CLASSES_MODULE {

// Loads the atom-class library into the caller's tables and answers which class an atom belongs
// to. A storing read into the shared ATMCLS_COMMON tables also builds an index from "residue:atom"
// names to classes. IATMCLS uses that index while its member count agrees with the tables and
// scans them otherwise. ATMCLS runs IATMCLS over a whole model, then classifies disulfide residues
// again, so the library has to be read first.
void READ_ATOM_CLASSES(int unit, velk::FArray<std::string, 1>& GRPATM, int MGRPATM, int& NGRPATM,
                       velk::FArray<std::string, 1>& ATTMOD, int MATTMOD, int& NATTMOD,
                       velk::FArray<int, 1>& IATTMOD, velk::FArray<int, 1>& IATMGRP, int mode,
                       const std::string& fname) {
  constexpr std::string_view tag = "rdatmcls";
  const bool count_only = mode < 0;
  NGRPATM = 0;
  NATTMOD = 0;
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  // A failed open leaves both counts at zero and the index untouched.
  if (ios != IO_ROUTINES::OPEN_OK) return;
  // The class that members join: 0 before the first class line, -1 for a
  // class that had no room.
  int current = 0;
  std::string line;
  std::vector<std::string> w(2, std::string(7, ' '));
  while (velk::units::read_line(unit, line) == 0) {
    const std::string rec = velk::fit(line, 30);
    if (rec.compare(0, 6, "ATMGRP") == 0) {
      if (count_only) {
        ++NGRPATM;
        continue;
      }
      if (NGRPATM + 1 > MGRPATM) {
        IO_ROUTINES::WRTMSG(223, tag, {.I1 = NGRPATM + 1, .I2 = MGRPATM, .S1 = "MGRPATM"});
        current = -1;
        continue;
      }
      current = ++NGRPATM;
      std::string name = rec.substr(6);
      name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
      GRPATM(current) = velk::fit(name, 5);
      // Records where the class's members will start: with 3 members stored so far, it is 4. A
      // class without members gets the same start as the class after it.
      IATTMOD(current) = NATTMOD + 1;
    } else if (rec.compare(0, 6, "ATOM  ") == 0) {
      if (count_only) {
        ++NATTMOD;
        continue;
      }
      // Only -1 is skipped here. A member ahead of the first class line is stored with class 0.
      if (current < 0) continue;
      if (NATTMOD + 1 > MATTMOD) {
        // NATTMOD stops growing at capacity, so each further member reports the same number,
        // MATTMOD + 1.
        IO_ROUTINES::WRTMSG(223, tag, {.I1 = NATTMOD + 1, .I2 = MATTMOD, .S1 = "MATTMOD"});
        continue;
      }
      const int m = ++NATTMOD;
      // Clears the words of the previous record before the split.
      w.assign(2, std::string(7, ' '));
      int nw = 0;
      STRING_ROUTINES::STR_SN3(rec.substr(6), w, 2, nw);
      // Words "ALA" and "CA" become "ALA:CA", the form of key that IATMCLS builds.
      ATTMOD(m) = velk::fit(std::string(velk::trimmed(w[0])) + ":" + std::string(velk::trimmed(w[1])), 9);
      IATMGRP(m) = current;
    }
  }
  velk::units::close(unit);
  // The look-up table of the members, made once per reading.
  ATMCLS_COMMON::MEMBER_GROUP.clear();
  // No table size equals -1, so lookups scan the tables until an index is complete.
  ATMCLS_COMMON::MEMBER_COUNT = -1;
  // The index may describe only the shared tables, hence the comparison of addresses; reading into
  // other arrays leaves it empty.
  if (count_only || &ATTMOD != &ATMCLS_COMMON::ATTMOD || &IATMGRP != &ATMCLS_COMMON::IATMGRP) return;
  for (int m = 1; m <= NATTMOD; ++m) ATMCLS_COMMON::MEMBER_GROUP.emplace(std::string(velk::trimmed(ATTMOD(m))), IATMGRP(m));
  ATMCLS_COMMON::MEMBER_COUNT = NATTMOD;
}

}  // namespace READ_ATOM_CLASSES_MODULE

// ---------------------------------------------------------------------------
// Atom-class lookups


namespace ATOM_RESIDUE_ROUTINES {

int IATMCLS(std::string_view resnam, std::string_view atmnam) {
  // An all-blank name gives npos, which min turns into the length, so substr returns an empty text
  // instead of throwing.
  const std::string_view atom = velk::trimmed(atmnam.substr(std::min(atmnam.find_first_not_of(' '), atmnam.size())));
  const std::string key = std::string(velk::trimmed(resnam)) + ":" + std::string(atom);
  const int n = std::min(ATMCLS_COMMON::NATTMOD, ATMCLS_COMMON::ATTMOD.extent());
  // The test notices a changed number of members, not entries edited in place.
  if (ATMCLS_COMMON::MEMBER_COUNT == n) {
    // The reader's table; members are at most 9 characters, as in the scan.
    const auto found = ATMCLS_COMMON::MEMBER_GROUP.find(key);
    if (found != ATMCLS_COMMON::MEMBER_GROUP.end()) return found->second;
  } else {
    for (int m = 1; m <= n; ++m)
      if (velk::eq_trim(ATMCLS_COMMON::ATTMOD(m), key)) return ATMCLS_COMMON::IATMGRP(m);
  }
  if (!IS_HETATM(resnam) && !ISHYDROGEN(atom)) IO_ROUTINES::WRTMSG(286, "iatmcls", {.S1 = key, .S2 = resnam});
  return 0;
}

void ATMCLS(std::span<const std::string> RESNAM, std::span<const std::string> ATMNAM, int NATM, int NRES,
            std::span<const int> IRESATM, int NSS, std::span<const int> IATMR1, const velk::FArray<int, 2>& ISS,
            std::span<int> IATTA) {
  auto at = [](auto span, int i) -> const auto& { return span[static_cast<std::size_t>(i - 1)]; };
  // A model repeats few residue and atom names: the class of each pair of
  // 4-character names found is kept for this call.  A name pair without a
  // class is asked again, so that each of its atoms is reported.
  auto key4 = [](std::string_view n) {
    std::uint32_t k = 0;
    std::memcpy(&k, n.data(), 4);
    return k;
  };
  struct ResidueClasses {
    std::uint32_t res;
    std::vector<std::pair<std::uint32_t, int>> atoms;
  };
  std::vector<ResidueClasses> known;
  std::size_t last = 0;
  for (int j = 1; j <= NATM; ++j) {
    const int r = at(IRESATM, j);
    int& cls = IATTA[static_cast<std::size_t>(j - 1)];
    if (r < 1 || r > NRES) {
      cls = 0;
      continue;
    }
    const std::string& res = at(RESNAM, r);
    const std::string& atm = at(ATMNAM, j);
    // key4 copies exactly four bytes, so names of another length bypass the cache.
    if (res.size() != 4 || atm.size() != 4) {
      cls = IATMCLS(res, atm);
      continue;
    }
    const std::uint32_t rk = key4(res), ak = key4(atm);
    // Neighbouring atoms usually share a residue name, so the entry used last is tried before the
    // search.
    if (last >= known.size() || known[last].res != rk) {
      last = 0;
      while (last < known.size() && known[last].res != rk) ++last;
      if (last == known.size()) known.push_back({rk, {}});
    }
    // Taken only after the push_back above, which can move the entries and invalidate references.
    auto& atoms = known[last].atoms;
    const auto hit = std::find_if(atoms.begin(), atoms.end(), [ak](const auto& e) { return e.first == ak; });
    if (hit != atoms.end()) {
      cls = hit->second;
      continue;
    }
    cls = IATMCLS(res, atm);
    if (cls != 0) atoms.emplace_back(ak, cls);
  }
  // Runs last because it overwrites the classes set above.
  for (int k = 1; k <= NSS; ++k) {
    for (int s = 1; s <= 2; ++s) {
      const int r = ISS(s, k);
      if (r < 1 || r > NRES) continue;
      const int first = at(IATMR1, r);
      // With residue starts 1 and 6, residue 1 covers atoms 1 to 5; the final residue runs to
      // NATM.
      const int last = r < NRES ? at(IATMR1, r + 1) - 1 : NATM;
      for (int j = std::max(first, 1); j <= std::min(last, NATM); ++j) {
        // The result is stored even when it is 0, replacing the class found under the residue's
        // own name.
        IATTA[static_cast<std::size_t>(j - 1)] = IATMCLS("CSS", at(ATMNAM, j));
      }
    }
  }
}

}  // namespace ATOM_RESIDUE_ROUTINES
