// Residue types, residue codes, atom and residue lookup, atom naming.
//
// Converts between the four forms of a residue type (library index,
// one-letter code, three-letter PDB name, four-character topology name),
// resolves residue identifiers ("10$2:A", "!37"), atom identifiers
// ("CA:10:A", "HB#:10:A") and topology-style atom references ("-C", "+N",
// "2:SG") against the arrays of a model, and holds the atom-naming rules
// (element default atom types, hydrogen and alpha-carbon tests).
//
// Array arguments are spans over the system's 1-based arrays: element k of
// the system is element k-1 of the span.  A velk::FArray with lower bound 1
// converts to such a span directly; a column of a rank-2 array is passed as
// std::span(a.column(j), n).  Text elements that a routine writes keep the
// length they have (cut or blank-padded); an empty element is given the
// natural length of the value.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ATOM_RESIDUE_ROUTINES {

// ---------------------------------------------------------------------------
// Residue-type library lookups (the library as loaded into RESIDUES_COMMON).
// ---------------------------------------------------------------------------

// Index of the first type whose name list holds name as a whole word; 0 if none.
int ISTR2INT(std::string_view name);
// Index of the first type with this one-letter code; 0 if none.
int ICHR2INT(std::string_view code);
// Index of the first type with this topology name; 0 if none.
int ICRM2INT(std::string_view name);
// Index of the first extended five-character residue code equal to code.
int IEDSM2INT(std::string_view code);

// Index to name: "UNK", "X" and "UNK " for an index outside 1..NRESTYP.
std::string INT2STR(int i);  // 3 characters
std::string INT2CHR(int i);  // 1 character
std::string INT2CRM(int i);  // 4 characters

std::string CHR2STR(std::string_view code);
std::string CHR2CRM(std::string_view code);
std::string STR2CHR(std::string_view name);
std::string STR2CRM(std::string_view name);
std::string CRM2CHR(std::string_view name);
std::string CRM2STR(std::string_view name);

// Element-wise conversions of input(1..n) into output(1..n).
void INT2STRN(std::span<const int> in, std::span<std::string> out, int n);
void INT2CHRN(std::span<const int> in, std::span<std::string> out, int n);
void CHR2STRN(std::span<const std::string> in, std::span<std::string> out, int n);
void STR2CHRN(std::span<const std::string> in, std::span<std::string> out, int n);
void CRM2CHRN(std::span<const std::string> in, std::span<std::string> out, int n);
void STR2CRMN(std::span<const std::string> in, std::span<std::string> out, int n);
void CRM2STRN(std::span<const std::string> in, std::span<std::string> out, int n);
void STR2INTN(std::span<const std::string> in, std::span<int> out, int n);
void CHR2INTN(std::span<const std::string> in, std::span<int> out, int n);

// Gap or chain break, by index, one-letter code, PDB name, topology name.
bool NOTIAA(int i);
bool NOTAA1(std::string_view code);
bool NOTAA3(std::string_view name);
bool NOTAA4(std::string_view name);

// Written as HETATM: library index 25 or above 27.
bool IS_HETATM(std::string_view name);
bool IS_HETATM4(std::string_view name);
// IS_HETATM of any of names(list(1..n)).
bool IS_HETATMN(std::span<const std::string> names, std::span<const int> list, int n);

// Residue identifier comparisons: r2 occurs as a whole word in r1, and the
// chains agree ("@" matches any chain; "@@@@@" in RESEQV1 any residue).
bool RESEQV1(std::string_view r1, std::string_view c1, std::string_view r2, std::string_view c2);
bool RESEQV2(std::string_view r1, std::string_view c1, std::string_view r2, std::string_view c2);
bool RESEQV3(std::string_view r1, std::string_view c1, std::string_view r2, std::string_view c2);

// Sequence clean-up: B -> N, Z -> Q, types above 20 -> glycine in the types,
// the codes and the aligned sequence; chain-break columns "/" -> gaps "-".
// codes and aln hold one-character texts.
void FIXSEQ(std::span<int> types, int n, std::span<int> coltypes, int m, std::span<std::string> aln,
            std::span<std::string> codes, std::span<const int> positions);

// ---------------------------------------------------------------------------
// Atom and residue lookup in a model's arrays.
// ---------------------------------------------------------------------------

int NATMRES(std::span<const int> IATMR1, int i, int NRES, int NATM);
int IATMR2(std::span<const int> IATMR1, int NRES, int NATM, int i);
void NEWIATMS2(std::span<const int> list, int n, std::span<const int> IATMR1, int NRES, int NATM,
               std::span<int> out);
std::string ATMCHM(int j, int NATM, std::span<const int> IATTYP);
bool ATDEFINED(int j, std::span<const int> IATTYP, int NATM);
float AMASS(std::span<const float> values, int j);
bool MNCH_ATOM(std::string_view name);

int INDXATM(std::string_view name, int i, std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES,
            int NATM);
void FNDATMI(int n, int NATM, std::span<const std::string> ATMNAM, std::span<const int> first, std::string_view name,
             std::span<int> atoms);
void ATMPARSE2(std::string_view ref, std::string& name, int& k, int& shift);
void ATMPARSE(std::string_view ref, std::span<const int> list, int m, std::string& name, int& ires);
void IATINT(std::string_view ref, std::span<const std::string> ATMNAM, int NATM, std::span<const int> IATMR1,
            std::span<const int> list, int m, int NRES, int& ires, int& iatm);
void I2ATINT(std::string_view ref, std::span<const std::string> ATMNAM, int NATM, std::span<const int> IRESATM,
             std::span<const int> list, int m, int NRES, int& ires, int& iatm);
void FNDATMS(std::span<const std::string> ATMNAM, std::span<const int> IRESATM, std::span<const int> IATMR1, int NATM,
             int NRES, std::span<const std::string> refs, int n, std::span<const int> list, int m, bool byatom,
             std::span<int> atoms, bool& allfound);

// The atoms of every residue in increasing index order, from IRESATM of
// atoms 1..NATM: those of residue r are atoms[start[r] .. start[r + 1] - 1]
// (0-based positions).  One pass builds it; with it I2ATINT and FNDATMS
// look at the atoms of the residue named instead of the whole list, with
// the same answer while the atoms do not change.
struct ResidueAtoms {
  std::vector<int> start, atoms;
};
ResidueAtoms RESIDUE_ATOMS(std::span<const int> IRESATM, int NATM, int NRES);
void I2ATINT(std::string_view ref, std::span<const std::string> ATMNAM, int NATM, const ResidueAtoms& index,
             std::span<const int> list, int m, int NRES, int& ires, int& iatm);
void FNDATMS(std::span<const std::string> ATMNAM, const ResidueAtoms& index, int NATM, int NRES,
             std::span<const std::string> refs, int n, std::span<const int> list, int m, std::span<int> atoms,
             bool& allfound);

void RESPARSE(std::string_view id, std::string& number, std::string& chain, int& offset);
int IRESIND(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES);
int IRESIND2(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES);
void IRESINDA(std::span<const std::string> ids, int n, std::span<const std::string> RESNUM,
              std::span<const std::string> CHAIN, int NRES, std::span<int> out);
void RESPARSE2(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES,
               std::string& number, std::string& chain);
std::string RESIND(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
                   int NRES);
std::string RNUMCHN(std::string_view number, std::string_view chain);
std::string ATMRESCHN(std::string_view atom, std::string_view number, std::string_view chain);
int INDXATM2(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES,
             std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM, int& ires);
void INDXATM2N(std::span<const std::string> ids, int n, std::span<const std::string> RESNUM,
               std::span<const std::string> CHAIN, int NRES, std::span<const std::string> ATMNAM,
               std::span<const int> IATMR1, int NATM, std::span<int> atoms, bool& allfound);
void INDXATM3(std::string_view id, int capacity, std::span<const std::string> RESNUM,
              std::span<const std::string> CHAIN, int NRES, std::span<const std::string> ATMNAM,
              std::span<const int> IATMR1, int NATM, std::span<int> atoms, int& count);
void COMPATM(std::span<const std::string> list1, std::span<const std::string> list2, int n1, int n2);

// ---------------------------------------------------------------------------
// Atom naming conventions.
// ---------------------------------------------------------------------------

void PDB2CRM(std::span<const std::string> pdbres, std::span<const int> IRESATM, std::span<const std::string> pdbatm,
             int NATM, int NRES, std::span<std::string> crmres, std::span<std::string> crmatm);
void CRM2PDB(std::span<const std::string> crmres, std::span<const int> IRESATM, std::span<const std::string> crmatm,
             int NATM, int NRES, std::span<std::string> pdbres, std::span<std::string> pdbatm);
void GETCHRM(std::string_view resnam, std::string_view atmnam, std::string& crmres, std::string& crmatm);
void GETPDB(std::string_view resnam, std::string_view atmnam, std::string& pdbres, std::string& pdbatm);
int IACRMTYP(std::string_view type);
void IUP2CRM(std::string_view name, int irestyp, bool& warned, int& iattyp);
void DIUP2CRM(std::string_view name, std::string& type);
bool CHNBRK(int i, std::span<const int> list, int n);
bool ISHYDROGEN(std::string_view name);
bool ISALPHACARBON(std::string_view name);
bool ATMXEQV(std::string_view a, std::string_view b);
bool ATMEQVF(std::string_view a, std::string_view b);
bool ATMSEQV(std::string_view a, std::string_view b);

}  // namespace ATOM_RESIDUE_ROUTINES
