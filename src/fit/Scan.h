#pragma once
// Exact tail probabilities and the term scan: fits of one family with a
// range of numbers of terms, compared by the F-test, and the number of
// terms the scan suggests. Pure numerics (Boost.Math), no screens.

#include <cstdint>
#include <string>
#include <vector>

#include "fit/Fit.h"

// The exact upper tail of the chi-square distribution with dof degrees of
// freedom at chisq: P(X >= chisq). NaN when dof < 1 or chisq is not a
// finite number >= 0.
double ChisqUpperTail(double chisq, int dof);
// The upper tail of the F distribution with d1 and d2 degrees of freedom
// at f: P(F >= f). 1 for f <= 0, 0 for f = +inf; NaN when d1 or d2 < 1 or
// f is NaN.
double FUpperTail(double f, int d1, int d2);

// The confidence level shown everywhere: ConfidenceLevel where it is within
// kShownLevelTolerance of ChisqUpperTail, else the exact tail (and
// ConfidenceLevel itself when the tail is NaN).
inline constexpr double kShownLevelTolerance = 5e-4;
double ShownConfidenceLevel(double chisq, int dof);

inline constexpr double kScanSignificance = 0.05;

struct TermScanRow {
  int nterms = 0;          // number of terms of this fit
  bool failed = false;     // no fit with these terms: the inversion failed, or the result was refused
  std::string refusal;     // why the result was refused (not a number, no peak); empty when the inversion failed
  std::string reason;      // why there is no fit, in words (the refusal, or why the matrix is singular)
  uint8_t solve = SolverClassic;  // the solve that gave the fit
  double condition = 0;    // the condition of its normal matrix
  std::string warning;     // its ill-condition warning, or the remedy for a rank lost to rounding; empty when none
  double chisq = 0;        // chi-square of the fit
  int dof = 0;             // degrees of freedom, npts - nterms
  double conflevel = 0;    // confidence level as the results screen shows it
  double upper_tail = 0;   // exact chi-square upper tail
  // The F-test against the nearest fit with fewer terms before it in the
  // scan: F = ((chisq_prev - chisq) / (nterms - nterms_prev)) / (chisq / dof).
  bool has_f = false;      // there is such a fit (and both fits succeeded)
  int f_terms_added = 0;   // nterms - nterms_prev (1 unless a fit between failed)
  double f = 0;            // the F statistic
  double f_p = 0;          // P(F >= f): small when the added terms are needed
};

// Fills has_f, f_terms_added, f and f_p of every row from the chi-squares.
void ComputeFTests(std::vector<TermScanRow>& rows);

// The suggested number of terms: the smallest n whose fit succeeded, whose
// exact chi-square upper tail is at least 0.05, and beyond which no later fit of the
// scan has an F-test probability below 0.05 (no added term is significant).
// When no fit reaches a confidence level of 0.05, the smallest n beyond
// which no added term is significant, and reached_cl is false. 0 when
// every fit failed.
int SuggestTerms(const std::vector<TermScanRow>& rows, bool& reached_cl);
