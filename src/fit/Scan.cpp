// Exact tails by Boost.Math, evaluated with errors reported as NaN rather
// than thrown; the F-test and the suggestion rule of the term scan.

#include "fit/Scan.h"

#include <cmath>
#include <limits>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace {

using namespace boost::math::policies;
// Domain, pole, overflow and evaluation errors give NaN or inf, never an exception.
using NoThrow = policy<domain_error<errno_on_error>, pole_error<errno_on_error>,
                       overflow_error<errno_on_error>, evaluation_error<errno_on_error>,
                       underflow_error<ignore_error>, denorm_error<ignore_error>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double ChisqUpperTail(double chisq, int dof) {
  if (dof < 1 || !std::isfinite(chisq) || chisq < 0) return kNaN;
  // P(X >= chisq) = Q(dof/2, chisq/2), the regularised upper incomplete gamma.
  return boost::math::gamma_q(dof / 2.0, chisq / 2.0, NoThrow());
}

double FUpperTail(double f, int d1, int d2) {
  if (d1 < 1 || d2 < 1 || std::isnan(f)) return kNaN;
  if (f <= 0) return 1;
  if (std::isinf(f)) return 0;
  // P(F >= f) = I_x(d2/2, d1/2) with x = d2 / (d2 + d1 f).
  const double x = d2 / (d2 + d1 * f);
  return boost::math::ibeta(d2 / 2.0, d1 / 2.0, x, NoThrow());
}

void ComputeFTests(std::vector<TermScanRow>& rows) {
  const TermScanRow* prev = nullptr;
  for (TermScanRow& r : rows) {
    r.has_f = false;
    r.f_terms_added = 0;
    r.f = r.f_p = kNaN;
    if (r.failed) continue;
    if (prev && r.dof >= 1) {
      r.has_f = true;
      r.f_terms_added = r.nterms - prev->nterms;
      const long double gain = (static_cast<long double>(prev->chisq) - r.chisq) / r.f_terms_added;
      const long double scale = static_cast<long double>(r.chisq) / r.dof;
      if (scale > 0)
        r.f = static_cast<double>(gain / scale);
      else  // an exact fit: any gain is infinitely significant, none is no gain
        r.f = gain > 0 ? std::numeric_limits<double>::infinity() : 0;
      r.f_p = FUpperTail(r.f, r.f_terms_added, r.dof);
    }
    prev = &r;
  }
}

int SuggestTerms(const std::vector<TermScanRow>& rows, bool& reached_cl) {
  // quiet_from[i]: no row after i shows a significant F-test.
  const size_t n = rows.size();
  std::vector<bool> quiet_from(n, true);
  bool quiet = true;
  for (size_t i = n; i-- > 0;) {
    quiet_from[i] = quiet;
    const TermScanRow& r = rows[i];
    if (r.has_f && r.f_p < kScanSignificance) quiet = false;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const bool need_cl = pass == 0;
    for (size_t i = 0; i < n; ++i) {
      const TermScanRow& r = rows[i];
      if (r.failed || !quiet_from[i]) continue;
      if (need_cl && !(r.upper_tail >= kScanSignificance)) continue;
      reached_cl = need_cl;
      return r.nterms;
    }
  }
  reached_cl = false;
  return 0;
}
