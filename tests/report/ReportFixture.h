#pragma once
// Shared set-up for the report tests: fits set by hand in the shared records.

#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Console.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace report_test {

// A screen row without its trailing blanks.
inline std::string Row(int row) {
  std::string s = ConRowText(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Points p = 1..n with x = y = ycalc = p and err 1.
inline void SetCountingPoints(int n) {
  DataSet.npts = static_cast<uint16_t>(n);
  for (int p = 1; p <= n; ++p) {
    DataSet.x[p] = DataSet.y[p] = DataSet.ycalc[p] = p;
    DataSet.err[p] = DataSet.variance[p] = 1;
  }
}

// A Powerseries fit with nterms terms, every coefficient 1 with error 0.1.
inline void SetPlainFit(int nterms) {
  DataFile.DataFileName = "PLAIN.DAT";
  FitSetup.Species = Species::Powerseries;
  FitSetup.SpeciesName = "Powerseries";
  FitSetup.FormulaText = "y = SUM a[i] * x^i";
  FitSetup.logfit = false;
  FitSetup.len = 1;
  FitSetup.nterms = nterms;
  FitSetup.maxterm = nterms - 1;
  for (int i = 0; i < nterms; ++i) {
    FitResult.a[i] = 1;
    FitResult.InverseMatrix[i][i] = 0.01;
  }
  FitResult.Chisq = 1;
  FitResult.dof = 5;
  PlotScale.xdecimals = 0;
  PlotScale.ydecimals = 0;
}

// The three-point Powerseries fit of the golden screen and record:
// a0 = 0.25 +/- 0.1, a1 = 1.5 +/- 0.02, chi-square 0.05 for 1 degree of freedom.
inline void SetThreePointFit() {
  DataFile.DataFileName = "TEST.DAT";
  FitSetup.Species = Species::Powerseries;
  FitSetup.SpeciesName = "Powerseries";
  FitSetup.FormulaText = "y = SUM a[i] * x^i";
  FitSetup.logfit = false;
  FitSetup.len = 2.5;
  FitSetup.nterms = 2;
  FitSetup.maxterm = 1;
  FitResult.a[0] = 0.25;
  FitResult.a[1] = 1.5;
  FitResult.InverseMatrix[0][0] = 0.01;
  FitResult.InverseMatrix[1][1] = 0.0004;
  FitResult.Chisq = 0.05;
  FitResult.dof = 1;
  const double x[] = {1, 2, 3}, y[] = {2.0, 4.1, 5.9}, yc[] = {2.05, 4.0, 5.95};
  DataSet.npts = 3;
  for (int p = 1; p <= 3; ++p) {
    DataSet.x[p] = x[p - 1];
    DataSet.y[p] = y[p - 1];
    DataSet.ycalc[p] = yc[p - 1];
    DataSet.err[p] = 0.1;
    DataSet.variance[p] = 0.01;
  }
  PlotScale.xdecimals = 1;
  PlotScale.ydecimals = 2;
}

}  // namespace report_test
