// FIT_ROUTINES: least-squares superposition of one structure onto another
// (optimal rotation by the quaternion eigenvector method), the fit drivers
// that pair atoms through an alignment and report RMS, distance RMS and
// per-position agreement, principal moments and the least-squares line.
//
// Structure 1 is the reference, structure 2 moves; the R (by columns) and T
// returned act as p' = R p + T on structure 2 and bring it onto structure 1.
// Arrays are spans addressed with the system's 1-based indices; residue and
// atom numbers held in arrays (ALN1, IATM1, IATMR1_1, ...) are 1-based.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "routines/algebra_routines.h"

namespace FIT_ROUTINES {

using ALGEBRA_ROUTINES::CIVec;
using ALGEBRA_ROUTINES::CMat3;
using ALGEBRA_ROUTINES::CRVec;
using ALGEBRA_ROUTINES::Mat3;
using ALGEBRA_ROUTINES::RVec;
using ALGEBRA_ROUTINES::Vec3;
using Names = std::span<const std::string>;
using CLVec = std::span<const bool>;

// The rotation that minimises sum |R p2 - p1|^2 for two centred sets;
// the identity for n <= 2.
void GETROT(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n, Mat3 R);

// Superposes set 2 onto set 1: (XO, YO, ZO) = R p2 + T; the inputs stay.
void LSQFIT(int n, CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, RVec XO, RVec YO, RVec ZO, Mat3 R,
            Vec3 T);

// RMS before, fit (when fit is true, else identity and a copy), RMS after.
void FITR(bool fit, CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, RVec XO, RVec YO, RVec ZO, int n,
          float& rms_before, float& rms_after, Mat3 R, Vec3 T, Vec3 C1, Vec3 C2);

// Fit on one representative atom per aligned residue pair (IATM1, IATM2).
void FIT2XYZ(bool fit, CRVec X1, CRVec Y1, CRVec Z1, RVec X2, RVec Y2, RVec Z2, CIVec IATM1, CIVec IATM2, int natm1,
             int natm2, int nres1, int nres2, float& rms_before, float& rms_after, Mat3 R, Vec3 T, Vec3 C1, Vec3 C2,
             float& drms, CIVec ALN1, CIVec ALN2, int naln, float& rms_cut, float& drms_cut, int& nrms, int& ndrms,
             float cut);

// Fit on atom pairs of aligned residues, with per-position mean distances
// DAVE(naln) and distance RMS DRMSPOS(naln) (-999 where not computed).
void FITXYZ(bool fit, CRVec X1, CRVec Y1, CRVec Z1, RVec X2, RVec Y2, RVec Z2, Names ATMNAM1, int natm1,
            Names ATMNAM2, int natm2, int nres1, int nres2, float& rms_before, float& rms_after, Mat3 R, Vec3 T,
            Vec3 C1, Vec3 C2, float& drms, CIVec ALN1, CIVec ALN2, int naln, CIVec IATMR1_1, CIVec IATMR1_2,
            RVec DAVE, RVec DRMSPOS, int& npairs, float rmscut, float drmscut, float dcut, float& rms_within,
            float& drms_within, int& nrms, int& ndrms, CLVec PICK1, bool pairmode, std::string_view repname,
            float repcut);

// Whether atom i of structure 1 (in residue ir1) and atom j of structure 2
// (in residue ir2) may form a fitting pair.
bool GOOD_POSITION(bool pairmode, CRVec X1, CRVec Y1, CRVec Z1, int natm1, CRVec X2, CRVec Y2, CRVec Z2, int natm2,
                   float paircut, int i, int j, Names ATMNAM1, Names ATMNAM2, CIVec IATMR1_1, int ir1,
                   CIVec IATMR1_2, int ir2, std::string_view repname, int nres1, int nres2, float repcut);

// Inertia tensor of unit masses about the origin.
void INERTIA(CRVec X, CRVec Y, CRVec Z, int n, Mat3 T);

// Least-squares line: direction DIR, end points ENDS(1..3), ENDS(4..6)
// (projections of the first and last point), centroid C; leaves the points
// centred.
void LSQLIN(RVec X, RVec Y, RVec Z, int n, Vec3 DIR, std::span<float, 6> ENDS, Vec3 C);

}  // namespace FIT_ROUTINES
