#pragma once
// What the batch fit's output formats share (BatchReport.cpp, BatchCsv.cpp).

#include <string>

#include "report/BatchReport.h"

// y - ycalc, and that over err, each formed in extended precision.
double Residual(const BatchPoint& p);
double ResidualPerErr(const BatchPoint& p);
// chi-square per degree of freedom; NaN without one.
double PerDof(double chisq, int dof);
// Text and CSV: a real, or an empty field for a value that is not a
// finite number (the JSON's messages say why: BatchEmptyFields).
std::string FieldReal(double v);
// The points the fit left out: the outputs say more only when there are some.
int ExcludedPoints(const BatchFit& fit);
