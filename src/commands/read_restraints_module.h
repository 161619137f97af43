// Restraint-file services: the completion of cubic-spline restraints, whose
// files carry the tabulated values but not the spline's second derivatives.
#pragma once

#include <span>

#include "commands/spline_restraints_module.h"

namespace READ_RESTRAINTS_MODULE {

// Completes one restraint of form 10 (cubic spline) with modality n whose
// parameters P(1..6+n) are (scale, lower end, upper end, spacing, slope at
// the lower end, slope at the upper end, n values): P(7+n..6+2n) := the
// second derivatives of the natural spline through the values, P(5) and
// P(6) := its slopes at P(2) and P(3); the store's parameter count nprm
// grows by n and the restraint's parameter count npar becomes ncomplete.
// Any other form changes nothing.  The caller guarantees n >= 2, a spacing
// above 0 and room for 6 + 2n values in P; a list without that room is
// left unchanged.  A dihedral (feature type feat 3) whose grid spans one
// full turn with equal end values gets the periodic spline instead, so that
// its value and slope agree across 180 degrees.
void TOSPL(std::span<float> P, int ncomplete, int form, int& nprm, int n, int& npar, int feat = 0);

}  // namespace READ_RESTRAINTS_MODULE

#include <string>
#include <string_view>

namespace READ_RESTRAINTS_MODULE {

// True when the first 80 characters of the file's first line contain "USER"
// (the user layout); false for an empty or unreadable file.
bool RSRTYP(int IU, std::string_view FNAME);

// First pseudo atom k with NPSDEF(k) = n whose defining atoms are LIST(1..n)
// in that order; 0 when none.
int IFNDPSD(std::span<const int> LIST, int n, int NPSEUDO, std::span<const int> NPSDEF, std::span<const int> IPSD,
            std::span<const int> INDPSD);

// What a counting pass found beyond the "R" lines: the atom indices and the
// parameters (after spline completion) that the reading pass will store, so
// that the store can be sized from the file's own counts.
struct RsrCounts {
  int atoms = 0;
  int parameters = 0;
};

// The native reader.  Records (first character): "V" header (VELKORAN5 sets
// spline completion), "R" descriptor(7) atoms parameters, "E" pair, "P"
// pseudo atom; blank, empty and "#" lines are skipped.  A restraint whose
// atom or parameter count is negative or beyond the per-restraint room (32
// atoms, 1024 parameters), or with an atom index outside 1..NATM+MAXPSD
// (1.. when NATM < 1), is refused with message 943 and not stored.  A
// record for which there is no room (message 223) is not stored either.
void RDCSR2(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<int> INDATM, std::span<float> PCSR,
            int& NCSR, int& NPRMCNS, int& NATMCNS, std::span<int> IATM, std::span<int> IPCSR, int MATMCNS,
            int MPRMCNS, int MAXCNS, int NMTHCNS, int NFEATS, int NPHYCNS, std::span<int> IEXCL, int MAXEXCL,
            int& NEXCL, int& NPSEUDO, std::span<int> IPSTYP, int& NPSDATM, std::span<int> IPSD,
            std::span<int> NPSDEF, std::span<int> INDPSD, std::span<int> IATPSD, int MAXPSD, int MAXPSDATM,
            bool add, bool counting, int NATM, RsrCounts* counts = nullptr);

// The user reader: "R" lines with the atoms named by identifiers (words
// 8 + p .. 7 + p + a, "#" in the atom name for any digit); "E" and "P" lines
// are skipped, any other line stops the reading (message 305).  A restraint
// with an identifier that names no atom (message 306) is not stored; one of
// several atoms stands for a gravity-centre pseudo atom, reused or appended.
void RDCSR1(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<int> INDATM, std::span<float> PCSR,
            int& NCSR, int& NPRMCNS, int& NATMCNS, std::span<int> IATM, std::span<int> IPCSR, int MATMCNS,
            int MPRMCNS, int MAXCNS, int NMTHCNS, int NFEATS, int NPHYCNS, int& NEXCL, int& NPSEUDO,
            std::span<int> IPSTYP, int& NPSDATM, std::span<int> IPSD, std::span<int> NPSDEF, std::span<int> INDPSD,
            std::span<int> IATPSD, int MAXPSD, int MAXPSDATM, bool add, bool counting,
            std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES,
            std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM, RsrCounts* counts = nullptr);

// The command routine on the state modules: RSRTYP picks the reader, the
// counting pass only counts (into counts), the reading pass appends the new
// restraints to the selection and reports message 304.
void READ_RESTRAINTS(int IU, std::string_view FNAME, bool add, bool counting, RsrCounts* counts = nullptr);

}  // namespace READ_RESTRAINTS_MODULE
