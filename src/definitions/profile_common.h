// PROFILE_COMMON: the current sequence profile, sized by the profile
// commands through ALLOC_ROUTINES::AMAXPROFILE.  Row 1 is the query; a cell
// holds a residue-type index (1..20 amino acids, the gap type for a gap).
#pragma once

#include <string>

#include "routines/alloc_routines.h"
#include "support/farray.h"

namespace PROFILE_COMMON {
inline int MPOS_PROFILE = 0;  // allocated positions (first dimension of PROFILE)
inline int MSEQ_PROFILE = 0;  // allocated sequences
inline int NPOS_PROFILE = 0;  // positions in use
inline int NSEQ_PROFILE = 0;  // sequences in use
inline velk::FArray<int, 2> PROFILE;  // (positions, sequences)
// Per sequence.
inline velk::FArray<int, 1> IPROFILE;  // index in the sequence database, 0 when none
inline velk::FArray<std::string, 1> CODE_PROFILE{40};
inline velk::FArray<std::string, 1> PROTTYP_PROFILE{1};  // "S" sequence, "X" structure
inline velk::FArray<int, 1> ITER_PROFILE;
inline velk::FArray<int, 1> I1RES_PROFILE, I2RES_PROFILE;  // profile positions covered
inline velk::FArray<int, 1> J1RES_PROFILE, J2RES_PROFILE;  // residues covered
inline velk::FArray<int, 1> NEQV_PROFILE;
inline velk::FArray<int, 1> NRES_PROFILE;
inline velk::FArray<float, 1> FID_PROFILE;      // identity to row 1, percent
inline velk::FArray<double, 1> EVALUE_PROFILE;  // E-value with which the sequence joined
}  // namespace PROFILE_COMMON

namespace velk {

// One profile record passed whole to the profile routines: the four counts
// and the thirteen arrays, by reference.  The current profile is one such
// record; the profile-profile scan keeps records of its own of this shape.
struct ProfileRef {
  int& NPOS;
  int& MPOS;
  int& NSEQ;
  int& MSEQ;
  FArray<int, 1>& IPROFILE;
  FArray<int, 2>& PROFILE;
  FArray<std::string, 1>& CODE;
  FArray<std::string, 1>& PROTTYP;
  FArray<int, 1>& ITER;
  FArray<int, 1>& I1RES;
  FArray<int, 1>& I2RES;
  FArray<int, 1>& J1RES;
  FArray<int, 1>& J2RES;
  FArray<int, 1>& NEQV;
  FArray<int, 1>& NRES;
  FArray<float, 1>& FID;
  FArray<double, 1>& EVALUE;
};

// A profile record that owns its arrays (element lengths 40 and 1).
struct ProfileStore {
  int NPOS = 0, MPOS = 0, NSEQ = 0, MSEQ = 0;
  FArray<int, 1> IPROFILE;
  FArray<int, 2> PROFILE;
  FArray<std::string, 1> CODE{40};
  FArray<std::string, 1> PROTTYP{1};
  FArray<int, 1> ITER, I1RES, I2RES, J1RES, J2RES, NEQV, NRES;
  FArray<float, 1> FID;
  FArray<double, 1> EVALUE;
  ProfileRef ref() {
    return {NPOS, MPOS, NSEQ, MSEQ, IPROFILE, PROFILE, CODE, PROTTYP, ITER, I1RES, I2RES, J1RES, J2RES,
            NEQV, NRES, FID, EVALUE};
  }
};

// The record of PROFILE_COMMON, with the element lengths the profile
// commands give its text arrays (40 and 1).
inline ProfileRef current_profile() {
  using namespace PROFILE_COMMON;
  CODE_PROFILE.set_text_length(40);
  PROTTYP_PROFILE.set_text_length(1);
  return {NPOS_PROFILE, MPOS_PROFILE, NSEQ_PROFILE, MSEQ_PROFILE, IPROFILE, PROFILE, CODE_PROFILE,
          PROTTYP_PROFILE, ITER_PROFILE, I1RES_PROFILE, I2RES_PROFILE, J1RES_PROFILE, J2RES_PROFILE,
          NEQV_PROFILE, NRES_PROFILE, FID_PROFILE, EVALUE_PROFILE};
}

// ALLOC_ROUTINES::AMAXPROFILE on the record with its capacities MPOS, MSEQ.
inline void resize_profile(int report, ProfileRef p) {
  ALLOC_ROUTINES::AMAXPROFILE(report, p.MPOS, p.MSEQ, p.IPROFILE, p.PROFILE, p.CODE, p.PROTTYP, p.ITER, p.I1RES,
                              p.I2RES, p.J1RES, p.J2RES, p.NEQV, p.NRES, p.FID, p.EVALUE);
}

}  // namespace velk
