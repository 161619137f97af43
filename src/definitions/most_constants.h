// Fixed table sizes of the model, pseudo-atom, symmetry, hash, schedule and
// statistical-library tables.  A reader that finds its table full names the
// constant in its message.
#pragma once

namespace MOST_CONSTANTS {
constexpr int MAXSEG = 60;     // segments of a model or an alignment entry
constexpr int MAXSS = 50;      // disulfide bridges of a model
constexpr int MAXPSD = 200;    // pseudo atoms
constexpr int MPSDATM = 600;   // defining atoms of all pseudo atoms
constexpr int MAXPSDATM = 600; // the same limit under its second name
constexpr int MPSDSV = 800;    // saved values of the pseudo-atom computation
constexpr int MSEGSYM = 100;   // symmetry segment entries
constexpr int MAXBCK = 4;      // pairs per bucket of the atom-pair hash
constexpr int MAXSCH = 50;     // schedule steps
constexpr int MAX_MDTFILES = 10;  // statistical table files in the list
constexpr int MAXAMOD = 8;     // models of the model-sigma library
constexpr int MAXNA = 50;      // first table dimension of the model-sigma library
constexpr int MAXNX = 10;      // second table dimension of the model-sigma library

// Fixed inner sizes without a name of their own in messages.
constexpr int NSELECT = 3;     // atom and residue selections
constexpr int MBONDED = 5;     // bonded neighbours kept per atom
constexpr int MMEMKIND = 6;    // kinds of remembered structure data per entry
constexpr int MAXFEAT = 78;    // known statistical features
constexpr int MAXDIM = 16;     // dimensions of a statistical table
constexpr int MAXMDT = 70000;  // values of a statistical table
}  // namespace MOST_CONSTANTS
