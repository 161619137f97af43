// Stand-ins for services that the structure-derived data routines need
// from modules not in the tree yet (the alignment's sequence reading and
// check) or in a shape of their own (the atom-file lookup of one entry, the
// radius type by element letter), one function per service, each named
// after the routine it stands for.
#pragma once

#include <span>
#include <string>
#include <string_view>




namespace structdata_pending {

// GETDATA_ROUTINES::ATMDEF for one entry (IO_ROUTINES::PDBNAM): the full
// name of the atom file of a code, found along the directory list with the
// extensions "", ".pdb", ".ent"; the code itself when none exists, or the
// end of the run (message 230) when fatal is 1.
std::string atmdef(std::string_view code, std::string_view dirs, int fatal = 0);

// READ_ALIGNMENT_MODULE::RDSEQPDB over a whole file: the number of residues
// of the ATOM records of its first model; IERR 1 when it cannot be read.
void rdseqpdb(std::string_view FNAME, int& NRES, int& IERR);

// CHECK_ROUTINES::CHK_SEQUENCE: status 1 when the residues read differ from
// the entry's residues in the alignment (count or types), else 0.
int chk_sequence(int nres_read, std::span<const std::string> RESNAM, int nres_aln, std::span<const int> IRESTYP);

// ATOM_RESIDUE_ROUTINES::IUP2CRM: the radius type of an atom, the first type
// name of the radius library that starts with the atom name's element
// letter; 0 when none.
int iup2crm(std::string_view atmnam, std::span<const std::string> VDWATM, int NVDWTYP);

}  // namespace structdata_pending
