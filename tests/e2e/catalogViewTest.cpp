// A whole run through the catalog's data view: the plot with the family
// names, the choice taken there.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/E2E.h"

namespace {

const std::map<std::string, std::string> kData = {
    {"DECAY.DAT", "1 0 0.1\n2 1 0.1\n3 2 0.1\n4 3 0.1\n"}};

TEST(CatalogRun, ViewShowsTheFamiliesOnThePlotAndTakesTheChoiceThere) {
  // Given "V", the plot shows the ten names at the left edge in green (2),
  // key letters light green (10), and "your choice?" halfway down; "b"
  // there chooses Bessels without the catalog, its questions follow.
  RunResult r = RunChifit({"DECAY.DAT"}, "V{Snap}b{Enter}{Enter}{Snap}", kData);
  EXPECT_EQ(r.status, 3) << r.err;
  const PngImage plot = r.Png(1);
  ASSERT_EQ(plot.width, 640);
  ASSERT_EQ(plot.height, 480);
  auto has = [&](int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (plot.At(x, y) == colour) return true;
    return false;
  };
  for (int row = 1; row <= 10; ++row) {
    const int y = 10 * row + 20;
    EXPECT_TRUE(has(5, y, 12, y + 7, 10)) << "key letter, row " << row;
    EXPECT_FALSE(has(5, y, 12, y + 7, 2)) << "key letter, row " << row;
    EXPECT_TRUE(has(13, y, 60, y + 7, 2)) << "name, row " << row;
  }
  const int qy = 429 / 2 + 30;  // plotheight on the 480-line screen is 429
  EXPECT_TRUE(has(5, qy, 100, qy + 7, 2)) << "your choice?";

  const std::vector<std::string> rows = r.Rows(2);
  EXPECT_EQ(rows[0], " Bessels");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "");
  EXPECT_NE(rows[3].find(" equivalent to: (must be >= 0) 0.0000"), std::string::npos) << rows[3];
  EXPECT_NE(rows[4].find(" equivalent to:  1.0000"), std::string::npos) << rows[4];
  EXPECT_NE(std::find(rows.begin() + 5, rows.end(), " Number of terms:"), rows.end())
      << "the terms question follows the basis precalculation";
}

}  // namespace
