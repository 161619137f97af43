// Reading a model's coordinates: the read_model routine with its choice of
// reader, the PDB reader and its per-line atom filter, and the CHARMM card
// and UHBD coordinate readers.
//
// Arrays are passed as spans over the caller's elements, element k of the
// model being a[k-1]; text elements must already have their field length
// (residue names 4, PDB residue names 3, residue numbers 5, atom names 4,
// chains 1).  The routines never write beyond the limits they are given nor
// beyond the end of a span.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace READ_MODEL_MODULE {

// Reads a model file in the format named by FORMAT ("PDB", "CHARMM" or
// "UHBD"), converts the names read to the topology naming, assigns residue
// types and the segments' last atoms, and reports what was read.  With
// COUNTING true it only counts the atoms and residues that will be read
// (NATM, NRES) and the segments.  The optional entry data are filled by the
// PDB reader only.
void READ_MODEL(int IOUNIT, std::string_view FNAME, std::span<float> X, std::span<float> Y, std::span<float> Z,
                int MAXATM, int MAXRES, int& NATM, int& NRES, std::span<std::string> RESNAM,
                std::span<std::string> RESNUM, std::span<std::string> ATMNAM, std::span<int> IATMR1,
                std::span<int> IRESATM, std::span<float> CHARGE, std::string_view FORMAT, std::span<int> IRESTYP,
                bool LWATER, bool LHETATM, bool LHYDROGEN, std::span<std::string> CHAIN, std::string& HEADER,
                std::span<const std::string> RNG, std::span<const std::string> CHNRNG, std::span<float> BISO,
                std::span<int> IRESS1, std::span<int> IRESS2, int MAXSEG, int& NSEGM, std::span<int> IATMS2,
                bool COUNTING, std::string* PROTTYPMOD = nullptr, std::string* NAMEMOD = nullptr,
                std::string* SOURCEMOD = nullptr, float* RESOLMOD = nullptr, float* RFACTRMOD = nullptr);

// The PDB reader.  IERR: 0 read, 1 cannot open, 2 atoms beyond MAXATM,
// 3 residues beyond MAXRES, 4 no atom read, 5 input error.  Only the first
// model of a file is read (up to the first ENDMDL record).
void RDPDB(int IOUNIT, std::string_view FNAME, bool LWATER, bool LHETATM, bool LHYDROGEN, std::span<float> X,
           std::span<float> Y, std::span<float> Z, int MAXATM, int MAXRES, int& NATM, int& NRES,
           std::span<std::string> RESNAM3, std::span<std::string> RESNUM, std::span<std::string> ATMNAM4,
           std::span<int> IATMR1, std::span<std::string> CHAIN, std::string& HEADER, std::span<const std::string> RNG,
           std::span<const std::string> CHNRNG, std::span<int> IRESATM, std::span<float> BISO, int& IERR,
           std::span<int> IRESS1, std::span<int> IRESS2, int MAXSEG, int& NSEGM, bool COUNTING,
           std::string* PROTTYPMOD = nullptr, std::string* NAMEMOD = nullptr, std::string* SOURCEMOD = nullptr,
           float* RESOLMOD = nullptr, float* RFACTRMOD = nullptr);

// The filter of PDB atom records: record name (6 characters, columns 1-6),
// residue name (3, columns 18-20), alternate location (1, column 17) and
// atom name (4, columns 13-16) of one line.  Renames selenomethionine and
// the cysteine analogues in place, and returns true when the line is to be
// read under the water, hydrogen and hetero-atom switches.
bool PDBLIN(std::string& REC, std::string& RESNAM, std::string& ALTLOC, std::string& ATMNAM, bool LWATER,
            bool LHYDROGEN, bool LHETATM);

// The CHARMM card reader.  Residues are numbered by a running count; a
// change of segment identifier between residues starts a segment.  IERR
// (optional) is 0 when the file was read, positive after a failed open or
// an unreadable atom line.
void RDCHRM(int IOUNIT, std::string_view FNAME, std::span<float> X, std::span<float> Y, std::span<float> Z,
            int MAXATM, int MAXRES, int& NATM, int& NRES, std::span<std::string> RESNAM,
            std::span<std::string> RESNUM, std::span<std::string> ATMNAM, std::span<int> IATMR1,
            std::span<int> IRESATM, std::span<float> CHARGE, std::span<int> IRESS1, std::span<int> IRESS2, int MAXSEG,
            int& NSEGM, bool LWATER, bool LHYDROGEN, bool COUNTING, int* IERR = nullptr);

// The UHBD reader: every "ATOM  " line; residues by a running count.
void RDUHBD(int IOUNIT, std::string_view FNAME, std::span<float> X, std::span<float> Y, std::span<float> Z,
            int MAXATM, int MAXRES, int& NATM, int& NRES, std::span<std::string> RESNAM3,
            std::span<std::string> RESNUM, std::span<std::string> ATMNAM4, std::span<int> IATMR1,
            std::span<int> IRESATM, bool COUNTING, int* IERR = nullptr);

// Pseudo-atom definitions, one a line: kind in columns 6-8, the number n of
// defining atoms in columns 10-12, then n atom numbers from column 14, each
// 4 wide and followed by a blank.  Blank lines are skipped.  Pseudo atom k
// is recorded in IPSTYP(k), NPSDEF(k), IPSD(k) (its first entry of INDPSD)
// and INDPSD; after the file, pseudo atom k becomes atom NATM + k (NATMP :=
// NATM + NPSEUDO) with the residue of its first atom and the name PSDNAM
// (4 characters).
// Message 223 at MAXPSD pseudo atoms or MPSDATM atom entries, or when the
// atom arrays have no room, 299 for an atom number outside 1..NATM, 864 for
// an unreadable field; each ends the reading with what was read before the
// line.  Message 885 gives the count.  IERR (optional) is 0 when the whole
// file was read.
void RDPSEUDO(int IOUNIT, std::string_view FNAME, int NATM, int& NATMP, int& NPSEUDO, std::span<int> IPSTYP,
              std::span<int> NPSDEF, std::span<int> IPSD, std::span<int> INDPSD, int& NPSDATM, int MAXPSD,
              int MPSDATM, std::span<int> IRESATM, std::span<std::string> ATMNAM, std::string_view PSDNAM,
              int* IERR = nullptr);

}  // namespace READ_MODEL_MODULE
