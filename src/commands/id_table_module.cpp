// The id_table command routine: identity table to the log, distance matrix
// file "(I4)" count and "(A10 999(I4))" rows.
#include "commands/id_table_module.h"

#include "routines/compare_routines_identity.h"
#include "routines/io_routines.h"
#include "support/units.h"

namespace ID_TABLE_MODULE {

void ID_TABLE(int IOUT, int IOLOG, std::span<const std::string> CALN, int NALN, std::span<const std::string> LABELS,
              int LD, int NSEQ, std::string_view FNAME, std::span<int> T, int LDT) {
  auto t = [&](int i, int j) -> int& {
    return T[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(LDT) * static_cast<std::size_t>(j - 1)];
  };
  // 1. The table.
  COMPARE_ROUTINES::GETIDTABLE(CALN, NALN, LD, LDT, NSEQ, T);
  // 2-3. The legend and the table in the log.
  for (std::string_view l : {"", "Sequence identity comparison (ID_TABLE):", "",
                             "   Diagonal       ... number of residues;",
                             "   Upper triangle ... number of identical residues;",
                             "   Lower triangle ... % sequence identity, id/min(length).", ""})
    velk::units::write_line(IOLOG, l);
  COMPARE_ROUTINES::WRITI2MAT(IOLOG, LABELS, NSEQ, LDT, T);
  // 4. Distances: 100 - percent identity, symmetric, zero diagonal.
  if (NSEQ >= 1) t(1, 1) = 0;
  for (int i = 2; i <= NSEQ; ++i) {
    for (int j = 1; j < i; ++j) t(i, j) = t(j, i) = 100 - t(i, j);
    t(i, i) = 0;
  }
  // 5. The distance matrix file.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IOUT, FNAME, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  COMPARE_ROUTINES::WRITI3MAT(IOUT, LABELS, NSEQ, LDT, T);
  velk::units::close(IOUT);
}

}  // namespace ID_TABLE_MODULE
