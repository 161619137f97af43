// SEQUENCE_TO_ALI_MODULE: the model turned into an alignment entry.
#include "commands/sequence_to_ali_module.h"

#include <algorithm>
#include <string>

#include "commands/delete_alignment_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/model_common.h"
#include "definitions/residues_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace SEQUENCE_TO_ALI_MODULE {

// Copies the model in MODEL_COMMON into one entry of the shared alignment and structure arrays.
// The size checks come before any change, so a refused call leaves the alignment as it was. After
// them the old alignment is emptied unless appending, then the segments, the aligned residues, the
// codes, the header fields and the atoms are written for entry e. The segments must be stored
// before the residues, whose loop runs over the stored segment count.
void SEQUENCE_TO_ALI(TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes, bool append, int MAXSEQ) {
  using namespace ALIGN_COMMON;
  namespace M = MODEL_COMMON;
  namespace D = MDT_DAT_COMMON;
  constexpr std::string_view tag = "sequence_to_ali";
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(codes);
  if (n < 1) return;
  // When appending, the caller has already added the new entry's code, so the entry is the last
  // code, not the one after it.
  const int e = append ? n : 1;
  // The arrays' own second dimension can be smaller than the caller's MAXSEQ, so the smallest
  // limit holds.
  const int maxseq = std::min({MAXSEQ, IALN.extent(2), PROTTYP.extent()});
  if (e > maxseq) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = e, .I2 = maxseq, .S1 = "MAXSEQ"});
    return;
  }
  // The structure tables must hold the model's atoms and residues.
  const int maxres = IALN.extent(1);
  if (M::NATM > std::min(D::XN.extent(1), D::ATMNAMN.extent(1)) || D::XN.extent(2) < e ||
      M::NRES > std::min(maxres, D::RESNUMN.extent(1)) || D::RESNUMN.extent(2) < e) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = std::max(M::NATM, M::NRES), .I2 = D::XN.extent(1), .S1 = "MAXATM"});
    return;
  }
  if (!append) {
    namespace DA = DYNAMIC_ALLOCATION_COMMON;
    DELETE_ALIGNMENT_MODULE::DELETE_ALIGNMENT(codes, NALN, IALN, NOALN, RANGE, 5, ALNCHN, 1, ATMFULL, 256, DA::MAXRES,
                                              DA::MAXSEQ, false);
  }

  // Segments, then the residues ungapped in segment order.
  NSEGMN(e) = std::min(M::NSEGM, IRESS1N.extent(1));
  for (int s = 1; s <= NSEGMN(e); ++s) {
    SEGIDN(s, e) = velk::fit(M::SEGID(s), 20);
    IRESS1N(s, e) = M::IRESS1(s);
    IRESS2N(s, e) = M::IRESS2(s);
  }
  int p = 0;
  for (int s = 1; s <= NSEGMN(e); ++s)
    for (int r = std::max(M::IRESS1(s), 1); r <= std::min(M::IRESS2(s), M::NRES) && p < maxres; ++r) {
      ++p;
      // IALN and INVALN are kept as inverses: position p holds residue r, and r points back to p.
      // Segments 4-6 and then 1-3 put residue 4 at position 1 and residue 1 at position 4.
      IALN(p, e) = r;
      INVALN(r, e) = p;
      const std::string c = ATOM_RESIDUE_ROUTINES::INT2CHR(M::IRESTYP(r));
      CALN(p, e) = c;
      CCALN(r, e) = c;
      IRESTYPN(r, e) = M::IRESTYP(r);
    }
  const std::string gap = velk::fit(RESIDUES_COMMON::GAP1, 1);
  // The rest of the column is cleared to gaps, so that no residues of an earlier entry show
  // through.
  for (int q = p + 1; q <= maxres; ++q) {
    CALN(q, e) = gap;
    IALN(q, e) = 0;
  }
  for (int r = M::NRES + 1; r <= maxres; ++r) CCALN(r, e) = gap;
  // The alignment only grows here: with 120 positions and a model of 100 residues, the entry ends
  // in 20 gaps.
  NALN = std::max(NALN, p);
  velk::assign_field(PROTTYP(e), "structureX");

  // Codes: a blank one takes the other's value.
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, e, tag);
  ALLOC_ROUTINES::SETDIM1STRVARS(atmcodes, e, tag);
  const std::string code = codes.VAL(e), atm = atmcodes.VAL(e);
  if (velk::len_trim(code) == 0) ALLOC_ROUTINES::SET1STRVARS(codes, e, atm, tag);
  if (velk::len_trim(atmcodes.VAL(e)) == 0) ALLOC_ROUTINES::SET1STRVARS(atmcodes, e, codes.VAL(e), tag);
  // After the two fills, a blank here means that both codes were blank.
  if (velk::len_trim(atmcodes.VAL(e)) == 0) {
    IO_ROUTINES::WRTMSG(338, tag, {.I1 = e});
    ALLOC_ROUTINES::SET1STRVARS(codes, e, "", tag);
    ALLOC_ROUTINES::SET1STRVARS(atmcodes, e, "", tag);
  }

  // Header fields and ends of the entry.
  velk::assign_field(NAME(e), "undefined");
  velk::assign_field(SOURCE(e), "undefined");
  RESOL(e) = -1.0f;
  RFACTR(e) = -1.0f;
  NRESN(e) = M::NRES;
  CODEIN(e) = true;
  // A model without residues has no first or last one to read the ends from.
  if (M::NRES >= 1) {
    ALNCHN(1, e) = velk::fit(M::CHAIN(1), 1);
    ALNCHN(2, e) = velk::fit(M::CHAIN(M::NRES), 1);
    RANGE(1, e) = velk::fit(M::RESNUM(1), 5);
    RANGE(2, e) = velk::fit(M::RESNUM(M::NRES), 5);
  }
  NOALN = false;

  // The model's structure as the entry's.
  for (int r = 1; r <= M::NRES; ++r) {
    D::RESNAMN(r, e) = velk::fit(M::RESNAM(r), 4);
    D::RESNUMN(r, e) = velk::fit(M::RESNUM(r), 5);
    // Atom and residue numbers can be copied unchanged, because both are stored in the model's own
    // order.
    D::IATMR1N(r, e) = M::IATMR1(r);
    D::CHAINN(r, e) = velk::fit(M::CHAIN(r), 1);
  }
  D::NATMN(e) = M::NATM;
  for (int a = 1; a <= M::NATM; ++a) {
    D::XN(a, e) = M::X(a);
    D::YN(a, e) = M::Y(a);
    D::ZN(a, e) = M::Z(a);
    D::BISON(a, e) = M::BISO(a);
    D::ATMNAMN(a, e) = velk::fit(M::ATMNAM(a), 4);
    D::IRESATMN(a, e) = M::IRESATM(a);
  }
}

}  // namespace SEQUENCE_TO_ALI_MODULE
