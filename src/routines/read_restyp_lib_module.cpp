// Reader of the residue-type library (the format is described in the
// header).  Message tag "inires".
#include "routines/read_restyp_lib_module.h"

#include <algorithm>
#include <string>

#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace READ_RESTYP_LIB_MODULE {

namespace {

constexpr int kRecordLength = 80;

// The first blank-separated word of a text.
std::string_view first_word(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find(' ', b);
  return s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

std::string_view left_adjusted(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view{} : s.substr(b);
}

// Stores the fields of one record under type index i.
void store_type(int i, std::string_view rec) {
  // Bar positions p[1..4] (0-based string positions + 1); a missing bar
  // repeats the previous position, so the fields after it are empty.
  int p[5] = {0, 0, 0, 0, 0};
  for (int k = 1; k <= 4; ++k) {
    std::size_t from = static_cast<std::size_t>(p[k - 1]);
    std::size_t q = from < rec.size() ? rec.find('|', from) : std::string_view::npos;
    p[k] = q == std::string_view::npos ? p[k - 1] : static_cast<int>(q) + 1;
  }
  auto field = [&](int k) {
    if (p[k + 1] <= p[k]) return std::string_view{};
    return rec.substr(static_cast<std::size_t>(p[k]), static_cast<std::size_t>(p[k + 1] - p[k] - 1));
  };
  RESIDUES_COMMON::BRKRES(i) = velk::fit(left_adjusted(field(1)), 25);
  RESIDUES_COMMON::MODRES(i) = velk::fit(first_word(field(2)), 1);
  RESIDUES_COMMON::CHMRES(i) = velk::fit(first_word(field(3)), 4);
}

}  // namespace

void READ_RESTYP_LIB(int unit, std::string_view fname) {
  // Open the library.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  RESIDUES_COMMON::NRESTYP = 0;

  // One residue type per record that is not a comment.  Records beyond the
  // table's size are counted and reported, never stored.  A library that
  // could not be opened leaves the table empty.
  const int capacity = std::min(RESIDUES_CONSTANTS::MRESTYP, static_cast<int>(RESIDUES_COMMON::BRKRES.size()));
  int count = 0;
  std::string line;
  while (ios == IO_ROUTINES::OPEN_OK && velk::units::read_line(unit, line) == 0) {
    std::string rec = velk::fit(line, kRecordLength);
    if (rec[0] == '#') continue;
    if (rec.find('|') == std::string::npos)
      IO_ROUTINES::WRTMSG(273, "inires", {.S1 = velk::trimmed(rec)});
    ++count;
    if (count > capacity) {
      IO_ROUTINES::WRTMSG(223, "inires", {.I1 = count, .I2 = capacity, .S1 = "MRESTYP"});
      continue;
    }
    RESIDUES_COMMON::NRESTYP = count;
    store_type(count, rec);
  }
  ++RESIDUES_COMMON::LIBRARY_READS;
  if (ios == IO_ROUTINES::OPEN_OK) velk::units::close(unit);
  if (compressed) IO_ROUTINES::UNPREPFIL(fname, compressed);

  // Indices of the types the rest of the system relies on.
  using ATOM_RESIDUE_ROUTINES::ISTR2INT;
  struct Required {
    const char* name;
    int& index;
  };
  const Required required[] = {
      {"GAP", RESIDUES_COMMON::IGAPTYP}, {"GLY", RESIDUES_COMMON::IGLYTYP}, {"HOH", RESIDUES_COMMON::IWATTYP},
      {"CYS", RESIDUES_COMMON::ICYSTYP}, {"PRO", RESIDUES_COMMON::IPROTYP}, {"BRK", RESIDUES_COMMON::IBRKTYP},
      {"BLK", RESIDUES_COMMON::IBLKTYP},
  };
  for (const auto& r : required) {
    r.index = ISTR2INT(r.name);
    if (r.index < 1) IO_ROUTINES::WRTMSG(255, "inires", {.S1 = r.name});
  }
  RESIDUES_COMMON::GAP1 = ATOM_RESIDUE_ROUTINES::INT2CHR(RESIDUES_COMMON::IGAPTYP);
  RESIDUES_COMMON::BRK1 = ATOM_RESIDUE_ROUTINES::INT2CHR(RESIDUES_COMMON::IBRKTYP);
}

}  // namespace READ_RESTYP_LIB_MODULE
