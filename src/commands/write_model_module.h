// Writing a model's coordinates: the write_model routine with its choice of
// writer, the PDB writers (a list of atoms, all atoms, a copy of a PDB file
// with transformed coordinates), the mmCIF atom-site writer, and the CHARMM
// card, UHBD and GRASP writers.
//
// Arrays are spans over the caller's elements (element k of the model is
// a[k-1]).  Residue names are 4 characters (topology naming) or 3 (PDB),
// atom names 4, residue numbers 5, chains 1.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace WRITE_MODEL_MODULE {

// Writes the model in the format named by FORMAT: one of "PDB", "MMCIF",
// "GRASP", "CHARMM", "UHBD".  A format word naming none of them is an error;
// one naming several writes the first and warns that the others were not
// written (they would overwrite one another in the one file).  The PDB and
// mmCIF writers write the atoms of the atom list INDATS(1..NATMS(1)).
void WRITE_MODEL(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
                 std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM,
                 std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM,
                 std::span<const int> IRESATM, std::span<const float> CHARGE, std::string_view FORMAT,
                 std::span<const std::string> CHAIN, std::span<const float> BISO, std::span<const int> IATMS2,
                 int NSEGM, std::span<const float> RADII, std::string_view REMARK, std::span<const int> INDATS,
                 std::span<const int> NATMS, bool NOTER);

// PDB file of the listed atoms, with the header line, the remark, TER
// records after segment ends (unless NOTER) and END.
void WRPDB2(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
            std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
            std::span<const std::string> CHAIN, std::span<const float> BISO, std::span<const int> IATMS2, int NSEGM,
            std::string_view REMARK, std::span<const int> INDATS, std::span<const int> NATMS, bool NOTER);

// mmCIF data block with one _atom_site loop of the listed atoms.
void WRMMCIF(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
             std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
             std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
             std::span<const std::string> CHAIN, std::span<const float> BISO, std::span<const int> IATMS2, int NSEGM,
             std::span<const int> INDATS, std::span<const int> NATMS);

// PDB file of every atom with B factors 0.00 and a fixed tag.
void WRPDB(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
           std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
           std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
           std::span<const std::string> CHAIN, std::span<const int> IATMS2, int NSEGM, bool NOTER);

// Copies a PDB file, replacing the coordinates of ATOM and HETATM records by
// T + M r (M a 3 x 3 matrix stored by columns).
void WRPDB3(int IUNIT, int OUNIT, std::string_view FIN, std::string_view FOUT, std::span<const float, 9> M,
            std::span<const float, 3> T);

// Writes the PDB header line on a unit.
void PDBHEAD(int IOUNIT);

void WRCHRM(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM,
            std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM, std::span<const int> IRESATM,
            std::span<const float> CHARGE, std::span<const int> IATMS2, int NSEGM);

void WRUHBD(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, std::span<const float> CHARGE, int NATM, int NRES,
            std::span<const std::string> RESNAM3, std::span<const std::string> ATMNAM4,
            std::span<const int> IRESATM);

void WRGRASP(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
             std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
             std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
             std::span<const std::string> CHAIN, std::span<const int> IATMS2, int NSEGM, std::span<const float> CHARGE,
             std::span<const float> RADII);

// The sum of the first n charges in single precision (0 for n below 1).
float TOTCHRG(std::span<const float> CHARGE, int n);

// Columns 13-16 of a PDB-style atom record for a PDB atom name.
std::string pdb_atom_field(std::string_view name4);
// The element symbol of an atom of residue resnam (upper case, one or two
// letters; blank when the name has no letter): the first letter of its name
// after leading digits, or a two-letter element for a hetero atom named
// after one (the FE of a heme, ZN, CL1; CA and NA only as ions of that
// name), as columns 77-78 of a PDB record and type_symbol of mmCIF.
std::string pdb_element(std::string_view name4, std::string_view resnam, bool het);

}  // namespace WRITE_MODEL_MODULE
