// Residue topology writer.  Line layouts: "MASS  kkkk tttt mmmmm.mmm";
// "RESI nnnn   qqq.qqqqq"; "ATOM nnnn tttt qqqq.qqqqq"; list records of
// names each followed by a blank; "IC" and four names (each at least 5
// characters, longer ones in full, then a blank) and five F10.4 values;
// "PATC FIRS pppp LAST pppp"; a line of one blank after each block.
#include "commands/write_topology_model_module.h"

#include <algorithm>

#include "definitions/radii_common.h"
#include "definitions/residues_constants.h"
#include "definitions/topol_common.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace WRITE_TOPOLOGY_MODEL_MODULE {

void WRRTLN(int unit, std::string_view keyword, const velk::FArray<std::string, 3>& list, int k, int N, int t) {
  const int per_line = 12 / k;
  for (int first = 1; first <= N; first += per_line) {
    std::string line(keyword);
    line += ' ';
    for (int i = first; i <= std::min(N, first + per_line - 1); ++i)
      for (int j = 1; j <= k; ++j) {
        std::string_view name = velk::trimmed(list(j, i, t));
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        line += name;
        line += ' ';
      }
    velk::units::write_line(unit, line);
  }
}

void WRITE_TOPOLOGY_MODEL(int unit, std::string_view fname, std::string_view banner) {
  using namespace TOPOL_COMMON;
  using velk::fmt_A;
  using velk::fmt_F;
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  auto put = [unit](std::string_view s) { velk::units::write_line(unit, s); };

  // Header.
  put(std::string("* CHARMM 22 residue topology file created by ") + std::string(banner));
  put("* Atom type index does not correspond to original CHARMM atom type index.");
  put("* Other features might also differ from the original CHARMM.");

  // Masses of the atom types that have one.
  for (int k = 1; k <= std::min(RADII_COMMON::NVDWTYP, AMRT.ubound()); ++k)
    if (AMRT(k) != 0.0f)
      put("MASS  " + velk::fmt_I(k, 4) + " " + fmt_A(RADII_COMMON::VDWATM(k), 4) + " " + fmt_F(AMRT(k), 9, 3));

  // Fixed declarations, default patches and automatic angles and dihedrals.
  for (const char* d : {"DECL -CA", "DECL -C", "DECL -O", "DECL +N", "DECL +HN", "DECL +CA"}) put(d);
  put("DEFA FIRS NTER LAST CTER");
  put("AUTO ANGLES DIHE");
  put("");

  // One block per residue type with an entry, in type order.
  for (int t = 1; t <= std::min(NRESRT, RESIDUES_CONSTANTS::MRESTYP); ++t) {
    if (!INRT(t)) continue;
    const bool patch = PATCHR(t);
    put(std::string(patch ? "PRES " : "RESI ") + fmt_A(RESRT(t), 4) + "   " + fmt_F(TCHGRT(t), 9, 5));
    for (int i = 1; i <= NATMRT(t); ++i)
      put("ATOM " + fmt_A(ATIUPRT(i, t), 4) + " " + fmt_A(ATRESRT(i, t), 4) + " " + fmt_F(ACRESRT(i, t), 10, 5));
    if (patch) {
      for (int i = 1; i <= NDELART(t); ++i) put("DELE ATOM " + fmt_A(DELART(i, t), 4));
      WRRTLN(unit, "DELE BOND", DELBRT, 2, NDELBRT(t), t);
      WRRTLN(unit, "DELE ANGL", DELGRT, 3, NDELGRT(t), t);
      WRRTLN(unit, "DELE DIHE", DELDRT, 4, NDELDRT(t), t);
      WRRTLN(unit, "DELE IMPR", DELIRT, 4, NDELIRT(t), t);
    }
    WRRTLN(unit, "BOND", BNDRT, 2, NBNDRT(t), t);
    WRRTLN(unit, "ANGL", ANGRT, 3, NANGRT(t), t);
    WRRTLN(unit, "DIHE", DIHRT, 4, NDIHRT(t), t);
    WRRTLN(unit, "IMPR", IMPRT, 4, NIMPRT(t), t);
    // IC names are written in full (up to 7 characters): "2:HD21" cut to
    // five characters would name another atom.
    for (int e = 1; e <= NICRT(t); ++e) {
      std::string line = "IC ";
      for (int j = 1; j <= 4; ++j) line += velk::fit(ICART(j, e, t), std::max(5, velk::len_trim(ICART(j, e, t)))) + " ";
      for (int v = 1; v <= 5; ++v) line += fmt_F(RICRT(v, e, t), 10, 4);
      put(line);
    }
    if (!patch) put("PATC FIRS " + fmt_A(PTCHRT(1, t), 4) + " LAST " + fmt_A(PTCHRT(2, t), 4));
    put(" ");
  }
  velk::units::close(unit);
}

}  // namespace WRITE_TOPOLOGY_MODEL_MODULE
