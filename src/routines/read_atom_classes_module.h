// The atom-class library: named classes of residue-and-atom name pairs.
#pragma once

#include <string>

#include "support/farray.h"

namespace READ_ATOM_CLASSES_MODULE {

// Reads the atom-class library fname on unit.  mode < 0 only counts the
// class lines ("ATMGRP") into NGRPATM and the member lines ("ATOM" and two
// blanks) into NATTMOD; otherwise the classes and members are stored too: a
// class or member beyond MGRPATM or MATTMOD is reported (message 223) and
// skipped, and so are the members of a class that was not stored.
void READ_ATOM_CLASSES(int unit, velk::FArray<std::string, 1>& GRPATM, int MGRPATM, int& NGRPATM,
                       velk::FArray<std::string, 1>& ATTMOD, int MATTMOD, int& NATTMOD,
                       velk::FArray<int, 1>& IATTMOD, velk::FArray<int, 1>& IATMGRP, int mode,
                       const std::string& fname);

}  // namespace READ_ATOM_CLASSES_MODULE

#include <span>
#include <string_view>

// The atom-class lookups of the residue and atom routines, kept with the
// atom-class library they read (ATMCLS_COMMON).
namespace ATOM_RESIDUE_ROUTINES {

// Class of the atom atmnam of residue resnam: the class of the first member
// "resnam:atmnam" of ATMCLS_COMMON; 0 when there is none (message 286 unless
// the residue is written as HETATM or the atom is a hydrogen).
int IATMCLS(std::string_view resnam, std::string_view atmnam);

// Classes of all atoms of a model into IATTA(1..NATM): each atom by its
// residue's name; then the atoms of both residues of every disulfide pair
// ISS(1..2, k), k = 1..NSS, by the residue name "CSS".
void ATMCLS(std::span<const std::string> RESNAM, std::span<const std::string> ATMNAM, int NATM, int NRES,
            std::span<const int> IRESATM, int NSS, std::span<const int> IATMR1, const velk::FArray<int, 2>& ISS,
            std::span<int> IATTA);

}  // namespace ATOM_RESIDUE_ROUTINES
