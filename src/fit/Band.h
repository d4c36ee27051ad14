#pragma once
// The uncertainty of the fitted curve: at any x, the standard error of the
// model's value from the covariance of its parameters,
//   sigma_f(x)^2 = g^T C g,  g = the gradient of the model in its parameters,
// to first order. For the linear families g is the basis values at x'; for
// the log-linear fits, f = exp(sum c_j x'^j), g_j = f x'^j with C the
// covariance of the c's as solved; for a refined fit (with or without its
// background) the gradient of its model in a0, a1 (a2) (b), with the
// covariance at the minimum.
//
// These read the last fit as FinishFit left it (the data set back in
// linear form), like the screens do.

#include <vector>

#include "fit/Engine.h"
#include "fit/Fit.h"
#include "fit/Formula.h"

// The most parameters a gradient has: a family's terms, or the user's formula's.
inline constexpr int kMaxGradient = kMaxTerms > kMaxFormulaParams ? kMaxTerms : kMaxFormulaParams;

// g^T C g for the n x n covariance c (rows kMaxTerms apart), in long double;
// NaN when negative (a covariance spoilt by rounding) or not a number.
double GradientVariance(const double* g, const double c[][kMaxTerms], int n);
// The user's formula at x with parameters p, and its exact gradient in them
// (g, p.size() values, from the formula on dual numbers).
double FormulaValueAndGradient(const Formula& f, const std::vector<double>& p, double x, double* g);
// sigma_f at x of the formula with the covariance cov of p (row by row).
double FormulaSigma(const Formula& f, const std::vector<double>& p, const std::vector<double>& cov, double x);
// The last fit's model in y units at x (the user's formula when it was
// fitted), and the number of its parameters with their gradient there in
// g (up to kMaxGradient values).
double FittedValue(double x, double* g, int& n);
double FittedValue(double x);
// sigma_f at x; NaN when the fit has no covariance (a refinement that did
// not converge) or the model is not defined there.
double FittedSigma(double x);

// The same for a fit as a value (the road's request and outcome), reading
// no shared record: a figure of it can be drawn on any thread.
double OutcomeValue(const FitRequest& request, const FitOutcome& outcome, double x, double* g, int& n);
double OutcomeValue(const FitRequest& request, const FitOutcome& outcome, double x);
double OutcomeSigma(const FitRequest& request, const FitOutcome& outcome, double x);
