// Stand-ins for services that the structure-derived data routines need
// from modules not in the tree yet (the alignment's sequence reading and
// check), one function per service, each named after the routine it stands
// for.
#pragma once

#include <span>
#include <string>
#include <string_view>




namespace structdata_pending {

// READ_ALIGNMENT_MODULE::RDSEQPDB over a whole file: the number of residues
// of the ATOM records of its first model; IERR 1 when it cannot be read.
void rdseqpdb(std::string_view FNAME, int& NRES, int& IERR);

// CHECK_ROUTINES::CHK_SEQUENCE: status 1 when the residues read differ from
// the entry's residues in the alignment (count or types), else 0.
int chk_sequence(int nres_read, std::span<const std::string> RESNAM, int nres_aln, std::span<const int> IRESTYP);

}  // namespace structdata_pending
