// Stand-ins for the services of other modules that the structure-derived
// data routines (dihedral angles, secondary structure, curvature,
// neighbours, accessibility) use, one function per service, each named after
// the routine it stands for.  When that routine lands in the tree its body
// here becomes a call to it, so the callers keep one call site per service.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace structdata_pending {

// ATOM_RESIDUE_ROUTINES::IATMR2: the last atom of residue i (the next
// residue's first atom less one, NATM for the last residue).
int iatmr2(std::span<const int> IATMR1, int NRES, int NATM, int i);

// ATOM_RESIDUE_ROUTINES::ICRM2INT: the residue type of a 4-character
// topology residue name in the residue library, 0 if none.
int icrm2int(std::string_view name);
// RESIDUES_COMMON::ICYSTYP: the residue type of cysteine.
int icystyp();

// ATOM_RESIDUE_ROUTINES::ISALPHACARBON: the left-adjusted name is "CA".
bool isalphacarbon(std::string_view name);

// ATOM_RESIDUE_ROUTINES::INDXATM: index of the atom called name in residue i,
// 0 if none.
int indxatm(std::string_view name, int i, std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES,
            int NATM);

// ATOM_RESIDUE_ROUTINES::FNDATMS on a residue list: the atoms of the n
// references relative to the residues of list(1..m).  A reference may carry
// a prefix: "-" the residue before list(1), "+" the one after, a digit k the
// k-th residue of the list.  atoms(k) is 0 for a reference not found;
// allfound tells whether every one was found.
void fndatms(std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM, int NRES,
             std::span<const std::string> refs, int n, std::span<const int> list, int m, std::span<int> atoms,
             bool& allfound);

}  // namespace structdata_pending

namespace structdata_pending {

// ATOM_RESIDUE_ROUTINES::RESPARSE2: one bound of a residue range ("number",
// "number:chain", or "!index"); when a residue of the model matches it, the
// model's own number and chain are returned.
void resparse2(std::string_view word, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
               int NRES, std::string& number, std::string& chain);

}  // namespace structdata_pending


namespace structdata_pending {

// GETDATA_ROUTINES::ATMDEF for one entry (IO_ROUTINES::PDBNAM): the full
// name of the atom file of a code, found along the directory list with the
// extensions "", ".pdb", ".ent"; the code itself when none exists, or the
// end of the run (message 230) when fatal is 1.
std::string atmdef(std::string_view code, std::string_view dirs, int fatal = 0);

// READ_ALIGNMENT_MODULE::RDSEQPDB over a whole file: the number of residues
// of the ATOM records of its first model; IERR 1 when it cannot be read.
void rdseqpdb(std::string_view FNAME, int& NRES, int& IERR);

// ATOM_RESIDUE_ROUTINES::CRM2CHR and ICHR2INT.
std::string crm2chr(std::string_view name);
int ichr2int(std::string_view code);

// CHECK_ROUTINES::CHK_SEQUENCE: status 1 when the residues read differ from
// the entry's residues in the alignment (count or types), else 0.
int chk_sequence(int nres_read, std::span<const std::string> RESNAM, int nres_aln, std::span<const int> IRESTYP);

// ATOM_RESIDUE_ROUTINES::IUP2CRM: the radius type of an atom, the first type
// name of the radius library that starts with the atom name's element
// letter; 0 when none.
int iup2crm(std::string_view atmnam, std::span<const std::string> VDWATM, int NVDWTYP);

}  // namespace structdata_pending
