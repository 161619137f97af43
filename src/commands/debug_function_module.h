// DEBUG_FUNCTION_MODULE: the debug_function command.  It checks the
// objective function's analytic gradient against numerical derivatives of
// its value (Ridders' extrapolation of central differences) for every
// coordinate of the selected atoms, and on request restraint by restraint.
// Its only output is messages in the log; coordinates, selections and
// settings are the same afterwards.
#pragma once

#include <span>

#include "routines/objective_function_routines.h"

namespace DEBUG_FUNCTION_MODULE {

// Checks the gradient: a coordinate is reported (618, 619, 620) when the
// relative error exceeds TR and the absolute difference exceeds TA; with
// detail each report is followed by the per-restraint report (threshold
// TA x F).  Restraint atom indices outside the model's atoms (real and
// pseudo) are reported (596) and the comparison is then not made.
void DEBUG_FUNCTION(float TA, float TR, float F, bool detail, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s);

// Numerical gradient: OPT_COMMON DVX, DVY, DVZ(1..NATMP) zeroed, then each
// selected atom's three derivatives.
void NDOBJFUNC(OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s);

// Derivative of the objective function by coordinate SEL (1 x, 2 y, 3 z) of
// atom IA, Ridders' method from initial step H; ERR the error estimate.  The
// coordinate is exactly the same on return.
float DFRIDR(int SEL, int IA, float H, float& ERR, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s);

// Coordinate SEL of atom IA; another selector gives message 235 and 0.
float GETVAL(int SEL, int IA);
// Sets coordinate SEL of atom IA to V; another selector gives message 235.
void PUTVAL(float V, int SEL, int IA);

// |A - B| / max(|A|, |B|); undefined (-999) when both are below 1e-15.
float FRCERR(float A, float B);

// The per-restraint report: for each selected restraint alone, the
// restraint's atoms' derivatives compared with threshold TH and relative
// tolerance TR (624, 625, 626).  NICSR and INDCSR are restored.
void DETDER(float TH, float TR, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s);

// OA(k) = A(IND(k)), OB(k) = B(IND(k)), OC(k) = C(IND(k)), k = 1..N.
void VCOPY4(std::span<const float> A, std::span<const float> B, std::span<const float> C, std::span<float> OA,
            std::span<float> OB, std::span<float> OC, std::span<const int> IND, int N);

}  // namespace DEBUG_FUNCTION_MODULE
