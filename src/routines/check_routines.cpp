// Checks shared by the command front-ends and the interpreter's bookkeeping.
#include "routines/check_routines.h"

#include <algorithm>

#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace CHECK_ROUTINES {

void CHK_SCHEDULE(int& step, int nsteps, std::string_view tag) {
  if (step < 1 || step > nsteps) {
    IO_ROUTINES::WRTMSG(451, tag, {.I1 = step});
    step = nsteps;
  }
  if (nsteps < 1) IO_ROUTINES::WRTMSG(452, tag);
}

namespace {

// Offset of element (i, j) of a table with leading dimension ld.
std::size_t at(int ld, int i, int j) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

}  // namespace

void CHK_SEQUENCE(std::string_view SOURCE, int ISEQ, int NRES, std::span<const std::string> RESNAM, int& IERR,
                  std::span<const int> NRESN, std::span<const int> IRESTYPN, int, std::span<const std::string> ALNCHR,
                  int LDRES, int, std::string_view tag) {
  IERR = 0;
  // Residue counts.
  if (NRESN[ISEQ - 1] != NRES) {
    IO_ROUTINES::WRTMSG(290, tag, {.I1 = NRESN[ISEQ - 1], .I2 = NRES, .I3 = ISEQ, .S1 = SOURCE});
    IERR = 2;
    if (IO_ROUTINES::RECOVER(0)) return;
  }
  // Residue types, the block type of the alignment matching anything.
  const int nentry = NRESN[ISEQ - 1];
  const int nres = std::min(NRES, nentry);
  for (int i = 1; i <= nres; ++i) {
    const int read_type = ATOM_RESIDUE_ROUTINES::ICRM2INT(RESNAM[i - 1]);
    const int aln_type = IRESTYPN[at(LDRES, i, ISEQ)];
    if (read_type == aln_type || aln_type == RESIDUES_COMMON::IBLKTYP) continue;
    // The first mismatch only: a table of one row.
    if (IO_ROUTINES::WRT_LEVEL(4)) {
      IO_ROUTINES::WRTMSG(291, tag, {.S1 = SOURCE});
      velk::units::write_line(6, "");
      velk::units::write_line(6, "   STRUCTURE RES_IND  ALN_ITYP  ALN_RES  X_ITYP  X_RES  -----*-----");
      // Codes of residues i-5 .. i+5 of the entry, blank outside it.
      std::string window;
      for (int r = i - 5; r <= i + 5; ++r)
        window += (r >= 1 && r <= nentry) ? ALNCHR[at(LDRES, r, ISEQ)].substr(0, 1) : std::string(" ");
      std::string row = std::string(6, ' ') + velk::fmt_I(ISEQ, 6) + "  " + velk::fmt_I(i, 6) + "  " +
                        velk::fmt_I(aln_type, 8) + std::string(5, ' ') +
                        velk::fmt_A(ATOM_RESIDUE_ROUTINES::INT2CRM(aln_type), 4) + velk::fmt_I(read_type, 8) + "   " +
                        velk::fmt_A(RESNAM[i - 1], 4) + "  " + window;
      velk::units::write_line(6, row);
    }
    IERR = 1;
    IO_ROUTINES::RECOVER(0);
    return;
  }
}

}  // namespace CHECK_ROUTINES
