// Command front-ends of the alignment file commands: read_alignment into the
// current (44) or the second alignment (87), delete_alignment (45) and
// write_alignment (61).  Each reads its keywords by type and index, sizes
// the shared arrays and calls its command routine on the shared alignment.
#include <span>
#include <string>

#include "commands/delete_alignment_module.h"
#include "commands/read_alignment_module.h"
#include "commands/write_alignment_module.h"
#include "definitions/align2_common.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/compare_routines.h"
#include "routines/io_routines.h"
#include "routines/top_velk_keywords.h"
#include "support/fixed_text.h"

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::strvar;
using velk::frame::svalues;
using velk::frame::svar;

constexpr int kAlignmentUnit = 20;  // alignment files are read here
constexpr int kAtomUnit = 13;       // atom files of structure entries
constexpr int kWriteUnit = 14;      // alignment files are written here
constexpr int kMaxSeg = 60;

// Front-end of read_alignment into the current alignment (second false) or
// the second one.
void read_alignment_front(bool second) {
  const std::string tag = second ? "act87" : "act44";
  TYPES::STRVARS& codes = strvar(second ? 60 : 36);
  TYPES::STRVARS& atmcodes = strvar(second ? 78 : 37);
  const int count_var = second ? 77 : 49;

  // 1-2. The file name: default name, then the full name found.
  std::string name = velk::fit(svar(12), TYPES_CONSTANTS::LENSTRVAL);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".A", ivar(2), ivar(3), name, svar(17));
  int notfound = 0;
  bool compressed = false;
  const std::string full = IO_ROUTINES::FULLFN(svar(5), name, ":.ali", notfound, compressed, 1, 0);
  name = velk::fit(full, TYPES_CONSTANTS::LENSTRVAL);
  ALLOC_ROUTINES::SET1STRVARS(strvar(12), 1, name, tag);

  // 3. No entry requested.
  if (!second && ALLOC_ROUTINES::GETDIM1STRVARS(codes) == 0) IO_ROUTINES::WRTMSG(584, tag);

  const int report = IO_ROUTINES::control_value(6, 5);
  auto read = [&](bool counting) {
    namespace DA = DYNAMIC_ALLOCATION_COMMON;
    int nseq = ivar(count_var), ieof = 0;
    if (!second) {
      using namespace ALIGN_COMMON;
      const int maxres = IALN.extent(1), maxseq = std::min(DA::MAXSEQ, IALN.extent(2));
      READ_ALIGNMENT_MODULE::READ_ALIGNMENT(
          kAlignmentUnit, kAtomUnit, name, nseq, codes, maxres, maxseq, all(IALN), NALN, all(CALN), lvar(42),
          svar(44), all(NRESN), all(IRESTYPN), all(INVALN), all(CCALN), all(PROTTYP), atmcodes, all(NAME),
          all(SOURCE), all(RANGE), all(ALNCHN), all(RESOL), all(RFACTR), all(COMMENT), NCOMMENT, COMMENT.extent(),
          all(CODEIN), ALNRDWHAT, all(SEGIDN), all(IRESS1N), all(IRESS2N), all(NSEGMN), svar(67), lvar(45),
          lvar(46), lvar(47), lvar(49), lvar(90), lvar(89), ieof, counting);
    } else {
      using namespace ALIGN2_COMMON;
      const int maxres = IALN2.extent(1), maxseq = std::min(DA::MAXSEQ, IALN2.extent(2));
      READ_ALIGNMENT_MODULE::READ_ALIGNMENT(
          kAlignmentUnit, kAtomUnit, name, nseq, codes, maxres, maxseq, all(IALN2), NALN2, all(CALN2), lvar(42),
          svar(44), all(NRESN2), all(IRESTYPN2), all(INVALN2), all(CCALN2), all(PROTTYP2), atmcodes, all(NAME2),
          all(SOURCE2), all(RANGE2), all(ALNCHN2), all(RESOL2), all(RFACTR2), all(COMMENT2), NCOMMENT2,
          COMMENT2.extent(), all(CODEIN2), ALIGN_COMMON::ALNRDWHAT, all(SEGIDN2), all(IRESS1N2), all(IRESS2N2),
          all(NSEGMN2), svar(67), lvar(45), lvar(46), lvar(47), lvar(49), lvar(90), lvar(89), ieof, counting);
    }
    velk::frame::set_ivar(count_var, nseq, tag);
    velk::frame::set_ivar(88, ieof, tag);
  };
  int& naln = second ? ALIGN2_COMMON::NALN2 : ALIGN_COMMON::NALN;

  // 4. The array limits, from a sizing pass when the file is closed after
  // reading.
  if (lvar(89)) {
    const int saved_count = ivar(count_var), saved_values = ALLOC_ROUTINES::GETDIM1STRVARS(codes),
              saved_naln = naln;
    read(true);
    ALLOC_ROUTINES::UPDATE_MAXSEQ(report, ivar(87));
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(report, ivar(78), 0, 1.0f);
    velk::frame::set_ivar(count_var, saved_count, tag);
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, saved_values, tag);
    naln = saved_naln;
  } else {
    ALLOC_ROUTINES::UPDATE_MAXSEQ(report, ivar(87));
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(report, ivar(78), 0, 1.0f);
  }

  // 5-6. The reading itself.
  read(false);
  if (!second) ALIGN_COMMON::NOALN = false;

  // 7. The summary.
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(codes);
  if (!second) {
    using namespace ALIGN_COMMON;
    COMPARE_ROUTINES::DESCALN(name, NALN, std::min(n, NRESN.extent()), svalues(codes), all(NRESN), all(NSEGMN),
                              svalues(atmcodes), all(NAME));
  } else {
    using namespace ALIGN2_COMMON;
    COMPARE_ROUTINES::DESCALN(name, NALN2, std::min(n, NRESN2.extent()), svalues(codes), all(NRESN2), all(NSEGMN2),
                              svalues(atmcodes), all(NAME2));
  }
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

// read_alignment into the current alignment.
void ACT44() { read_alignment_front(false); }

// delete_alignment: the current alignment and its code lists are emptied.
void ACT45() {
  using namespace ALIGN_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  DELETE_ALIGNMENT_MODULE::DELETE_ALIGNMENT(strvar(36), NALN, IALN, NOALN, RANGE, 5, ALNCHN, 1, ATMFULL, 256,
                                            DA::MAXRES, DA::MAXSEQ, true);
  TOP_VELK_ROUTINES::UPDCOD(ALLOC_ROUTINES::GETDIM1STRVARS(strvar(36)), 1);
}

// write_alignment: the current alignment in the formats of string 44.
void ACT61() {
  using namespace ALIGN_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  const std::string tag = "act61";
  TYPES::STRVARS& codes = strvar(36);
  if (ALLOC_ROUTINES::GETDIM1STRVARS(codes) == 0) IO_ROUTINES::WRTMSG(584, tag);
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".A", ivar(2), ivar(3), name, svar(17));
  IO_ROUTINES::PREFIX(svar(18), name);
  name = velk::fit(name, TYPES_CONSTANTS::LENSTRVAL);
  ALLOC_ROUTINES::SET1STRVARS(strvar(12), 1, name, tag);
  const int maxres = IALN.extent(1);
  const int n = std::min({ALLOC_ROUTINES::GETDIM1STRVARS(codes), DA::MAXSEQ, IALN.extent(2)});
  WRITE_ALIGNMENT_MODULE::WRITE_ALIGNMENT(
      kWriteUnit, 6, name, svar(44), all(IALN), all(CALN), n, maxres, NALN, svalues(codes), all(PROTTYP),
      svalues(strvar(37)), all(NAME), all(SOURCE), all(RANGE), all(ALNCHN), all(RESOL), all(RFACTR), all(COMMENT),
      NCOMMENT, all(NSEGMN), all(IRESS2N), all(SEGIDN), kMaxSeg, false, 0, all(ALNACC), svar(46), all(PROF),
      PROF.allocated() ? PROF.extent(2) : 0, true);
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

// read_alignment into the second alignment.
void ACT87() { read_alignment_front(true); }

}  // namespace TOP_ACT2_ROUTINES
