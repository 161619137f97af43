// The services of other modules used by the model-file readers and writers
// (see the header): calls of the named routines, and stand-ins for the
// residue library's naming rules until their module is in place.
#include "commands/model_files_pending.h"

#include <algorithm>
#include <array>

#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace model_files_pending {

int open_file(int unit, std::string_view name, std::string_view status, bool& compressed) {
  int ios = 0;
  IO_ROUTINES::OPENF4(unit, name, status, "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios;
}

void unprep_file(std::string_view name, bool compressed) { IO_ROUTINES::UNPREPFIL(name, compressed); }

std::string dattim() {
  std::string t(24, ' ');
  IO_ROUTINES::DATTIM(t);
  return t;
}

bool undefined_r(float x) { return ALGEBRA_ROUTINES::UNDEFINED_R(x); }

namespace {
// Residue types in library order: the 20 amino acids, then the hetero
// groups the writers and the water test need.  Index 21 is water.
constexpr std::array<std::string_view, 26> kTypes = {
    "ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU", "MET", "ASN", "PRO",
    "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR", "HOH", "ASX", "GLX", "UNK", "HEM", "ACE"};
int index_of(std::string_view name) {
  const std::string_view t = velk::trimmed(name);
  for (std::size_t k = 0; k < kTypes.size(); ++k)
    if (kTypes[k] == t) return static_cast<int>(k) + 1;
  return 0;
}
std::string_view left(std::string_view s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string_view() : s.substr(p);
}
}  // namespace

int istr2int(std::string_view name3) { return index_of(name3.substr(0, std::min<std::size_t>(3, name3.size()))); }
int icrm2int(std::string_view name4) { return velk::eq_trim(name4, "TIP3") ? 21 : index_of(name4); }
int iwattyp() { return 21; }
bool is_hetatm(std::string_view name3) {
  const int i = istr2int(name3);
  return i == 0 || i == 21 || i > 24;
}

bool ishydrogen(std::string_view name4) {
  const std::string_view a = left(name4);
  if (a.empty()) return false;
  if (a[0] == 'H') return true;
  if (a[0] >= '0' && a[0] <= '9') return left(a.substr(1)).substr(0, 1) == "H";
  return false;
}

bool isalphacarbon(std::string_view name4) { return velk::trimmed(left(name4)) == "CA"; }

bool reseqv3(std::string_view range_num, std::string_view range_chain, std::string_view resnum,
             std::string_view chain) {
  const char rc = velk::ch(range_chain, 1), c = velk::ch(chain, 1);
  if (!(rc == c || rc == '@' || c == '@')) return false;
  return STRING_ROUTINES::INDEXW(resnum, left(range_num)) > 0;
}

bool chnbrk(int i, std::span<const int> list, int n) {
  n = std::min<int>(n, static_cast<int>(list.size()));
  return std::find(list.begin(), list.begin() + std::max(n, 0), i) != list.begin() + std::max(n, 0);
}

void newiatms2(std::span<const int> iress2, int nsegm, std::span<const int> iatmr1, int nres, int natm,
               std::span<int> iatms2) {
  for (int s = 1; s <= nsegm && s <= static_cast<int>(iatms2.size()); ++s) {
    const int r = iress2[s - 1];
    iatms2[s - 1] = (r >= nres || r < 1) ? natm : iatmr1[r] - 1;
  }
}

void pdb2crm(std::span<const std::string> resnam3, std::span<const int>, std::span<const std::string> atmnam4,
             int natm, int nres, std::span<std::string> resnam, std::span<std::string> atmnam, std::span<const int>,
             int) {
  for (int i = 0; i < nres; ++i) resnam[i] = velk::fit(resnam3[i], 4);
  for (int i = 0; i < natm; ++i) atmnam[i] = velk::fit(atmnam4[i], 4);
}

void crm2pdb(std::span<const std::string> resnam, std::span<const int>, std::span<const std::string> atmnam, int natm,
             int nres, std::span<std::string> resnam3, std::span<std::string> atmnam4) {
  for (int i = 0; i < nres; ++i) resnam3[i] = velk::fit(resnam[i], 3);
  for (int i = 0; i < natm; ++i) atmnam4[i] = velk::fit(atmnam[i], 4);
}

}  // namespace model_files_pending
