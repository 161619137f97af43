// Structure entry list and atom-file lookup by entry code.
#include "routines/pdbnam_routines.h"

#include <algorithm>
#include <span>

#include "definitions/pdbnam_common.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace IO_ROUTINES {

namespace {

// An entry line: not a comment and not blank.
bool is_entry(const std::string& line) { return !line.empty() && line[0] != '#' && velk::len_trim(line) > 0; }

}  // namespace

void IPDBNAM(int unit, const std::string& fname, int& n, velk::FArray<std::string, 1>& PDBFIL,
             velk::FArray<std::string, 1>& PDBLST, bool counting) {
  constexpr std::string_view tag = "ipdbnam";
  // Unpack and open; a missing list leaves it empty.
  bool compressed = false;
  int ios = OPEN_FAILED;
  OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 4, 0, ios, compressed);
  if (ios != OPEN_OK) {
    n = 0;
    return;
  }
  std::string line;
  // Counting pass.
  if (counting) {
    n = 0;
    while (velk::units::read_line(unit, line) == 0)
      if (is_entry(line)) ++n;
    velk::units::close(unit);
    return;
  }
  // Filling pass: never more entries than the count and the lists hold.
  const int room = std::min({n, PDBFIL.extent(), PDBLST.extent()});
  int nread = 0;
  while (velk::units::read_line(unit, line) == 0) {
    if (!is_entry(line)) continue;
    ++nread;
    if (nread > room) {
      WRTMSG(219, tag, {.I1 = nread, .I2 = n});
      continue;
    }
    PDBFIL(nread) = velk::fit(line, 128);
  }
  velk::units::close(unit);
  if (nread != n) {
    WRTMSG(219, tag, {.I1 = nread, .I2 = n});
    n = std::min(nread, room);
  }
  n = std::min(n, room);
  // Entry codes: the root of the file name without a leading "pdb".
  for (int k = 1; k <= n; ++k) {
    std::string root(128, ' ');
    STRING_ROUTINES::ROOTFN2(PDBFIL(k), root);
    std::string r(velk::trimmed(root));
    if (r.size() < 4) WRTMSG(220, tag, {.S1 = std::string(velk::trimmed(PDBFIL(k)))});
    if (r.compare(0, 3, "pdb") == 0) r.erase(0, 3);
    PDBLST(k) = velk::fit(r, 5);
  }
}

void PDBNAM(std::string_view dirs, std::string_view code, std::string& fullname, int& notfound, bool& compressed,
            int stop, int trace) {
  // Search along the directories.
  fullname = FULLFN(dirs, code, PDB_EXTENSIONS, notfound, compressed, 0, trace);
  if (notfound == 0) return;
  // The entry list, by the first 4 characters of the code.
  const std::string key = velk::fit(velk::fit(code, 4), 5);
  // The list is empty until start-up has allocated and read it.
  const int nlist = PDBNAM_COMMON::PDBLST.allocated() && PDBNAM_COMMON::PDBFIL.allocated()
                        ? std::min({PDBNAM_COMMON::NPDBFIL, static_cast<int>(PDBNAM_COMMON::PDBLST.size()),
                                    static_cast<int>(PDBNAM_COMMON::PDBFIL.size())})
                        : 0;
  const int k = nlist > 0 ? STRING_ROUTINES::IFINDWORD(
                                key, std::span<const std::string>(PDBNAM_COMMON::PDBLST.data(), static_cast<std::size_t>(nlist)), nlist)
                          : 0;
  if (k > 0) {
    // The listed name, with or without ".Z".
    notfound = -1;
    std::string name(velk::trimmed(PDBNAM_COMMON::PDBFIL(k)));
    auto test = [&](const std::string& f) {
      if (trace > 0) WRTMSG(216, "pdbnam", {.S1 = f});
      return FILEXS(f);
    };
    const std::size_t L = name.size();
    if (L >= 2 && name.compare(L - 2, 2, ".Z") == 0) {
      compressed = true;
      fullname = name;
      if (test(fullname)) return;
      fullname = name.substr(0, L - 2);
      compressed = false;
      if (test(fullname)) return;
    } else {
      compressed = false;
      fullname = name;
      if (test(fullname)) return;
      if (L >= 2) {
        fullname = name + ".Z";
        compressed = true;
        if (test(fullname)) return;
      }
    }
  }
  // Not found.
  WRTMSG(217, "pdbnam", {.stop = stop, .S1 = code, .S2 = SEARCHED_DIRECTORIES(dirs, code), .S3 = PDB_EXTENSIONS});
  fullname = "file-not-found";
  notfound = 1;
}

}  // namespace IO_ROUTINES
