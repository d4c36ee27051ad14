"""chifit: weighted least-squares fits with honest errors, from Python.

    import numpy as np, chifit
    r = chifit.fit(x, y, err, family="Legendre", terms=5)
    r.chisq, r.dof, r.confidence_level, r.coefficients, r.covariance
    r.predict(xs), r.sigma(xs)       # the curve and its 1-sigma band
    r.to_dict()                      # the batch fit's JSON document

The numbers are those of `chifit --fit=Legendre:5 --format=json` on a file
of the same points, bit for bit. help(chifit.fit) lists every argument.
"""

import json as _json

from ._chifit import FitError, Parameter, Result, Scan, __version__, fit, scan

__all__ = ["fit", "scan", "Result", "Scan", "Parameter", "FitError", "__version__"]


def _to_dict(self):
    """The result as the batch fit's JSON document (json.loads of it), "file" aside."""
    return _json.loads(self._json())


def _document(self):
    # The document read once a result, for the fields that come from it:
    # writing and reading it again at every field would cost more than the fit.
    document = self.__dict__.get("_document")
    if document is None:
        document = self.__dict__["_document"] = self.to_dict()
    return document


def _json_field(self, name):
    # The fields of the JSON document that have no attribute of their own
    # (mapping, points, refinement, chisq_per_dof, messages...).
    if name.startswith("_"):
        raise AttributeError(name)
    document = _document(self)
    if name in document:
        return document[name]
    raise AttributeError(f"{type(self).__name__} has no field {name!r}")


def _scan_rows(self):
    """One dict a number of terms, as the JSON's "scan" rows."""
    return _document(self)["scan"]


def _result_repr(self):
    what = self.formula if self.family == "Model" else f"{self.family}, {self.nterms} terms"
    return (f"<chifit.Result {what}: chisq={self.chisq!r}, dof={self.dof}, "
            f"confidence_level={self.confidence_level!r}>")


def _scan_repr(self):
    return f"<chifit.Scan {self.first}..{self.last} terms: suggested {self.suggested}>"


Result.__repr__ = _result_repr
Scan.__repr__ = _scan_repr

for _cls in (Result, Scan):
    _cls.to_dict = _to_dict
    _cls.__getattr__ = _json_field
Scan.rows = property(_scan_rows)
