// One fit of the user's own model, for scripts/nist-table: the NIST
// nonlinear regression problems as whole processes, until the batch fit
// carries the model. Reads "x y" pairs from standard input (unit weights),
// fits FORMULA from the starts NAME=VALUE,... (or "-" for none) and prints
// the status, then one line a parameter: name, value, standard deviation
// scaled by sqrt(chisq/dof), then chisq.
//   bench_nist_fit FORMULA STARTS < DATA

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "fit/ModelFit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_nist_fit FORMULA STARTS|- < DATA\n");
    return 2;
  }
  FormulaError error;
  const std::optional<Formula> f = ParseFormula(argv[1], &error);
  if (!f) {
    std::fprintf(stderr, "%s\n", FormulaErrorText(argv[1], error).c_str());
    return 2;
  }
  std::vector<double> x, y, err;
  std::string line;
  while (std::getline(std::cin, line)) {
    double a, b, c = 1;
    const int got = std::sscanf(line.c_str(), "%lf %lf %lf", &a, &b, &c);
    if (got >= 2) x.push_back(a), y.push_back(b), err.push_back(got == 3 ? c : 1);
  }
  ModelProblem pr;
  pr.formula = &*f;
  pr.npts = static_cast<int>(x.size());
  pr.x = x.data(), pr.y = y.data(), pr.err = err.data();
  pr.params.resize(f->names.size());
  const std::string starts = argv[2];
  size_t at = 0;
  while (starts != "-" && at < starts.size()) {
    size_t end = starts.find(',', at);
    if (end == std::string::npos) end = starts.size();
    const std::string item = starts.substr(at, end - at);
    const size_t eq = item.find('=');
    const int i = FormulaParam(*f, item.substr(0, eq));
    if (i >= 0) pr.params[i].has_start = true, pr.params[i].start = std::strtod(item.c_str() + eq + 1, nullptr);
    at = end + 1;
  }
  const ModelOutcome out = FitModel(pr);
  const double scale = out.dof > 0 ? std::sqrt(out.chisq / out.dof) : 0;
  std::printf("status %d %s\niterations %d scanned %d\n", static_cast<int>(out.status), ModelStatusText(out.status),
              out.iterations, out.scanned);
  for (size_t i = 0; i < f->names.size(); ++i)
    std::printf("%s %.17g %.17g\n", f->names[i].c_str(), out.p[i], out.dp[i] * scale);
  std::printf("chisq %.17g\n", out.chisq);
  return out.status == ModelStatus::Converged ? 0 : 5;
}
