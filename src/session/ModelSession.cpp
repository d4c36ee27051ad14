// The user's own model in a session: the fit of the catalog's row U on the
// data set, into the shared records the plot, the verdict, the results
// screen and the printed record read.

#include <cmath>
#include <string>
#include <vector>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Scan.h"
#include "fit/UserModel.h"
#include "platform/Platform.h"
#include "session/Session.h"

namespace {

constexpr int kFailure_ms = 2000;  // the pause after a fit that found no minimum
constexpr size_t kScreenColumns = 80;

// A line written on lines of the screen's width, broken between words.
void WriteWrapped(std::string text) {
  while (text.size() >= kScreenColumns) {
    const size_t space = text.rfind(' ', kScreenColumns - 1);
    if (space == std::string::npos || space == 0) break;
    ConWriteLn(std::string_view(text).substr(0, space));
    text.erase(0, space + 1);
  }
  ConWriteLn(text);
}

}  // namespace

bool FitUserModelInSession() {
  UserModel = UserModelRecord{};
  UserModel.formula = ParseFormula(ModelRequest.text);
  if (!UserModel.formula) return false;  // the entry point let only a formula that parses through
  const Formula& f = *UserModel.formula;
  const int n = DataSet.npts;
  std::vector<double> x(DataSet.x + 1, DataSet.x + 1 + n), y(DataSet.y + 1, DataSet.y + 1 + n),
      err(DataSet.err + 1, DataSet.err + 1 + n);
  ModelProblem pr;
  pr.formula = &f;
  pr.npts = n;
  pr.x = x.data(), pr.y = y.data(), pr.err = err.data();
  pr.params = ModelRequest.settings;
  pr.params.resize(f.names.size());
  const ModelOutcome out = FitModel(pr);
  if (out.status != ModelStatus::Converged) {
    std::string why = std::string("The fit of your model failed: ") + ModelStatusText(out.status);
    if (out.status == ModelStatus::Singular) why += " (" + f.names[out.culprit] + ")";
    WriteWrapped(why);
    ConWriteLn(out.status == ModelStatus::TooFewPoints ? "Too few points for its parameters."
               : out.status == ModelStatus::Singular   ? "Fix it (--fix) or take it out of the formula, and try again."
                                                       : "Give starts or bounds (--start, --bounds) and try again.");
    Beep();
    Pause(kFailure_ms);
    return false;
  }
  UserModel.p = out.p;
  UserModel.outcome = out;
  UserModel.shown = true;
  FitSetup.logfit = false;
  // The results screen lists the parameters one a line, two a line beyond ten.
  const int lines = out.nparams > 10 ? (out.nparams + 1) / 2 : out.nparams;
  FitSetup.nterms = lines;
  FitSetup.maxterm = lines - 1;
  FitResult.dof = static_cast<int16_t>(out.dof);
  ComputeChisq();
  FitResult.conflevel = ShownConfidenceLevel(FitResult.Chisq, FitResult.dof);
  FitResult.warning.clear();
  for (int i = 0; i < out.nparams; ++i)
    if (out.at_bound[i]) FitResult.warning += (FitResult.warning.empty() ? "" : " ") + f.names[i] + " is held at a bound.";
  return true;
}
