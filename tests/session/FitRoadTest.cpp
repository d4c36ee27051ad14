// The fit road against the session's operations: for every family, solve
// and option, Fit on a value gives the numbers the terms step and FinishFit
// leave in the shared records, bit for bit; two workspaces used in turn
// give what each gives alone; two threads fitting files at once give what
// one fit after the other gives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "data/Data.h"
#include "data/Scale.h"
#include "fit/Engine.h"
#include "fit/Families.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "session/Batch.h"
#include "session/Session.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

namespace {

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
  Species species;
  int nterms;     // of the family's formula, without a background
  uint8_t solver;
  bool refine = false, background = false;
};

std::string Name(const Case& c) {
  return std::string(TraitsOf(c.species).name) + " " + std::to_string(c.nterms) + " solver " +
         std::to_string(c.solver) + (c.refine ? " refine" : "") + (c.background ? " background" : "");
}

// Irregular points, sorted by x, with y above 0 for the log forms: a peak
// on a slope, so that every family has something to fit and no fit is exact.
std::vector<TestPoint> PointsFor(Species species) {
  std::vector<TestPoint> p;
  for (int k = 0; k < 40; ++k) {
    const double x = 1.5 + 0.37 * k + 0.01 * std::sin(3.1 * k);
    double y = 2 + 0.3 * x + 5 * std::exp(-(x - 8) * (x - 8) / 6) + 0.2 * std::sin(2.3 * k);
    if (species == Species::Exponential) y = 40 * std::exp(-x / 4) * (1 + 0.03 * std::sin(1.7 * k));
    if (species == Species::Gaussian) y = 0.5 + 30 * std::exp(-(x - 8) * (x - 8) / 8) * (1 + 0.04 * std::sin(2.1 * k));
    p.push_back({x, y, 0.1 + 0.05 * std::fabs(std::cos(1.3 * k)) * y});
  }
  return p;
}

FitRequest RequestFor(const Case& c) {
  FitRequest q;
  q.Species = c.species;
  q.xmin = PlotScale.xmin;
  q.xmax = PlotScale.xmax;
  q.solver = c.solver;
  q.refine = c.refine;
  q.background = c.background;
  q.nterms = c.nterms + (BackgroundOf(q) ? 1 : 0);
  SetDefaultMapping(q, false, 0, 0, false, 0);
  return q;
}

// The terms step and the finish on the shared records, as the session runs them.
void SessionFit(const Case& c, const FitRequest& q) {
  FitSetup.Species = c.species;
  FitSetup.solver = c.solver;
  FitSetup.refine = c.refine;
  FitSetup.background = c.background;
  FitSetup.logfit = LogFitOf(q);
  FitSetup.xequivmin = q.xequivmin;
  FitSetup.xequivmax = q.xequivmax;
  FitSetup.cycles = q.cycles;
  if (FitSetup.logfit) ToLogForm();
  MapRange();
  PrecalculateBasis();
  FitSetup.nterms = q.nterms;
  FitSetup.maxterm = q.nterms - 1;
  FitResult.dof = static_cast<int16_t>(DataSet.npts - q.nterms);
  if (BackgroundFitChosen()) {
    ASSERT_TRUE(FitWithBackground());
  } else {
    SolveFit();
    ASSERT_FALSE(FitResult.MatrixFailed);
    ComputeChisq();
    CheckFit();
    ASSERT_FALSE(FitResult.MatrixFailed);
    RefineLogLinearFit();
  }
  if (FitSetup.logfit) FromLogForm();
  FinishFit();
}

TEST(Fit, GivesTheSessionsNumbersBitForBitForEveryFamilyAndSolve) {
  std::vector<Case> cases;
  for (const FamilyTraits& f : kFamilies) {
    const int n = f.fixed_terms > 0 ? f.fixed_terms : 6;
    for (uint8_t solver : {SolverAuto, SolverClassic, SolverQR}) cases.push_back({f.Species, n, solver});
  }
  cases.push_back({Species::Powerseries, 12, SolverAuto});  // the condition sends it to the orthogonal solve
  for (Species s : {Species::Exponential, Species::Gaussian}) {
    cases.push_back({s, TraitsOf(s).fixed_terms, SolverAuto, true, false});
    cases.push_back({s, TraitsOf(s).fixed_terms, SolverAuto, true, true});
  }
  for (const Case& c : cases) {
    const std::string where = Name(c);
    ResetAll();
    const std::vector<TestPoint> pts = PointsFor(c.species);
    UsePoints(pts);
    ComputePlotLimits();
    const FitRequest q = RequestFor(c);
    // The road on its own copy of the points, as loaded.
    std::vector<double> x, y, err, variance;
    for (int k = 1; k <= DataSet.npts; ++k) {
      x.push_back(DataSet.x[k]);
      y.push_back(DataSet.y[k]);
      err.push_back(DataSet.err[k]);
      variance.push_back(DataSet.variance[k]);
    }
    FitWorkspaceRecord ws;
    const FitOutcome out = Fit(Points{x, y, err, variance}, q, ws, nullptr);
    SessionFit(c, q);
    if (HasFatalFailure()) return;
    ASSERT_EQ(out.status, FitStatus::Fitted) << where;
    EXPECT_EQ(out.solve, FitResult.solve) << where;
    // The cases reach the paths they are for.
    if (c.solver != SolverAuto && !c.background) {
      EXPECT_EQ(out.solve, c.solver) << where;
    }
    if (c.refine) {
      EXPECT_TRUE(out.refine_tried && out.refine_shown) << where;
    }
    for (int i = 0; i < q.nterms; ++i) {
      EXPECT_TRUE(Same(out.a[i], FitResult.a[i])) << where << " a" << i << " " << out.a[i] << " " << FitResult.a[i];
      EXPECT_TRUE(Same(out.da[i], FitResult.da[i])) << where << " da" << i;
      EXPECT_TRUE(Same(out.relerr[i], FitResult.relerr[i])) << where << " relerr" << i;
      if (!out.background) {
        for (int j = 0; j < q.nterms; ++j)
          EXPECT_TRUE(Same(out.cov[i][j], FitResult.InverseMatrix[i][j])) << where << " cov " << i << "," << j;
      }
      if (out.logfit) {
        EXPECT_TRUE(Same(out.coef[i], FitResult.lna[i])) << where << " c" << i;
      }
    }
    EXPECT_TRUE(Same(out.chisq, FitResult.Chisq)) << where << " " << out.chisq << " " << FitResult.Chisq;
    EXPECT_TRUE(Same(out.conflevel, FitResult.conflevel)) << where;
    EXPECT_EQ(out.dof, FitResult.dof) << where;
    for (int k = 1; k <= DataSet.npts; ++k) {
      EXPECT_TRUE(Same(out.ycalc[k - 1], DataSet.ycalc[k])) << where << " ycalc " << k;
      // The log form restores the errors with its own rounding, in the data set and on the road.
      if (out.logfit) {
        EXPECT_TRUE(Same(out.back_err[k - 1], DataSet.err[k])) << where << " err " << k;
      }
    }
    // The caller's points are as they were: the log form lives in the workspace.
    for (size_t k = 0; k < pts.size(); ++k) EXPECT_TRUE(Same(y[k], pts[k].y)) << where;
  }
}

TEST(Fit, TwoWorkspacesInTurnGiveWhatEachGivesAlone) {
  // Given a Gaussian and a twelve-term power series (solved by QR), each
  // fitted once in a fresh workspace.
  ResetAll();
  const std::vector<TestPoint> a = PointsFor(Species::Gaussian), b = PointsFor(Species::Powerseries);
  auto columns = [](const std::vector<TestPoint>& p, std::vector<double> (&c)[4]) {
    for (const TestPoint& t : p) {
      c[0].push_back(t.x);
      c[1].push_back(t.y);
      c[2].push_back(t.err);
      c[3].push_back(t.err * t.err);
    }
  };
  std::vector<double> ca[4], cb[4];
  columns(a, ca);
  columns(b, cb);
  const Points pa{ca[0], ca[1], ca[2], ca[3]}, pb{cb[0], cb[1], cb[2], cb[3]};
  FitRequest qa, qb;
  qa.Species = Species::Gaussian;
  qa.nterms = 3;
  qa.xmin = 1, qa.xmax = 17;
  SetDefaultMapping(qa, false, 0, 0, false, 0);
  qb.Species = Species::Powerseries;
  qb.nterms = 12;
  qb.xmin = 1, qb.xmax = 17;
  SetDefaultMapping(qb, false, 0, 0, false, 0);
  FitWorkspaceRecord alone;
  const FitOutcome fa = Fit(pa, qa, alone, nullptr);
  FitWorkspaceRecord alone_b;
  const FitOutcome fb = Fit(pb, qb, alone_b, nullptr);
  ASSERT_EQ(fb.solve, SolverQR);
  // When two workspaces fit them in turn, each after the other's fit.
  FitWorkspaceRecord w1, w2;
  for (int round = 0; round < 3; ++round) {
    const FitOutcome r1 = Fit(round % 2 ? pb : pa, round % 2 ? qb : qa, w1, nullptr);
    const FitOutcome r2 = Fit(round % 2 ? pa : pb, round % 2 ? qa : qb, w2, nullptr);
    // Then every number is the lone fit's.
    for (const auto& [got, want] : {std::pair{&r1, round % 2 ? &fb : &fa}, std::pair{&r2, round % 2 ? &fa : &fb}}) {
      EXPECT_EQ(std::memcmp(got->a, want->a, sizeof got->a), 0) << round;
      EXPECT_EQ(std::memcmp(got->cov, want->cov, sizeof got->cov), 0) << round;
      EXPECT_TRUE(Same(got->chisq, want->chisq)) << round;
      EXPECT_EQ(got->ycalc, want->ycalc) << round;
    }
  }
}

TEST(Fit, TheStreamedOrthogonalSolveOfManyPointsIsTheSolveOfTheirWeights) {
  // Given 800 points of a 12-power fit (solved by QR), and the same points
  // each twice with twice the variance: 1600 rows, streamed in blocks.
  std::vector<double> x, y, err, var, x2, y2, err2, var2;
  for (int k = 0; k < 800; ++k) {
    const double xv = 0.01 * k, yv = std::exp(-xv / 3) + 0.01 * std::sin(3.7 * k), e = 0.01 + 0.001 * (k % 5);
    x.push_back(xv), y.push_back(yv), err.push_back(e), var.push_back(e * e);
    for (int twice = 0; twice < 2; ++twice)
      x2.push_back(xv), y2.push_back(yv), err2.push_back(e * std::sqrt(2.0)), var2.push_back(2 * e * e);
  }
  FitRequest q;
  q.Species = Species::Powerseries;
  q.nterms = 12;
  q.xmin = 0, q.xmax = 8;
  q.solver = SolverQR;
  SetDefaultMapping(q, false, 0, 0, false, 0);
  FitWorkspaceRecord ws;
  const FitOutcome once = Fit(Points{x, y, err, var}, q, ws, nullptr);
  const FitOutcome streamed = Fit(Points{x2, y2, err2, var2}, q, ws, nullptr);
  ASSERT_EQ(once.status, FitStatus::Fitted);
  ASSERT_EQ(streamed.status, FitStatus::Fitted);
  ASSERT_EQ(streamed.solve, SolverQR);
  // Then the coefficients, their covariance and chi-square agree to the
  // digits the solve vouches for.
  const double tolerance = 1e3 * std::max(once.errorbound, 1e-15);
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(streamed.coef[i], once.coef[i], tolerance * (std::fabs(once.coef[i]) + once.coef_err[i])) << i;
    EXPECT_NEAR(streamed.cov[i][i], once.cov[i][i], 1e-8 * once.cov[i][i]) << i;
  }
  EXPECT_NEAR(streamed.chisq, once.chisq, 1e-9 * once.chisq);
  EXPECT_NEAR(streamed.condition, once.condition, 1e-6 * once.condition);
}

class FitBatchFileThreads : public InTempDir {};

TEST_F(FitBatchFileThreads, TwoThreadsGiveWhatOneFitAfterTheOtherGives) {
  // Given two data files and a JSON request for a Legendre fit of 6 terms.
  std::string peak, wave;
  for (int k = 0; k < 300; ++k) {
    const double x = 0.1 * k;
    peak += std::to_string(x) + " " + std::to_string(3 + 20 * std::exp(-(x - 15) * (x - 15) / 9) + 0.3 * std::sin(7.1 * k)) +
            " 0.5\n";
    wave += std::to_string(x) + " " + std::to_string(std::sin(x) + 0.1 * std::cos(5.3 * k)) + " 0.1\n";
  }
  Put("PEAK.DAT", peak);
  Put("WAVE.DAT", wave);
  BatchOptionText text;
  text.fit = "L:6";
  text.format = "json";
  text.format_given = true;
  BatchRequest request;
  std::string why;
  ASSERT_TRUE(ParseBatchOptions(text, request, why)) << why;
  FitWorkspaceRecord ws;
  const BatchFileResult peak_alone = FitBatchFile(request, "PEAK.DAT", ws);
  const BatchFileResult wave_alone = FitBatchFile(request, "WAVE.DAT", ws);
  ASSERT_EQ(peak_alone.status, 0) << peak_alone.errors;
  ASSERT_EQ(wave_alone.status, 0) << wave_alone.errors;
  ASSERT_NE(peak_alone.output, wave_alone.output);

  // When two threads fit one file each, many times over, at once.
  std::vector<std::string> peaks, waves;
  std::thread one([&] {
    FitWorkspaceRecord w;
    for (int i = 0; i < 20; ++i) peaks.push_back(FitBatchFile(request, "PEAK.DAT", w).output);
  });
  std::thread two([&] {
    FitWorkspaceRecord w;
    for (int i = 0; i < 20; ++i) waves.push_back(FitBatchFile(request, "WAVE.DAT", w).output);
  });
  one.join();
  two.join();
  // Then every output is the lone fit's.
  for (const std::string& o : peaks) EXPECT_EQ(o, peak_alone.output);
  for (const std::string& o : waves) EXPECT_EQ(o, wave_alone.output);
}

TEST_F(FitBatchFileThreads, AFileThatCannotBeFittedGivesItsStatusReasonAndLines) {
  // Given a missing file and a file of two points.
  Put("TWO.DAT", "1 2 1\n2 3 1\n");
  BatchOptionText text;
  text.fit = "P:2";
  BatchRequest request;
  std::string why;
  ASSERT_TRUE(ParseBatchOptions(text, request, why)) << why;
  FitWorkspaceRecord ws;
  const struct {
    const char* file;
    int status;
    const char* reason;
  } cases[] = {{"NONE.DAT", 4, "******* file not found *******"}, {"TWO.DAT", 4, "Not enough valid points"}};
  for (const auto& c : cases) {
    const BatchFileResult r = FitBatchFile(request, c.file, ws);
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_EQ(r.reason, c.reason) << c.file;
    EXPECT_EQ(r.errors, std::string("chifit: ") + c.file + ": " + c.reason + "\n") << c.file;
    EXPECT_TRUE(r.output.empty()) << c.file;
  }
}

}  // namespace
