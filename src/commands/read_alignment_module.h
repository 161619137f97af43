// Reading alignments: the read_alignment routine, the PIR and FASTA reader,
// and the reader of a structure's residue sequence from its atom file.
//
// Position tables (IALN, CALN) are spans over column-stored arrays with the
// leading dimension MAXRES: element (i, k) at [(i-1) + MAXRES*(k-1)].  Per
// entry pair tables (RANGE, ALNCHN) hold entry k at [2(k-1)] and [2(k-1)+1];
// segment tables have the leading dimension 60.  Texts keep their field
// length.  The entry code list and the atom-file code list are the script's
// string variables themselves.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "definitions/types.h"

namespace READ_ALIGNMENT_MODULE {

// Status codes of RDSEQPDB.
inline constexpr int RDSEQ_OK = 0;
inline constexpr int RDSEQ_NO_FILE = 1;
inline constexpr int RDSEQ_TOO_MANY = 3;
inline constexpr int RDSEQ_READ_ERROR = 5;

// The residues of an atom file (first model only) from the first bound to
// the last: 1-letter code, identifier (columns 23-27) and chain (column 22)
// of each.  Bounds: rng[0..1] residue identifiers or FIRST / LAST / END,
// chnrng[0..1] their chains ("@" any).  With counting only c is computed.
void RDSEQPDB(int unit, std::string_view fname, int limit, int& c, std::span<std::string> codes,
              std::span<std::string> resids, std::span<std::string> chains, std::span<const std::string> rng,
              std::span<const std::string> chnrng, bool LWATER, bool LHETATM, bool LHYDROGEN, int& status,
              bool counting);

// Reads the requested entries of a PIR (fasta false) or FASTA file.  IERR
// (optional) is set to 1 when the reader gave up on the file (open failure,
// an entry cut short in a PIR file, an entry longer than MAXRES, a failed
// atom-file sequence), else 0.
void RDPIR(int unit, int atmunit, std::string_view fname, int MAXSEQ, int MAXRES, std::span<int> IALN,
           std::span<std::string> CALN, int& NSEQ, int& NALN, TYPES::STRVARS& codes, std::span<std::string> PROTTYP,
           TYPES::STRVARS& atmcodes, std::span<std::string> NAME, std::span<std::string> SOURCE,
           std::span<std::string> RANGE, std::span<std::string> ALNCHN, std::span<float> RESOL,
           std::span<float> RFACTR, std::span<std::string> COMMENT, int& NCOMMENT, int MCOMMENT,
           std::span<bool> CODEIN, std::string_view ALNRDWHAT, std::string_view dirs, bool LWATER, bool LHETATM,
           bool LHYDROGEN, bool reopen, bool close, int& ieof, bool append, bool fasta, bool counting,
           int* IERR = nullptr);

// True for a line that can hold an entry's characters: not beginning "#"
// (after blanks), ";" or " _".
bool SEQLIN(std::string_view line);
// The code width of a PAP file: the columns before the second word of its
// first non-blank sequence line; 0 when there is none (messages 381, 380).
int LENCOD2(int unit, std::string_view fname);
// The code width of an INSIGHT file: the column of the first ":" of its
// first line plus 1; 1 without a ":" (message 382), 0 when unreadable.
int LENCOD(int unit, std::string_view fname);
// Reads the requested entries (or "all") of a PAP or INSIGHT file.  A code
// that is not requested starts a new entry after the highest one filled
// (with "all"); NSEQ becomes the highest entry filled.  Appended entries
// take the file's positions from 1 on.  A counting pass stores nothing and
// gives NSEQ and NALN.
void RDPAP(int unit, std::string_view fname, int MAXSEQ, int MAXRES, std::span<int> IALN, std::span<std::string> CALN,
           int& NSEQ, int& NALN, TYPES::STRVARS& codes, std::span<bool> CODEIN, bool insight, bool append,
           bool counting);

// The command routine of read_alignment: reads by the format word, then
// completes repeated codes, drops requested codes the file lacks, cuts the
// new entries into segments, cleans chain breaks (and gap-only positions
// when rmgaps), refills the residue tables and checks every residue.
void READ_ALIGNMENT(int unit, int atmunit, std::string_view fname, int& NSEQ, TYPES::STRVARS& codes, int MAXRES,
                    int MAXSEQ, std::span<int> IALN, int& NALN, std::span<std::string> CALN, bool rmgaps,
                    std::string_view format, std::span<int> NRESN, std::span<int> IRESTYPN, std::span<int> INVALN,
                    std::span<std::string> CCALN, std::span<std::string> PROTTYP, TYPES::STRVARS& atmcodes,
                    std::span<std::string> NAME, std::span<std::string> SOURCE, std::span<std::string> RANGE,
                    std::span<std::string> ALNCHN, std::span<float> RESOL, std::span<float> RFACTR,
                    std::span<std::string> COMMENT, int& NCOMMENT, int MCOMMENT, std::span<bool> CODEIN,
                    std::string_view ALNRDWHAT, std::span<std::string> SEGIDN, std::span<int> IRESS1N,
                    std::span<int> IRESS2N, std::span<int> NSEGMN, std::string_view dirs, bool LWATER, bool LHETATM,
                    bool LHYDROGEN, bool append, bool reopen, bool close, int& ieof, bool counting);

}  // namespace READ_ALIGNMENT_MODULE
