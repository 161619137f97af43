// The services of other modules used by the model-file readers and writers
// (see the header), each a call of the named routine.
#include "commands/model_files_pending.h"

#include <algorithm>

#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace model_files_pending {

// The open status comes back as the return value and the unpacking flag through compressed. A
// caller has to keep that flag, because unprep_file needs it for the same name once the unit is
// done with.
int open_file(int unit, std::string_view name, std::string_view status, bool& compressed) {
  int ios = 0;
  IO_ROUTINES::OPENF4(unit, name, status, "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios;
}

// Counterpart of open_file: pass the same name and the compressed flag which that open returned,
// so that the routine can tell an unpacked copy from a file that was there before.
void unprep_file(std::string_view name, bool compressed) { IO_ROUTINES::UNPREPFIL(name, compressed); }

// DATTIM writes into the text it is given, so the string is made 24 blanks long first, the full
// length of the stamp.
std::string dattim() {
  std::string t(24, ' ');
  IO_ROUTINES::DATTIM(t);
  return t;
}

bool undefined_r(float x) { return ALGEBRA_ROUTINES::UNDEFINED_R(x); }

int istr2int(std::string_view name3) { return ATOM_RESIDUE_ROUTINES::ISTR2INT(name3); }
int icrm2int(std::string_view name4) { return ATOM_RESIDUE_ROUTINES::ICRM2INT(name4); }
// Read from RESIDUES_COMMON at each call; no copy is kept here.
int iwattyp() { return RESIDUES_COMMON::IWATTYP; }
bool is_hetatm(std::string_view name3) { return ATOM_RESIDUE_ROUTINES::IS_HETATM(name3); }
bool ishydrogen(std::string_view name4) { return ATOM_RESIDUE_ROUTINES::ISHYDROGEN(name4); }
bool isalphacarbon(std::string_view name4) { return ATOM_RESIDUE_ROUTINES::ISALPHACARBON(name4); }

bool reseqv3(std::string_view range_num, std::string_view range_chain, std::string_view resnum,
             std::string_view chain) {
  return ATOM_RESIDUE_ROUTINES::RESEQV3(range_num, range_chain, resnum, chain);
}

// Only the first n entries of list count, so the span may be longer than the number of entries in
// use.
bool chnbrk(int i, std::span<const int> list, int n) { return ATOM_RESIDUE_ROUTINES::CHNBRK(i, list, n); }

// The result goes into the caller's iatms2. A span cannot grow, so it must already have an element
// for each of the nsegm segments.
void newiatms2(std::span<const int> iress2, int nsegm, std::span<const int> iatmr1, int nres, int natm,
               std::span<int> iatms2) {
  ATOM_RESIDUE_ROUTINES::NEWIATMS2(iress2, nsegm, iatmr1, nres, natm, iatms2);
}

// The segment ends play no part in the library's conversion.
void pdb2crm(std::span<const std::string> resnam3, std::span<const int> iresatm, std::span<const std::string> atmnam4,
             int natm, int nres, std::span<std::string> resnam, std::span<std::string> atmnam, std::span<const int>,
             int) {
  // The names are written through resnam and atmnam, which must already be sized for nres residues
  // and natm atoms.
  ATOM_RESIDUE_ROUTINES::PDB2CRM(resnam3, iresatm, atmnam4, natm, nres, resnam, atmnam);
}

// Input and output are separate arrays, so the topology names stay available after the PDB names
// are made for writing.
void crm2pdb(std::span<const std::string> resnam, std::span<const int> iresatm, std::span<const std::string> atmnam,
             int natm, int nres, std::span<std::string> resnam3, std::span<std::string> atmnam4) {
  ATOM_RESIDUE_ROUTINES::CRM2PDB(resnam, iresatm, atmnam, natm, nres, resnam3, atmnam4);
}

}  // namespace model_files_pending
