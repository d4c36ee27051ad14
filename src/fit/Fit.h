#pragma once
// The fitting engine: basis functions, the weighted least-squares solve,
// model values and chi-square, the log-linear forms and the confidence
// level. Pure numerics: only the progress lines go to the console.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
};

struct FitResultRecord {
  double a[kMaxTerms] = {};                       // coefficients
  double InverseMatrix[kMaxTerms][kMaxTerms] = {};  // covariance of the coefficients
  bool MatrixFailed = false;                      // the last inversion met a pivot too small
  double Chisq = 0;                               // weighted sum of squared residuals
  int16_t dof = 0;                                // npts - nterms
  double da[kMaxTerms] = {};                      // standard error of each coefficient
  double relerr[kMaxTerms] = {};                  // error in percent of the coefficient
  double conflevel = 0;                           // confidence level of the fit
  // Log-linear fits: the coefficients of the polynomial in ln y as solved,
  // kept when a[] becomes the family's parameters; the fudge redraw draws them.
  double lna[kMaxTerms] = {};
};

using BasisRow = std::array<double, kMaxTerms>;

extern FitSetupRecord FitSetup;
extern FitResultRecord FitResult;
extern double ChebT[kMaxTerms];   // Chebyshev T_0..T_n of the last FillChebyshev
extern double LegP[kMaxTerms];    // Legendre P_0..P_n of the last FillLegendre
extern double BesJ[kMaxTerms];    // Bessel J_0..J_n of the last FillBessel
// One row of basis values per point slot, index 1..npts (slot 0 unused);
// grows only, reused by every precalculation.
extern std::vector<BasisRow> BasisTable;
extern double NormalMatrix[kMaxTerms][kMaxTerms];
extern double AugmentMatrix[kMaxTerms][kMaxTerms];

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

double ConfidenceLevel(double chisq, int16_t dof);
