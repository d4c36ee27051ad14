// The point table of a batch fit's outputs: kept up to 10,000 points, left
// out beyond unless --points=all, left out always with --points=none; a
// request not made from the command line (the library's) keeps it.

#include <gtest/gtest.h>

#include "session/Batch.h"

namespace {

TEST(LeaveOutPoints, BeyondTheLimitOnlyAllKeepsTheTable) {
  using Points = BatchRequest::Points;
  struct Case {
    Points points;
    size_t n;
    bool kept;
  } cases[] = {
      {Points::Auto, 10000, true}, {Points::Auto, 10001, false}, {Points::All, 10001, true},
      {Points::None, 3, false},    {Points::All, 3, true},
  };
  for (const Case& c : cases) {
    BatchRequest request;
    request.points = c.points;
    BatchFit fit;
    fit.points.resize(c.n);
    LeaveOutPoints(request, fit);
    EXPECT_EQ(fit.points.size(), c.kept ? c.n : 0u) << c.n;
    EXPECT_EQ(fit.points_note.empty(), c.kept) << c.n;
  }
  BatchRequest library;
  BatchFit kept;
  kept.points.resize(10001);
  LeaveOutPoints(library, kept);
  EXPECT_EQ(kept.points.size(), 10001u);
  BatchRequest request;
  request.points = Points::Auto;
  BatchFit fit;
  fit.points.resize(10001);
  LeaveOutPoints(request, fit);
  EXPECT_EQ(fit.points_note, "the point table of 10001 points is left out, as beyond 10000 points (--points=all shows it)");
}

}  // namespace
