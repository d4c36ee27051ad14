#!/usr/bin/python3
"""Prints the reference values of tests/fit/RefineTest.cpp: the weighted
nonlinear least-squares fits of the Exponential and the Gaussian, with and
without a constant background, computed independently of chifit by SciPy
(scipy.optimize.curve_fit, MINPACK's Levenberg-Marquardt, with the errors
as absolute sigma, so the errors are the square roots of the covariance's
diagonal at the minimum). Needs python3-numpy and python3-scipy; the tests
do not: they hold the numbers printed here.

    scripts/refine-references.py
"""

import os

import numpy as np
from scipy.optimize import curve_fit

TOP = os.path.join(os.path.dirname(__file__), "..")


def load(path):
    data = np.loadtxt(os.path.join(TOP, path))
    return data[:, 0], data[:, 1], data[:, 2]


def exponential(x, a0, a1):
    return a0 * np.exp(x / a1)


def exponential_bg(x, a0, a1, b):
    return b + a0 * np.exp(x / a1)


def gaussian(x, a0, a1, a2):
    return a0 * np.exp(-((x - a1) ** 2) / (2 * a2 ** 2))


def gaussian_bg(x, a0, a1, a2, b):
    return b + gaussian(x, a0, a1, a2)


CASES = [
    # file, model, start
    ("examples/DECAY.DAT", exponential, [2000, -3]),
    ("examples/DECAY.DAT", exponential_bg, [2000, -3, 0]),
    ("tests/fixtures/OLDPEAK.DAT", gaussian, [200, 500, 25]),
    ("tests/fixtures/OLDPEAK.DAT", gaussian_bg, [200, 500, 25, 1]),
    ("examples/PEAK.DAT", gaussian, [1000, 500, 20]),
    ("examples/PEAKBG.DAT", gaussian_bg, [200, 500, 25, 1]),
]


def main():
    for path, model, start in CASES:
        x, y, err = load(path)
        p, cov = curve_fit(model, x, y, p0=start, sigma=err, absolute_sigma=True, method="lm",
                           xtol=1e-15, ftol=1e-15, gtol=1e-15, maxfev=100000)
        chisq = float((((y - model(x, *p)) / err) ** 2).sum())
        print("%s %s" % (path, model.__name__))
        print("  p  = {%s}" % ", ".join("%.10g" % v for v in p))
        print("  dp = {%s}" % ", ".join("%.10g" % v for v in np.sqrt(np.diag(cov))))
        print("  chisq = %.10g" % chisq)


if __name__ == "__main__":
    main()
