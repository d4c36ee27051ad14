#!/usr/bin/env python3
"""Writes the example data files in examples/.

Each file holds one point a line, x, y and err right-aligned in 12 columns,
lines ending in CR LF, as chifit writes its own data files. The noise comes
from a fixed seed, so running the script again gives the same files.

    scripts/make-examples.py [output folder, default examples/]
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


def peak(rng):
    """A spectrum line: a Gaussian peak at 505 with sigma 18 on a small flat
    background, 41 channels, counting errors. Fits the Gaussian form; the
    background shows in the tails."""
    points = []
    for i in range(41):
        x = 400.0 + 5.0 * i
        mean = 4.0 + 250.0 * math.exp(-((x - 505.0) ** 2) / (2.0 * 18.0 ** 2))
        n = max(1, poisson(rng, mean))
        points.append((x, n, math.sqrt(n)))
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
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(19890)
    write(folder, "DECAY.DAT", decay(rng), 1, 2)
    write(folder, "PEAK.DAT", peak(rng), 1, 2)
    write(folder, "WAVE.DAT", wave(rng), 2, 4)
    write(folder, "SMOOTH.DAT", smooth(rng), 2, 4)


if __name__ == "__main__":
    main()
