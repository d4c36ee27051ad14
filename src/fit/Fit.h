#pragma once
// The fitting engine: basis functions, the weighted least-squares solve,
// model values and chi-square, the log-linear forms and the confidence
// level. Pure numerics: only the progress lines go to the console.
//
// Owners: FitSetup is written by the set-up dialogues (the catalog, the x
// range and the terms in session/); FitResult by the engine (SolveFit,
// ComputeChisq) and FinishFit, with one exception: the fudge redraw puts
// the ln y coefficients lna back into a. FitWorkspace is the engine's alone.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Data.h"

// The families of the catalog, in its order.
enum class Species : uint8_t {
  Powerseries = 0, Sines = 1, Cosines = 2, Fourier = 3, Oddsines = 4,
  Tchebychev = 5, Legendre = 6, Bessels = 7, Exponential = 8, Gaussian = 9,
};
inline constexpr int kSpeciesCount = 10;
inline constexpr Species kAllSpecies[kSpeciesCount] = {
    Species::Powerseries, Species::Sines,    Species::Cosines, Species::Fourier,     Species::Oddsines,
    Species::Tchebychev,  Species::Legendre, Species::Bessels, Species::Exponential, Species::Gaussian,
};
// A family's place in the catalog, 0..9, as tables are indexed.
inline constexpr int SpeciesIndex(Species s) { return static_cast<int>(s); }

inline constexpr int kMaxTerms = 12;

// Which solve SolveFit uses (--solver): the normal equations when they can
// be trusted, else the orthogonal one; always the normal equations; always
// the orthogonal one.
enum SolverKind : uint8_t { SolverAuto = 0, SolverClassic = 1, SolverQR = 2 };

// A solve is trusted when its coefficients' estimated relative error is
// at most this: the five digits that the coefficients are shown with.
inline constexpr double kTrustedError = 1e-5;
// The largest condition of the normal matrix (scaled to unit diagonal) for
// which the classic solve is kept: its error is about the condition times
// the rounding of a double, 1.1e-16 (or times the residual check, when that
// is larger), so 1e10 leaves 1.1e-6: the five shown digits and one to spare
// for the elimination's growth with the number of terms.
inline constexpr double kClassicConditionLimit = 1e10;
inline constexpr long double kTwoPi = 6.283185307179586476925286766559L;

struct FitSetupRecord {
  ::Species Species = ::Species::Powerseries;  // the family
  std::string SpeciesName;        // its catalog name, up to 14 characters
  std::string FormulaText;        // its one-line formula, up to 80 characters
  bool logfit = false;            // Exponential or Gaussian: fitted on ln y
  double len = 1;                 // scale of the mapping x' = (x - xmin)/len + xequivmin
  double xequivmin = 0;           // argument value at xmin
  double xequivmax = 1;           // argument value at xmax
  double cycles = 1;              // periods over the x range (trigonometric families)
  int nterms = 2;                 // number of terms, 2..12
  int maxterm = 1;                // nterms - 1
  bool refine = false;            // --refine: the Exponential and the Gaussian refined in y units
  bool background = false;        // --background: with a constant background term fitted too
  uint8_t solver = SolverAuto;    // the solve asked for on the command line
};

struct FitResultRecord {
  double a[kMaxTerms] = {};                       // coefficients
  double InverseMatrix[kMaxTerms][kMaxTerms] = {};  // covariance of the coefficients
  bool MatrixFailed = false;  // the last solve gave no fit: singular, or a result refused
  double Chisq = 0;                               // weighted sum of squared residuals
  int16_t dof = 0;                                // npts - nterms
  double da[kMaxTerms] = {};                      // standard error of each coefficient
  double relerr[kMaxTerms] = {};                  // error in percent of the coefficient
  double conflevel = 0;                           // confidence level of the fit
  // Log-linear fits: the coefficients of the polynomial in ln y as solved,
  // kept when a[] becomes the family's parameters; the fudge redraw draws them.
  double lna[kMaxTerms] = {};
  uint8_t solve = SolverClassic;                  // the solve that gave a and InverseMatrix
  // The orthogonal solve's errors from its scaled covariance: used where a
  // diagonal element of InverseMatrix fell below the doubles' normal range.
  double scaled_da[kMaxTerms] = {};
  double condition = 0;    // 1-norm condition of the normal matrix scaled to unit diagonal
  double residual = 0;     // componentwise relative residual of the normal equations at a
  double errorbound = 0;   // estimated relative error of the coefficients
  std::string refusal;     // why the last solve gave no fit (a result that is not a number)
  std::string warning;     // the ill-condition warning of the last solve (or of its failure); empty when trusted
};

using BasisRow = std::array<double, kMaxTerms>;

extern FitSetupRecord FitSetup;
extern FitResultRecord FitResult;
// The fit's scratch: the basis tables, the matrices and the weights of the
// solve, and every array the size of the points, sized when a fit needs
// it. The session's operations use the one record FitWorkspace; the fit
// road (fit/Engine.h) takes any, so that fits on two threads each have
// their own. Its values between operations mean nothing to anyone else
// (the tests read them to check the engine).
struct FitWorkspaceRecord {
  double ChebT[kMaxTerms] = {};   // Chebyshev T_0..T_n of the last FillChebyshev
  double LegP[kMaxTerms] = {};    // Legendre P_0..P_n of the last FillLegendre
  double BesJ[kMaxTerms] = {};    // Bessel J_0..J_n of the last FillBessel
  // One row of basis values per point slot, index 1..npts (slot 0 unused);
  // grows only, reused by every precalculation (the session's).
  std::vector<BasisRow> BasisTable;
  // The same for the points of one fit on the road (Fit, SolveTerms),
  // filled once for its solve, coefficients and ycalc.
  std::vector<BasisRow> fit_rows;
  double NormalMatrix[kMaxTerms][kMaxTerms] = {};   // the normal equations of the last solve
  double AugmentMatrix[kMaxTerms][kMaxTerms] = {};  // the inversion's working copy
  // The normal matrix as built (the elimination works on NormalMatrix in
  // place) and b[j] = sum_k y_k phi_j(x_k) / variance_k, for the condition
  // estimate and the residual check of the solve.
  double BuiltMatrix[kMaxTerms][kMaxTerms] = {};
  long double NormalRhs[kMaxTerms] = {};
  // The last solve's coefficients and covariance, put back when a solve fails.
  double SavedA[kMaxTerms] = {};
  double SavedInverse[kMaxTerms][kMaxTerms] = {};
  // Per point, sized at run time:
  std::vector<double> column, column_before;   // two basis columns of the coefficient step
  std::vector<double> weighted_y;              // y / variance of every point, for the coefficient step
  // The orthogonal solve's weighted design and ordinates, column by column
  // (overwritten by the Householder vectors and Q^T b): as pairs of
  // doubles, or as long doubles where a pair cannot hold a value (fit/Accurate.cpp).
  std::vector<double> qr_split;
  std::vector<long double> qr_design;
  std::vector<double> mapped;                  // x' of every point (the rank remedy)
  std::vector<double> log_y, log_err, log_variance;  // the log form of the points
  std::vector<double> back_err;                      // the errors the linear form restores
};
extern FitWorkspaceRecord FitWorkspace;

// Each record back to its state at start-up.
void ResetFitSetup();
void ResetFitResult();
void ResetFitWorkspace();

// The basis argument of a raw abscissa: x' = (x - xmin)/len + xequivmin,
// formed in extended precision and held as a double.
double MappedArgument(double x);
double BasisValue(double x, uint16_t j);
void FillChebyshev(double x, uint16_t n);
void FillLegendre(double x, uint16_t n);
void FillBessel(double x, uint16_t n);

void PrecalculateBasis();
void SolveFit();
void InvertNormalMatrix();

// The accurate solve and the checks of every fit (fit/Accurate.cpp).
enum class QRStatus : uint8_t { Solved, RankDeficient, NotFinite };
// Householder QR with unit column scaling, in long double, of the weighted
// problem for terms 0..maxterm. Solved: a, InverseMatrix, condition,
// errorbound and solve written; otherwise nothing is written.
QRStatus SolveFitQR();
// ||D N D||_1 ||D^-1 N^-1 D^-1||_1, D = diag(N[i][i])^-1/2; HUGE_VAL when not a number.
double NormalCondition(const double normal[kMaxTerms][kMaxTerms], const double inverse[kMaxTerms][kMaxTerms],
                       int last);
// max_i |N a - b|_i / (|N| |a| + |b|)_i, in long double; HUGE_VAL when not a number.
double NormalResidual(const double normal[kMaxTerms][kMaxTerms], const long double* rhs, const double* a, int last);
// After the orthogonal solve found the problem rank-deficient: the remedy,
// when the basis is polynomials in x' with more distinct x' than terms (a
// rank lost to rounding, not a singular problem), else empty.
std::string RankWarning();
// The warning line for a fit whose error bound exceeds kTrustedError, else empty.
std::string ConditionWarning();
// After ComputeChisq: a fit with a coefficient, an error or chi-square that
// is not a finite number, or a Gaussian without a peak, is refused: the
// reason is written on the console and kept in refusal, MatrixFailed is set.
void CheckFit();
const char* SolverName(uint8_t solver);
// The terms step's solve: SolveFit, then (when it gave coefficients)
// ComputeChisq and CheckFit, as one stage of the fit road; false when
// MatrixFailed is set.
bool SolveAndCheckFit();

double ModelValue(double x);
void ComputeChisq();

void ToLogForm();
void FromLogForm();
// Both keep the ln y coefficients in lna before a[] and da[] become the
// family's parameters and their errors.
void ExponentialParameters();
void GaussianParameters();
// Finishes an accepted fit (a log-linear one back in linear form): the
// errors da, the Exponential or Gaussian parameters, the percent errors
// relerr, ycalc and Chisq in y units and the confidence level. Run once
// per solve, by the driver; the screens and the record only format.
void FinishFit();

double ConfidenceLevel(double chisq, int dof);
