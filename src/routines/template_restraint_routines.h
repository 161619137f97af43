// Kernels of the restraints derived from aligned templates: template weights
// from global identity or local similarity, class weights from per-template
// class probabilities, polynomial standard deviations of template distances,
// class probabilities looked up in a statistical table, and the builders that
// append a multi-component restraint to the store (RESTR_COMMON) and thin its
// components afterwards.
//
// Template feature table F(j, c): one row per contributing template, in
// alignment entry order; columns 1 distance, 2 mean accessibility, 3 global
// identity (fraction), 4 mean of columns 6 and 7, 5 local similarity, 6 and
// 7 gap distances of the two residues.  Class probability table P(j, k):
// the same rows, one column per class (at most MAXCLS).
#pragma once

#include <span>

#include "routines/mdt_routines.h"
#include "support/farray.h"

namespace RESTRAINT_ROUTINES {

constexpr int MAXCLS = 50;   // classes of one restrained quantity
constexpr int NFCOL = 16;    // columns of the template feature table

// w(i) from identities x(i) (3.264654 x^2 + x), normalised to sum 1;
// negative weights become 0 (message 395); a sum below 1e-5 leaves the
// weights as they are (message 396).
void WGHTS1(std::span<const float> x, std::span<float> w, int n);
// w(i) = exp(-4.983197 x^1.799637) + 0.033123 from local similarities.
void WGHTS1L(std::span<const float> x, std::span<float> w, int n);
// W(k) = sum_j t(j) P(j, k), k = 1..N; the library weights W0 when n < 1.
void WEIGHTS2(std::span<float> W, std::span<const float> t, const velk::FArray<float, 2>& P, int n,
              std::span<const float> W0, int N);
// Polynomial of degree up to 4 in x(1..NX) with coefficients c(1..NA)
// (constant, linear, then quadratic, cubic, quartic products i <= j <= ...).
// A count that fits none of the totals gives message 908 and the value of
// the coefficients present.
float STDEV(std::span<const float> x, int NX, std::span<const float> c, int NA);

// Coefficients of the distance deviations: scale pair and gap triple.
struct SD_COEFFICIENTS {
  float a[2] = {1.0f, 1.0f};
  float b[3] = {0.0f, 0.0f, 0.0f};
};
// S(o + i), i = 1..n, from rows 1..n of F with deviation model m (1 to 7,
// SIGMA_COMMON); every value at least 0.001.  False, with message 235, for
// a model number outside 1..7: no deviation is then delivered.
bool STDEVS(const velk::FArray<float, 2>& F, std::span<float> S, int o, int n, int m, const SD_COEFFICIENTS& sd);
// True when some a(i) <= d.
bool ACCEPT2(std::span<const float> a, int n, float d);
// Row j of P: the class probabilities of the statistical table (its last
// feature is the class) for one template residue context, restricted to
// the classes whose acceptance weight q(k) is at least 1e-6 (classes beyond
// q are not accepted) and normalised (messages 389 to 393).  nseq:
// alignment entries; igroup: the residue grouping of the table.
void GETPDF(const MDT_ROUTINES::MDT_POINT& point, int nseq, int igroup, std::span<const float> q,
            velk::FArray<float, 2>& P, int j);

// Thinning of n Gaussians held as prm = (W(1..n), M(1..n), S(1..n)) with
// descriptor desc (7 fields): equal components merge, components of weight
// at most 1e-4, below c times the largest weight or of undefined mean go;
// the survivors are renormalised, a single one becomes harmonic.
void CMPRCSR(std::span<int> desc, std::span<float> prm, int nold, float c);
// The same for bivariate Gaussians (form 9), without merging; a single
// component stays form 9.
void CMPRCSR2(std::span<int> desc, std::span<float> prm, int nold, float c);
// Thins the store's newest restraint and removes it when no component is
// left; kept tells which.
void RMBASIS(float c, bool& kept);
// Where the templates agree on a distance, the sum of their Gaussians is
// one bell: when the store's newest restraint is a distance restraint of
// several Gaussians whose means all lie within `spread` times its smallest
// deviation of each other, it becomes one harmonic term centred on the
// sum's peak (the minimum of its energy), with the deviation of the
// energy's curvature there but no wider than the whole sum (its second
// moment about its mean).  A harmonic term
// costs a fraction of a sum of Gaussians to evaluate; where the templates
// disagree, the Gaussians stay, one for each template's distance.  True
// when the restraint was merged.
bool MERGE_AGREEING(float spread);

// Dihedral restraint of residue i on dihedral type d with N classes (form
// 4): class weights from the n template rows (or W0), library means A and
// deviations S.  False when it was not stored (message 223).
bool ADDCC1(int d, int group, bool local, std::span<const float> W0, std::span<const float> A,
            std::span<const float> S, int N, int i, const velk::FArray<float, 2>& F, int n,
            const velk::FArray<float, 2>& P, int NBINX);
// Distance restraint between atoms a and b from n >= 1 template rows: one
// Gaussian per template, or harmonic for one.  False when it was not
// stored (message 223, or an undefined deviation model).
bool ADDCC2(int group, bool local, int model, int a, int b, const velk::FArray<float, 2>& F, int n,
            const SD_COEFFICIENTS& sd);
// Phi/psi restraint of residue i (form 9, feature 4, 8 atoms, 6N
// parameters): AM(k, 1..2), SM(k, 1..2) mean and deviation pairs of class
// k, R(k) correlations.
bool ADDCC3(int d1, int d2, int group, bool local, std::span<const float> W0, const velk::FArray<float, 2>& AM,
            const velk::FArray<float, 2>& SM, std::span<const float> R, int N, int i,
            const velk::FArray<float, 2>& F, int n, const velk::FArray<float, 2>& P, int NBINX);

}  // namespace RESTRAINT_ROUTINES
