// FIT_ROUTINES: model curves fitted to plot-table columns: the seventeen
// named models, the request check CHKPRM, the evaluation of a fitted model
// into the table (GETY, GETY2), the Levenberg-Marquardt least-squares
// engine with central-difference derivatives (LSQFIT and its steps), the
// fit report WRRES, and the fit commands ACT53 (FITMOD) and ACT72 (FITMOD2).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace FIT_ROUTINES {

// A model: y from the point's independent values X (NX of them), the NPRM
// parameters A (A[0] is parameter 1).
using Model = float (*)(std::span<const float> X, int NX, std::span<const float> A, int NPRM);

struct ModelInfo {
  const char* name;
  Model fn;
  int nx;    // independent variables the model reads
  int nprm;  // fixed parameter count; 0: the number of initial values
  int block; // the initial values must be a multiple of this (0: fixed count)
  const char* title;
  const char* formula;
};
// The model table, in its order (model k is MODELS[k - 1]).
inline constexpr int NMODELS = 17;
const ModelInfo& MODEL(int k);
// Number of the first model whose name is the word (whole-word match of the
// upper-cased word in the name); a blank word is model 1; 0 when none.
int FIND_MODEL(std::string_view word);

float FITLJ1(std::span<const float> X, int NX, std::span<const float> A, int NPRM);
float FITPOWER(std::span<const float> X, int NX, std::span<const float> A, int NPRM);
float FITNORMAL(std::span<const float> X, int NX, std::span<const float> A, int NPRM);
float FITPOLY(std::span<const float> X, int NX, std::span<const float> A, int NPRM);

// Derivatives of the model at the point x by the parameters i whose
// ia(i) is not 0, by central differences (the others are left as they
// are); A is restored after each step.
void DFUNCM(std::span<const float> x, int nx, std::span<float> A, int nprm, std::span<float> dyda, Model fn,
            std::span<const int> ia);
// The model's value y at x and its derivatives as DFUNCM.
void MODDER(std::span<const float> x, int nx, std::span<float> A, int nprm, float& y, std::span<float> dyda, Model fn,
            std::span<const int> ia);

// Checks a fit request; nidx becomes 0 when the list is longer than nprm.
void CHKPRM(int ninit, int nprm, int& nidx, int nxmodel, int nxgiven);

// Results of one fit.
struct FitResult {
  float chisq = 0.0f, alamda = 0.0f, q = 0.0f, varmul = 0.0f, dof = 0.0f;
  int ncalls = 0;
  std::vector<float> covar;  // nprm x nprm, by columns
};
// Fits model fn to the npnt points (row i of X holds its values at
// X[(i-1)*ldx ...]).  sig: the standard deviations (set to 1 when sigflag
// is false).  list: the varied parameters (filled with 1..nprm when empty).
// False, with the reason in the log and an error status, when the normal
// equations are singular: the fit then has no result.
bool LSQFIT(std::span<const float> X, int nx, int ldx, std::span<const float> Y, std::span<float> sig, int npnt,
            std::span<const float> init, std::span<float> A, std::vector<int>& list, int nprm, Model fn,
            float tolabs, float tolrel, bool sigflag, float alamax, int maxit, FitResult& r);
// The model at every point (or on the grid from xmin to xmax with ngrid
// points, which becomes npnt) into Y.
void GETY(std::span<float> X, int ldx, std::span<const float> A, int nprm, Model fn, std::span<float> Y, int& npnt,
          float xmin, float xmax, int ngrid, bool grid);
void GETY2(std::span<float> X, int ldx, std::span<const float> A, int nprm, Model fn, std::span<float> Y, int& npnt,
           float x0, float y0, float x1, float y1, int ngrid, bool grid);
// The fit report in the log.
void WRRES(const ModelInfo& m, int npnt, int nprm, const std::vector<int>& list, std::span<const float> init,
           std::span<const float> A, const FitResult& r, float alamax, int nx, bool sigflag);

void ACT53();
void ACT72();

}  // namespace FIT_ROUTINES
