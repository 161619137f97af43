// PARAM_COMMON: the force-field parameter library, keyed by atom types
// (four characters each), and the restraint entries of the parameter file.
#pragma once

#include <string>

#include "definitions/charmm_constants.h"
#include "definitions/restraint_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace PARAM_COMMON {
using namespace CHARMM_CONSTANTS;

inline int NBNDPF = 0;
inline velk::FArray<std::string, 2> BNDPF = velk::fixed2<std::string>(2, MBNDPF, 4);
inline velk::FArray<float, 1> FBNDPF = velk::fixed1<float>(MBNDPF);  // force constant
inline velk::FArray<float, 1> ABNDPF = velk::fixed1<float>(MBNDPF);  // equilibrium length

inline int NANGPF = 0;
inline velk::FArray<std::string, 2> ANGPF = velk::fixed2<std::string>(3, MANGPF, 4);
inline velk::FArray<float, 1> FANGPF = velk::fixed1<float>(MANGPF);
inline velk::FArray<float, 1> AANGPF = velk::fixed1<float>(MANGPF);

inline int NDIHPF = 0;
inline velk::FArray<std::string, 2> DIHPF = velk::fixed2<std::string>(4, MDIHPF, 4);
inline velk::FArray<float, 1> FDIHPF = velk::fixed1<float>(MDIHPF);  // force constant
inline velk::FArray<int, 1> IDIHPF = velk::fixed1<int>(MDIHPF);      // multiplicity
inline velk::FArray<float, 1> ADIHPF = velk::fixed1<float>(MDIHPF);  // phase

inline int NIMPPF = 0;
inline velk::FArray<std::string, 2> IMPPF = velk::fixed2<std::string>(4, MIMPPF, 4);
inline velk::FArray<float, 1> FIMPPF = velk::fixed1<float>(MIMPPF);
inline velk::FArray<int, 1> IIMPPF = velk::fixed1<int>(MDIHPF);
inline velk::FArray<float, 1> AIMPPF = velk::fixed1<float>(MIMPPF);

inline velk::FArray<float, 1> EMINAT = velk::fixed1<float>(MATTYP);   // non-bonded well depth
inline velk::FArray<float, 1> RMINAT = velk::fixed1<float>(MATTYP);   // minimum-energy distance
inline velk::FArray<float, 1> EMINAT2 = velk::fixed1<float>(MATTYP);  // the same for 1-4 pairs
inline velk::FArray<float, 1> RMINAT2 = velk::fixed1<float>(MATTYP);

inline int NMODPF = 0;  // restraint entries of the parameter file
inline velk::FArray<int, 2> ITMFP = velk::fixed2<int>(RESTRAINT_CONSTANTS::NCSRDESC, MMODPF);
inline velk::FArray<int, 1> IAMFP = velk::fixed1<int>(MMODPF);  // start of each entry's atom types in AMFP
inline velk::FArray<std::string, 1> AMFP = velk::fixed1<std::string>(MATMMPF, 4);
inline int NAMFP = 0;
inline velk::FArray<int, 1> IPMFP = velk::fixed1<int>(MMODPF);  // start of each entry's parameters in PMFP
inline velk::FArray<float, 1> PMFP = velk::fixed1<float>(MPRMMPF);
inline int NPMFP = 0;
}  // namespace PARAM_COMMON
