"""The Python module chifit against the program's batch fit, and its refusals.

Run by ctest (make test) with the build's module on PYTHONPATH and the
build's binary in CHIFIT_BINARY; the example data files are the fixtures.
"""

import json
import math
import os
import re
import subprocess
import sys
import threading
import time
import tracemalloc

import numpy as np
import pytest

import chifit

BINARY = os.environ["CHIFIT_BINARY"]
EXAMPLES = os.path.join(os.environ["CHIFIT_SOURCE_DIR"], "examples")


def batch_json(data_file, spec, *options):
    run = subprocess.run([BINARY, "--fit=" + spec, "--format=json", *options, data_file],
                         cwd=EXAMPLES, capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def columns(document):
    points = document["points"]
    return tuple(np.array([p[k] for p in points]) for k in ("x", "y", "err"))


# (data file, --fit, command line options, keyword arguments of chifit.fit)
FAMILIES = [
    ("SMOOTH.DAT", "Powerseries:4", [], {"family": "Powerseries", "terms": 4}),
    ("WAVE.DAT", "Sines:4", [], {"family": "Sines", "terms": 4}),
    ("WAVE.DAT", "Cosines:3", [], {"family": "Cosines", "terms": 3}),
    ("WAVE.DAT", "Fourier:5", ["--cycles=2"], {"family": "Fourier", "terms": 5, "cycles": 2}),
    ("WAVE.DAT", "Oddsines:3", [], {"family": "oddsines", "terms": 3}),
    ("SMOOTH.DAT", "Bessels:4", ["--xequiv=0,3"], {"family": "B", "terms": 4, "xequiv": (0, 3)}),
    ("SMOOTH.DAT", "Tchebychev:6", ["--xequiv=-1,1"], {"family": "Tchebychev", "terms": 6, "xequiv": (-1, 1)}),
    ("PEAKBG.DAT", "Legendre:12", [], {"family": "Legendre", "terms": 12}),
    ("PEAK.DAT", "Legendre:5", ["--solver=qr"], {"family": "Legendre", "terms": 5, "solver": "qr"}),
    ("PEAK.DAT", "Legendre:5", ["--scale-errors"], {"family": "Legendre", "terms": 5, "scale_errors": True}),
    ("PEAK.DAT", "Gaussian", ["--refine", "--scale-errors"], {"family": "Gaussian", "refine": True, "scale_errors": True}),
    ("DECAY.DAT", "Exponential", [], {"family": "Exponential"}),
    ("DECAY.DAT", "Exponential", ["--refine"], {"family": "Exponential", "refine": True}),
    ("PEAK.DAT", "Gaussian", [], {"family": "Gaussian"}),
    ("PEAK.DAT", "Gaussian", ["--refine"], {"family": "Gaussian", "refine": True}),
    ("PEAKBG.DAT", "Gaussian", ["--refine", "--background"],
     {"family": "Gaussian", "refine": True, "background": True}),
]


@pytest.mark.parametrize("data_file,spec,options,kwargs", FAMILIES,
                         ids=[f"{c[1]}{''.join(c[2])}" for c in FAMILIES])
def test_fit_equals_the_batch_json_bit_for_bit(data_file, spec, options, kwargs):
    expected = batch_json(data_file, spec, *options)
    x, y, err = columns(expected)
    result = chifit.fit(x, y, err, **kwargs)
    got = result.to_dict()
    assert got.pop("file") == ""
    expected.pop("file")
    assert got == expected  # every number the same double: the JSON's shortest forms read back exactly
    # The attributes are the document's fields.
    assert result.chisq == expected["chisq"] and result.dof == expected["dof"]
    assert result.confidence_level == expected["confidence_level"]
    assert [c.value for c in result.coefficients] == [c["value"] for c in expected["coefficients"]]
    assert [c.error for c in result.coefficients] == [c["error"] for c in expected["coefficients"]]
    assert result.covariance.tolist() == expected["covariance"]
    assert result.mapping == expected["mapping"] and result.chisq_per_dof == expected["chisq_per_dof"]
    # The curve at the fitted points is their ycalc, exactly.
    ycalc = [p["ycalc"] for p in expected["points"]]
    assert result.ycalc.tolist() == ycalc
    assert result.predict(x).tolist() == ycalc
    assert result.residuals.tolist() == [p["residual"] for p in expected["points"]]


@pytest.mark.parametrize("spec,options,kwargs", [
    ("Legendre:5", ["--xrange=460..540", "--exclude=3,20-22"], {"range": (460, 540), "exclude": [2, 19, 20, 21]}),
    ("Gaussian", ["--refine", "--xrange=..530"], {"refine": True, "range": (None, 530)}),
    ("Powerseries:3", ["--exclude=1"], {"exclude": [0]}),
])
def test_range_and_exclude_leave_the_points_out_as_the_batch_fit_does(spec, options, kwargs):
    expected = batch_json("PEAK.DAT", spec, *options)
    x, y, err = columns(expected)
    family, _, terms = spec.partition(":")
    result = chifit.fit(x, y, err, family, int(terms or 0), **kwargs)
    got = result.to_dict()
    got.pop("file"), expected.pop("file")
    assert got == expected
    assert result.npts == expected["npts"] < len(x)
    assert result.excluded.tolist() == [bool(p.get("excluded")) for p in expected["points"]]


def test_points_in_any_order_give_the_same_fit_with_ycalc_in_the_order_given():
    expected = batch_json("PEAK.DAT", "Legendre:6")
    x, y, err = columns(expected)
    order = np.random.default_rng(7).permutation(len(x))
    result = chifit.fit(list(x[order]), tuple(y[order]), err[order], "Legendre", 6)
    got = result.to_dict()
    assert got["chisq"] == expected["chisq"] and got["coefficients"] == expected["coefficients"]
    assert result.ycalc.tolist() == [expected["points"][i]["ycalc"] for i in order]


def test_any_array_like_gives_the_fit_of_its_float64_values():
    # Every other point of longer arrays (a strided view), integers, float32 and lists.
    d = batch_json("SMOOTH.DAT", "Legendre:4")
    x, y, err = columns(d)
    expected = chifit.fit(x, y, err, "Legendre", 4).to_dict()
    wide = np.zeros((len(x), 2))
    wide[:, 0] = y
    assert chifit.fit(np.repeat(x, 2)[::2], wide[:, 0], list(err), "Legendre", 4).to_dict() == expected
    whole = chifit.fit(np.arange(10), np.arange(10) ** 2, np.ones(10, dtype=np.float32), "P", 3)
    assert [round(c.value, 9) for c in whole.coefficients] == [0, 0, 1]


def test_precise_false_takes_the_screens_solve():
    # The accurate solve (the batch fit's) and the solve the screens show agree to their error
    # bound; only the accurate one is the batch JSON's.
    d = batch_json("PEAKBG.DAT", "Legendre:8")
    x, y, err = columns(d)
    precise = chifit.fit(x, y, err, "Legendre", 8)
    screens = chifit.fit(x, y, err, "Legendre", 8, precise=False)
    assert precise.to_dict()["coefficients"] == d["coefficients"]
    values = np.array([[c.value for c in r.coefficients] for r in (precise, screens)])
    assert np.max(np.abs(values[1] - values[0]) / np.abs(values[0])) <= max(screens.error_bound, 1e-15) * 10
    assert screens.solver == precise.solver  # the solve named is the one the automatic choice kept


def test_any_number_of_points_is_fitted():
    # 100,000 points of an exact quadratic: the coefficients come back, and chi-square is rounding alone.
    x = np.linspace(-3.0, 5.0, 100_000)
    r = chifit.fit(x, 1.5 - 2 * x + 0.25 * x**2, np.full(x.size, 0.1), "Powerseries", 3, xequiv=(-3, 5))
    assert r.npts == 100_000 and r.dof == 100_000 - 3
    np.testing.assert_allclose([c.value for c in r.coefficients], [1.5, -2, 0.25], rtol=1e-12)
    assert r.chisq < 1e-16


@pytest.mark.parametrize("form,in_place", [
    (lambda a: a, True),                             # float64, C-contiguous: read where it is
    (lambda a: a.astype(np.float32), False),
    (lambda a: np.repeat(a, 2)[::2], False),         # a strided view
    (lambda a: a.tolist(), False),
], ids=["float64", "float32", "strided", "list"])
def test_float64_arrays_are_read_in_place_and_others_converted(form, in_place):
    # numpy reports the memory of its arrays to tracemalloc: a copy of one
    # column would allocate n * 8 bytes during the fit. The points are
    # float32 numbers, so that every form holds the same values.
    n = 200_000
    x = np.arange(n) / 1024
    y, err = np.cos(x).astype(np.float32).astype(np.float64), np.full(n, 0.125)
    expected = chifit.fit(x, y, err, "Legendre", 4).to_dict()
    points = [form(a) for a in (x, y, err)]
    tracemalloc.start()
    try:
        result = chifit.fit(*points, "Legendre", 4)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert (peak < n * 8) == in_place
    assert result.to_dict() == expected


def test_another_thread_runs_while_a_fit_runs():
    # The switch interval is made so long that the fitting thread, had it
    # kept the GIL during the fit, would hold it to the fit's end: this
    # thread could then read the clock only before the call or after it.
    # The points are lists, whose reading holds the GIL (numpy lets it go
    # while it copies an array).
    n = 1_000_000
    x = np.linspace(0.0, 1.0, n)
    x, y, err = x.tolist(), np.exp(-x).tolist(), [0.01] * n
    done, call, out = threading.Event(), [], []

    def work():
        began = time.perf_counter()
        out.append(chifit.fit(x, y, err, "Legendre", 12))
        call.append((began, time.perf_counter()))
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        clock = []
        while not done.wait(0.001):  # each wait gives the GIL up
            clock.append(time.perf_counter())
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert out and out[0].npts == n
    began, ended = call[0]
    assert any(began < t < ended for t in clock)


def test_scan_equals_the_batch_scan():
    expected = batch_json("PEAK.DAT", "Legendre:2..8")
    x, y, err = columns(expected["fit"])
    scan = chifit.scan(x, y, err, "Legendre", 2, 8)
    got = scan.to_dict()
    got["fit"].pop("file")
    expected["fit"].pop("file")
    assert got == expected
    assert scan.suggested == expected["suggested"] and scan.fit.nterms == scan.suggested
    assert [r["nterms"] for r in scan.rows] == list(range(2, 9))
    # With points left out, as --xrange leaves them.
    expected = batch_json("PEAK.DAT", "Legendre:2..6", "--xrange=470..540")
    got = chifit.scan(x, y, err, "Legendre", 2, 6, range=(470, 540)).to_dict()
    got["fit"].pop("file"), expected["fit"].pop("file")
    assert got == expected


MODELS = [
    ("a*exp(-x/t)+c", ["--start=t=3"], {"start": {"t": 3}}),
    ("a*exp(-x/t)+c", [], {}),  # no start: the start scan finds one
    ("a*exp(-x/t)+c", ["--fix=c=0", "--bounds=t=1..10"], {"fix": {"c": 0}, "bounds": {"t": (1, 10)}}),
    ("a*exp(-x/t)+c", ["--bounds=t=..2"], {"bounds": {"t": (None, 2)}}),  # t held at its bound
    ("a*exp(-x/t)+c", ["--start=t=3", "--xrange=..12"], {"start": {"t": 3}, "range": (None, 12)}),
    ("a*exp(-x/t)+c", ["--start=t=3", "--scale-errors"], {"start": {"t": 3}, "scale_errors": True}),
]


@pytest.mark.parametrize("formula,options,kwargs", MODELS, ids=[" ".join(m[1]) or "no start" for m in MODELS])
def test_a_model_fit_equals_the_batch_json_bit_for_bit(formula, options, kwargs):
    expected = batch_json("DECAY.DAT", "model", "--model=" + formula, *options)
    x, y, err = columns(batch_json("DECAY.DAT", "Powerseries:2"))  # every point of the file
    result = chifit.fit(x, y, err, model=formula, **kwargs)
    got = result.to_dict()
    got.pop("file"), expected.pop("file")
    assert got == expected
    assert result.family == "Model" and [p.name for p in result.parameters] == ["a", "t", "c"]
    # Each parameter's error as the JSON's, None where it has none (fixed, or held at a bound).
    assert [(p.value, p.error, p.percent_error) for p in result.parameters] == [
        (q["value"], q["error"], q["percent_error"]) for q in expected["parameters"]]
    fitted = ~result.excluded
    listed = [p["ycalc"] for p in expected["points"] if not p.get("excluded")]
    assert result.ycalc[fitted].tolist() == listed
    assert result.predict(x[fitted]).tolist() == listed
    # The points left out have the curve's value; the band is g^T C g with the formula's gradient.
    np.testing.assert_array_equal(result.ycalc[~fitted], result.predict(x[~fitted]))
    a, t, c = (p.value for p in result.parameters)
    for x0 in (0.5, 4.0, 14.0):
        g = np.array([math.exp(-x0 / t), a * x0 / t**2 * math.exp(-x0 / t), 1.0])
        assert result.sigma(x0) == pytest.approx(math.sqrt(g @ result.covariance @ g), rel=1e-12)


def test_sigma_is_the_error_of_the_curve_from_the_covariance():
    # Power series: g = (1, x', x'^2, ...) with x' = x here, so sigma^2 = g^T C g.
    rng = np.random.default_rng(1)
    x = np.linspace(0, 1, 40)
    err = np.full(40, 0.05)
    y = 1 - 2 * x + 0.5 * x**3 + rng.normal(0, 0.05, 40)
    r = chifit.fit(x, y, err, "Powerseries", 4)
    xs = np.array([-0.5, 0.1, 0.5, 0.9, 2.0])
    g = np.vander(xs, 4, increasing=True)
    expected = np.sqrt(np.einsum("ki,ij,kj->k", g, r.covariance, g))
    np.testing.assert_allclose(r.sigma(xs), expected, rtol=1e-12)
    # The refined Gaussian with a background: its gradient in the parameters, checked by differences.
    d = batch_json("PEAKBG.DAT", "Gaussian", "--refine", "--background")
    g_fit = chifit.fit(*columns(d), "Gaussian", refine=True, background=True)
    p = np.array([c.value for c in g_fit.coefficients])

    def model(p, x):
        return p[0] * np.exp(-((x - p[1]) ** 2) / (2 * p[2] ** 2)) + p[3]

    for x0 in (380.0, 500.0, 505.0, 560.0):
        h = np.abs(p) * 1e-6
        grad = np.array([(model(p + h * e, x0) - model(p - h * e, x0)) / (2 * h[i])
                         for i, e in enumerate(np.eye(4))])
        band = math.sqrt(grad @ g_fit.covariance @ grad)
        assert g_fit.sigma(x0) == pytest.approx(band, rel=1e-6)
        assert g_fit.predict(x0) == pytest.approx(model(p, x0), rel=1e-14)


def test_sigma_of_a_log_linear_fit_and_of_a_model():
    x, y, err = columns(batch_json("DECAY.DAT", "Exponential"))
    xs = np.array([0.0, 3.5, 15.0, 20.0])
    # Fitted on ln y: f = exp(c0 + c1 x'), so g = f (1, x') in the c's.
    r = chifit.fit(x, y, err, "Exponential")
    m = r.mapping
    g = np.vander((xs - m["xmin"]) / m["len"] + m["xequivmin"], 2, increasing=True)
    expected = r.predict(xs) * np.sqrt(np.einsum("ki,ij,kj->k", g, r.covariance, g))
    np.testing.assert_allclose(r.sigma(xs), expected, rtol=1e-12)
    # The user's model: its gradient in a, t and c, checked by differences.
    r = chifit.fit(x, y, err, model="a*exp(-x/t)+c", start={"t": 5})
    p = {q.name: q.value for q in r.parameters}
    names = [q.name for q in r.parameters]

    def model(v, x):
        return v["a"] * np.exp(-x / v["t"]) + v["c"]

    for x0 in xs:
        grad = []
        for name in names:
            h = abs(p[name]) * 1e-6
            grad.append((model({**p, name: p[name] + h}, x0) - model({**p, name: p[name] - h}, x0)) / (2 * h))
        grad = np.array(grad)
        assert r.sigma(x0) == pytest.approx(math.sqrt(grad @ r.covariance @ grad), rel=1e-6)


BAD = [
    (([1, 2, 3], [1, 2], [1, 1, 1]), {}, ValueError, "x, y and err differ in length (3, 2 and 3 values)"),
    (([1, 2, 3, 4], [1, 2, float("nan"), 4], [1] * 4), {}, ValueError, "y[2] is nan"),
    (([1, 2, 3, float("inf")], [1] * 4, [1] * 4), {}, ValueError, "x[3] is inf"),
    (([1, 2, 3, 4], [1] * 4, [1, -0.5, 1, 1]), {}, ValueError, "err[1] is -0.5: every error must be above 0"),
    (([1, 2, 3, 4], [1] * 4, [1, 0, 1, 1]), {}, ValueError, "err[1] is 0"),
    (([[1, 2], [3, 4]], [1] * 4, [1] * 4), {}, ValueError, "x must be one-dimensional"),
    ((["a", "b", "c"], [1] * 3, [1] * 3), {}, ValueError, "x is not an array of numbers"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"family": "Quadratic"}, ValueError, "family: no family 'Quadratic'"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 0}, ValueError, "terms: the Legendre needs a number of terms"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 13}, ValueError, "terms: the number of terms must lie within 2..12"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 4}, ValueError, "TOO MANY TERMS, NOT ENOUGH DATA"),
    (([1, 2], [1] * 2, [1] * 2), {"terms": 2}, ValueError, "Not enough valid points"),
    (([1, 2, 3, 4], [1, -1, 1, 1], [1] * 4), {"family": "Exponential"}, ValueError, "negative or zero values of y"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"family": "Gaussian", "terms": 4}, ValueError, "the Gaussian has 3 terms"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "cycles": 2}, ValueError, "cycles: the Legendre has no cycles"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "xequiv": (1, 1)}, ValueError, "xequiv: equal equivalents"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "solver": "lu"}, ValueError, "solver: auto, classic or qr"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"family": "G", "background": True}, ValueError, "background needs refine"),
    (([1, 1, 1, 1], [1, 2, 3, 4], [1] * 4), {"family": "P", "terms": 3}, chifit.FitError, "MATRIX INVERSION BOMBED"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"model": "a*exp(-x/"}, ValueError, "a*exp(-x/\n           ^ expected a number"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"model": "a*x+b", "start": {"q": 1}}, ValueError,
     "start: the formula has no parameter 'q' (its parameters: a, b)"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "start": {"a": 1}}, ValueError, "start, fix and bounds need a model"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"model": "a*x+b", "refine": True}, ValueError, "model: refine, background"),
    # a number of terms beside a model is not left unread
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"model": "a*x+b", "terms": 3}, ValueError, "cycles and terms are the catalog families'"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "range": (3, 1)}, ValueError, "range: (3, 1) is no interval"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "exclude": [4]}, ValueError, "exclude: there is no point 4 among 4"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "range": (1.5, 2.5)}, ValueError, "Not enough valid points"),
    # terms is one number: the whole reason is the allowed numbers, no ranges A..B
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 13}, ValueError, "terms: the number of terms must lie within 2..12$"),
    # places that are no 0-based places: a ValueError that says what they must be
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "exclude": [-1]}, ValueError,
     "^exclude: the places are 0-based non-negative integers, in a list, not -1$"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "exclude": [1.5]}, ValueError, "integers, in a list, not 1.5$"),
    (([1, 2, 3, 4], [1] * 4, [1] * 4), {"terms": 2, "exclude": 3}, ValueError, "0-based non-negative integers, in a list$"),
]


@pytest.mark.parametrize("points,kwargs,error,message", BAD, ids=[b[3][:40] for b in BAD])
def test_bad_input_raises_with_its_reason(points, kwargs, error, message):
    with pytest.raises(error) as raised:
        chifit.fit(*points, **kwargs)
    if message.startswith("^") or message.endswith("$"):
        assert re.search(message.replace("(", r"\(").replace(")", r"\)").replace(".", r"\."), str(raised.value)), \
            str(raised.value)
    else:
        assert message in str(raised.value)


def test_scan_refuses_a_range_that_is_no_scan():
    with pytest.raises(ValueError, match="2 <= first < last <= 12"):
        chifit.scan([1, 2, 3, 4, 5], [1, 2, 3, 4, 5], [1] * 5, "P", 4, 4)


def test_fits_on_many_threads_at_once_equal_the_fit_alone():
    d = batch_json("PEAK.DAT", "Legendre:8")
    x, y, err = columns(d)
    alone = chifit.fit(x, y, err, "Legendre", 8).to_dict()
    results = [None] * 8

    def work(i):
        results[i] = [chifit.fit(x, y, err, "Legendre", 8).to_dict() for _ in range(20)]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r == alone for rs in results for r in rs)


def test_help_documents_every_argument():
    import re

    def documented(doc):
        # The argument table: lines that begin with names, then two spaces.
        names = set()
        for line in doc.splitlines():
            m = re.match(r"^(\w+(?:, \w+)*)\s{2,}\S", line)
            if m:
                names.update(m.group(1).split(", "))
        return names

    fit_args = ["x", "y", "err", "family", "terms", "model", "start", "fix", "bounds", "xequiv", "cycles",
                "solver", "precise", "scale_errors", "refine", "background", "range", "exclude"]
    assert set(fit_args) <= documented(chifit.fit.__doc__)
    assert {"x", "y", "err", "family", "first", "last", "range", "exclude"} <= documented(chifit.scan.__doc__)
    # The signature that help() shows first names them all.
    signature = chifit.fit.__doc__.splitlines()[0]
    assert all(f"{name}:" in signature for name in fit_args), signature
    assert "predict" in dir(chifit.Result) and "1-sigma" in chifit.Result.sigma.__doc__
