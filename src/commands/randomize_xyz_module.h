// Random displacement of selected atoms, or random placement in a cube.
#pragma once

#include <span>
#include <string>

namespace RANDOMIZE_XYZ_MODULE {

// Moves the atoms IND(1..nsel): with d > 0 each coordinate is shifted by a
// uniform amount in [-e, e), e = min(d, 0.5) for atoms of ring residues
// (TYR PHE TRP HIS HSD HSE HSP) and d otherwise; with d < 0 each coordinate
// is drawn anew in [-|d|, |d|).  A shift passes over atoms without
// coordinates (x = -999), which draw no numbers.  A zero d changes nothing (message 499).
// Numbers come from RAN3(seed), x, y, z in turn for each atom.
void RANDOMIZE_XYZ(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, std::span<const int> IND,
                   int nsel, float d, int& seed, std::span<const std::string> RESNAM, int NRES,
                   std::span<const int> IRESATM);

}  // namespace RANDOMIZE_XYZ_MODULE
