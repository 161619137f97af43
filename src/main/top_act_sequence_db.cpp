// Command front-ends of the sequence database files: read_sequence_db (110)
// replaces the store from a text or binary database file, write_sequence_db
// (111) writes it.  Keywords: SEQ_DATABASE_FILE (string 64),
// SEQ_DATABASE_FORMAT (string 84), CHAINS_LIST (string 70),
// CLEAN_SEQUENCES (logical 88), MINMAX_DB_SEQ_LEN (integer 84, two values).
#include <string>

#include "commands/read_sequence_db_module.h"
#include "commands/write_sequence_db_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/seqsearch_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::set_svar;
using velk::frame::svalues;
using velk::frame::svar;

constexpr int kDatabaseUnit = 11;  // database and code list files
constexpr int kAtomUnit = 13;      // second unit of the entry reader
constexpr int kFileVar = 64, kFormatVar = 84, kListVar = 70, kCleanVar = 88, kLengthVar = 84;

// A default name where the value holds DEFAULT; for an input file also the
// full name found along the input directories.
std::string file_name(int k, std::string_view exts, bool input) {
  std::string name = velk::fit(svar(k), TYPES_CONSTANTS::LENSTRVAL);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), "H", ivar(2), ivar(3), name, svar(17));
  if (input) {
    int notfound = 0;
    bool compressed = false;
    name = velk::fit(IO_ROUTINES::FULLFN(svar(5), name, exts, notfound, compressed, 1, 0), TYPES_CONSTANTS::LENSTRVAL);
  }
  set_svar(k, name, input ? "act110" : "act111");
  return name;
}

}  // namespace

namespace TOP_ACT2_ROUTINES {

void ACT110() {
  using namespace SEQSEARCH_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  std::string list = svar(kListVar);
  if (!STRING_ROUTINES::STRGIN(list, "all")) list = file_name(kListVar, ":.list", true);
  const std::string db = file_name(kFileVar, ":.seq", true);
  READ_SEQUENCE_DB_MODULE::READ_SEQUENCE_DB(kDatabaseUnit, kAtomUnit, 6, IO_ROUTINES::control_value(6, 5), list, db,
                                            svar(kFormatVar), DA::MAXCHN, CODEP, RESOLDB, PROTTYPDB, SEQDB, ISEQDB,
                                            NSEQDB, NRESDB, DA::MRESDB, lvar(kCleanVar), ivar(kLengthVar, 1),
                                            ivar(kLengthVar, 2));
  // Kept so that no code list is later written over the database.
  SEQDB_FILE = velk::trimmed(db);
}

void ACT111() {
  using namespace SEQSEARCH_COMMON;
  std::string list = svar(kListVar);
  if (!STRING_ROUTINES::STRGIN(list, "all")) list = file_name(kListVar, "", false);
  const std::string db = file_name(kFileVar, "", false);
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(CODEP);
  WRITE_SEQUENCE_DB_MODULE::WRITE_SEQUENCE_DB(kDatabaseUnit, 6, list, db, svar(kFormatVar), n, svalues(CODEP),
                                              RESOLDB, PROTTYPDB, SEQDB, ISEQDB, NSEQDB, DYNAMIC_ALLOCATION_COMMON::MRESDB,
                                              SEQDB_FILE);
}

}  // namespace TOP_ACT2_ROUTINES
