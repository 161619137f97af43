// Reading the in-memory sequence database: the read_sequence_db routine, the
// two code-list readers (entry headers of a PIR or FASTA file, or a file of
// one code a line), the entry reader of text databases, the binary database
// reader and the cleaning of residue codes.
//
// Per-chain arrays (ISEQDB, NSEQDB, RESOLDB, PROTTYPDB) are indexed 1..MAXCHN,
// SEQDB 1..MRESDB; chain i holds SEQDB(ISEQDB(i) .. ISEQDB(i)+NSEQDB(i)-1).
// The chain codes are the values of the string list CODEP (150 characters).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "definitions/types.h"
#include "support/farray.h"

namespace READ_SEQUENCE_DB_MODULE {

// Replaces the store with the chains of a text (format word holding "PIR"
// or "FASTA") or binary database file, then logs a summary on logunit.
// report is the memory-report switch handed to the resize routines.
void READ_SEQUENCE_DB(int unit, int unit2, int logunit, int report, std::string_view chains_list,
                      std::string_view fname, std::string_view format, int& MAXCHN, TYPES::STRVARS& CODEP,
                      velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB,
                      velk::FArray<std::int8_t, 1>& SEQDB, velk::FArray<int, 1>& ISEQDB,
                      velk::FArray<int, 1>& NSEQDB, int& NRESDB, int& MRESDB, bool clean, int minlen, int maxlen);

// Codes from the entry headers of a text database (">P1;" lines, or ">"
// lines for FASTA).  Counting only sets MAXCHN to the number of codes.
void READ_SEQUENCE_LIST1(int unit, std::string_view fname, TYPES::STRVARS& CODEP, int& MAXCHN, bool fasta,
                         bool count_only);
// Codes from a list file: every line, blank ones included, is one code.
void READ_SEQUENCE_LIST2(int unit, std::string_view fname, TYPES::STRVARS& CODEP, int& MAXCHN, bool count_only);

// One pass over the entries of the listed codes.  Counting leaves the codes
// of the chains at least minlen long in CODEP, their lengths in NSEQDB and
// the total in NRESDB; storing fills SEQDB with the residue type indices of
// the chains inside the length window (after cleaning when clean is set).
void READ_SEQUENCE_DB1(int unit, int unit2, std::string_view fname, velk::FArray<int, 1>& ISEQDB,
                       velk::FArray<int, 1>& NSEQDB, velk::FArray<std::int8_t, 1>& SEQDB, TYPES::STRVARS& CODEP,
                       velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB, int MAXCHN,
                       int buflen, int& NRESDB, int MRESDB, bool fasta, bool clean, int minlen, int maxlen,
                       bool count_only);

// The binary database.  Counting checks the file's index (record framing
// and sizes, first start 1, contiguous chains, lengths adding up to the
// total) and sets the code count to N and NRESDB to the total; storing reads
// it into arrays sized from that count.  A damaged file is reported (650,
// 986) and leaves the store empty (code count 0, NRESDB 0); the return
// value is false then.
bool READ_SEQUENCE_DB2(int unit, std::string_view fname, velk::FArray<int, 1>& ISEQDB, velk::FArray<int, 1>& NSEQDB,
                       velk::FArray<std::int8_t, 1>& SEQDB, TYPES::STRVARS& CODEP, velk::FArray<float, 1>& RESOLDB,
                       velk::FArray<std::string, 1>& PROTTYPDB, int MAXCHN, int& NRESDB, int MRESDB,
                       bool count_only);

// Cleans residue codes in place: ambiguity codes 22 (B) and 23 (Z) become
// 12 (N) and 14 (Q); codes outside 1..20 are dropped; n becomes the number
// kept.
void CLEAN_SEQ(std::span<std::int8_t> codes, int& n);

}  // namespace READ_SEQUENCE_DB_MODULE
