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

// Writes entries 1..NSEQ as a PAP file (blocks of 78 - LW positions under
// LW columns of code, optional annotation lines chosen by the words of
// papopts, an optional gap listing) or, with insight, an INSIGHT file (entry
// lines only, ":" closing the code field).  The file is opened and closed
// here when unit differs from logunit.  PROF is (MAXRES, nprof).
void WRPAP(int unit, int logunit, std::string_view fname, std::span<const std::string> codes, int NSEQ, int MAXRES,
           std::span<const std::string> CALN, int NALN, bool consmode, int conscount, std::span<const float> ALNACC,
           std::string_view papopts, bool insight, std::span<const float> PROF, int nprof);

// The one-character segment name: the segment identifier, else "@" for an
// entry with a chain, else a blank.  name keeps its length.
void NEWSEGNAM(std::string_view chain, std::string_view segid, std::string& name);

// Writes a QUANTA alignment file: a "MOL  code.msf" line per entry, then for
// every position one line per four entries with each entry's residue name,
// segment name and residue number ("*   *" for a gap).
void WRQNT(int unit, int logunit, std::string_view fname, std::span<const int> IALN, std::span<const std::string> CALN,
           int NSEQ, int MAXRES, int NALN, std::span<const std::string> atmcodes, std::span<const int> NSEGMN,
           std::span<const int> IRESS2N, std::span<const std::string> SEGIDN, int MAXSEG,
           std::span<const std::string> RANGE, std::span<const std::string> ALNCHN);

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
