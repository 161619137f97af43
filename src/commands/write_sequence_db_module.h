// Writing the in-memory sequence database: the write_sequence_db routine,
// the code list file, the text database (PIR or FASTA entries written by the
// alignment file writer) and the binary database file.
//
// Chain i of the store holds SEQDB(ISEQDB(i) .. ISEQDB(i)+NSEQDB(i)-1);
// codes holds the chain codes (150 characters), codes[i-1] for chain i.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"

namespace WRITE_SEQUENCE_DB_MODULE {

// Writes chains 1..n as a text database (format word holding "PIR" or
// "FASTA"; with a code list file unless chains_list holds "all") or as the
// binary database, after a summary on logunit.  A code list that would
// replace the database written here, the database the chains were read
// from (read_from; empty when not known) or any file that is no code list
// is refused (message 873) and nothing is written.
void WRITE_SEQUENCE_DB(int unit, int logunit, std::string_view chains_list, std::string_view fname,
                       std::string_view format, int n, std::span<const std::string> codes,
                       const velk::FArray<float, 1>& RESOLDB, const velk::FArray<std::string, 1>& PROTTYPDB,
                       const velk::FArray<std::int8_t, 1>& SEQDB, const velk::FArray<int, 1>& ISEQDB,
                       const velk::FArray<int, 1>& NSEQDB, int MRESDB, std::string_view read_from = {});

// The closing lines of both commands' summaries: chains 1..n, their
// residues and the longest length, then an empty line.
void WRITE_STORE_COUNTS(int logunit, const velk::FArray<int, 1>& NSEQDB, int n);

// One trimmed code a line.  An existing file is replaced only when it reads
// as a code list: one holding an entry line (">"), a line longer than a
// code or a NUL byte is refused (message 873) and false returned.
bool WRITE_SEQUENCE_LIST(int unit, std::string_view fname, std::span<const std::string> codes, int n);

// PIR or FASTA entries, one a chain, residues as one-letter codes.
void WRITE_SEQUENCE_DB1(int unit, std::string_view fname, const velk::FArray<int, 1>& ISEQDB,
                        const velk::FArray<int, 1>& NSEQDB, const velk::FArray<std::int8_t, 1>& SEQDB,
                        std::span<const std::string> codes, const velk::FArray<float, 1>& RESOLDB,
                        const velk::FArray<std::string, 1>& PROTTYPDB, int n, int longest, int MRESDB,
                        std::string_view format);

// The binary database file (read back by READ_SEQUENCE_DB2).
void WRITE_SEQUENCE_DB2(int unit, std::string_view fname, const velk::FArray<int, 1>& ISEQDB,
                        const velk::FArray<int, 1>& NSEQDB, const velk::FArray<std::int8_t, 1>& SEQDB,
                        std::span<const std::string> codes, const velk::FArray<float, 1>& RESOLDB,
                        const velk::FArray<std::string, 1>& PROTTYPDB, int n, int MRESDB);

}  // namespace WRITE_SEQUENCE_DB_MODULE
