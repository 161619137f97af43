// Command front-end of sequence_search (74): the target sequence (FILE,
// string 12, an alignment entry named by the entry-code list) against every
// chain of the sequence database store.  The current alignment is left
// holding the sequences of the groups related to the best hits (read from
// SEQ_DATABASE_FILE), or the target alone when no group qualifies.
#include <algorithm>
#include <climits>
#include <span>
#include <string>
#include <vector>

#include "commands/alignment_state.h"
#include "commands/read_alignment_module.h"
#include "commands/sequence_search_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/residues_common.h"
#include "definitions/seqsearch_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {

namespace {

// The default name and the full name found of a file keyword (the run ends
// when the file is missing).
std::string input_file(int k, std::string_view ident, std::string_view exts) {
  using namespace velk::frame;
  std::string name = velk::fit(svar(k), TYPES_CONSTANTS::LENSTRVAL);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ident, ivar(2), ivar(3), name, svar(17));
  int notfound = 0;
  bool compressed = false;
  name = velk::fit(IO_ROUTINES::FULLFN(svar(5), name, exts, notfound, compressed, 1, 0), TYPES_CONSTANTS::LENSTRVAL);
  set_svar(k, name, "act74");
  return name;
}

}  // namespace

void ACT74() {
  using namespace velk::frame;
  constexpr std::string_view tag = "act74";
  const std::string target_file = input_file(12, ".A", ":.chn");
  const std::string rr_file = input_file(63, ".mat", ":.mat");
  const int report = IO_ROUTINES::control_value(6, 5);
  ALLOC_ROUTINES::UPDATE_MAXSEQ(report, std::max(ivar(87), 80));

  using namespace SEQSEARCH_COMMON;
  const int N = ALLOC_ROUTINES::GETDIM1STRVARS(CODEP);
  int longest = N == 0 ? INT_MIN : 0;
  for (int j = 1; j <= N; ++j) longest = std::max(longest, NSEQDB(j));
  longest = std::max(longest, ivar(78));
  const int L = std::max(1, static_cast<int>(1.5 * longest));

  // The score matrix.
  velk::FArray<float, 2> table;
  table.resize2(1, 21, 1, 21, false);
  float sign = -1.0f;
  RDLIB_ROUTINES::RDRRWGHT(11, std::string(velk::trimmed(rr_file)), table, 21, sign);
  if (IO_ROUTINES::RECOVER(0)) return;

  // The target: one entry of the target file.
  using namespace ALIGN_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  TYPES::STRVARS& codes = strvar(36);
  int maxres = IALN.extent(1), maxseq = std::min(DA::MAXSEQ, IALN.extent(2));
  auto read_target = [&](bool counting) {
    int nseq = 0, ieof = 0;
    READ_ALIGNMENT_MODULE::RDPIR(11, 13, velk::trimmed(target_file), 1, maxres, all(IALN), all(CALN), nseq, NALN,
                                 codes, all(PROTTYP), strvar(37), all(NAME), all(SOURCE), all(RANGE), all(ALNCHN),
                                 all(RESOL), all(RFACTR), all(COMMENT), NCOMMENT, COMMENT.extent(), all(CODEIN),
                                 ALNRDWHAT, svar(67), lvar(45), lvar(46), lvar(47), true, true, ieof, false, false,
                                 counting);
  };
  // The alignment arrays are sized for what they hold: the target, and
  // later the related groups (a sizing pass of each read, as the alignment
  // reader's command does).  The database chains are scanned one at a time
  // in the command's own rows, so nothing is sized for the longest chain.
  auto size_for = [&](auto&& counting_read, float factor) {
    const int saved_values = ALLOC_ROUTINES::GETDIM1STRVARS(codes), saved_naln = NALN;
    NALN = 0;
    counting_read();
    NALN = std::max(NALN, saved_naln);
    // Never below the present limit: a read that fits needs no new arrays.
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(report, std::max(ivar(78), DA::MAXRES), 0, factor);
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, saved_values, tag);
    NALN = saved_naln;
    maxres = IALN.extent(1);
    maxseq = std::min(DA::MAXSEQ, IALN.extent(2));
  };
  size_for([&] { read_target(true); }, 1.4f);
  if (IO_ROUTINES::RECOVER(0)) return;
  read_target(false);
  if (IO_ROUTINES::RECOVER(0)) return;
  std::vector<int> target;
  std::vector<std::string> letters;
  for (int i = 1; i <= NALN; ++i) {
    const std::string& c = CALN(i, 1);
    if (c == RESIDUES_COMMON::GAP1) continue;
    letters.push_back(c);
    target.push_back(ATOM_RESIDUE_ROUTINES::ICHR2INT(c));
  }
  const std::string target_code = ALLOC_ROUTINES::GET1STRVARS(codes, 1);

  SEQUENCE_SEARCH_MODULE::Settings s;
  s.gap_open = rvar(73, 1);
  s.gap_extend = rvar(73, 2);
  s.matrix_offset = rvar(32);
  s.band = ivar(58);
  s.overhang = std::max(0, ivar(60));
  if (ivar(60) < 0) set_ivar(60, 0, tag);
  s.local = lvar(44);
  s.shorter = STRING_ROUTINES::STRGIN(svar(68), "SHORTER");
  s.long_out = STRING_ROUTINES::STRGIN(svar(38), "LONG");
  s.very_long = STRING_ROUTINES::STRGIN(svar(38), "VERY_LONG");
  s.randomizations = ivar(57);
  s.listed = ivar(51);
  s.prefilter = rvar(74);
  s.windows = lvar(66);
  s.write_table = lvar(67);
  s.work_length = L;
  SEQUENCE_SEARCH_MODULE::ReportNames names;
  names.target_file = velk::both_trimmed(target_file);
  names.chains_list = velk::both_trimmed(svar(70));
  names.rr_file = velk::both_trimmed(rr_file);
  names.cutoff[0] = rvar(76, 1);
  names.cutoff[1] = rvar(76, 2);
  names.listed_setting = ivar(51);
  int seed = ivar(37);
  SEQUENCE_SEARCH_MODULE::Results r;
  const bool done = SEQUENCE_SEARCH_MODULE::SEQUENCE_SEARCH(6, 14, target, target_code, table, sign, s, seed, ISEQDB,
                                                            NSEQDB, SEQDB, svalues(CODEP), N, names, r);
  set_ivar(37, seed, tag);
  if (!done) return;

  // The related groups: their codes, then their sequences, read once for all
  // the codes collected.
  const std::string grpfile(velk::trimmed(svar(75)));
  const float cutoff[2] = {rvar(76, 1), rvar(76, 2)};
  const int collected = SEQUENCE_SEARCH_MODULE::collect_related(12, r, cutoff, svalues(CODEP), codes, maxseq, grpfile);
  if (collected > 0) {
    const int status_before = IO_ROUTINES::control_value(8, 1);
    int nread = 0, ieof = 0;
    auto read_related = [&](bool counting) {
      READ_ALIGNMENT_MODULE::READ_ALIGNMENT(
          11, 13, velk::trimmed(svar(64)), nread, codes, maxres, maxseq, all(IALN), NALN, all(CALN), false, "PIR",
          all(NRESN), all(IRESTYPN), all(INVALN), all(CCALN), all(PROTTYP), strvar(37), all(NAME), all(SOURCE),
          all(RANGE), all(ALNCHN), all(RESOL), all(RFACTR), all(COMMENT), NCOMMENT, COMMENT.extent(), all(CODEIN),
          ALNRDWHAT, all(SEGIDN), all(IRESS1N), all(IRESS2N), all(NSEGMN), svar(67), lvar(45), lvar(46), lvar(47),
          false, true, true, ieof, counting);
    };
    size_for([&] { read_related(true); }, 1.0f);
    nread = 0;
    if (IO_ROUTINES::control_value(8, 1) == status_before) read_related(false);
    // A read that failed leaves no half-read alignment behind: the target
    // entry is read again and left alone.
    if (IO_ROUTINES::control_value(8, 1) > status_before) {
      ALLOC_ROUTINES::SETDIM1STRVARS(codes, 1, tag);
      ALLOC_ROUTINES::SET1STRVARS(codes, 1, target_code, tag);
      read_target(false);
      ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, tag);
    }
  }
  if (ALLOC_ROUTINES::GETDIM1STRVARS(codes) > 0) {
    NOALN = false;
    return;
  }

  // No related code: the target alone, its residues from position 1.
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, 1, tag);
  ALLOC_ROUTINES::SET1STRVARS(codes, 1, target_code, tag);
  NALN = static_cast<int>(letters.size());
  for (int i = 1; i <= NALN; ++i) {
    IALN(i, 1) = i;
    CALN(i, 1) = letters[static_cast<std::size_t>(i - 1)];
  }
  COMPARE_ROUTINES::NINVTYP(all(IALN), all(CALN), maxres, all(INVALN), all(IRESTYPN), all(CCALN), NALN, 1,
                            all(NRESN));
  COMPARE_ROUTINES::DEFSEG(all(CALN), all(ALNCHN), all(IRESS1N), all(IRESS2N), 60, 1, all(NSEGMN), all(SEGIDN),
                           maxres, all(IALN), NALN);
  NOALN = false;
}

}  // namespace TOP_ACT1_ROUTINES
