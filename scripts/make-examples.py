#!/usr/bin/env python3
"""Writes the example data files in examples/.

Each file holds one point a line, x, y and err right-aligned in 12 columns,
lines ending in CR LF, as chifit writes its own data files. The noise comes
from fixed seeds, so running the script again gives the same files.

    scripts/make-examples.py [examples folder [fixtures folder]]

The examples go to examples/ unless told, and the spectrum line that was
shipped as PEAK.DAT before (a peak on a small background, now the test
fixture OLDPEAK.DAT) to tests/fixtures/: its noise is still drawn between
DECAY.DAT and WAVE.DAT, so that the files after it keep theirs.
"""

import math
import os
import random
import sys


def poisson(rng, mean):
    """A Poisson count: Knuth's product method for small means, the normal
    approximation for large ones."""
    if mean > 60:
        return max(0, round(rng.gauss(mean, math.sqrt(mean))))
    limit, count, product = math.exp(-mean), 0, rng.random()
    while product > limit:
        count += 1
        product *= rng.random()
    return count


def write(folder, name, points, x_decimals, y_decimals):
    lines = []
    for x, y, err in points:
        lines.append("%12.*f%12.*f%12.*f\r\n" % (x_decimals, x, y_decimals, y, y_decimals, err))
    with open(os.path.join(folder, name), "w", newline="") as out:
        out.write("".join(lines))


def decay(rng):
    """Counts of a decaying source, 30 intervals of 0.5 s, mean life 3 s:
    counting errors err = sqrt(N). Fits the Exponential form."""
    points = []
    for i in range(30):
        t = 0.5 * i
        n = max(1, poisson(rng, 2000.0 * math.exp(-t / 3.0)))
        points.append((t, n, math.sqrt(n)))
    return points


def old_peak(rng):
    """The spectrum line of earlier versions: a Gaussian peak at 505 with
    sigma 18 on a small flat background, 41 channels, counting errors, no
    count below 1. The log-linear Gaussian misses its peak (the background
    shows in the tails); kept as the test fixture OLDPEAK.DAT."""
    points = []
    for i in range(41):
        x = 400.0 + 5.0 * i
        mean = 4.0 + 250.0 * math.exp(-((x - 505.0) ** 2) / (2.0 * 18.0 ** 2))
        n = max(1, poisson(rng, mean))
        points.append((x, n, math.sqrt(n)))
    return points


def peak(rng):
    """A spectrum line without background: a Gaussian peak at 505 with
    sigma 18 and 1000 counts at its top, 41 channels of 2.5 over 2.8 sigma
    either side, counting errors. Every channel holds enough counts for the
    log-linear Gaussian to follow the peak as closely as the refined one."""
    points = []
    for i in range(41):
        x = 455.0 + 2.5 * i
        n = poisson(rng, 1000.0 * math.exp(-((x - 505.0) ** 2) / (2.0 * 18.0 ** 2)))
        points.append((x, n, math.sqrt(n)))
    return points


def peak_on_background(rng):
    """A spectrum line on a flat background: a Gaussian peak at 505 with
    sigma 18 and 250 counts at its top over 5 counts a channel, 61 channels
    from 350 to 650, counting errors (1 for an empty channel). The tails
    hold empty channels, which the log-linear forms cannot take: a fit for
    chifit --refine --background."""
    points = []
    for i in range(61):
        x = 350.0 + 5.0 * i
        n = poisson(rng, 5.0 + 250.0 * math.exp(-((x - 505.0) ** 2) / (2.0 * 18.0 ** 2)))
        points.append((x, n, math.sqrt(max(n, 1))))
    return points


def wave(rng):
    """One period of a periodic signal with a third harmonic, 41 points,
    constant error 0.1. Fits the sine, Fourier and odd-sine series."""
    points = []
    for i in range(41):
        x = 0.25 * i
        phase = 2.0 * math.pi * x / 10.0
        y = 3.0 * math.sin(phase) + 1.0 * math.sin(3.0 * phase) + rng.gauss(0.0, 0.1)
        points.append((x, y, 0.1))
    return points


def smooth(rng):
    """A smooth curve on -1..1, 26 points, error 1 percent of a unit.
    Fits the Chebyshev and Legendre series (and the power series)."""
    points = []
    for i in range(26):
        x = -1.0 + 0.08 * i
        y = math.exp(x) * math.cos(1.5 * x) + rng.gauss(0.0, 0.01)
        points.append((x, y, 0.01))
    return points


def main():
    top = os.path.join(os.path.dirname(__file__), "..")
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "examples")
    fixtures = sys.argv[2] if len(sys.argv) > 2 else os.path.join(top, "tests", "fixtures")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(fixtures, exist_ok=True)
    rng = random.Random(19890)
    write(folder, "DECAY.DAT", decay(rng), 1, 2)
    write(fixtures, "OLDPEAK.DAT", old_peak(rng), 1, 2)
    write(folder, "WAVE.DAT", wave(rng), 2, 4)
    write(folder, "SMOOTH.DAT", smooth(rng), 2, 4)
    write(folder, "PEAK.DAT", peak(random.Random(505)), 1, 2)
    write(folder, "PEAKBG.DAT", peak_on_background(random.Random(5052)), 1, 2)


if __name__ == "__main__":
    main()
