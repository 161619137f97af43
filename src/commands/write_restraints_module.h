// WRITE_RESTRAINTS_MODULE: the restraint-file writers (native layout with
// atom indices, user layout with atom identifiers) and their number-form test.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace WRITE_RESTRAINTS_MODULE {

// True when any of X(1..N) is 100000.0 or more, or -10000.0 or less.
bool BIGNUMB(std::span<const float> X, int N);

// The native writer: header, one "R" line per selected restraint (a spline
// restraint without its second derivatives), "E" and "P" lines.
void WRCSRS2(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<const int> INDATM,
             std::span<const float> PCSR, int NCSR, std::span<const int> IATM, std::span<const int> IPCSR,
             int NATMCNS, int NPRMCNS, std::span<const int> INDCSR, int NICSR, std::span<const int> IEXCL,
             int NEXCL, int NPSEUDO, std::span<const int> IPSTYP, int NPSDATM, std::span<const int> IPSD,
             std::span<const int> NPSDEF, std::span<const int> INDPSD, std::span<const int> IATPSD);

// The user writer: the same with atom identifiers in place of indices (the
// "E" and "P" lines keep indices).
void WRCSRS1(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<const int> INDATM,
             std::span<const float> PCSR, int NCSR, std::span<const int> IATM, std::span<const int> IPCSR,
             int NATMCNS, int NPRMCNS, std::span<const int> INDCSR, int NICSR, std::span<const int> IEXCL,
             int NEXCL, int NPSEUDO, std::span<const int> IPSTYP, int NPSDATM, std::span<const int> IPSD,
             std::span<const int> NPSDEF, std::span<const int> INDPSD, std::span<const int> IATPSD,
             std::span<const std::string> ATMNAM, std::span<const std::string> RESNUM,
             std::span<const int> IRESATM, std::span<const std::string> CHAIN, int NATM, int NRES);

// The command routine on the state modules: the user layout when the layout
// word holds the word USER, else the native layout.
void WRITE_RESTRAINTS(int IU, std::string_view FNAME, std::string_view layout);

}  // namespace WRITE_RESTRAINTS_MODULE
