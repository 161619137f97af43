// The malign command (see the header).
#include "commands/malign_module.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "commands/alignment_state.h"
#include "definitions/residues_common.h"
#include "routines/compare_routines.h"
#include "routines/compare_routines_blocks.h"
#include "routines/compare_routines_dp.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace MALIGN_MODULE {

namespace {
// The type a residue scores as: the gap type for every type above it and for
// a residue of no known type (type 0, a character the residue table lacks),
// which would otherwise index outside the matrix.
int scored_type(int t, int g) { return t >= 1 ? std::min(t, g) : g; }
}  // namespace

float DISTSEQ(const velk::FArray<int, 2>& IALN, int MAXRES, int K, int R, int I, const velk::FArray<int, 2>& RTYP,
              const velk::FArray<float, 2>& RR, int NRT) {
  const int g = RESIDUES_COMMON::IGAPTYP;
  if (NRT < g) velk::fixed_stop("distseq_E> internal. nrtyp2 < 21");
  const int e = scored_type(RTYP(R, K), g);
  float sum = 0.0f;
  for (int f = 1; f <= K - 1; ++f) {
    const int r = IALN(I, f);
    sum += RR(e, r == 0 ? g : scored_type(RTYP(r, f), g));
  }
  return K > 1 ? sum / static_cast<float>(K - 1) : 0.0f;
}

void MALIGN(int INU, int LOGU, const std::string& RRFILE, velk::FArray<int, 2>& IALN, int N, int& NALN,
            const velk::FArray<int, 1>& NRESN, const velk::FArray<int, 2>& IRESTYPN,
            const velk::FArray<std::string, 2>& CCALN, velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN,
            bool& NOALN, int DIAG, int& OVERHANG, bool LOCAL, float MATRIX_OFFSET, int& ALIGN_BLOCK, float GO, float GE,
            int NRT, int MAXRES, int MAXSEQ, const std::function<int(int)>& room) {
  const COMPARE_ROUTINES::ErrorWatch watch;
  velk::AlignmentState before;
  before.save(NALN, IALN, INVALN, CALN, NOALN);
  auto give_back = [&] { before.restore(NALN, IALN, INVALN, CALN, NOALN); };

  // A negative overhang reads 0, also when no step runs.
  OVERHANG = std::max(OVERHANG, 0);
  if (OVERHANG >= DIAG) IO_ROUTINES::WRTMSG(316, "malign", {.I1 = DIAG, .I2 = OVERHANG});
  velk::FArray<float, 2> RR;
  RR.resize2(1, NRT, 1, NRT, false);
  float sense = 0.0f;
  RDLIB_ROUTINES::RDRRWGHT(INU, RRFILE, RR, NRT, sense);
  if (watch.raised()) return give_back();
  if (sense == 0.0f) {
    IO_ROUTINES::WRTMSG(982, "malign", {.S1 = velk::both_trimmed(RRFILE)});
    return give_back();
  }

  auto columns = [&](int first, int count) {
    return std::span<int>(IALN.column(first), static_cast<std::size_t>(MAXRES) * count);
  };
  COMPARE_ROUTINES::RM3EMPTY(columns(1, N), MAXRES, N, NALN);
  const int B = std::max(1, std::min(ALIGN_BLOCK, N));
  ALIGN_BLOCK = B;

  std::vector<float> M;
  std::vector<int> IA(static_cast<std::size_t>(MAXRES), 0);
  // Column profile of the block: P(h, I) is the sum of RR(h, type) over the
  // entries of the block at position I, so that a cell costs one look-up
  // whatever the number of entries.
  std::vector<int> counts;
  std::vector<float> P;
  const int g = RESIDUES_COMMON::IGAPTYP;
  if (N > B && NRT < g) velk::fixed_stop("distseq_E> internal. nrtyp2 < 21");
  for (int K = B + 1; K <= N; ++K) {
    // The block of the entries before K, and entry K as a plain sequence.
    COMPARE_ROUTINES::RM3EMPTY(columns(1, K - 1), MAXRES, K - 1, NALN);
    const int n2 = NRESN(K);
    if (!COMPARE_ROUTINES::DP_ROOM(NALN, n2, "malign")) return give_back();
    // A pairwise alignment of the block with entry K has at most NALN + n2
    // positions; the tables grow before the step rather than stop it.
    if (NALN + n2 >= MAXRES && room) {
      MAXRES = room(NALN + n2 + 1);
      IA.assign(static_cast<std::size_t>(MAXRES), 0);
    }
    counts.assign(static_cast<std::size_t>(NALN) * g, 0);
    for (int f = 1; f <= K - 1; ++f)
      for (int I = 1; I <= NALN; ++I) {
        const int r = IALN(I, f);
        ++counts[static_cast<std::size_t>(I - 1) * g + (r == 0 ? g : scored_type(IRESTYPN(r, f), g)) - 1];
      }
    P.assign(static_cast<std::size_t>(NALN) * g, 0.0f);
    for (int I = 1; I <= NALN; ++I) {
      const int* c = &counts[static_cast<std::size_t>(I - 1) * g];
      float* p = &P[static_cast<std::size_t>(I - 1) * g];
      for (int e = 1; e <= g; ++e) {
        float sum = 0.0f;
        for (int h = 1; h <= g; ++h)
          if (c[h - 1] != 0) sum += static_cast<float>(c[h - 1]) * RR(e, h);
        p[e - 1] = sum / static_cast<float>(K - 1);
      }
    }
    M.assign(static_cast<std::size_t>(NALN) * n2, 0.0f);
    for (int R = 1; R <= n2; ++R) {
      const int e = scored_type(IRESTYPN(R, K), g);
      float* m = &M[static_cast<std::size_t>(R - 1) * NALN];
      for (int I = 1; I <= NALN; ++I) m[I - 1] = P[static_cast<std::size_t>(I - 1) * g + e - 1];
    }
    int newlen = 0;
    float score = 0.0f;
    std::span<int> colk(IALN.column(K), static_cast<std::size_t>(MAXRES));
    COMPARE_ROUTINES::ALIGN_LINGP(M, NALN, n2, GO, GE, score, IA, colk, newlen, MAXRES, DIAG, sense, OVERHANG, LOCAL,
                                  MATRIX_OFFSET, 1, 0.0f, true);
    if (watch.raised()) return give_back();
    // Entry K's earlier positions beyond the new length are cleared.
    std::fill(colk.begin() + newlen, colk.end(), 0);
    COMPARE_ROUTINES::DISPERSE(IA, columns(1, K - 1), newlen, MAXRES, K - 1, NALN);
    if (watch.raised()) return give_back();
  }

  COMPARE_ROUTINES::RSTALN(IALN, MAXRES, N, NALN, CCALN, INVALN, CALN);
  NOALN = false;

  auto line = [&](const char* label, const std::string& value) { velk::units::write_line(LOGU, label + value); };
  velk::units::write_line(LOGU, "");
  velk::units::write_line(LOGU, "Multiple dynamic programming alignment (MALIGN):");
  line("  Residue-residue metric  : ", velk::both_trimmed(RRFILE));
  line("  ALIGN_BLOCK             : ", velk::fmt_I(B, 12));
  line("  Gap introduction penalty: ", velk::fmt_F(GO, 12, 4));
  line("  Gap extension penalty   : ", velk::fmt_F(GE, 12, 4));
  line("  Length of alignment     : ", velk::fmt_I(NALN, 12));
}

}  // namespace MALIGN_MODULE
