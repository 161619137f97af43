// SEQSEARCH_COMMON: the in-memory sequence database (one residue-code store,
// per-chain tables that grow with MRESDB and MAXCHN, and the chain codes).
#pragma once

#include <cstdint>
#include <string>

#include "definitions/types.h"
#include "support/farray.h"

namespace SEQSEARCH_COMMON {
inline velk::FArray<int, 1> ISEQDB;           // (MAXCHN) start of each chain in SEQDB
inline velk::FArray<int, 1> NSEQDB;           // (MAXCHN) residues of each chain
inline velk::FArray<float, 1> RESOLDB;        // (MAXCHN) resolution of each chain
inline velk::FArray<std::string, 1> PROTTYPDB{1};  // (MAXCHN) kind of each chain
inline velk::FArray<std::int8_t, 1> SEQDB;    // (MRESDB) residue codes of all chains
inline TYPES::STRVARS CODEP;                  // codes of the chains, a string value list
inline int NRESDB = 0;                        // residues of the database read last
inline std::string SEQDB_FILE;                // full name of the database file read last ("" before)
}  // namespace SEQSEARCH_COMMON
