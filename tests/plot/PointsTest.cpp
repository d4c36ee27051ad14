#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "data/Data.h"
#include "fit/Fit.h"
#include "platform/Platform.h"
#include "plot/Plot.h"
#include "plot/PlotPixels.h"
#include "session/Session.h"
#include "support/TestPlatform.h"

namespace {

using plot_test::CountColor;
using plot_test::TextShown;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A box from x 0..10 and y 0..20 on a 480-line screen: 50 pixels per unit
// of x, 21.45 pixels per unit of y.
void SetUpBox() {
  ResetAll();
  PlotScale.plotheight = 429;
  PlotScale.xmin = 0;
  PlotScale.xmax = 10;
  PlotScale.ymin = 0;
  PlotScale.ymax = 20;
}

void AddPoint(double x, double y, double err) {
  const uint16_t n = ++DataSet.npts;
  DataSet.x[n] = x;
  DataSet.y[n] = y;
  DataSet.err[n] = err;
  DataSet.variance[n] = err * err;
}

TEST(PlotColumn, MapsTheBoxRoundingHalvesToEven) {
  SetUpBox();
  PlotScale.xmax = 1000;  // half a pixel per unit
  struct Case {
    double x;
    int column;
  } cases[] = {{0, 100}, {1000, 600}, {1, 100}, {3, 102}, {5, 102}, {7, 104}, {-1, 100}, {-3, 98}, {1200, 700}};
  for (const Case& c : cases) EXPECT_EQ(PlotColumn(c.x), c.column) << c.x;
}

TEST(PlotRow, MapsTheBoxRoundingHalvesToEven) {
  SetUpBox();
  PlotScale.ymax = 858;  // half a pixel per unit
  struct Case {
    double v;
    int row;
  } cases[] = {{858, 10}, {0, 439}, {1, 438}, {3, 438}, {5, 436}, {-1, 440}, {-3, 440}, {-5, 442}, {900, -11}};
  for (const Case& c : cases) EXPECT_EQ(PlotRow(c.v), c.row) << c.v;
}

TEST(PlotColumn, SaturatesFarValuesWithinTheIntRange) {
  SetUpBox();
  EXPECT_EQ(PlotColumn(1e300), 1000000000 + 100);
  EXPECT_EQ(PlotColumn(-1e300), -1000000000 + 100);
  EXPECT_EQ(PlotColumn(kInf), 1000000000 + 100);
  EXPECT_EQ(PlotRow(1e300), -1000000000 + 10);
  EXPECT_EQ(PlotRow(-kInf), 1000000000 + 10);
  // A NaN falls off the screen.
  EXPECT_LT(PlotColumn(kNaN), 0);
  EXPECT_LT(PlotRow(kNaN), 0);
  // A box of zero width maps without trapping: the limit itself is NaN, the rest saturates.
  PlotScale.xmax = PlotScale.xmin;
  EXPECT_LT(PlotColumn(0), 0);
  EXPECT_EQ(PlotColumn(1), 1000000000 + 100);
}

TEST(DrawPoint, DrawsTheErrorBarAndA3x3BlockAtItsMiddle) {
  // Given the point (5, 10 +- 2): column 350, rows 182 (12) to 267 (8)
  SetUpBox();
  AddPoint(5, 10, 2);
  // When it is drawn in colour 15
  DrawPoint(1, 15);
  // Then the bar covers rows 182..267 of column 350
  for (int y = 182; y <= 267; ++y) EXPECT_EQ(gGfx.pixels[y][350], 15) << y;
  EXPECT_EQ(gGfx.pixels[181][350], 0);
  EXPECT_EQ(gGfx.pixels[268][350], 0);
  // and the block is centred on (350, (182 + 267) div 2 = 224)
  for (int x = 349; x <= 351; ++x)
    for (int y = 223; y <= 225; ++y) EXPECT_EQ(gGfx.pixels[y][x], 15) << x << "," << y;
  EXPECT_EQ(gGfx.pixels[222][349], 0);
  EXPECT_EQ(gGfx.pixels[226][351], 0);
  EXPECT_EQ(CountColor(15), 86 + 6);
  EXPECT_EQ(gGfx.color, 15);
}

TEST(DrawPoint, ZeroErrorDrawsAOnePixelBarBetweenTheBlocksSides) {
  // The block is the bar plus three pixels either side of it; a bar of one
  // pixel leaves the block's middle column with that pixel only.
  SetUpBox();
  AddPoint(2, 4, 0);  // column 200, row round(16 * 21.45) + 10 = 353
  DrawPoint(1, 12);
  EXPECT_EQ(CountColor(12), 7);
  EXPECT_EQ(gGfx.pixels[353][200], 12);
  for (int x : {199, 201})
    for (int y = 352; y <= 354; ++y) EXPECT_EQ(gGfx.pixels[y][x], 12) << x << "," << y;
}

TEST(DrawPoint, IsNotClippedToTheBox) {
  // A bar from 14 to 24 reaches above the box (row 10) and is cut only by the screen.
  SetUpBox();
  AddPoint(11, 19, 5);  // column 650: off the screen to the right
  AddPoint(9, 19, 5);   // column 550, rows -76..139, middle 31
  DrawPoint(1, 12);
  EXPECT_EQ(CountColor(12), 0);
  DrawPoint(2, 12);
  for (int y = 0; y <= 139; ++y) EXPECT_EQ(gGfx.pixels[y][550], 12) << y;
  for (int y = 30; y <= 32; ++y) {
    EXPECT_EQ(gGfx.pixels[y][549], 12);
    EXPECT_EQ(gGfx.pixels[y][551], 12);
  }
  EXPECT_EQ(CountColor(12), 140 + 6);
}

TEST(DrawPoint, FarValuesAreDrawnSafelyAndNaNsNotAtAll) {
  SetUpBox();
  AddPoint(5, 0, 1e300);    // a bar through the whole screen; middle row 10
  AddPoint(5, 1e300, 1);    // far above the screen
  AddPoint(-1e300, 5, 1);   // far to the left
  AddPoint(5, kNaN, 1);     // no place on the plot
  AddPoint(6, 5, kInf);     // infinite error: the bar spans the screen
  AddPoint(kNaN, 5, 1);
  DrawPoint(2, 12);
  DrawPoint(3, 12);
  DrawPoint(4, 12);
  DrawPoint(6, 12);
  EXPECT_EQ(CountColor(12), 0);
  DrawPoint(1, 12);
  for (int y = 0; y < 480; ++y) EXPECT_EQ(gGfx.pixels[y][350], 12) << y;
  for (int y = 9; y <= 11; ++y) {
    EXPECT_EQ(gGfx.pixels[y][349], 12);
    EXPECT_EQ(gGfx.pixels[y][351], 12);
  }
  EXPECT_EQ(CountColor(12), 480 + 6);
  DrawPoint(5, 14);
  EXPECT_EQ(CountColor(14), 480 + 6);
}

TEST(DrawPoint, IgnoresIndicesOutsideTheDataSet) {
  SetUpBox();
  AddPoint(5, 10, 2);
  DrawPoint(0, 12);
  DrawPoint(2, 12);
  DrawPoint(65535, 12);
  EXPECT_EQ(CountColor(12), 0);
}

TEST(DrawAllPoints, DrawsFudgedPointsGreenAndOthersRed) {
  SetUpBox();
  AddPoint(2, 4, 1);
  AddPoint(5, 10, 1);
  AddPoint(8, 16, 1);
  DataSet.fudged[2] = true;
  DrawAllPoints();
  EXPECT_EQ(gGfx.pixels[PlotRow(4)][200], 12);
  EXPECT_EQ(gGfx.pixels[PlotRow(10)][350], 10);
  EXPECT_EQ(gGfx.pixels[PlotRow(16)][500], 12);
  EXPECT_GT(CountColor(12), 0);
  // An empty data set draws nothing.
  SetUpBox();
  DrawAllPoints();
  EXPECT_EQ(CountColor(12) + CountColor(10), 0);
}

// y = 2 + x as a power series of two terms, over a box of 0..10 by 0..25.
void SetUpStraightLine() {
  SetUpBox();
  PlotScale.ymax = 25;
  FitSetup.Species = Species::Powerseries;
  FitSetup.SpeciesName = "Powerseries";
  FitSetup.nterms = 2;
  FitSetup.maxterm = 1;
  FitSetup.len = 1;
  FitSetup.xequivmin = 0;
  FitResult.a[0] = 2;
  FitResult.a[1] = 1;
  GfxJustify(kJustLeft, kJustTop);  // as the frame leaves it
}

TEST(DrawFittedCurve, Joins126VerticesAtFixedColumns) {
  // Given a straight line
  SetUpStraightLine();
  // When the curve is drawn
  DrawFittedCurve();
  // Then every vertex 100 + 4 i lies at the row of the model at xmin + i steps
  const double step = 10.0 / 125;
  double xs = 0;
  for (int i = 0; i <= 125; ++i) {
    if (i > 0) xs = xs + step;
    const long double y = 2.0L + xs;
    const int row = static_cast<int>(std::nearbyint(static_cast<double>((25 - y) * 429 / 25))) + 10;
    EXPECT_EQ(gGfx.pixels[row][100 + 4 * i], 10) << "vertex " << i;
  }
  // from (100, 405) to (600, 233)
  EXPECT_EQ(gGfx.pixels[405][100], 10);
  EXPECT_EQ(gGfx.pixels[233][600], 10);
  // Nothing left of the box or right of it.
  for (int y = 0; y < 440; ++y) {
    EXPECT_EQ(gGfx.pixels[y][99], 0);
    EXPECT_EQ(gGfx.pixels[y][601], 0);
  }
  EXPECT_EQ(gGfx.color, 10);
}

TEST(DrawFittedCurve, WritesTheLabelBelowTheBox) {
  SetUpStraightLine();
  FitSetup.nterms = 4;
  FitSetup.maxterm = 3;
  FitResult.a[2] = FitResult.a[3] = 0;
  DrawFittedCurve();
  EXPECT_TRUE(TextShown(250, 455, kJustLeft, kJustTop, false, "Powerseries, 4 terms", 10));
  EXPECT_EQ(GfxWhereX(), 250 + 8 * 20);
  EXPECT_EQ(GfxWhereY(), 455);
}

TEST(DrawFittedCurve, LeavesTheBoxWhereTheModelDoes) {
  // A steep line leaves the top of the box after its first vertex and is
  // drawn up to the screen's edge; no coordinate overflows.
  SetUpStraightLine();
  FitResult.a[1] = 1e300;
  DrawFittedCurve();
  for (int y = 0; y <= 405; ++y) EXPECT_EQ(gGfx.pixels[y][100], 10) << y;
  EXPECT_EQ(CountColor(10, 0, 439), 406);
}

// A decay on the logarithmic scale, in log form: ln y from ln 0.5 to
// ln 250 over x 0..10, the curve ln 200 - 0.7 x (it leaves the box through
// its bottom at x = 8.56), and points near zero whose bars ln y -+ err/y
// reach far below the box, one far above it.
void SetUpLogDecay() {
  SetUpBox();
  FitSetup.Species = Species::Exponential;
  FitSetup.logfit = true;
  FitSetup.maxterm = 1;
  FitSetup.nterms = 2;
  FitSetup.len = 1;
  FitSetup.xequivmin = 0;
  PlotScale.ymin = std::log(0.5);
  PlotScale.ymax = std::log(250.0);
  FitResult.a[0] = std::log(200.0);
  FitResult.a[1] = -0.7;
  AddPoint(1, std::log(150.0), 0.1);  // inside the box
  AddPoint(6, std::log(1.0), 1.8);    // from ln 1 + 1.8 inside down past the bottom
  AddPoint(9, std::log(0.5), 3.0);    // its middle on the bottom row
  AddPoint(2, std::log(240.0), 7.0);  // past the top and the bottom
  GfxJustify(kJustLeft, kJustTop);
}

TEST(LogScale, TheBarsAndTheCurveAreCutAtTheBoxsTopAndBottomRows) {
  // Given a log-scale plot whose bars and curve run past the box
  SetUpLogDecay();
  // When the points are drawn
  DrawAllPoints();
  const int bottom = 439;
  // Then nothing of the bars lies above the box's top row or below its bottom row
  EXPECT_EQ(CountColor(kColorLightRed, 0, 9), 0);
  EXPECT_EQ(CountColor(kColorLightRed, bottom + 1), 0);
  // and inside the box each bar runs whole to the edge it crosses
  const int c6 = PlotColumn(6), c9 = PlotColumn(9), c2 = PlotColumn(2);
  for (int row = PlotRow(1.8); row <= bottom; ++row) EXPECT_EQ(gGfx.pixels[row][c6], 12) << row;
  for (int row = 10; row <= bottom; ++row) EXPECT_EQ(gGfx.pixels[row][c2], 12) << row;
  for (int row = PlotRow(std::log(0.5) + 3.0); row <= bottom; ++row) EXPECT_EQ(gGfx.pixels[row][c9], 12) << row;
  // the block of the point on the bottom row keeps its rows inside the box
  EXPECT_EQ(gGfx.pixels[bottom][c9 - 1], 12);
  EXPECT_EQ(gGfx.pixels[bottom - 1][c9 + 1], 12);
  // A point inside the box is drawn as ever: its bar and 3 x 3 block
  EXPECT_EQ(gGfx.pixels[PlotRow(std::log(150.0))][PlotColumn(1) - 1], 12);

  // When the curve is drawn over them
  DrawFittedCurve();
  // Then nothing of it lies outside the box's rows, but its label under the box
  EXPECT_EQ(CountColor(kColorLightGreen, 0, 9), 0);
  EXPECT_EQ(CountColor(kColorLightGreen, bottom + 1, 451), 0);
  EXPECT_GT(CountColor(kColorLightGreen, 452), 0) << "the label \"Exponential, 2 terms\"";
  // and it reaches the bottom row where the model does, x = ln 400 / 0.7
  const int cross = PlotColumn(std::log(400.0) / 0.7);
  int last = -1;
  for (int col = 100; col <= 600; ++col)
    if (gGfx.pixels[bottom][col] == kColorLightGreen) last = col;
  EXPECT_NEAR(last, cross, 1);
}

TEST(DrawFittedCurve, DrawsNoSegmentWithANaNEnd) {
  // A model that is NaN everywhere draws no curve, but still the label.
  SetUpStraightLine();
  FitResult.a[0] = kNaN;
  DrawFittedCurve();
  EXPECT_EQ(CountColor(10, 0, 449), 0);
  EXPECT_TRUE(TextShown(250, 455, kJustLeft, kJustTop, false, "Powerseries, 2 terms", 10));
}

// The verdict's pixels, events and end state.
void SetUpVerdict() {
  SetUpBox();
  GfxGraphMode();
  GfxJustify(kJustLeft, kJustTop);
  GfxColor(10);  // as the curve leaves it
  FitResult.Chisq = 1234.5;
  FitResult.dof = 7;
}

bool HasEvent(const std::string& line) {
  for (const std::string& e : TestPresenter().Events())
    if (e == line) return true;
  return false;
}

TEST(ShowVerdict, ShowsTheChiSquareLineAndReadsTheAnswer) {
  // Given a fit of 7 degrees of freedom on the plot
  SetUpVerdict();
  UseKeys("n");
  // When the verdict is shown and answered "n"
  ShowVerdict();
  // Then the line was written at (120, plotheight + 38) in colour 10, the chi-square cut to five characters
  EXPECT_TRUE(TextShown(120, 467, kJustLeft, kJustTop, false,
                        "Chisq = 1234. for 7 degrees of freedom.   Accept fit? ", 10));
  // with the cursor blinking after it
  EXPECT_TRUE(HasEvent("pause 150"));
  // and the key is kept as typed, the flag set, the text screen shown cleared in colour 7
  EXPECT_EQ(lastkey, 'n');
  EXPECT_TRUE(Session.fitshown);
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
  EXPECT_EQ(gTextScreen.fg, 7);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ConRowText(row), "") << row;
  EXPECT_FALSE(TestPresenter().KeysLeft());
}

TEST(ShowVerdict, LogLinearFitOnlyWaitsForAKey) {
  SetUpVerdict();
  FitSetup.logfit = true;
  UseKeys("x");
  ShowVerdict();
  EXPECT_TRUE(TextShown(250, 464, kJustLeft, kJustTop, false, "Press any key to continue ", 10));
  // No chi-square line and no blinking cursor.
  for (int y = 464; y < 480; ++y)
    for (int x = 0; x < 250; ++x) ASSERT_EQ(gGfx.pixels[y][x], 0) << x << "," << y;
  EXPECT_FALSE(HasEvent("pause 150"));
  EXPECT_EQ(lastkey, 'x');
  EXPECT_TRUE(Session.fitshown);
  EXPECT_EQ(gDisplayMode, DisplayMode::Text);
}

TEST(ShowVerdict, TakesASpecialKeyWholeSoNoScanCodeIsLeftForTheNextPrompt) {
  struct Case {
    const char* keys;
    uint8_t lastkey;
  } cases[] = {{"{F10}", 68}, {"{Down}", 80}, {"{Enter}", 13}, {" ", ' '}};
  for (const Case& c : cases) {
    SetUpVerdict();
    UseKeys(c.keys);
    ShowVerdict();
    EXPECT_EQ(lastkey, c.lastkey) << c.keys;
    EXPECT_FALSE(KeyBufferNotEmpty()) << c.keys;
    EXPECT_FALSE(TestPresenter().KeysLeft()) << c.keys;
  }
}

TEST(ShowVerdict, KeepsWaitingUntilAKeyComes) {
  SetUpVerdict();
  UseKeys("");
  EXPECT_THROW(ShowVerdict(), KeysExhausted);
  SetUpVerdict();
  FitSetup.logfit = true;
  UseKeys("");
  EXPECT_THROW(ShowVerdict(), KeysExhausted);
}

}  // namespace
