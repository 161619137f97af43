// Residue numbers and chains copied from a second model through the
// alignment, insertion codes for model residues without a partner.
#include "commands/transfer_res_numb_module.h"

#include <algorithm>

#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace TRANSFER_RES_NUMB_MODULE {

void TRANSFER_RES_NUMB(int iu, std::span<int> IALN, std::span<const std::string> CALN, int& NALN, int MAXRES,
                       std::string_view code1, std::string_view code2, int NATM, int NRES, int NATM2, int NRES2,
                       std::span<const std::string> ATMNAM, std::span<const std::string> ATM2NAM,
                       std::span<const int> IRESTYP, std::span<const int> KRESTYP, std::span<std::string> RESNUM,
                       std::span<const std::string> RES2NUM, bool NOALN, std::span<std::string> CHAIN,
                       std::span<const std::string> CHAIN2) {
  const std::size_t ld = static_cast<std::size_t>(MAXRES);
  auto aln = [&](int p, int s) -> int& { return IALN[static_cast<std::size_t>(s - 1) * ld + static_cast<std::size_t>(p - 1)]; };

  if (NOALN) {
    // 1. No alignment: residue k of the model is residue k of the second.
    ATOM_RESIDUE_ROUTINES::COMPATM(ATMNAM, ATM2NAM, NATM, NATM2);
    NALN = std::min({NRES, NRES2, MAXRES});
    for (int p = 1; p <= NALN; ++p) aln(p, 1) = aln(p, 2) = p;
  } else {
    // 2. The entries and their check against the two models.
    velk::units::write_line(iu, velk::fmt_A("#", 3) + "  " + velk::fmt_A("ALGNMT CODE", 15));
    velk::units::write_line(iu, "");
    velk::units::write_line(iu, "  1  " + velk::fit(code1, 15));
    velk::units::write_line(iu, "  2  " + velk::fit(code2, 15));
    CHECK_ROUTINES::CHK_ALN_MODEL(IALN.subspan(0, ld), NALN, CALN.subspan(0, ld), KRESTYP, NRES2, "transfer_res_numb");
    CHECK_ROUTINES::CHK_ALN_MODEL(IALN.subspan(ld, ld), NALN, CALN.subspan(ld, ld), IRESTYP, NRES,
                                  "transfer_res_numb");
  }

  // 3. Numbers through the positions.  Indices beyond either model (already
  // reported by the check) are passed over rather than read.
  for (int p = 1; p <= NALN; ++p) {
    const int r = aln(p, 2), t = aln(p, 1);
    if (r < 1 || r > NRES) continue;
    std::string& num = RESNUM[static_cast<std::size_t>(r - 1)];
    if (t >= 1 && t <= NRES2) {
      velk::assign_field(num, RES2NUM[static_cast<std::size_t>(t - 1)]);
      velk::assign_field(CHAIN[static_cast<std::size_t>(r - 1)], CHAIN2[static_cast<std::size_t>(t - 1)]);
    } else if (t == 0 && r > 1) {
      num = velk::fit(RESNUM[static_cast<std::size_t>(r - 2)], 5);
      num[4] = num[4] == ' ' ? 'A' : static_cast<char>(num[4] + 1);
    } else if (t == 0) {
      velk::assign_field(num, "   1 ");
      IO_ROUTINES::WRTMSG(341, "transfer_res_numb");
    }
  }

  // 4. Residue numbers that occur twice.
  for (int i = 1; i < NRES; ++i)
    for (int j = i + 1; j <= NRES; ++j)
      if (velk::fit(RESNUM[static_cast<std::size_t>(i - 1)], 5) == velk::fit(RESNUM[static_cast<std::size_t>(j - 1)], 5))
        IO_ROUTINES::WRTMSG(342, "transfer_res_numb",
                            {.I1 = i, .I2 = j, .S1 = RESNUM[static_cast<std::size_t>(i - 1)]});
}

}  // namespace TRANSFER_RES_NUMB_MODULE
