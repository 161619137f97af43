// PROFILE_COMMON: the current sequence profile, sized by the profile
// commands through ALLOC_ROUTINES::AMAXPROFILE.
#pragma once

#include <string>

#include "support/farray.h"

namespace PROFILE_COMMON {
inline velk::FArray<int, 2> PROFILE;  // (positions, sequences)
// Per sequence.
inline velk::FArray<int, 1> IPROFILE;
inline velk::FArray<std::string, 1> CODE_PROFILE;
inline velk::FArray<std::string, 1> PROTTYP_PROFILE;
inline velk::FArray<int, 1> ITER_PROFILE;
inline velk::FArray<int, 1> I1RES_PROFILE, I2RES_PROFILE;
inline velk::FArray<int, 1> J1RES_PROFILE, J2RES_PROFILE;
inline velk::FArray<int, 1> NEQV_PROFILE;
inline velk::FArray<int, 1> NRES_PROFILE;
inline velk::FArray<float, 1> FID_PROFILE;
inline velk::FArray<double, 1> EVALUE_PROFILE;
}  // namespace PROFILE_COMMON
