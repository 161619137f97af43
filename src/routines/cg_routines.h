// CG_ROUTINES: the conjugate-gradient minimiser of the objective function
// over the selected atoms' coordinates (Shanno and Phua's conjugate-gradient
// method with Beale restarts, Powell's restart test and a cubic
// interpolation line search), its step clamp, convergence test and
// atomic-shift measure, and the writer of optimisation statistics lines
// (unit 18) and PDB snapshots that molecular dynamics shares.
#pragma once

#include <span>
#include <string>

#include "routines/objective_function_routines.h"

namespace CG_ROUTINES {

// a clamped to [-1e9, 1e9]; not a number gives -1e9.
float ALFFUN(float a);
// a <= b; false when either is not a number.
bool CONVERGENCE(float a, float b);
// Largest and mean displacement of the listed atoms from (XO, YO, ZO);
// stot := stot + smax.
void MOVSIZ(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const float> XO, std::span<const float> YO, std::span<const float> ZO,
            std::span<const int> list, int n, float& smax, float& savg, float& stot);

// A coordinate-shaped vector: x, y and z arrays over the model's atoms
// (atom i at [i-1]).  The vector routines below work on the listed atoms
// only (list holds 1-based atom numbers, n of them); the other entries are
// neither read nor written.  Their sums are accumulated in extended
// precision, one sum per axis, added x, y, z and stored as a float.
struct Coords {
  std::span<float> x, y, z;
};
// b = -a.
void VCOPY3(const Coords& a, const Coords& b, std::span<const int> list, int n);
// The sum of a.b.
float SPROD(const Coords& a, const Coords& b, std::span<const int> list, int n);
// The sum of (a - b).c.
float SPROD3(const Coords& a, const Coords& b, const Coords& c, std::span<const int> list, int n);
// c = a - b.
void VSUB(const Coords& a, const Coords& b, const Coords& c, std::span<const int> list, int n);
// c = a + s b.
void VADD(const Coords& a, const Coords& b, const Coords& c, float s, std::span<const int> list, int n);
// d = s1 a + s2 b + s3 c.
void VADD2(float s1, const Coords& a, float s2, const Coords& b, float s3, const Coords& c, const Coords& d,
           std::span<const int> list, int n);
// c = c + s1 a + s2 b.
void VADD3(float s1, const Coords& a, float s2, const Coords& b, const Coords& c, std::span<const int> list, int n);
// y = g - gb; gb := h y + u1 ry + u2 rd; u4 = the sum of y.(new gb).
void VADD4(float h, const Coords& g, const Coords& gb, const Coords& ry, const Coords& rd, float u1, float u2,
           float& u4, std::span<const int> list, int n);
// a = s a.
void SPROD4(float s, const Coords& a, std::span<const int> list, int n);

// Where and how often an optimisation writes its statistics lines and
// snapshots (script variables in brackets).
struct StatsOutput {
  std::string options;     // output options (string 38): REPORT_PDB switches snapshots on
  int interval = 0;        // lines every this many iterations (integer 50); <= 0 none
  int ID2 = 1;             // second number of the snapshot names (integer 3)
  std::string root;        // file-name root (string 4)
  std::string file_id;     // file-name identifier (string 6)
  std::string file_ext;    // file-name extension (string 17)
  std::string directory;   // output directory (string 18)
  bool all_atoms = false;  // snapshots hold every atom, else the selected ones (logical 61)
  bool noter = false;      // no TER records in the snapshots (logical 75)
};

// Writes one statistics line on unit 18 (2I7, F16.5, 2F8.4, G16.5, F16.5,
// F9.2, F16.5) when the iteration is a multiple of the interval (at the
// closing: when it is not, so the last state is written once), and with
// REPORT_PDB in the options a PDB snapshot of the model on unit 14 named
// <root><id or ".B"><iteration/interval><ID2><ext>.  ekin and temp are 0 in
// minimisation; etot is the total energy.
void WRDEB(const StatsOutput& out, bool closing, int iter, int nevals, float energy, float gsq, float ekin,
           float temp, float etot, float shiftavr, float shiftmax);

// Minimises the objective function over MODEL_COMMON::INDATS(1..NATMS(1)).
// status: 0 converged (largest shift <= min_atom_shift or a vanishing
// gradient), 1 more than max_evals evaluations, 3 error status or an
// ascent direction.  Sets OPT_COMMON ITER(1), ITER(2), ENERG1, ENERG2,
// SHIFTMAX, SHIFTAVR and SHIFTTOT.  The atoms end at the better of the
// last trial point and the start of the last line search.
// Statistics lines and snapshots go through WRDEB with out.
void CONMIN(int& status, int max_evals, float min_atom_shift, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s,
            const StatsOutput& out = {});

}  // namespace CG_ROUTINES
