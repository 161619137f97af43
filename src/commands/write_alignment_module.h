// Writing alignments: the write_alignment routine (chain breaks put back
// after every segment in a copy of the alignment) and the PIR and FASTA
// writer.
//
// Position tables are spans over column-stored arrays with the leading
// dimension MAXRES; pair tables (RANGE, ALNCHN) hold entry k at [2(k-1)]
// and [2(k-1)+1]; segment tables have the leading dimension MAXSEG; PROF is
// (MAXRES, nprof).  Codes and atom-file codes are plain text lists.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace WRITE_ALIGNMENT_MODULE {

// Writes entries 1..n, positions 1..NALN, as PIR (header line, 75
// characters a line, "*" at the end) or FASTA.  With open the file is opened
// (status UNKNOWN) and closed here; otherwise the unit is written as it is.
// A ":" inside a text field of the header is written as ";" so that the
// header reads back as ten fields.
void WRPIR(int unit, std::string_view fname, std::span<const std::string> CALN, int n, int MAXRES, int NALN,
           std::span<const std::string> codes, std::span<const std::string> PROTTYP,
           std::span<const std::string> atmcodes, std::span<const std::string> NAME,
           std::span<const std::string> SOURCE, std::span<const std::string> RANGE,
           std::span<const std::string> ALNCHN, std::span<const float> RESOL, std::span<const float> RFACTR,
           std::span<const std::string> COMMENT, int NCOMMENT, bool fasta, bool open);

// The command routine of write_alignment: every segment but the last of
// every entry is followed by a chain break (a position is opened for it
// where the next segment follows directly), then the alignment is written
// in the format of the format words.
void WRITE_ALIGNMENT(int unit, int logunit, std::string_view fname, std::string_view format,
                     std::span<const int> IALN, std::span<const std::string> CALN, int n, int MAXRES, int NALN,
                     std::span<const std::string> codes, std::span<const std::string> PROTTYP,
                     std::span<const std::string> atmcodes, std::span<const std::string> NAME,
                     std::span<const std::string> SOURCE, std::span<const std::string> RANGE,
                     std::span<const std::string> ALNCHN, std::span<const float> RESOL,
                     std::span<const float> RFACTR, std::span<const std::string> COMMENT, int NCOMMENT,
                     std::span<const int> NSEGMN, std::span<const int> IRESS2N, std::span<const std::string> SEGIDN,
                     int MAXSEG, bool consmode, int conscount, std::span<const float> ALNACC,
                     std::string_view papopts, std::span<const float> PROF, int nprof, bool open);

}  // namespace WRITE_ALIGNMENT_MODULE
