// The Python module chifit._chifit: the library's fit and term scan on
// numpy arrays (any array-like; float64 contiguous arrays are read in
// place), the result as an object whose fields are those of the batch
// fit's JSON. The fit runs without the GIL. A refusal of the library (its
// Status and reason) becomes a Python exception here, at the boundary: the
// library itself throws nothing.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chifit/chifit.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace py = pybind11;

namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An array-like as a one-dimensional float64 array (a view when it is one).
Array Column(const py::object& values, const char* name) {
  // The ensure call returns a null array and clears Python's error when the conversion fails, so
  // the next line can raise a message that names the argument. With forcecast, integers become
  // float64, and c_style makes a strided input, such as one column of a matrix, a contiguous copy.
  Array a = Array::ensure(values);
  if (!a) throw py::value_error(std::string(name) + " is not an array of numbers");
  // The shape is never flattened: a 2 by 3 nested list is refused as having 2 dimensions, and a
  // bare number, which numpy holds as an array of 0 dimensions, is refused too.
  if (a.ndim() != 1) throw py::value_error(std::string(name) + " must be one-dimensional, not of " +
                                          std::to_string(a.ndim()) + " dimensions");
  return a;
}

// The span owns nothing, so the Array must outlive it. Pointer and size alone describe the data
// only because the Array type guarantees contiguous storage.
std::span<const double> Span(const Array& a) { return {a.data(), static_cast<size_t>(a.size())}; }

// A fit that failed: chifit.FitError in Python.
struct FitFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A Status other than Ok as the exception a Python user expects.
[[noreturn]] void Raise(chifit::Status status, const std::string& reason) {
  // The callers test for Ok first, since the default branch would turn it into a ValueError like
  // the other statuses not listed here. The GIL must be held, because one branch calls the Python
  // API.
  switch (status) {
    case chifit::Status::FitFailed: throw FitFailure(reason);
    case chifit::Status::Unsupported:
      // error_already_set takes over the Python error that is pending when it is constructed, so
      // the error has to be set before the throw.
      PyErr_SetString(PyExc_NotImplementedError, reason.c_str());
      throw py::error_already_set();
    default: throw py::value_error(reason);
  }
}

chifit::Family FamilyOf(const std::string& name) {
  // An optional without a value means the name is unknown. It is refused here, with the accepted
  // names in the message, before a request is filled in.
  const std::optional<chifit::Family> f = chifit::FamilyFromName(name);
  if (!f) throw py::value_error("family: no family '" + name +
                                "' (Powerseries, Sines, Cosines, Fourier, Oddsines, Bessels, Tchebychev, "
                                "Legendre, Exponential, Gaussian, or their first letters)");
  return *f;
}

chifit::Solver SolverOf(const std::string& name) {
  // The comparison is exact, so "QR" in capitals is refused although the family's name may be
  // written in any case.
  if (name == "auto") return chifit::Solver::Auto;
  if (name == "classic") return chifit::Solver::Classic;
  if (name == "qr") return chifit::Solver::QR;
  throw py::value_error("solver: auto, classic or qr, not '" + name + "'");
}

std::vector<chifit::NamedValue> Named(const std::optional<std::map<std::string, double>>& values) {
  std::vector<chifit::NamedValue> out;
  // A missing dict and an empty one both give an empty vector. The std::map has sorted the names,
  // so {"t": 2, "a": 1} comes out as a, then t, and not in the order of the Python dict.
  if (values)
    for (const auto& [name, value] : *values) out.push_back({name, value});
  return out;
}

// The arguments of fit and scan gathered for MakeRequest. Both functions fill this aggregate by
// position, so the order of the fields must match their brace lists: swapping two neighbours of
// one type, such as start and fix or two of the bools, would still compile and silently exchange
// their meanings.
struct Options {
  std::string family;
  int terms;
  std::optional<std::string> model;
  std::optional<std::map<std::string, double>> start, fix;
  // Each end is an optional of its own, so that None can stand for one open end while the other
  // holds a number.
  std::optional<std::map<std::string, std::pair<std::optional<double>, std::optional<double>>>> bounds;
  std::optional<std::pair<double, double>> xequiv;
  std::optional<double> cycles;
  std::string solver;
  bool precise, scale_errors, refine, background;
  std::optional<std::pair<std::optional<double>, std::optional<double>>> range;
  std::optional<std::vector<size_t>> exclude;
};

// exclude's places as the fit takes them: 0-based non-negative integers, in
// a list or any sequence (a numpy array of integers too); anything else is a
// ValueError that says so, not pybind's dump of the whole signature.
std::optional<std::vector<size_t>> Places(const std::optional<py::object>& places) {
  // None and a missing argument mean no exclusion, while an empty list goes on and returns a
  // vector without places.
  if (!places || places->is_none()) return std::nullopt;
  const char* what = "exclude: the places are 0-based non-negative integers, in a list";
  // A str is iterable as well, so it needs its own test to be refused as a whole and not character
  // by character. The test asks only for iterability, so a set or a generator passes too.
  if (!py::isinstance<py::iterable>(*places) || py::isinstance<py::str>(*places)) throw py::value_error(what);
  std::vector<size_t> out;
  for (const py::handle item : *places) {
    // PyIndex_Check accepts what has __index__, so numpy integers pass and 2.0 does not. A Python
    // bool is an int and would pass, which would turn the mask [True, False, True] into the places
    // 1, 0, 1; hence the second test.
    if (!PyIndex_Check(item.ptr()) || PyBool_Check(item.ptr()))
      throw py::value_error(std::string(what) + ", not " + py::repr(item).cast<std::string>());
    // PyNumber_Index returns a new reference, or null on failure; steal takes ownership of it
    // without raising the count again. The sign is then tested on the Python integer, before the
    // conversion to the unsigned size_t, so -1 is refused by name.
    const py::int_ place = py::reinterpret_steal<py::int_>(PyNumber_Index(item.ptr()));
    if (!place || place < py::int_(0))
      throw py::value_error(std::string(what) + ", not " + py::repr(item).cast<std::string>());
    out.push_back(place.cast<size_t>());
  }
  return out;
}

// Turns the Python-side options into the library's request. It runs with the GIL held and may
// throw ValueError for the family or the solver, in that order. The finished request is used after
// the GIL is released.
chifit::Request MakeRequest(const Options& o) {
  chifit::Request q;
  q.family = FamilyOf(o.family);
  q.terms = o.terms;
  // Without a model the request keeps its own default, as it does for range and exclude below.
  if (o.model) q.model = *o.model;
  q.start = Named(o.start);
  q.fix = Named(o.fix);
  // An end given as None becomes an infinity: {"t": (0, None)} is passed on as t with the limits 0
  // and HUGE_VAL.
  if (o.bounds)
    for (const auto& [name, b] : *o.bounds)
      q.bounds.push_back({name, b.first.value_or(-HUGE_VAL), b.second.value_or(HUGE_VAL)});
  q.xequiv = o.xequiv;
  q.cycles = o.cycles;
  q.solver = SolverOf(o.solver);
  q.precise = o.precise;
  q.scale_errors = o.scale_errors;
  q.refine = o.refine;
  q.background = o.background;
  // Open ends are treated as in bounds, so (None, 5) becomes the pair -HUGE_VAL, 5 and a
  // comparison with the lower end lets every finite x through.
  if (o.range)
    q.range = std::pair<double, double>(o.range->first.value_or(-HUGE_VAL), o.range->second.value_or(HUGE_VAL));
  if (o.exclude) q.exclude = *o.exclude;
  return q;
}

// Holds references to the three arrays, converted copies included, which keeps their memory alive.
// The spans from Points() are valid only as long as this object or another owner of the arrays
// lives.
struct Columns {
  Array x, y, err;
  chifit::Points Points() const { return {Span(x), Span(y), Span(err)}; }
};

Columns ReadColumns(const py::object& x, const py::object& y, const py::object& err) {
  // A braced list is evaluated from left to right, so of several bad columns x is reported first,
  // then y, then err. The lengths are not compared here; each span carries its own to the library.
  return {Column(x, "x"), Column(y, "y"), Column(err, "err")};
}

// Given no owner object, the numpy constructor copies the data. The array is therefore independent
// of the Result, and writing to it in Python leaves the fit unchanged.
py::array_t<double> Vector(const std::vector<double>& v) { return py::array_t<double>(v.size(), v.data()); }

py::array_t<double> Matrix(const std::vector<double>& m) {
  // The side of the square matrix follows from the number of values: 9 values give 3 by 3, none
  // give 0 by 0. Rounding keeps a root that falls just short of a whole number from being cut
  // down. The input must hold exactly n times n values, because the copy below writes all of them,
  // row by row.
  const auto n = static_cast<py::ssize_t>(std::lround(std::sqrt(static_cast<double>(m.size()))));
  py::array_t<double> a({n, n});
  std::copy(m.begin(), m.end(), a.mutable_data());
  return a;
}

// f at each x of an array-like (or at one number), as an array (or a float).
template <typename F>
py::object Map(const chifit::Result& r, const py::object& x, F f) {
  // Python numbers take this path and give a float back. A numpy float64 does too, being a
  // subclass of float.
  if (py::isinstance<py::float_>(x) || py::isinstance<py::int_>(x)) return py::float_(f(r, x.cast<double>()));
  const Array a = Column(x, "x");
  py::array_t<double> out(a.size());
  // Both pointers are fetched while the GIL is still held, so that the loop reads and writes plain
  // memory. The function f must not touch Python objects either.
  const double* in = a.data();
  double* o = out.mutable_data();
  {
    // The destructor takes the GIL back at the end of this block, before the array is handed to
    // Python.
    py::gil_scoped_release release;
    for (py::ssize_t i = 0; i < a.size(); ++i) o[i] = f(r, in[i]);
  }
  return out;
}

// Python shows this text as the help of fit, so the defaults it names, such as 0 terms and precise
// True, must be kept in step with the py::arg values in the module definition.
const char* kFitDoc = R"(Weighted least-squares fit of the points (x, y, err): the fit of
`chifit --fit=FAMILY:TERMS`, with the same numbers bit for bit.

x, y, err   array-likes of one length: the abscissas, the measured values
            and their standard errors (every err above 0, every value
            finite). float64 arrays are read in place, others converted.
family      the catalog family, by name or first letter, any case:
            Powerseries, Sines, Cosines, Fourier, Oddsines, Bessels,
            Tchebychev, Legendre, Exponential, Gaussian.
terms       the number of terms, 2..12; 0 (the default) only for the
            Exponential (2) and the Gaussian (3), and for a model.
model       your own formula of x and named parameters, fitted instead of
            the family, as --model takes it: + - * / ^, exp log ln log10
            sqrt abs sin cos tan asin acos atan sinh cosh tanh erf erfc, pi,
            e; every other name a parameter, e.g. "a*exp(-x/t)+c". The
            parameters that enter it linearly need no start; a scan finds
            the others' when none is given.
start, fix  dicts name -> value: start values and fixed parameters of a model.
bounds      dict name -> (lo, hi) of a model's parameters (None or an
            infinity for an open end).
xequiv      (min, max): the basis argument at the plot range's ends
            (Powerseries, Tchebychev, Legendre, Exponential, Bessels).
cycles      periods over the x range (Sines, Cosines, Fourier, Oddsines).
solver      "auto" (normal equations when they can be trusted, else QR),
            "classic" or "qr": the solve the program's screens show.
precise     True (the default): a linear family's coefficients, covariance
            and chi-square from the batch fit's accurate solve (QR in
            extended precision, refined in twice that), correct to the last
            digit or two; False: from the solver's solve, about ten times
            faster for 1024 points and 12 terms.
scale_errors  the errors (and the covariance) times sqrt(chisq/dof), as
            --scale-errors, gnuplot and SciPy report them.
refine      the Exponential and the Gaussian refined by least squares in y units.
background  with refine: a constant background fitted too.
range       (lo, hi): only the points with lo <= x <= hi are fitted (None
            for an open end), as --xrange.
exclude     [i, ...]: the points at these places (from 0, in the order
            given) are left out, as --exclude. The points left out stay in
            the result with their ycalc (excluded marks them); npts,
            chisq and dof are those of the points fitted.

Returns a Result: the fields of the batch fit's JSON (chisq, dof,
coefficients, parameters, covariance, confidence_level, ...), with
to_dict(), predict(x) and sigma(x). Raises ValueError for a request or
points that cannot be fitted (lengths that differ, NaN, an error not above
0, too few points, a formula that does not parse), chifit.FitError when
the fit fails (a singular matrix, a result that is not a number, a model
whose minimum is not found).
The GIL is released during the fit.)";

const char* kScanDoc = R"(The term scan of `chifit --fit=FAMILY:FIRST..LAST`: the fits of first..last
terms, each with chi-square, confidence level and the F-test against the
fit before it, and the suggested number of terms.

x, y, err   the points, as for fit().
family      the family, as for fit().
first, last  the range of numbers of terms, 2 <= first < last <= 12.
xequiv, cycles, solver, precise, scale_errors, refine, background, range, exclude  as for fit().

Returns a Scan with rows (a list of dicts, one a number of terms),
suggested, reached_cl, fit (the Result of the suggestion) and to_dict().
Raises as fit() does.)";

// A number, or None for one that is not (no value, as the JSON's null).
py::object OrNone(double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::object(py::none()); }

}  // namespace

// The macro generates the init function that Python looks up by this name, so _chifit must equal
// the name of the built extension module.
PYBIND11_MODULE(_chifit, m) {
  m.doc() = "chifit: weighted least-squares fits with honest errors (the library behind `chifit --fit`)";
  m.attr("__version__") = CHIFIT_VERSION_STRING;
  // FitError derives from RuntimeError, so handlers for either catch it. Without this registration
  // pybind11 would translate a FitFailure, a std::runtime_error, to a plain RuntimeError.
  py::register_exception<FitFailure>(m, "FitError", PyExc_RuntimeError);

  py::class_<chifit::Parameter>(m, "Parameter", "A coefficient or parameter with its standard error.")
      .def_readonly("name", &chifit::Parameter::name)
      .def_readonly("value", &chifit::Parameter::value)
      .def_property_readonly("error", [](const chifit::Parameter& p) { return OrNone(p.error); },
                             "The standard error; None where there is none (a model's parameter fixed or held at "
                             "a bound), as the JSON's null.")
      .def_property_readonly("percent_error", [](const chifit::Parameter& p) { return OrNone(p.percent); })
      .def("__repr__", [](const chifit::Parameter& p) {
        // The numbers go through Python's own repr, so they read as Python prints floats:
        // Parameter(a=1.5 +- 0.25), or +- None where the error is not finite.
        return "Parameter(" + p.name + "=" + py::repr(py::float_(p.value)).cast<std::string>() + " +- " +
               py::repr(OrNone(p.error)).cast<std::string>() + ")";
      });

  // dynamic_attr gives the instances a __dict__, so Python code can attach attributes of its own.
  // The bound fields are read-only, and the array properties build a new array at each access, so
  // keep one in a variable when using it in a loop.
  py::class_<chifit::Result>(m, "Result", "A fit: the fields of the batch fit's JSON output.", py::dynamic_attr())
      .def_property_readonly("status", [](const chifit::Result& r) { return std::string(chifit::StatusName(r.status)); })
      .def_property_readonly("npts",
                             [](const chifit::Result& r) {
                               // There is one flag for each point given, true where it was left
                               // out, so the flags false, true, false count as 2 points fitted.
                               return std::count(r.excluded.begin(), r.excluded.end(), false);
                             },
                             "The number of points fitted.")
      .def_property_readonly("family", [](const chifit::Result& r) { return r.family_name; })
      .def_property_readonly("letter", [](const chifit::Result& r) { return std::string(1, r.letter); })
      .def_readonly("formula", &chifit::Result::formula)
      .def_readonly("nterms", &chifit::Result::terms)
      .def_readonly("log_linear", &chifit::Result::log_linear)
      .def_readonly("solver", &chifit::Result::solver)
      .def_readonly("condition", &chifit::Result::condition)
      .def_readonly("error_bound", &chifit::Result::error_bound)
      .def_readonly("coefficients", &chifit::Result::coefficients)
      .def_readonly("parameters", &chifit::Result::parameters)
      .def_property_readonly("covariance", [](const chifit::Result& r) { return Matrix(r.covariance); })
      .def_readonly("chisq", &chifit::Result::chisq)
      .def_readonly("dof", &chifit::Result::dof)
      .def_readonly("confidence_level", &chifit::Result::confidence_level)
      .def_readonly("chisq_upper_tail", &chifit::Result::chisq_upper_tail)
      .def_readonly("warnings", &chifit::Result::warnings)
      .def_property_readonly("ycalc", [](const chifit::Result& r) { return Vector(r.ycalc); },
                             "The fitted model at each point, in the order given.")
      .def_property_readonly("residuals", [](const chifit::Result& r) { return Vector(r.residuals); },
                             "y - ycalc at each point, in the order given.")
      .def_property_readonly("excluded",
                             [](const chifit::Result& r) {
                               // The flags are copied one by one, which needs no contiguous bool
                               // storage; a std::vector<bool> has none to offer.
                               py::array_t<bool> a(static_cast<py::ssize_t>(r.excluded.size()));
                               for (size_t i = 0; i < r.excluded.size(); ++i) a.mutable_data()[i] = r.excluded[i];
                               return a;
                             },
                             "Whether each point, in the order given, was left out of the fit (range, exclude).")
      .def("_json", [](const chifit::Result& r) { return chifit::ToJson(r); })
      .def("predict", [](const chifit::Result& r, const py::object& x) { return Map(r, x, chifit::Predict); },
           py::arg("x"), "The fitted model at x (a number or an array-like).")
      .def("sigma", [](const chifit::Result& r, const py::object& x) { return Map(r, x, chifit::Sigma); },
           py::arg("x"),
           "The standard error of the fitted model at x, sqrt(g^T C g) with g the model's gradient in its "
           "coefficients and C their covariance: the 1-sigma band is predict(x) +- sigma(x).");

  // The fit member is handed out as a reference into this object, and pybind11 keeps the Scan
  // alive for as long as Python holds that Result.
  py::class_<chifit::ScanResult>(m, "Scan", "A term scan: its rows, the suggestion and the suggested fit.",
                                 py::dynamic_attr())
      .def_readonly("first", &chifit::ScanResult::first)
      .def_readonly("last", &chifit::ScanResult::last)
      .def_readonly("suggested", &chifit::ScanResult::suggested)
      .def_readonly("reached_cl", &chifit::ScanResult::reached_cl)
      .def_readonly("fit", &chifit::ScanResult::fit)
      .def("_json", [](const chifit::ScanResult& s) { return chifit::ToJson(s); });

  // The py::arg list below must follow the order of the lambda's parameters. Those after kw_only
  // can be given by keyword only, so only the points, the family and the number of terms may be
  // positional.
  m.def(
      "fit",
      [](const py::object& x, const py::object& y, const py::object& err, const std::string& family, int terms,
         std::optional<std::string> model, std::optional<std::map<std::string, double>> start,
         std::optional<std::map<std::string, double>> fix,
         std::optional<std::map<std::string, std::pair<std::optional<double>, std::optional<double>>>> bounds,
         std::optional<std::pair<double, double>> xequiv, std::optional<double> cycles, const std::string& solver,
         bool precise, bool scale_errors, bool refine, bool background,
         std::optional<std::pair<std::optional<double>, std::optional<double>>> range,
         std::optional<py::object> exclude) {
        // Everything that touches Python objects happens before the GIL is released. Faults
        // surface in a fixed order: the columns first, then exclude, whose places are read while
        // the options are built, then the family and the solver.
        const Columns c = ReadColumns(x, y, err);
        const chifit::Request q = MakeRequest({family, terms, model, start, fix, bounds, xequiv, cycles, solver,
                                               precise, scale_errors, refine, background, range, Places(exclude)});
        // Declared outside the block so that it outlives the release of the GIL.
        chifit::Result r;
        {
          py::gil_scoped_release release;
          // The spans point into c, which lives until the lambda returns.
          r = chifit::Fit(c.Points(), q);
        }
        // This stands after the block because Raise needs the GIL again.
        if (r.status != chifit::Status::Ok) Raise(r.status, r.reason);
        return r;
      },
      kFitDoc, py::arg("x"), py::arg("y"), py::arg("err"), py::arg("family") = "Legendre", py::arg("terms") = 0,
      py::kw_only(), py::arg("model") = py::none(), py::arg("start") = py::none(), py::arg("fix") = py::none(),
      py::arg("bounds") = py::none(), py::arg("xequiv") = py::none(), py::arg("cycles") = py::none(),
      py::arg("solver") = "auto", py::arg("precise") = true, py::arg("scale_errors") = false,
      py::arg("refine") = false, py::arg("background") = false, py::arg("range") = py::none(),
      py::arg("exclude") = py::none());

  m.def(
      "scan",
      [](const py::object& x, const py::object& y, const py::object& err, const std::string& family, int first,
         int last, std::optional<std::pair<double, double>> xequiv, std::optional<double> cycles,
         const std::string& solver, bool precise, bool scale_errors, bool refine, bool background,
         std::optional<std::pair<std::optional<double>, std::optional<double>>> range,
         std::optional<py::object> exclude) {
        const Columns c = ReadColumns(x, y, err);
        // The number of terms is left at 0 and model, start, fix and bounds are left empty: a scan
        // takes its numbers of terms from first and last and offers no formula of the user's.
        const chifit::Request q = MakeRequest({family, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               xequiv, cycles, solver, precise, scale_errors, refine,
                                               background, range, Places(exclude)});
        chifit::ScanResult s;
        {
          py::gil_scoped_release release;
          // The limits go to the library as they came from Python; an unusable pair comes back as
          // a status, which is raised below once the GIL is held again.
          s = chifit::Scan(c.Points(), q, first, last);
        }
        if (s.status != chifit::Status::Ok) Raise(s.status, s.reason);
        return s;
      },
      kScanDoc, py::arg("x"), py::arg("y"), py::arg("err"), py::arg("family") = "Legendre", py::arg("first") = 2,
      py::arg("last") = 12, py::kw_only(), py::arg("xequiv") = py::none(), py::arg("cycles") = py::none(),
      py::arg("solver") = "auto", py::arg("precise") = true, py::arg("scale_errors") = false,
      py::arg("refine") = false, py::arg("background") = false, py::arg("range") = py::none(),
      py::arg("exclude") = py::none());
}
