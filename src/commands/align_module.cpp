// The align command (see the header).
#include "commands/align_module.h"

#include <algorithm>
#include <vector>

#include "commands/alignment_state.h"
#include "routines/compare_routines_blocks.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace ALIGN_MODULE {

namespace {
// Realigns block 1 against block 2 through ALNSEQ and reports the settings and result to the log.
// ALIGN corrects the overhang and block size, saves the alignment, runs ALNSEQ on it in place and
// puts the saved state back when an error was raised. The score goes into this variable, which
// outlives the call so that last_score can return it.
float g_score = 0.0f;
}  // namespace

float last_score() { return g_score; }

// OVERHANG and ALIGN_BLOCK are corrected in the caller's variables, so the caller sees the values
// used.
void ALIGN(int LOGU, int INU, int OUTU, int& NALN, velk::FArray<int, 2>& IALN, int N,
           const velk::FArray<int, 2>& IRESTYPN, const velk::FArray<std::string, 2>& CCALN,
           velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN, bool& NOALN, const std::string& RRFILE,
           int DIAG, int& OVERHANG, int MAXGAP, bool LOCAL, float MATRIX_OFFSET, int& ALIGN_BLOCK, float GO, float GE,
           float GAPDIAG, int MAXRES, int MAXSEQ, const std::string& COMPTYPE, bool READ_MATRIX, bool WRITE_MATRIX,
           const std::string& MATFILE_IN, const std::string& MATFILE_OUT, int N_SUBOPT, float SUBOPT_OFFSET,
           bool USE_WEIGHTS, float PSEUDO, const std::string& MATKIND) {
  // Sized to MAXRES, the limit on alignment positions; they only serve the call and are dropped
  // afterwards.
  std::vector<int> IA(static_cast<std::size_t>(MAXRES), 0), IB(static_cast<std::size_t>(MAXRES), 0);
  // A negative overhang reads 0, also when no alignment is made.
  OVERHANG = std::max(OVERHANG, 0);
  // A block of N entries would leave nothing for block 2. With N = 5, a block of 0 or 5 becomes 1,
  // which aligns entry 1 against entries 2 to 5.
  if (ALIGN_BLOCK <= 0 || ALIGN_BLOCK >= N) {
    ALIGN_BLOCK = 1;
    IO_ROUTINES::WRTMSG(276, "align");
  }

  // With fewer than two entries there is no second block to align.
  if (N >= 2) {
    const COMPARE_ROUTINES::ErrorWatch watch;
    velk::AlignmentState before;
    // Must come before ALNSEQ, which works directly on these arrays and could leave them half
    // changed after an error.
    before.save(NALN, IALN, INVALN, CALN, NOALN);
    COMPARE_ROUTINES::ALNSEQ(LOGU, INU, OUTU, RRFILE, ALIGN_BLOCK, GO, GE, GAPDIAG, DIAG, OVERHANG, LOCAL,
                             MATRIX_OFFSET, COMPTYPE, IA, IB, g_score, MAXGAP, NALN, IALN, N, IRESTYPN, CCALN, INVALN,
                             CALN, NOALN, MAXRES, MAXSEQ, READ_MATRIX, WRITE_MATRIX, MATFILE_IN, MATFILE_OUT, N_SUBOPT,
                             SUBOPT_OFFSET, USE_WEIGHTS, PSEUDO, MATKIND);
    if (watch.raised()) before.restore(NALN, IALN, INVALN, CALN, NOALN);
  }

  // The summary is written in every case, also with a single entry or after an error.
  auto line = [&](const char* label, const std::string& value) { velk::units::write_line(LOGU, label + value); };
  velk::units::write_line(LOGU, "");
  velk::units::write_line(LOGU, "Pairwise dynamic programming alignment (ALIGN):");
  line("  Residue-residue metric   : ", velk::both_trimmed(RRFILE));
  line("  Diagonal                 : ", velk::fmt_I(DIAG, 12));
  line("  Overhang                 : ", velk::fmt_I(OVERHANG, 12));
  line("  Maximal gap length       : ", velk::fmt_I(MAXGAP, 12));
  line("  Local alignment          : ", velk::fmt_L(LOCAL, 12));
  line("  MATRIX_OFFSET (local aln): ", velk::fmt_F(MATRIX_OFFSET, 12, 4));
  line("  N_SUBOPT                 : ", velk::fmt_I(N_SUBOPT, 12));
  line("  SUBOPT_OFFSET            : ", velk::fmt_F(SUBOPT_OFFSET, 12, 4));
  line("  Alignment block          : ", velk::fmt_I(ALIGN_BLOCK, 12));
  line("  Gap introduction penalty : ", velk::fmt_F(GO, 12, 4));
  line("  Gap extension penalty    : ", velk::fmt_F(GE, 12, 4));
  // After an error this is the length of the restored alignment, because the restore comes first.
  line("  Length of alignment      : ", velk::fmt_I(NALN, 12));
  line("  Score                    : ", velk::fmt_F(g_score, 12, 4));
}

}  // namespace ALIGN_MODULE
