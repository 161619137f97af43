// Checks shared by the command front-ends and the interpreter's bookkeeping.
#include "routines/check_routines.h"

#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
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

void CHK_SEQUENCE(std::string_view SOURCE, int ISEQ, int NRES, std::span<const std::string> RESNAM, int& IERR,
                  std::span<const int> NRESN, std::span<const int> IRESTYPN, std::span<const std::string> ALNCHR,
                  int LDRES, std::string_view NAME) {
  IERR = 0;
  const std::size_t col = static_cast<std::size_t>(LDRES) * static_cast<std::size_t>(ISEQ - 1);
  // Residue counts.
  const int nres_aln = NRESN[static_cast<std::size_t>(ISEQ - 1)];
  if (nres_aln != NRES) {
    IO_ROUTINES::WRTMSG(290, NAME, {.I1 = nres_aln, .I2 = NRES, .I3 = ISEQ, .S1 = SOURCE});
    IERR = 2;
    IO_ROUTINES::RECOVER(0);
    return;
  }
  // Residue types; a block residue of the alignment stands for any residue.
  for (int i = 1; i <= std::min(NRES, LDRES); ++i) {
    const int t_aln = IRESTYPN[col + static_cast<std::size_t>(i - 1)];
    const int t_read = ATOM_RESIDUE_ROUTINES::ICRM2INT(RESNAM[static_cast<std::size_t>(i - 1)]);
    if (t_read == t_aln || t_aln == RESIDUES_COMMON::IBLKTYP) continue;
    if (IO_ROUTINES::WRT_LEVEL(4)) {
      IO_ROUTINES::WRTMSG(291, NAME, {.S1 = SOURCE});
      // Eleven one-letter codes around the residue; blanks outside the entry.
      std::string window;
      for (int r = i - 5; r <= i + 5; ++r)
        window += (r >= 1 && r <= NRES) ? velk::ch(ALNCHR[col + static_cast<std::size_t>(r - 1)], 1) : ' ';
      velk::units::write_line(6, "");
      velk::units::write_line(6, "   STRUCTURE RES_IND  ALN_ITYP  ALN_RES  X_ITYP  X_RES  -----*-----");
      velk::units::write_line(6, std::string(6, ' ') + velk::fmt_I(ISEQ, 6) + "  " + velk::fmt_I(i, 6) + "  " +
                                     velk::fmt_I(t_aln, 8) + std::string(5, ' ') +
                                     velk::fmt_A(ATOM_RESIDUE_ROUTINES::INT2CRM(t_aln), 4) + velk::fmt_I(t_read, 8) +
                                     "   " + velk::fmt_A(RESNAM[static_cast<std::size_t>(i - 1)], 4) + "  " + window);
    }
    IERR = 1;
    IO_ROUTINES::RECOVER(0);
    return;
  }
}

}  // namespace CHECK_ROUTINES
