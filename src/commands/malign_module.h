// The malign command: a progressive multiple sequence alignment of all
// entries in entry order.  The first ALIGN_BLOCK entries are taken as
// aligned; every further entry, as its plain sequence, is aligned by the
// affine-gap core to the alignment of the entries before it, scored by the
// residue-residue matrix averaged over those entries.
#pragma once

#include <functional>
#include <string>

#include "support/farray.h"

namespace MALIGN_MODULE {

// Score of residue R of entry K against position I of the alignment of
// entries 1..K-1: the mean of RR over those entries (the gap type at gaps
// and for types above it).
float DISTSEQ(const velk::FArray<int, 2>& IALN, int MAXRES, int K, int R, int I, const velk::FArray<int, 2>& RTYP,
              const velk::FArray<float, 2>& RR, int NRT);

// A run that raises an error gives the alignment back as it was.  room(n)
// makes the alignment tables hold at least n positions and returns the new
// MAXRES; the command asks for it before a step that could outgrow them.
// Without it a step that outgrows MAXRES stops with message 252.
void MALIGN(int INU, int LOGU, const std::string& RRFILE, velk::FArray<int, 2>& IALN, int N, int& NALN,
            const velk::FArray<int, 1>& NRESN, const velk::FArray<int, 2>& IRESTYPN,
            const velk::FArray<std::string, 2>& CCALN, velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN,
            bool& NOALN, int DIAG, int& OVERHANG, bool LOCAL, float MATRIX_OFFSET, int& ALIGN_BLOCK, float GO, float GE,
            int NRT, int MAXRES, int MAXSEQ, const std::function<int(int)>& room = {});

}  // namespace MALIGN_MODULE
