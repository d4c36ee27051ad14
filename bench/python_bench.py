#!/usr/bin/env python3
"""A 1,024-point, 12-term weighted fit called from Python: chifit beside
numpy and SciPy, in one process, on the same points; and a 5-parameter
model of 1,024 points beside SciPy's curve_fit.

    PYTHONPATH=build/python python3 bench/python_bench.py

Each is timed as a user calls it to get coefficients and their errors:
  chifit.fit(x, y, err, "Legendre", 12)         (and Tchebychev, Powerseries;
                                                 precise=False: without the accurate solve;
                                                 16 points and 2 terms: the call's own cost)
  numpy.polyfit(x, y, 11, w=1/err, cov="unscaled")
  numpy.polynomial.legendre.legfit(x, y, 11, w=1/err) (no errors)
  scipy.linalg.lstsq on the weighted Legendre design (errors from its pseudo-inverse)
The best of several repeats of many calls, per call. The accuracy column
is the largest relative difference of the coefficients of the same
polynomial from chifit's (which a test holds equal to the batch fit's).
"""

import sys
import timeit

import numpy as np

import chifit

try:
    import scipy.linalg
except ImportError:  # SciPy is optional here
    scipy = None

N, TERMS = 1024, 12
rng = np.random.default_rng(2027)
x = np.linspace(-1.0, 1.0, N)
err = np.full(N, 0.01)
y = np.cos(3 * x) + 0.2 * x**5 + rng.normal(0.0, 0.01, N)
w = 1 / err


def best_ms(call, number=300, repeat=7):
    return min(timeit.repeat(call, number=number, repeat=repeat)) / number * 1e3


def scipy_legendre():
    design = np.polynomial.legendre.legvander(x, TERMS - 1) * w[:, None]
    coef, _, _, _ = scipy.linalg.lstsq(design, y * w, lapack_driver="gelsd")
    pinv = scipy.linalg.pinv(design)
    return coef, np.sqrt(np.sum(pinv**2, axis=1))


rows = []
r = chifit.fit(x, y, err, "Legendre", TERMS)
for family in ("Legendre", "Tchebychev", "Powerseries"):
    for precise in (True, False):
        fit = chifit.fit(x, y, err, family, TERMS, precise=precise)
        rows.append((f"chifit.fit {family}" + ("" if precise else " precise=False"),
                     best_ms(lambda: chifit.fit(x, y, err, family, TERMS, precise=precise), number=100),
                     fit.solver.split(":")[0] + (" + the accurate solve" if precise else "")))
# What a call costs beside its fit: 16 points and 2 terms, the arguments
# read, the result made.
xs, ys, es = x[::64].copy(), y[::64].copy(), err[::64].copy()
rows.append(("chifit.fit 16 points, 2 terms", best_ms(lambda: chifit.fit(xs, ys, es, "Legendre", 2, precise=False)),
             "the call itself: arguments, checks, result"))
legendre = np.array([c.value for c in r.coefficients])
power = np.array([c.value for c in chifit.fit(x, y, err, "Powerseries", TERMS).coefficients])

p = np.polyfit(x, y, TERMS - 1, w=w, cov="unscaled")[0][::-1]
rows.append(("numpy.polyfit cov='unscaled'", best_ms(lambda: np.polyfit(x, y, TERMS - 1, w=w, cov="unscaled")),
             f"{np.max(np.abs(p - power) / np.abs(power)):.1e} from chifit Powerseries"))
lf = np.polynomial.legendre.legfit(x, y, TERMS - 1, w=w)
rows.append(("numpy legfit (no errors)", best_ms(lambda: np.polynomial.legendre.legfit(x, y, TERMS - 1, w=w)),
             f"{np.max(np.abs(lf - legendre) / np.abs(legendre)):.1e} from chifit Legendre"))
if scipy is not None:
    sc, _ = scipy_legendre()
    rows.append(("scipy.linalg lstsq + pinv", best_ms(scipy_legendre, number=100),
                 f"{np.max(np.abs(sc - legendre) / np.abs(legendre)):.1e} from chifit Legendre"))

# The user's own model: two exponentials and a background (5 parameters, 3 of them linear).
tm = np.linspace(0.0, 10.0, N)
ym = 3 * np.exp(-tm / 1.5) + 2 * np.exp(-tm / 4) + 0.5 + 0.01 * np.sin(977.0 * np.arange(N))
formula = "a1*exp(-x/t1) + a2*exp(-x/t2) + c"
rows.append(("chifit.fit model, starts t1, t2",
             best_ms(lambda: chifit.fit(tm, ym, err, model=formula, start={"t1": 1, "t2": 5}), number=20),
             "5 parameters, 3 of them linear"))
rows.append(("chifit.fit model, no start", best_ms(lambda: chifit.fit(tm, ym, err, model=formula), number=3),
             "the start scan finds t1, t2"))
if scipy is not None:
    import scipy.optimize

    def two_exp(x, a1, t1, a2, t2, c):
        return a1 * np.exp(-x / t1) + a2 * np.exp(-x / t2) + c

    rows.append(("scipy curve_fit, starts for all five",
                 best_ms(lambda: scipy.optimize.curve_fit(two_exp, tm, ym, p0=[1, 1, 1, 5, 0], sigma=err,
                                                          absolute_sigma=True), number=20),
                 "finite-difference Jacobian"))

print(f"{N} points, {TERMS} terms, Python {sys.version.split()[0]}, numpy {np.__version__}"
      + (f", scipy {scipy.__version__}" if scipy is not None else ""))
print(f"{'call':36} {'ms a fit':>9}  note")
for name, ms, note in rows:
    print(f"{name:36} {ms:9.3f}  {note}")
