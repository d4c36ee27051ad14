// The fit of the points in use alone: the excluded points are moved behind
// the others and the data set's count made to stop before them while the
// fit's operations run, so that a fit with points excluded is the fit of
// the file without them (same sums in the same order), while the plot, the
// comparison table and the record still show every point.

#include <cmath>
#include <vector>

#include "data/Data.h"
#include "fit/Fit.h"
#include "fit/Refine.h"
#include "session/Session.h"

namespace {

struct Arrangement {
  bool active = false;           // the points in use are first
  int all = 0, in_use = 0;       // n and m
  std::vector<uint16_t> from;    // slot k (1..n) holds the point of x order from[k]
};
Arrangement g_arrangement;

template <typename T>
void Permute(T* column, const std::vector<uint16_t>& from, int n, bool forward) {
  std::vector<T> moved(static_cast<size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) {
    if (forward)
      moved[static_cast<size_t>(k)] = column[from[static_cast<size_t>(k)]];
    else
      moved[from[static_cast<size_t>(k)]] = column[k];
  }
  for (int k = 1; k <= n; ++k) column[k] = moved[static_cast<size_t>(k)];
}

void PermuteAll(bool forward) {
  const Arrangement& a = g_arrangement;
  DataSetRecord& d = DataSet;
  for (double* column : {d.x, d.y, d.err, d.variance, d.ycalc, d.ysave}) Permute(column, a.from, a.all, forward);
  Permute(d.fudged, a.from, a.all, forward);
  Permute(d.excluded, a.from, a.all, forward);
}

}  // namespace

int ExcludedCount() {
  const int n = g_arrangement.active ? g_arrangement.all : DataSet.npts;
  int count = 0;
  for (int k = 1; k <= n; ++k) count += DataSet.excluded[k] != 0;
  return count;
}

int PointsInUseCount() {
  const int n = g_arrangement.active ? g_arrangement.all : DataSet.npts;
  return n - ExcludedCount();
}

void PointsInUseFirst() {
  if (g_arrangement.active || ExcludedCount() == 0) return;
  Arrangement& a = g_arrangement;
  a.all = DataSet.npts;
  a.from.assign(static_cast<size_t>(a.all) + 1, 0);
  int slot = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 1; k <= a.all; ++k)
      if ((DataSet.excluded[k] != 0) == (pass == 1)) a.from[static_cast<size_t>(++slot)] = static_cast<uint16_t>(k);
  a.in_use = a.all - ExcludedCount();
  PermuteAll(true);
  a.active = true;
}

void SeeFittedPointsOnly() {
  if (g_arrangement.active) DataSet.npts = static_cast<uint16_t>(g_arrangement.in_use);
}

void SeeAllPoints() {
  if (g_arrangement.active) DataSet.npts = static_cast<uint16_t>(g_arrangement.all);
}

void ExcludedPointsModel() {
  const Arrangement& a = g_arrangement;
  if (!a.active) return;
  for (int k = a.in_use + 1; k <= a.all; ++k) DataSet.ycalc[k] = ModelValue(DataSet.x[k]);
}

void ExcludedPointsFinished() {
  const Arrangement& a = g_arrangement;
  if (!a.active) return;
  for (int k = a.in_use + 1; k <= a.all; ++k) {
    if (Refinement.shown)
      DataSet.ycalc[k] = RefinedValue(Refinement.problem, Refinement.outcome.p, DataSet.x[k]);
    else if (FitSetup.logfit)
      DataSet.ycalc[k] = static_cast<double>(std::exp(static_cast<long double>(DataSet.ycalc[k])));
  }
}

void PointsInXOrder() {
  if (!g_arrangement.active) return;
  SeeAllPoints();
  PermuteAll(false);
  g_arrangement = Arrangement{};
}
