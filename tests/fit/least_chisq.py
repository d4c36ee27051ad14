# The 1024-point 12-term power series fixture of AccurateSolveTest, made
# again in double precision, and its least chi-square from numpy's Legendre
# least squares on x mapped to -1..1 (a well-conditioned problem).
import math, numpy as np
seed = 20261222
def uniform():
    global seed
    seed = (seed * 1664525 + 1013904223) & 0xffffffff
    return (seed >> 8) / 16777216.0
xs, ys, es = [], [], []
for k in range(1024):
    x = 10.0 * k / 1023
    truth = 40 + 25 * math.sin(0.7 * x) + 30 * math.exp(-0.4 * x)
    err = 0.5 + 0.01 * truth
    g = -6.0
    for i in range(12): g += uniform()
    xs.append(x); ys.append(truth + err * g); es.append(err)
x, y, e = map(np.array, (xs, ys, es))
t = x / 5 - 1
V = np.polynomial.legendre.legvander(t, 11) / e[:, None]
c, *_ = np.linalg.lstsq(V, y / e, rcond=None)
r = (y - np.polynomial.legendre.legval(t, c)) / e
print(repr(float(r @ r)))
p = np.polynomial.polynomial.polyfit(x, y, 11, w=1/e)
r2 = (y - np.polynomial.polynomial.polyval(x, p)) / e
print("polyfit raw", repr(float(r2@r2)))
