// Readers of the older modelling libraries that the plotting program carries
// beside its start-up libraries: residue restraint topologies, standard
// residue coordinates and charges, restraint feature definitions, main-chain
// and side-chain conformation classes, interaction and Lennard-Jones
// parameters, residue dihedral classes, the phi/psi region map and
// pseudo-atom names; and two small computations on radii.
//
// Every reader opens its file with status "old" on input unit iu, reports on
// log unit iout, fills the tables its caller passes, and closes the unit.  A
// count beyond a limit, or a record that does not fit its format, ends the
// run with a message; no entry is ever stored beyond a limit.
//
// Table layouts (1-based):
//   ICNS(k, c, r), CNSATM(a, c, r)  descriptor integer k (mathematical form,
//                                   modality, feature type, physical group)
//                                   and atom name a of restraint c, residue r
//   XYZ(k, a, r), CHARGE(a, r)      coordinate k, charge of atom a, residue r
//   IMTH(k, m), IFEAT(f)            the integers of form m and of feature f
//   AMNCH(k, c), WMNCH(c, t)        value k of class c; weight of class c,
//                                   residue type t
//   VSDCH(c, l, t), WSDCH(c, t)     value of class c in list l (1 to 4) and
//                                   weight of class c, residue type t
//   IPAR(k, p), RPAR(k, p)          integers and reals of parameter record p
//   RLNRD(k, t)                     the two reals of atom type t
//   IDIH(k, d, t), NCLS(d, t)       the four integers and the class count of
//   V1/V2/V3(c, d, t)               dihedral d of residue type t; the three
//                                   per-class lists (V2, V3 angles)
//   WILMOT(i), IWILMOT(j, i)        line i of the map (36 letters); class
//                                   number of cell j of line i
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "routines/rdlib_routines.h"
#include "support/farray.h"

namespace READLIB {

using velk::FArray;

// Residue restraint topology: "RESI " records (name in columns 6-8) each
// followed by "BOND ", "THET " and "IMPH " records of atom-name pairs,
// triples and quadruples.
void RDRT(int iu, int iout, std::string_view file, FArray<std::string, 1>& RTRES, int& NRT, FArray<int, 1>& NCNS,
          FArray<int, 3>& ICNS, FArray<std::string, 3>& CNSATM, int mres, int mcnsres);
// Adds the atom-name groups of one record's text (columns 6-80) to the
// restraints of residue ires, each with the descriptor desc.
void RDRTLIN(int iout, std::string_view text, int ngrp, const std::array<int, 4>& desc, int ires,
             FArray<int, 1>& NCNS, FArray<int, 3>& ICNS, FArray<std::string, 3>& CNSATM, int mcnsres);

// Standard residues: a header "A3 2X I3" (name, atom count) per residue,
// then per atom "12X A4 14X 3F8.3 6X F8.3"; "*" in column 1 is a comment.
void READXYZ(int iu, int iout, std::string_view file, FArray<std::string, 1>& RESNAM, FArray<int, 1>& NATRES,
             FArray<std::string, 2>& ATMNAM, FArray<float, 3>& XYZ, int& NRES, int mres, int matres);
// The same layout, keeping the value of columns 61-68 as the atom's charge.
void RDCHRG(int iu, int iout, std::string_view file, FArray<std::string, 1>& RESNAM, FArray<int, 1>& NATRES,
            FArray<std::string, 2>& ATMNAM, FArray<float, 2>& CHARGE, int& NRES, int mres, int matres);

// Restraint feature definitions: three counts, then three blocks each after
// one header line.
void RDFEATS(int iu, int iout, std::string_view file, int& NMTHCNS, int& NFEATS, int& NPHYCNS,
             FArray<int, 2>& IMTH, FArray<int, 1>& IFEAT, FArray<std::string, 1>& PHYNAM, int mmthcns, int mfeats,
             int mphycns);

// Main-chain conformation classes: four reals per class and normalised
// class weights per residue type.
void RDMNCH(int iu, int iout, std::string_view file, int& NRESTYP, int& NMNCH, FArray<float, 2>& AMNCH,
            FArray<float, 2>& WMNCH, int mrestyp, int mmnch);
// Side-chain conformation classes: per residue type (in the order of the
// fixed residue table) four lists of per-class values, then the weights.
void RDSDCH(int iu, int iout, std::string_view file, int& NRESTYP, int& NSDCH, FArray<float, 3>& VSDCH,
            FArray<float, 2>& WSDCH, int mrestyp, int msdch);

// Interaction parameters: atom type names, then three blocks of parameter
// records stored one after another; IBLK holds where each block starts.
void RDIFP(int iu, int iout, std::string_view file, int& NTYP, FArray<std::string, 1>& TYPNAM,
           std::array<int, 3>& NBLK, std::array<int, 3>& IBLK, FArray<int, 2>& IPAR, FArray<float, 2>& RPAR,
           int mattyp, int mcnslib);
// Lennard-Jones parameters: two reals per atom type.
void RDLNRD(int iu, int iout, std::string_view file, int& NTYP, FArray<float, 2>& RLNRD, int mattyp);

// Residue dihedral classes: weights (V1) and two angle lists (V2, V3) per
// dihedral; angles are stored in radians unless inrad says the file holds
// radians already.
void RDRDIH(int iu, int iout, std::string_view file, bool inrad, int& NRESTYP, FArray<int, 1>& NDIH,
            FArray<int, 3>& IDIH, FArray<int, 2>& NCLS, FArray<float, 3>& V1, FArray<float, 3>& V2,
            FArray<float, 3>& V3, int mrestyp, int maxrdih, int maxdopt);
// Side-chain dihedral classes, the same layout after a different header.
void RD2SDCH(int iu, int iout, std::string_view file, bool inrad, int& NRESTYP, FArray<int, 1>& NDIH,
             FArray<int, 3>& IDIH, FArray<int, 2>& NCLS, FArray<float, 3>& V1, FArray<float, 3>& V2,
             FArray<float, 3>& V3, int mrestyp, int mscrot, int maxchi);

// The phi/psi region map: 36 lines of 36 cell letters.
void RDWILMOT(int iu, int iout, std::string_view file, FArray<std::string, 1>& WILMOT, FArray<int, 2>& IWILMOT);

// Pseudo-atom names: a count, then one name per record.
void RDPSDLIB(int iu, int iout, std::string_view file, FArray<std::string, 1>& NAMES, int& N, int mpsdalib);

// scaled(i) := scale * radii(i); largest := twice the largest scaled radius
// (-2 for n = 0): the main program's computation, argument for argument.
using RDLIB_ROUTINES::SCALVDW;

// Lennard-Jones coefficients of every pair of the n types from radii R,
// polarizabilities P and electron counts E by the Slater-Kirkwood formula,
// divided by the dielectric value e: A(i, j) repulsion, B(i, j) dispersion,
// so that A / r^12 - B / r^6 is lowest at r = R(i) + R(j).  Nothing is
// written when e <= 1e-6.  ld is the leading dimension of A and B.
void GETLNRD(float e, std::span<const float> R, std::span<const float> P, std::span<const float> E, int n, int ld,
             FArray<float, 2>& A, FArray<float, 2>& B);

}  // namespace READLIB
