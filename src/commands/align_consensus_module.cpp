// The align_consensus command (see the header).
#include "commands/align_consensus_module.h"

#include <vector>

#include "commands/alignment_state.h"
#include "routines/compare_routines.h"
#include "routines/compare_routines_blocks.h"
#include "routines/compare_routines_dp.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace ALIGN_CONSENSUS_MODULE {

// Turns many alignments of the same two blocks into one by voting. Each ALNSEQ run starts from the
// saved alignment and adds its aligned pairs to F, which is then divided by the number of
// successful runs. The fractions serve as the score matrix of a last ALIGN_LINGP call, whose
// positions DISPERSE spreads back over the entries before RSTALN rebuilds the tables. IA, IB and F
// all count positions in the compacted blocks, so the blocks must be compacted before F is used on
// them.
void ALIGN_CONSENSUS(int LOGU, int INU, int OUTU, int& NALN, velk::FArray<int, 2>& IALN, int N,
                     velk::FArray<float, 1>& ALNACC, const velk::FArray<std::string, 2>& CCALN,
                     velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN,
                     const velk::FArray<int, 2>& IRESTYPN, bool& NOALN, int MAXRES, int MAXSEQ, int& ALIGN_BLOCK,
                     float GO, float GE, int MAXGAP, const std::string& LIBDIR, bool READ_MATRIX, bool WRITE_MATRIX,
                     const std::string& MATFILE_IN, const std::string& MATFILE_OUT, bool USE_WEIGHTS, float PSEUDO,
                     const std::string& MATKIND) {
  // The block size as the align command checks it; the paired comparison
  // of the runs needs blocks of equal size.
  if (ALIGN_BLOCK <= 0 || ALIGN_BLOCK >= N) {
    ALIGN_BLOCK = 1;
    IO_ROUTINES::WRTMSG(276, "align_consensus");
  }
  if (N < 2) return;
  const int n = ALIGN_BLOCK;
  // Six entries with a block of 2 would compare 2 with 4 and stop here with message 235; only a
  // block of 3 passes.
  if (n != N - n) {
    IO_ROUTINES::WRTMSG(235, "align_consensus", {.I1 = n, .I2 = N - n});
    return;
  }

  const COMPARE_ROUTINES::ErrorWatch watch;
  velk::AlignmentState start;
  start.save(NALN, IALN, INVALN, CALN, NOALN);

  // Matrix names with the library directory.
  std::string lib(velk::trimmed(LIBDIR));
  while (lib.size() > 1 && lib.back() == '/') lib.pop_back();
  std::string names[2];
  for (int m = 0; m < 2; ++m) {
    names[m] = velk::fit(MATRICES[m], 256);
    STRING_ROUTINES::SUBS2(names[m], "$(LIB)", lib);
  }

  // Pair frequencies over the runs; each run starts from the alignment as
  // it was, so that all runs align the same two compacted blocks.
  const std::size_t ld = static_cast<std::size_t>(MAXRES);
  // F takes MAXRES squared floats, about 100 MB for a MAXRES of 5000, so the room is checked
  // before it is allocated.
  if (!COMPARE_ROUTINES::DP_ROOM(MAXRES, MAXRES, "align_consensus")) return;
  std::vector<float> F(ld * ld, 0.0f);
  std::vector<int> IA(ld, 0), IB(ld, 0);
  float score = 0.0f;
  int runs = 0;
  for (const std::string& matrix : names)
    for (float go : GINI)
      for (float ge : GEXT) {
        start.restore(NALN, IALN, INVALN, CALN, NOALN);
        const COMPARE_ROUTINES::ErrorWatch run;
        // Fresh copies for each run, so that no change made to them inside ALNSEQ carries over to
        // the next run.
        int overhang = 0, block = n;
        COMPARE_ROUTINES::ALNSEQ(LOGU, INU, OUTU, matrix, block, go, ge, 0.0f, 99999, overhang, false, 0.0f,
                                 "ALIGNMENT", IA, IB, score, MAXGAP, NALN, IALN, N, IRESTYPN, CCALN, INVALN, CALN,
                                 NOALN, MAXRES, MAXSEQ, READ_MATRIX, WRITE_MATRIX, MATFILE_IN, MATFILE_OUT, 1, 0.0f,
                                 USE_WEIGHTS, PSEUDO, MATKIND);
        // A failed run adds neither pairs nor to the divisor: with 2 of 32 failed, the fractions
        // are taken over 30.
        if (run.raised()) continue;
        ++runs;
        for (int p = 1; p <= NALN; ++p)
          if (IA[p - 1] > 0 && IB[p - 1] > 0) F[(IB[p - 1] - 1) * ld + (IA[p - 1] - 1)] += 1.0f;
      }
  start.restore(NALN, IALN, INVALN, CALN, NOALN);
  if (runs == 0) return;
  // A pair aligned in 24 of 32 runs gets 0.75. Scores now lie between 0 and 1, so GO and GE belong
  // to that scale and not to that of GINI and GEXT.
  for (float& f : F) f /= static_cast<float>(runs);

  // The two compacted blocks and their consensus alignment.
  int L1 = NALN, L2 = NALN;
  COMPARE_ROUTINES::RM3EMPTY(std::span<int>(IALN.column(1), ld * n), MAXRES, n, L1);
  COMPARE_ROUTINES::RM3EMPTY(std::span<int>(IALN.column(n + 1), ld * (N - n)), MAXRES, N - n, L2);
  // F has a stride of MAXRES, but the aligner gets a matrix packed to L1 by L2, hence the copy.
  std::vector<float> S(static_cast<std::size_t>(L1) * L2);
  for (int j = 1; j <= L2; ++j)
    for (int i = 1; i <= L1; ++i) S[static_cast<std::size_t>(j - 1) * L1 + (i - 1)] = F[(j - 1) * ld + (i - 1)];
  int overhang = 0;
  COMPARE_ROUTINES::ALIGN_LINGP(S, L1, L2, GO, GE, score, IA, IB, NALN, MAXRES, 99999, -1.0f, overhang, false, 0.0f,
                                1, 0.0f, true);
  if (watch.raised()) return start.restore(NALN, IALN, INVALN, CALN, NOALN);

  // Agreement of the runs with each consensus position.
  for (int p = 1; p <= NALN; ++p)
    ALNACC(p) = IA[p - 1] > 0 && IB[p - 1] > 0 ? F[(IB[p - 1] - 1) * ld + (IA[p - 1] - 1)] : 0.0f;

  // Must follow the filling of ALNACC and the compaction: IA and IB hold compacted positions,
  // which are replaced here by the residues of each entry in the block.
  COMPARE_ROUTINES::DISPERSE(IA, std::span<int>(IALN.column(1), ld * n), NALN, MAXRES, n, L1);
  COMPARE_ROUTINES::DISPERSE(IB, std::span<int>(IALN.column(n + 1), ld * (N - n)), NALN, MAXRES, N - n, L2);
  if (watch.raised()) return start.restore(NALN, IALN, INVALN, CALN, NOALN);
  COMPARE_ROUTINES::RSTALN(IALN, MAXRES, N, NALN, CCALN, INVALN, CALN);
}

}  // namespace ALIGN_CONSENSUS_MODULE
