#pragma once
// The user's own model on the fit road of the shared records: when the
// last fit is of the user's formula, ModelValue (the plot's curve, ycalc,
// the chi-square) is that formula at the fitted parameters. The fit itself
// (fit/ModelFit.h) is a value with no globals; this record only says which
// model the screens and the batch output show.

#include <optional>
#include <string>
#include <vector>

#include "fit/Formula.h"
#include "fit/ModelFit.h"

struct UserModelRecord {
  bool shown = false;              // the last fit is of the user's formula: ModelValue is it at p
  std::optional<Formula> formula;  // the formula, as compiled
  std::vector<double> p;           // the parameters, by the formula's numbering
  ModelOutcome outcome;            // what its fit came to
};

extern UserModelRecord UserModel;
// The record back to its state at start-up: no user model shown.
void ResetUserModel();
// The formula at x with the record's parameters.
double UserModelValue(double x);
