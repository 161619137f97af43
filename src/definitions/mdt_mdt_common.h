// MDT_MDT_COMMON: the statistical tables of restraint derivation with their
// feature definitions, and the main-chain region map read at start-up.
#pragma once

#include <string>

#include "definitions/most_constants.h"
#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace MDT_MDT_COMMON {
namespace detail {
constexpr int NF = MOST_CONSTANTS::MAXFEAT;
constexpr int ND = MOST_CONSTANTS::MAXDIM;
constexpr int NBIN = 37;  // bins of a feature
constexpr int NDATA = 14;  // kinds of data
}  // namespace detail

inline velk::FArray<float, 1> RMDT = velk::fixed1<float>(MOST_CONSTANTS::MAXMDT);  // table values
inline int NFEAT = 0;
inline int NFEAT1 = 0;
inline int NELEMS = 0;
inline int NBINX = 0;

// Per known feature.
inline velk::FArray<int, 1> IFEAT = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> IKNOWN = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> IRESFEAT = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> ISYMM = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> ITSYMB = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> IDATFEAT = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> NDIMEN = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> NDECPL = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 1> NDATFIL = velk::fixed1<int>(detail::NF);
inline velk::FArray<int, 2> IDATFIL = velk::fixed2<int>(detail::NDATA, detail::NF);

// Per table dimension.
inline velk::FArray<int, 1> NBINS = velk::fixed1<int>(detail::ND);
inline velk::FArray<int, 1> NPRODP = velk::fixed1<int>(detail::ND);
inline velk::FArray<int, 1> INDI = velk::fixed1<int>(detail::ND);
inline velk::FArray<int, 1> IDMDT = velk::fixed1<int>(detail::ND);
inline velk::FArray<int, 1> I1MDT = velk::fixed1<int>(detail::ND);
inline velk::FArray<int, 1> I2MDT = velk::fixed1<int>(detail::ND);

inline velk::FArray<float, 2> RANG1 = velk::fixed2<float>(detail::NBIN, detail::NF);  // lower bin bounds
inline velk::FArray<float, 2> RANG2 = velk::fixed2<float>(detail::NBIN, detail::NF);  // upper bin bounds
inline velk::FArray<std::string, 2> SYMB1 = velk::fixed2<std::string>(detail::NBIN, detail::NF, 5);
inline velk::FArray<std::string, 2> SYMB2 = velk::fixed2<std::string>(detail::NBIN, detail::NF, 5);
inline velk::FArray<std::string, 1> FEATNAM = velk::fixed1<std::string>(detail::NF, 50);
inline velk::FArray<bool, 1> READIN = velk::fixed1<bool>(detail::NDATA);  // kinds of data read

inline int NRESFEAT = 0;
inline int NPROTS = 0;
inline int NPROTCMP = 0;
inline int NAPROTS = 0;
inline int NALNS = 0;
inline int IDSTYP1 = 0;
inline bool SYMMETRIC = false;
inline float PDELTA = 0.0f;
inline int IDELTA = 1;
inline float RNPOINTS = 0.0f;
inline std::string INIFILE = velk::blank_field(256);  // table set-up file

// Main-chain region map: region of each residue group and phi and psi bin.
inline velk::FArray<int, 3> IWILMOT = velk::fixed3<int>(
    RESIDUES_CONSTANTS::MWRESTYP, RESIDUES_CONSTANTS::MPHIPSI, RESIDUES_CONSTANTS::MPHIPSI);
inline int NMNCH2 = 0;
inline std::string MNCHCLS = velk::blank_field(64);
inline std::string FNWILMOT = velk::blank_field(256);

inline std::string MDTLIB = velk::blank_field(256);  // list file of statistical tables
inline velk::FArray<std::string, 1> MDTFILES = velk::fixed1<std::string>(20, 256);
inline int N_MDTFILES = 0;
}  // namespace MDT_MDT_COMMON
