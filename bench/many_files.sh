#!/usr/bin/env bash
# Many small files fitted three ways, side by side in one run:
#   (a) one Python process: for each file numpy.loadtxt, a weighted
#       numpy.polynomial.polynomial.polyfit (w = 1/err), the errors from an
#       SVD of the weighted design, a small JSON line;
#   (b) one chifit process: --fit=FAMILY:TERMS --format=jsonl --jobs=1 on all
#       files (FAMILY=P by default, the power series numpy fits; FAMILY=L
#       fits the same polynomials in Legendre terms);
#   (c) one chifit process a file, as before: xargs -P JOBS;
#   (d) one chifit process, --jobs=JOBS.
# Every chifit run leaves the point table out (POINTS=none; POINTS=all
# keeps it), as the Python loop writes the coefficients, errors and
# chi-square alone.
# It prints the files per second of each and the ratios (b)/(a) and (d)/(c).
#
#   bench/many_files.sh [CHIFIT] [FILES] [NPOINTS] [TERMS] [JOBS]
#   (defaults: build/chifit 2000 200 12 nproc; PYTHON=... for an interpreter with numpy)
set -euo pipefail

chifit=$(realpath "${1:-build/chifit}")
files=${2:-2000}
npoints=${3:-200}
terms=${4:-12}
jobs=${5:-$(nproc)}
python=${PYTHON:-}
points=--points=${POINTS:-none}
family=${FAMILY:-P}
if [ -z "$python" ]; then
  for p in python3 /usr/bin/python3; do
    if "$p" -c 'import numpy' 2>/dev/null; then python=$p; break; fi
  done
fi
[ -n "$python" ] || { echo "many_files.sh: no Python with numpy (set PYTHON=...)" >&2; exit 1; }

work=$(mktemp -d /tmp/chifit-many-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir data

# FILES files of NPOINTS points: a smooth curve on -1..1 with noise of its error.
"$python" - "$files" "$npoints" <<'EOF'
import sys
import numpy as np
files, points = int(sys.argv[1]), int(sys.argv[2])
rng = np.random.default_rng(23)
x = np.linspace(-1.0, 1.0, points)
for i in range(files):
    err = 0.01 + 0.01 * rng.random(points)
    y = np.cos(3 * x + 0.001 * i) + 0.2 * x**5 + rng.normal(0.0, 1.0, points) * err
    with open(f"data/S{i:05d}.DAT", "w") as f:
        for a, b, e in zip(x, y, err):
            f.write(f"{a:.6f} {b:.8f} {e:.8f}\n")
EOF

cat > fit.py <<'EOF'
import glob, json, sys
import numpy as np
from numpy.polynomial import polynomial as P
terms = int(sys.argv[1])
out = sys.stdout
for name in sorted(glob.glob("data/*.DAT")):
    x, y, err = np.loadtxt(name, unpack=True)
    w = 1.0 / err
    c = P.polyfit(x, y, terms - 1, w=w)
    # The errors: covariance (A^T A)^-1 of the weighted design A from its SVD.
    a = P.polyvander(x, terms - 1) * w[:, None]
    _, s, vt = np.linalg.svd(a, full_matrices=False)
    errors = np.sqrt(np.sum((vt.T / s) ** 2, axis=1))
    chisq = float(np.sum(((y - P.polyval(x, c)) * w) ** 2))
    json.dump({"file": name, "coefficients": c.tolist(), "errors": errors.tolist(), "chisq": chisq,
               "dof": len(x) - terms}, out)
    out.write("\n")
EOF

now() { date +%s.%N; }
rate() { "$python" -c "import sys; print(f'{$files / ($2 - $1):8.0f}')" ; }

t0=$(now); "$python" fit.py "$terms" > python.jsonl; t1=$(now)
"$chifit" --fit="$family":"$terms" --format=jsonl "$points" --jobs=1 data/*.DAT > chifit1.jsonl; t2=$(now)
ls data/*.DAT | xargs -P "$jobs" -n 1 sh -c '"$0" --fit='"$family"':'"$terms"' --format=json '"$points"' "$1" > "$1.json"' "$chifit"
t3=$(now)
"$chifit" --fit="$family":"$terms" --format=jsonl "$points" --jobs="$jobs" data/*.DAT > chifitN.jsonl; t4=$(now)

[ "$(wc -l < python.jsonl)" -eq "$files" ] && [ "$(wc -l < chifit1.jsonl)" -eq "$files" ] &&
  cmp -s chifit1.jsonl chifitN.jsonl || { echo "many_files.sh: the outputs are not complete or differ" >&2; exit 1; }

python_rate=$(rate "$t0" "$t1")
one_rate=$(rate "$t1" "$t2")
xargs_rate=$(rate "$t2" "$t3")
jobs_rate=$(rate "$t3" "$t4")
echo "$files files of $npoints points, --fit=$family:$terms, JSON out ($points); $jobs processors for (c) and (d)"
echo "  (a) Python, numpy polyfit + SVD errors, one process   $python_rate files/s"
echo "  (b) chifit --jobs=1, one process                       $one_rate files/s"
echo "  (c) xargs -P $jobs, one chifit process a file             $xargs_rate files/s"
echo "  (d) chifit --jobs=$jobs, one process                       $jobs_rate files/s"
"$python" -c "print(f'  (b)/(a) = {$one_rate / $python_rate:.1f}   (d)/(c) = {$jobs_rate / $xargs_rate:.1f}')"
