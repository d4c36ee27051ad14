// The accurate solve and the checks of every fit: the certified polynomial
// data sets of the statistical reference data for linear regression, the
// 1024-point 12-term power series, the rank decisions, data in large units,
// the refusals and the warning.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Console.h"
#include "platform/Format.h"
#include "plot/Plot.h"
#include "support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCertified = fs::path(CHIFIT_SOURCE_DIR) / "tests/fixtures/certified";
const fs::path kExamples = fs::path(CHIFIT_SOURCE_DIR) / "examples";
const fs::path kFixtures = fs::path(CHIFIT_SOURCE_DIR) / "tests/fixtures";

using Point = TestPoint;

std::vector<std::string> ConsoleLines() {
  std::vector<std::string> lines;
  for (int row = 1; row <= kTextRows; ++row)
    if (!ConRowText(row).empty()) lines.push_back(ConRowText(row));
  return lines;
}

bool ConsoleHas(const std::string& text) {
  for (const std::string& line : ConsoleLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Given a fresh session with these points, this species and mapping.
void UseData(const std::vector<Point>& points, Species species, double xmin = 0, double len = 1, double xequivmin = 0) {
  ResetAll();
  UsePoints(points);
  FitSetup.Species = species;
  PlotScale.xmin = xmin;
  FitSetup.len = len;
  FitSetup.xequivmin = xequivmin;
}

// Given a data file read as the session reads it.
void UseFile(const fs::path& file) {
  ResetAll();
  DataFile.DataFileName = file.string();
  ReadDataFile();
  ASSERT_TRUE(DataFile.FileFound) << file;
}

// The x equivalents as the range dialogue offers them: xmin and xmax
// themselves (x' = x), or the given ones.
void UseEquivalents(Species species, double from, double to) {
  FitSetup.Species = species;
  FitSetup.xequivmin = from;
  FitSetup.xequivmax = to;
  FitSetup.len = static_cast<double>((static_cast<long double>(PlotScale.xmax) - PlotScale.xmin) /
                                     (static_cast<long double>(to) - from));
}
void UseDefaultEquivalents(Species species) { UseEquivalents(species, PlotScale.xmin, PlotScale.xmax); }

void UseTerms(int nterms) {
  FitSetup.nterms = nterms;
  FitSetup.maxterm = nterms - 1;
  FitResult.dof = static_cast<int16_t>(DataSet.npts - nterms);
}

// Solves with this many terms and finishes as the session does.
void Fit(int nterms) {
  UseTerms(nterms);
  SolveFit();
  if (!FitResult.MatrixFailed) {
    ComputeChisq();
    CheckFit();
  }
}

// The chi-square as the verdict line and the results screen show it.
double ShownChisq() { return std::strtod(FormatFixed(FitResult.Chisq, 7, 3).c_str(), nullptr); }

// The log relative error: the number of digits that agree with the
// certified value (its absolute form for a certified 0), at most 15.
double LogRelativeError(double value, double certified) {
  const double diff = std::fabs(value - certified);
  if (diff == 0) return 15;
  const double lre = certified == 0 ? -std::log10(diff) : -std::log10(diff / std::fabs(certified));
  return std::min(lre, 15.0);
}

std::vector<double> ReadNumbers(const fs::path& file) {
  std::ifstream in(file);
  std::vector<double> numbers;
  for (double v; in >> v;) numbers.push_back(v);
  return numbers;
}

struct CertifiedSet {
  const char* name;
  int nterms;
  double goal;  // the smallest log relative error over the coefficients
};
const CertifiedSet kCertifiedSets[] = {
    {"NORRIS", 2, 13.5}, {"PONTIUS", 3, 13},  {"WAMPLER1", 6, 12}, {"WAMPLER2", 6, 13},
    {"WAMPLER3", 6, 12}, {"WAMPLER4", 6, 11}, {"WAMPLER5", 6, 9},  {"FILIP", 11, 10},
};

// The smallest log relative error of the coefficients against the
// certified values, and of chi-square (err = 1: the residual sum of squares).
struct Accuracy {
  double coefficients = 15, chisq = 15;
};

Accuracy FitCertified(const CertifiedSet& set, uint8_t solver) {
  UseFile(kCertified / (std::string(set.name) + ".DAT"));
  const std::vector<double> certified = ReadNumbers(kCertified / (std::string(set.name) + ".CERT"));
  EXPECT_EQ(certified.size(), static_cast<size_t>(set.nterms) + 1) << set.name;
  UseDefaultEquivalents(Species::Powerseries);
  FitSetup.solver = solver;
  PrecalculateBasis();
  Fit(set.nterms);
  Accuracy accuracy;
  if (FitResult.MatrixFailed) return {-99, -99};
  for (int j = 0; j < set.nterms; ++j)
    accuracy.coefficients = std::min(accuracy.coefficients, LogRelativeError(FitResult.a[j], certified[j]));
  accuracy.chisq = LogRelativeError(FitResult.Chisq, certified[set.nterms]);
  return accuracy;
}

TEST(SolveFitQR, CertifiedPolynomialSetsReachTheirDigits) {
  for (const CertifiedSet& set : kCertifiedSets) {
    const Accuracy qr = FitCertified(set, SolverQR);
    EXPECT_EQ(FitResult.solve, SolverQR) << set.name;
    EXPECT_GE(qr.coefficients, set.goal) << set.name;
    // The automatic choice gives the same digits wherever it takes the
    // orthogonal solve, and the hard sets all take it.
    const Accuracy automatic = FitCertified(set, SolverAuto);
    if (FitResult.solve == SolverQR) {
      EXPECT_GE(automatic.coefficients, set.goal) << set.name;
    }
    if (std::string(set.name) != "NORRIS" && std::string(set.name) != "PONTIUS") {
      EXPECT_EQ(FitResult.solve, SolverQR) << set.name;
    }
  }
}

TEST(SolveFit, WellConditionedCertifiedSetsKeepTheClassicSolveBitForBit) {
  for (const char* name : {"NORRIS", "PONTIUS"}) {
    const CertifiedSet& set = std::string(name) == "NORRIS" ? kCertifiedSets[0] : kCertifiedSets[1];
    FitCertified(set, SolverClassic);
    const FitResultRecord classic = FitResult;
    const Accuracy automatic = FitCertified(set, SolverAuto);
    EXPECT_EQ(FitResult.solve, SolverClassic) << name;
    EXPECT_EQ(std::memcmp(classic.a, FitResult.a, sizeof classic.a), 0) << name;
    EXPECT_EQ(std::memcmp(classic.InverseMatrix, FitResult.InverseMatrix, sizeof classic.InverseMatrix), 0) << name;
    EXPECT_GE(automatic.coefficients, 11.5) << name;  // numpy's polyfit: Norris 12.5, Pontius 11.9
    EXPECT_TRUE(FitResult.warning.empty()) << name;
  }
}

// 1024 points on x = 0..10 of a smooth curve, scattered by their errors
// (about normal: 12 uniforms less 6, from a fixed linear congruential
// sequence; tests/fit/least_chisq.py makes the same points).
std::vector<Point> SmoothThousand() {
  std::vector<Point> points;
  uint32_t seed = 20261222;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  for (int k = 0; k < 1024; ++k) {
    const double x = 10.0 * k / 1023;
    const double truth = 40 + 25 * std::sin(0.7 * x) + 30 * std::exp(-0.4 * x);
    const double err = 0.5 + 0.01 * truth;
    double g = -6;
    for (int i = 0; i < 12; ++i) g += uniform();
    points.push_back({x, truth + err * g, err});
  }
  return points;
}

TEST(SolveFit, TwelvePowersOnZeroToTenReachTheLeastChisq) {
  // The least chi-square of these points over the polynomials of degree 11:
  // numpy's lstsq on the Legendre basis at x/5 - 1 (tests/fit/least_chisq.py).
  const double least = 1095.5214602364442;
  const std::vector<Point> points = SmoothThousand();

  // The same polynomials as Legendre P_0..P_11 on x' = -1..1 here: a
  // well-conditioned classic solve.
  UseData(points, Species::Legendre, 0, 5, -1);
  PrecalculateBasis();
  Fit(12);
  ASSERT_FALSE(FitResult.MatrixFailed);
  EXPECT_EQ(FitResult.solve, SolverClassic);
  EXPECT_NEAR(FitResult.Chisq, least, 1e-10 * least);

  // The power series with the x equivalents offered (x' = x): the normal
  // matrix keeps no digit, so the orthogonal solve is taken.
  UseData(points, Species::Powerseries, 0, 1, 0);
  PrecalculateBasis();
  Fit(12);
  ASSERT_FALSE(FitResult.MatrixFailed);
  EXPECT_EQ(FitResult.solve, SolverQR);
  EXPECT_NEAR(FitResult.Chisq, least, 1e-7 * least);
  EXPECT_GT(FitResult.condition, 1e15);
  EXPECT_TRUE(FitResult.warning.empty()) << "extended precision carries this condition";
  // The line names the classic solve's estimate, which chose the other.
  const std::string line = ConsoleLines().back();
  EXPECT_EQ(line.substr(0, 13), "Condition 1.4") << line;
  EXPECT_EQ(line.substr(19), ": solved by Householder QR in extended precision") << line;

  // The normal equations kept by choice: the old chi-square, with the warning.
  FitSetup.solver = SolverClassic;
  Fit(12);
  EXPECT_GT(FitResult.Chisq, 1000 * least);
  EXPECT_EQ(FitResult.warning, "Digits lost, condition" + FormatScientific(FitResult.condition, 10) +
                                   ": x equivalents -1..1 or an orthogonal family");
}

TEST(SolveFit, TrulyRankDeficientProblemsStillBomb) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    Species species;
    double len;
    int nterms;
  };
  std::vector<Case> cases = {
      {"sin x' vanishes at 0, pi, 2 pi",
       {{0, 1, 1}, {std::numbers::pi, 2, 1}, {2 * std::numbers::pi, 3, 1}},
       Species::Sines,
       1,
       2},
      {"J10 and J11 are 0 below x' = 0.2346", {}, Species::Bessels, 1, 12},
      {"three terms through two abscissas", {{1, 1, 1}, {1, 2, 1}, {2, 3, 1}, {2, 5, 1}}, Species::Powerseries, 1, 3},
  };
  for (int i = 1; i <= 14; ++i) cases[1].points.push_back({0.01 * i, 1.0 + i, 1});
  // Ten points at one x, whatever the x: at 0 (the powers vanish), at one
  // that underflows or overflows their squares, and as many terms as the
  // points allow.
  for (double x : {0.0, 5.0, 1e6, -3e9, 1e-7, 1e-300, 1e200}) {
    std::vector<Point> same;
    for (int i = 0; i < 10; ++i) same.push_back({x, 1.0 + i % 3, 0.5});
    for (int nterms : {2, 3, 9}) cases.push_back({"ten points at one x", same, Species::Powerseries, 1, nterms});
  }
  for (const Case& c : cases) {
    for (uint8_t solver : {SolverAuto, SolverQR}) {
      char x[32];
      std::snprintf(x, sizeof x, "%g", c.points[0].x);
      const std::string where = std::string(c.what) + ", x " + x + ", " +
                                std::to_string(c.nterms) + " terms, " + SolverName(solver);
      UseData(c.points, c.species, 0, c.len, 0);
      FitSetup.solver = solver;
      FitResult.a[0] = 7;
      FitResult.InverseMatrix[1][1] = 9;
      PrecalculateBasis();
      ConClear();
      Fit(c.nterms);
      EXPECT_TRUE(FitResult.MatrixFailed) << where;
      EXPECT_TRUE(FitResult.refusal.empty()) << where;
      EXPECT_EQ(FitResult.a[0], 7.0) << where;
      EXPECT_EQ(FitResult.InverseMatrix[1][1], 9.0) << where;
      EXPECT_EQ(ConsoleLines().back(), "MATRIX INVERSION BOMBED") << where;
      EXPECT_FALSE(ConsoleHas("Householder")) << where;
      EXPECT_TRUE(FitResult.warning.empty()) << where << ": no remedy for a singular problem";
    }
  }
}

TEST(SolveFit, ARankLostToRoundingBombsWithTheRemedy) {
  // Exact quadratics on x = 1990..2019 and near 1e9, powers of x' = x: more
  // distinct x than terms, but columns dependent to the last bit.
  struct Case {
    double first;
    int nterms;
  } cases[] = {{1990, 8}, {1990, 12}, {1e9, 3}};
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.first) + ", " + std::to_string(c.nterms) + " terms";
    std::vector<Point> points;
    for (int k = 0; k < 30; ++k) points.push_back({c.first + k, 3 * (k - 14.5) * (k - 14.5) - 7, 1});
    UseData(points, Species::Powerseries, c.first);
    PlotScale.xmax = c.first + 29;
    UseDefaultEquivalents(Species::Powerseries);
    PrecalculateBasis();
    ConClear();
    Fit(c.nterms);
    ASSERT_TRUE(FitResult.MatrixFailed) << where;
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Too ill-conditioned to solve: x equivalents -1..1 or an orthogonal family")
        << where;
    EXPECT_EQ(lines.back(), "MATRIX INVERSION BOMBED") << where;
    // The remedy works: the same terms on x' = -1..1 give the quadratic.
    UseEquivalents(Species::Powerseries, -1, 1);
    PrecalculateBasis();
    Fit(c.nterms);
    ASSERT_FALSE(FitResult.MatrixFailed) << where;
    EXPECT_EQ(FormatFixed(FitResult.Chisq, 7, 3), "  0.000") << where;
    EXPECT_TRUE(FitResult.warning.empty()) << where;
  }
}

TEST(SolveFit, DataInLargeUnitsGiveTheShownNumbersScaled) {
  // WAVE.DAT as it is, and with y and err multiplied by 1e10.
  struct Case {
    Species species;
    int nterms;
  } cases[] = {{Species::Powerseries, 4}, {Species::Fourier, 5}, {Species::Legendre, 6}};
  for (const Case& c : cases) {
    UseFile(kExamples / "WAVE.DAT");
    if (c.species == Species::Fourier) {
      FitSetup.Species = Species::Fourier;
      FitSetup.xequivmin = 0;
      FitSetup.len = static_cast<double>((static_cast<long double>(PlotScale.xmax) - PlotScale.xmin) / kTwoPi);
    } else {
      UseEquivalents(c.species, c.species == Species::Legendre ? -1 : PlotScale.xmin,
                     c.species == Species::Legendre ? 1 : PlotScale.xmax);
    }
    PrecalculateBasis();
    Fit(c.nterms);
    ASSERT_FALSE(FitResult.MatrixFailed) << SpeciesIndex(c.species);
    ASSERT_EQ(FitResult.solve, SolverClassic) << SpeciesIndex(c.species);
    const FitResultRecord plain = FitResult;

    for (int k = 1; k <= DataSet.npts; ++k) {
      DataSet.y[k] *= 1e10;
      DataSet.err[k] *= 1e10;
      DataSet.variance[k] = DataSet.err[k] * DataSet.err[k];
    }
    ConClear();
    Fit(c.nterms);
    ASSERT_FALSE(FitResult.MatrixFailed) << SpeciesIndex(c.species);
    EXPECT_EQ(ConsoleLines().back(), "Pivots below the limit: solved by Householder QR in extended precision");
    for (int i = 0; i < c.nterms; ++i) {
      EXPECT_EQ(FormatScientific(FitResult.a[i], 13), FormatScientific(plain.a[i] * 1e10, 13))
          << SpeciesIndex(c.species) << " a" << i;
      EXPECT_EQ(FormatScientific(std::sqrt(FitResult.InverseMatrix[i][i]), 10),
                FormatScientific(std::sqrt(plain.InverseMatrix[i][i]) * 1e10, 10))
          << SpeciesIndex(c.species) << " da" << i;
    }
    EXPECT_EQ(FormatFixed(FitResult.Chisq, 7, 3), FormatFixed(plain.Chisq, 7, 3)) << SpeciesIndex(c.species);
  }
}

TEST(SolveFit, AddingATermNeverRaisesTheShownChisq) {
  struct Case {
    // An example, the 1024 points of the smooth curve above, or empty: an
    // exact quadratic on x = first..last.
    const char* file;
    Species species;
    int first = 0, last = 0;
  } cases[] = {
      {"OLDPEAK.DAT", Species::Powerseries}, {"PEAK.DAT", Species::Powerseries}, {"DECAY.DAT", Species::Powerseries},
      {"DECAY.DAT", Species::Tchebychev},    {"DECAY.DAT", Species::Legendre},   {"WAVE.DAT", Species::Powerseries},
      {"WAVE.DAT", Species::Tchebychev},     {"WAVE.DAT", Species::Legendre},    {"", Species::Powerseries, 1990, 2019},
      {"", Species::Tchebychev, 1990, 2019}, {"", Species::Tchebychev, 0, 10},   {"1024 points", Species::Powerseries},
      {"1024 points", Species::Legendre}};
  for (const Case& c : cases) {
    if (std::string(c.file) == "1024 points") {
      UseData(SmoothThousand(), c.species);
      PlotScale.xmax = 10;
    } else if (*c.file) {
      UseFile(std::string(c.file) == "OLDPEAK.DAT" ? kFixtures / c.file : kExamples / c.file);
    } else {
      std::vector<Point> points;
      for (int x = c.first; x <= c.last; ++x) {
        const double t = x - (c.first + c.last) / 2;
        points.push_back({double(x), 3 * t * t - 7, 1});
      }
      UseData(points, c.species, c.first);
      PlotScale.xmax = c.last;
    }
    // The x equivalents offered: xmin and xmax, so x' = x.
    UseDefaultEquivalents(c.species);
    PrecalculateBasis();
    double before = std::numeric_limits<double>::infinity();
    for (int nterms = 2; nterms <= 12 && nterms < DataSet.npts; ++nterms) {
      Fit(nterms);
      const std::string where = std::string(c.file) + " species " + std::to_string(SpeciesIndex(c.species)) +
                                " x from " + std::to_string(c.first) + ", " + std::to_string(nterms) + " terms";
      if (FitResult.MatrixFailed) {
        // Powers of x near 500 beyond the tenth, near 2000 beyond the
        // sixth: dependent even in long double.
        EXPECT_TRUE((std::string(c.file) == "PEAK.DAT" && nterms > 10) || (c.first == 1990 && nterms > 6)) << where;
        break;
      }
      EXPECT_LE(ShownChisq(), before) << where;
      before = ShownChisq();
      if (!*c.file && nterms >= 3) {
        EXPECT_EQ(FormatFixed(FitResult.Chisq, 7, 3), "  0.000") << where << ": the quadratic itself";
      }
    }
  }
}

TEST(CheckFit, ResultsThatAreNotNumbersAreRefused) {
  // Given y of 1e160 with errors of 1e-80: chi-square overflows.
  UseData({{0, 1e160, 1e-80}, {1, 2e160, 1e-80}, {2, 2.5e160, 1e-80}, {3, 4e160, 1e-80}}, Species::Powerseries);
  PrecalculateBasis();
  Fit(2);
  EXPECT_TRUE(FitResult.MatrixFailed);
  EXPECT_EQ(FitResult.refusal, "chi-square is not a finite number");
  EXPECT_EQ(ConsoleLines().back(), "FIT REFUSED: chi-square is not a finite number");

  // Given a Gaussian on three rising points whose ln y curves upward.
  UseData({{1, 1, 0.1}, {2, 2, 0.2}, {3, 8, 0.8}}, Species::Gaussian, 1);
  ToLogForm();
  PrecalculateBasis();
  Fit(3);
  EXPECT_TRUE(FitResult.MatrixFailed);
  EXPECT_EQ(FitResult.refusal, "the Gaussian has no peak (ln y does not curve down)");

  // A coefficient whose covariance is not a number, with the normal equations.
  UseData({{0, 1, 1}, {1, 2, 1}, {2, 2, 1}}, Species::Powerseries);
  PrecalculateBasis();
  UseTerms(2);
  FitSetup.solver = SolverClassic;
  SolveFit();
  ASSERT_FALSE(FitResult.MatrixFailed);
  ComputeChisq();
  FitResult.InverseMatrix[1][1] = -1;
  CheckFit();
  EXPECT_EQ(FitResult.refusal, "the error of a coefficient is not a finite number");
}

TEST(CheckFit, AGaussianWithAPeakAndFiniteNumbersPasses) {
  UseData({{1, 1, 0.1}, {2, 3, 0.3}, {3, 2, 0.2}}, Species::Gaussian, 1);
  ToLogForm();
  PrecalculateBasis();
  Fit(3);
  EXPECT_FALSE(FitResult.MatrixFailed);
  EXPECT_TRUE(FitResult.refusal.empty());
}

TEST(SolveFit, BeyondExtendedPrecisionTheWarningNamesTheCondition) {
  // Filip's eleven powers on x = -8.8..-3.1: a condition of 4e19.
  FitCertified(kCertifiedSets[7], SolverAuto);
  EXPECT_GT(FitResult.condition, 1e19);
  EXPECT_EQ(FitResult.warning, "Digits lost, condition" + FormatScientific(FitResult.condition, 10) +
                                   ": x equivalents -1..1 or an orthogonal family");
  // With x equivalents -1..1 the same fit is well conditioned.
  UseFile(kCertified / "FILIP.DAT");
  UseEquivalents(Species::Powerseries, -1, 1);
  PrecalculateBasis();
  Fit(11);
  EXPECT_FALSE(FitResult.MatrixFailed);
  EXPECT_TRUE(FitResult.warning.empty());
}

TEST(SolveFit, TheChosenSolveIsNamedAmongTheProgressLines) {
  UseData({{0, 1, 1}, {1, 2, 1}, {2, 2, 1}, {3, 5, 1}}, Species::Powerseries);
  FitSetup.solver = SolverQR;
  PrecalculateBasis();
  ConClear();
  Fit(2);
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"Building matrix", "Solved by Householder QR in extended precision"}));
  EXPECT_EQ(FitResult.solve, SolverQR);
  const FitResultRecord qr = FitResult;
  // The same fit by the normal equations: the same numbers up to rounding.
  FitSetup.solver = SolverAuto;
  Fit(2);
  EXPECT_EQ(FitResult.solve, SolverClassic);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(FitResult.a[i], qr.a[i], 1e-14) << i;
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(FitResult.InverseMatrix[i][j], qr.InverseMatrix[i][j], 1e-14);
  }
  EXPECT_LT(FitResult.residual, 1e-15);
  EXPECT_LT(FitResult.condition, 100);
}

}  // namespace
