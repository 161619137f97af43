// Reader of the force-field parameter library: a text file of sections
// (BOND, ANGL/THET, DIHE/PHI, IMPR/IMPH, NBON/NONB, MRFP, MODE/VEL5, NBFI,
// HBON, END) whose data lines give bond, angle, dihedral and improper rows
// keyed by atom-type names, non-bonded minima by atom type, and restraint
// rows keyed by atom types (MRFP) or atom classes (MODE).
#pragma once

#include <string>
#include <string_view>

#include "support/farray.h"

namespace READ_PARAMETERS_MODULE {

// Reads the parameter library `fname` on `unit` (status "OLD").  With
// `append` false every table is emptied first; with it true rows are added
// after those present.  In the counting pass (`counting` true) only the
// MODE rows are counted, into NACSR, NATTACNS and NPRMACNS, so that the
// caller can size the atom-class restraint tables; the filling pass stores
// every row and ends with message 232 (the six row counts).  The fixed
// tables have the capacities of CHARMM_CONSTANTS; MAXACNS, MATTACNS and
// MPRMACNS are those of the atom-class restraint tables.  GRPATM(1..NGRPATM)
// are the atom-class names that MODE rows name.  Messages carry the tag
// "rdparf".
void READ_PARAMETERS(int unit, std::string_view fname, bool append,
                     int& NBNDPF, velk::FArray<std::string, 2>& BNDPF, velk::FArray<float, 1>& FBNDPF,
                     velk::FArray<float, 1>& ABNDPF,
                     int& NANGPF, velk::FArray<std::string, 2>& ANGPF, velk::FArray<float, 1>& FANGPF,
                     velk::FArray<float, 1>& AANGPF,
                     int& NDIHPF, velk::FArray<std::string, 2>& DIHPF, velk::FArray<float, 1>& FDIHPF,
                     velk::FArray<int, 1>& IDIHPF, velk::FArray<float, 1>& ADIHPF,
                     int& NIMPPF, velk::FArray<std::string, 2>& IMPPF, velk::FArray<float, 1>& FIMPPF,
                     velk::FArray<int, 1>& IIMPPF, velk::FArray<float, 1>& AIMPPF,
                     velk::FArray<float, 1>& EMINAT, velk::FArray<float, 1>& RMINAT,
                     velk::FArray<float, 1>& EMINAT2, velk::FArray<float, 1>& RMINAT2,
                     int& NMODPF, velk::FArray<int, 2>& ITMFP, velk::FArray<int, 1>& IAMFP, int& NAMFP,
                     velk::FArray<std::string, 1>& AMFP, velk::FArray<int, 1>& IPMFP, int& NPMFP,
                     velk::FArray<float, 1>& PMFP,
                     int& NACSR, velk::FArray<int, 2>& ITACSR, velk::FArray<int, 1>& IATT, int& NATTACNS,
                     velk::FArray<int, 1>& INDATT, velk::FArray<int, 1>& IPACSR, int& NPRMACNS,
                     velk::FArray<float, 1>& PACSR, velk::FArray<int, 1>& IARSR, velk::FArray<int, 2>& IARSR2,
                     int MAXACNS, int MATTACNS, int MPRMACNS,
                     const velk::FArray<std::string, 1>& GRPATM, int NGRPATM, bool counting);

}  // namespace READ_PARAMETERS_MODULE
