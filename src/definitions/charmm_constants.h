// Fixed sizes of the force-field parameter and radius libraries.
#pragma once

namespace CHARMM_CONSTANTS {
constexpr int MATTYP = 170;    // atom types
constexpr int MAXMOD = 11;     // radius sets (and topology models)
constexpr int MBNDPF = 250;    // bond parameters
constexpr int MANGPF = 600;    // angle parameters
constexpr int MDIHPF = 700;    // dihedral parameters (also names the full improper table)
constexpr int MMODPF = 300;    // restraint entries of the parameter file
constexpr int MATMMPF = 900;   // atom types of those entries
constexpr int MPRMMPF = 24000; // parameters of those entries

// Fixed inner size without a name of its own in messages.
constexpr int MIMPPF = 200;    // improper parameters
}  // namespace CHARMM_CONSTANTS
