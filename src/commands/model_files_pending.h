// The services of other modules that the model-file readers and writers
// use, behind one call site each: opening a unit with unpacking of
// compressed input, deleting the unpacked copy and the date-time text
// (IO_ROUTINES), the undefined-real test (ALGEBRA_ROUTINES), and the residue
// and atom naming rules of the residue library (ATOM_RESIDUE_ROUTINES,
// RESIDUES_COMMON).  Each function names the routine it calls.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace model_files_pending {

// --- IO_ROUTINES -----------------------------------------------------------

// OPENF4 on a model file: status word "OLD" (read) or "UNKNOWN" (write),
// sequential formatted access, message mode 3, stop value 1.  Returns the
// open status code (0 opened); compressed is true when a plain copy of
// "<name>.Z" was unpacked for this open.
int open_file(int unit, std::string_view name, std::string_view status, bool& compressed);
// UNPREPFIL: deletes the unpacked copy of a compressed file.
void unprep_file(std::string_view name, bool compressed);
// DATTIM: "yyyy/mm/dd  hh:mm:ss.sss" (24 characters).
std::string dattim();

// --- ALGEBRA_ROUTINES --------------------------------------------------------

// UNDEFINED_R: x equals -999.0, 9999.0 or 9999.9.
bool undefined_r(float x);

// --- ATOM_RESIDUE_ROUTINES and RESIDUES_COMMON ------------------------------

// ISTR2INT: residue-type index of a 3-letter PDB residue name, 0 if none.
int istr2int(std::string_view name3);
// ICRM2INT: residue-type index of a 4-character topology residue name.
int icrm2int(std::string_view name4);
// RESIDUES_COMMON::IWATTYP: the residue type of water.
int iwattyp();
// IS_HETATM: the residue is written as a HETATM record.
bool is_hetatm(std::string_view name3);
// ISHYDROGEN: the left-adjusted name starts with "H", or starts with a
// digit followed (left-adjusted) by "H".
bool ishydrogen(std::string_view name4);
// ISALPHACARBON: the left-adjusted name is "CA".
bool isalphacarbon(std::string_view name4);
// RESEQV3: the range number (leading blanks skipped) is a blank-delimited
// whole word of the 5-character residue number, and the chains are equal or
// either is "@".
bool reseqv3(std::string_view range_num, std::string_view range_chain, std::string_view resnum,
             std::string_view chain);
// CHNBRK: i equals one of list(1..n).
bool chnbrk(int i, std::span<const int> list, int n);
// NEWIATMS2: last atom of each segment from the segments' last residues.
void newiatms2(std::span<const int> iress2, int nsegm, std::span<const int> iatmr1, int nres, int natm,
               std::span<int> iatms2);
// PDB2CRM: PDB residue (3) and atom (4) names to the topology naming (4, 4).
void pdb2crm(std::span<const std::string> resnam3, std::span<const int> iresatm, std::span<const std::string> atmnam4,
             int natm, int nres, std::span<std::string> resnam, std::span<std::string> atmnam,
             std::span<const int> iress2, int nsegm);
// CRM2PDB: the reverse conversion into 3- and 4-character work arrays.
void crm2pdb(std::span<const std::string> resnam, std::span<const int> iresatm, std::span<const std::string> atmnam,
             int natm, int nres, std::span<std::string> resnam3, std::span<std::string> atmnam4);

}  // namespace model_files_pending
