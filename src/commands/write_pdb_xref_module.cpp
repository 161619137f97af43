// The residue cross-reference listing.  Layout: four header lines (file,
// first and last residue with index and identifier, length), an empty
// line, then "INT_RESNUM PDB_RESNUM RESNAM: " index (I6), identifier (7
// characters) and residue name (4 characters) for each residue.
#include "commands/write_pdb_xref_module.h"

#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace WRITE_PDB_XREF_MODULE {

void WRITE_PDB_XREF(int iu, std::string_view fname, std::span<const std::string> RESNUM,
                    std::span<const std::string> CHAIN, std::span<const std::string> RESNAM, int NRES,
                    std::string& first, std::string& last) {
  using ATOM_RESIDUE_ROUTINES::RNUMCHN;
  using velk::fmt_I;
  // 1. The file.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(iu, fname, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;

  // 2. The residue range; identifiers that name no residue become the ends.
  auto id = [&](int i) {
    return i >= 1 && i <= NRES ? RNUMCHN(RESNUM[static_cast<std::size_t>(i - 1)], CHAIN[static_cast<std::size_t>(i - 1)])
                               : std::string("UNDEFD ");
  };
  int i1 = ATOM_RESIDUE_ROUTINES::IRESIND2(first, RESNUM, CHAIN, NRES);
  if (i1 < 1) {
    i1 = 1;
    velk::assign_field(first, id(1));
  }
  int i2 = ATOM_RESIDUE_ROUTINES::IRESIND2(last, RESNUM, CHAIN, NRES);
  if (i2 < 1) {
    i2 = NRES;
    velk::assign_field(last, id(NRES));
  }
  const int length = NRES > 0 ? i2 - i1 + 1 : 0;

  // 3. The header.
  velk::units::write_line(iu, "Cross-referencing residue numbers in MODEL     : " + std::string(velk::trimmed(fname)));
  velk::units::write_line(iu, "Beginning residue index (int), PDB number (str): " + fmt_I(i1, 6) + " " + id(i1));
  velk::units::write_line(iu, "Ending    residue index (int), PDB number (str): " + fmt_I(i2, 6) + " " + id(i2));
  velk::units::write_line(iu, "Length [residues]                              : " + fmt_I(length, 6));
  velk::units::write_line(iu, "");

  // 4. One line per residue.
  for (int i = i1; i <= i2; ++i)
    velk::units::write_line(iu, "INT_RESNUM PDB_RESNUM RESNAM: " + fmt_I(i, 6) + " " + id(i) + " " +
                                    velk::fit(RESNAM[static_cast<std::size_t>(i - 1)], 4));
  // 5.
  velk::units::close(iu);
}

}  // namespace WRITE_PDB_XREF_MODULE
