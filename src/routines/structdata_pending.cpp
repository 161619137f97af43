// Stand-ins for services of other modules used by the structure-derived data
// routines; see structdata_pending.h.
#include "routines/structdata_pending.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace structdata_pending {

void rdseqpdb(std::string_view FNAME, int& NRES, int& IERR) {
  NRES = 0;
  IERR = 0;
  std::string expanded;
  IO_ROUTINES::EXPAND(velk::trimmed(FNAME), expanded);
  std::ifstream in(std::string(velk::trimmed(expanded)));
  if (!in) {
    IERR = 1;
    return;
  }
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.rfind("ATOM  ", 0) != 0 || line.size() < 27) continue;
    if (line.substr(21, 6) != key) {
      key = line.substr(21, 6);
      ++NRES;
    }
  }
}

int chk_sequence(int nres_read, std::span<const std::string> RESNAM, int nres_aln, std::span<const int> IRESTYP) {
  if (nres_read != nres_aln) return 1;
  for (int i = 0; i < nres_read; ++i) {
    const int t = ATOM_RESIDUE_ROUTINES::ICRM2INT(RESNAM[i]);
    if (t >= 1 && IRESTYP[i] >= 1 && t != IRESTYP[i]) return 1;
  }
  return 0;
}

}  // namespace structdata_pending
