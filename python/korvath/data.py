# SPDX-License-Identifier: MIT
"""From data to a Johnson curve: sample moments, the fit by moments, by
percentiles or by maximum likelihood, the choice of family, the goodness of
fit (with p-values from a parametric bootstrap for a curve fitted to its own
data), intervals for percentage points, and a picture of the fit.

    >>> import numpy as np, korvath
    >>> x = np.random.default_rng(1).gamma(2.0, size=10_000)
    >>> result = korvath.fit_data(x, method="percentiles")
    >>> result.curve.family
    Family.SB
    >>> chosen = korvath.fit_data(x, method="auto")
    >>> [row.method for row in chosen.table][:4]
    ['likelihood', 'likelihood', 'likelihood', 'likelihood']
    >>> ml = korvath.fit_data(x, method="mle", family="SL", bootstrap=99,
    ...                       seed=1)
    >>> 0 < ml.ad_pvalue <= 1
    True

Every number comes from the curve library (korvath_data.h in
libkorvath_curves); this module checks arguments, drops NaN values when
asked (``nan_policy="omit"``), makes the library's calls and wraps the
results.
"""

import ctypes
import warnings
from typing import NamedTuple, Optional, Tuple

import numpy as np

from ._curve import Curve, Family, Moments
from ._errors import (E_ARGUMENT, E_IMPOSSIBLE, E_NEGATIVE_KURT,
                      E_NO_TRANSFORM, RESULTS, W_SUBSTITUTE,
                      BoundInsideDataWarning, FitWarning, InexactFitWarning,
                      LikelihoodFallbackWarning, SmallSampleWarning, report)
from ._fit import EXACT_TOLERANCE, ExactFit
from ._inputs import thread_count
from ._inputs import (as_real_array, flag, prepared_data, real_scalar,
                      refuse_not_finite)
from ._library import (BootstrapStruct, ChoiceStruct, DataFitStruct,
                       GofStruct, LikelihoodFitStruct, MethodStruct,
                       PictureStruct, SampleStruct, function, status_text)

__all__ = ["DataFit", "FamilyRow", "FamilyTable", "GoodnessOfFit",
           "QuantileIntervals", "fit_data", "goodness_of_fit",
           "log_likelihood", "plot_fit", "sample_moments"]

PLAIN, CORRECTED = 0, 1
BY_MOMENTS, BY_PERCENTILES, BY_LIKELIHOOD = 0, 1, 2
AIC, BIC = 0, 1
# The least sample size for which the percentile fit is steady
# (KORVATH_PERCENTILE_MIN_N).
PERCENTILE_MIN_N = 100


# ---- the structures of korvath_data.h (mirrored in _library) ----------------

_Sample = SampleStruct
_DataFit = DataFitStruct
_Gof = GofStruct


def _text(struct):
    return struct.message.decode("utf-8", "replace")


def _corrected_fault(status, out):
    """Raises the fault of a moment fit to corrected sample moments
    (bias=False)
    that no distribution has: the corrected kurtosis of a small or
    light-tailed sample can fall below the boundary kurt = skew^2 + 1, or
    below 0. The library's message for a fit of such moments tells how to
    ask for a three-moment fit; here the remedy is the plain estimators."""
    m = out.sample.moments
    report(
        status, f"the corrected sample moments (bias=False) of these "
        f"{out.sample.count:.15g} values have no curve: kurt = {m.kurt:.9g} "
        f"is below skew^2 + 1 = {m.skew * m.skew + 1:.9g}, where no "
        "distribution lies (the corrected estimators can fall there for "
        "small or light-tailed samples); use bias=True, the sample's own "
        "moments, which always have a curve", "korvath_fit_data_moments",
        argument="kurt")


def _address(array):
    return None if array is None else array.ctypes.data


# ---- results ----------------------------------------------------------------

PARAMETERS = ("gamma", "delta", "lambda", "xi")
NAN = float("nan")
# The percentage points whose intervals a fit gives by default: the 0.135,
# 50 and 99.865 % points, the normal's mean -/+ 3 sd and its median.
DEFAULT_POINTS = (0.00135, 0.5, 0.99865)
DEFAULT_LEVEL = 0.95

BY_MAXIMUM, BY_SPACINGS, BY_LIMIT = 0, 1, 2
_ESTIMATORS = {BY_MAXIMUM: "maximum likelihood",
               BY_SPACINGS: "maximum product of spacings",
               BY_LIMIT: "limit of the likelihood"}


def _frozen(values, shape=None):
    array = np.array(values, dtype=np.float64)
    if shape is not None:
        array = array.reshape(shape)
    array.setflags(write=False)
    return array


class QuantileIntervals(NamedTuple):
    """Confidence intervals for the percentage points ppf(p) of a fit:
    ``estimate`` the fitted curve's points, ``lower`` and ``upper`` the
    ends at ``level``, by ``method`` ("delta" or "bootstrap"); arrays of
    p's shape (floats for a scalar p)."""

    p: object
    estimate: object
    lower: object
    upper: object
    level: float
    method: str

    def __str__(self):
        p, e, lo, hi = (np.ravel(v) for v in (self.p, self.estimate,
                                              self.lower, self.upper))
        head = (f"{self.level:.4g} intervals for percentage points "
                f"({self.method})")
        lines = [head, f"{'p':>10} {'estimate':>16} {'lower':>16} "
                       f"{'upper':>16}"]
        for row in zip(p, e, lo, hi):
            lines.append(f"{row[0]:>10.6g} " +
                         " ".join(f"{v:>16.8g}" for v in row[1:]))
        return "\n".join(lines)


class FamilyRow(NamedTuple):
    """One fit of the choice of family: how it was made (``method``:
    "likelihood", "moments (core)", "moments (exact)" or "percentiles";
    ``estimator`` in words for the likelihood fits, else None), the curve
    (None where the fit failed; ``status`` its library status, 0 for
    success), the parameters counted, ln L, AIC, BIC and the KS and
    Anderson-Darling statistics of the curve fitted to these data, the
    values beyond its range, and the fit's message (why it failed, or its
    warning)."""

    method: str
    family: Optional[Family]
    estimator: Optional[str]
    status: int
    k: int
    log_likelihood: float
    aic: float
    bic: float
    ks: float
    ad: float
    below: int
    above: int
    curve: Optional[Curve]
    message: str = ""


class FamilyTable(tuple):
    """The rows of the choice of family (FamilyRow), with ``chosen`` the
    index of the chosen row (the likelihood fit with the least criterion)
    and ``criterion`` "aic" or "bic". ``str()`` prints it as a table."""

    def __new__(cls, rows, chosen, criterion):
        self = super().__new__(cls, rows)
        self.chosen = chosen
        self.criterion = criterion
        return self

    def __reduce__(self):
        return (FamilyTable, (tuple(self), self.chosen, self.criterion))

    def __repr__(self):
        return (f"FamilyTable({list(self)!r}, chosen={self.chosen!r}, "
                f"criterion={self.criterion!r})")

    def __str__(self):
        def number(v, width, digits):
            return f"{v:>{width}.{digits}f}" if np.isfinite(v) else \
                f"{v!s:>{width}}"
        lines = [f"{'':2}{'method':<16}{'family':<11}{'estimator':<28}"
                 f"{'k':>2}{'lnL':>13}{'AIC':>13}{'BIC':>13}{'KS':>9}"
                 f"{'AD':>10}  beyond"]
        for i, r in enumerate(self):
            mark = "* " if i == self.chosen else "  "
            family = str(r.family) if r.family is not None else "-"
            if r.status not in RESULTS:
                lines.append(f"{mark}{r.method:<16}{family:<11}failed: "
                             f"{r.message or status_text(r.status)}")
                continue
            beyond = f"{r.below}/{r.above}" if r.below or r.above else "-"
            lines.append(
                f"{mark}{r.method:<16}{family:<11}{r.estimator or '-':<28}"
                f"{r.k:>2}{number(r.log_likelihood, 13, 3)}"
                f"{number(r.aic, 13, 3)}{number(r.bic, 13, 3)}"
                f"{number(r.ks, 9, 4)}{number(r.ad, 10, 4)}  {beyond}")
        lines.append(f"* chosen: the likelihood fit with the least "
                     f"{self.criterion.upper()}" if self.chosen is not None
                     else "no likelihood fit succeeded")
        return "\n".join(lines)


class _DataFitFields(NamedTuple):
    curve: Curve
    method: str
    moments: Optional[Moments]
    quantiles: Optional[Tuple[float, float, float, float]]
    ratio: Optional[float]
    below: int
    above: int
    message: str


class DataFit(_DataFitFields):
    """A curve fitted to data, and what the fit used.

    The tuple's fields: ``curve``; ``method`` ("moments", "percentiles",
    "mle" or "auto"); ``moments``, the sample moments of the moment fit
    (None otherwise); ``quantiles``, the sample's points at -3z, -z, z, 3z,
    and ``ratio`` m n / p^2 of the percentile fit (None otherwise);
    ``below`` and ``above``, the values beyond the ends of an SL or SB
    curve's range; ``message``, a warning or "".

    Beside them:

    - ``nobs``: the values used (the sum of the weights for weighted moments);
    - ``log_likelihood``: ln L of the data under the curve (every method);
    - ``aic``, ``bic``, ``k`` (the parameters estimated): for the likelihood
      fits ("mle", "auto"; NaN and None for the others, whose scores the
      table of method="auto" gives side by side);
    - ``estimator``: how the curve was estimated, in words ("maximum
      likelihood", "maximum product of spacings", "limit of the likelihood",
      "moments (exact fit)", "moments (core fit)", "percentiles");
    - ``se``: the standard errors by parameter name ("gamma", "delta",
      "lambda", "xi"; 0 for a fixed one, NaN where the information matrix
      is singular or the estimator is no maximum), ``cov`` their 4x4
      covariance and ``estimated`` the names of the estimated parameters
      (likelihood fits; None otherwise);
    - ``ks``, ``ad``: the KS and Anderson-Darling statistics of the curve
      for its own data; ``ks_pvalue``, ``ad_pvalue``: NaN, except from a
      parametric bootstrap (``bootstrap=`` replicates), the only p-values
      that hold for a curve fitted to the data; ``replicates``, ``seed``
      and ``failed`` (refits left out) describe that bootstrap;
    - ``table``: for method="auto" the FamilyTable of every fit (None
      otherwise);
    - ``interval(p, level, method)``: confidence intervals for percentage
      points.

    Two DataFits are equal when their tuple fields are.
    """

    # the attributes beyond the tuple, as they are for a fit without them
    nobs = 0
    log_likelihood = NAN
    aic = NAN
    bic = NAN
    k = None
    estimator = None
    se = None
    cov = None
    estimated = None
    ks = NAN
    ad = NAN
    ks_pvalue = NAN
    ad_pvalue = NAN
    replicates = 0
    seed = None
    failed = 0
    table = None
    _likelihood = None  # the LikelihoodFitStruct of a likelihood fit
    _bootstrap = None   # what the bootstrap needs to run again
    _boot_intervals = None  # the bootstrap's intervals at the defaults

    def __new__(cls, curve, method, moments, quantiles, ratio, below, above,
                message, **extra):
        self = super().__new__(cls, curve, method, moments, quantiles, ratio,
                               below, above, message)
        for name, value in extra.items():
            if not hasattr(cls, name):
                raise TypeError(f"DataFit has no attribute {name!r}")
            object.__setattr__(self, name, value)
        return self

    def __setattr__(self, name, value):
        raise AttributeError("a DataFit cannot be changed")

    def __reduce__(self):
        return (_rebuild_data_fit, (tuple(self), dict(self.__dict__)))

    def _replace(self, **fields):
        return DataFit(**{**self._asdict(), **fields}, **self.__dict__)

    def __str__(self):
        lines = [f"{self.curve}",
                 f"fitted to {self.nobs:.15g} values by {self.estimator}"]
        if np.isfinite(self.log_likelihood):
            text = f"lnL {self.log_likelihood:.10g}"
            if self.k is not None:
                text += (f", AIC {self.aic:.10g}, BIC {self.bic:.10g}, "
                         f"k {self.k}")
            lines.append(text)
        if self.se is not None:
            lines.append("standard errors: " + ", ".join(
                f"{n} {self.se[n]:.6g}" for n in self.estimated))
        if np.isfinite(self.ks) or np.isfinite(self.ad):
            text = f"KS {self.ks:.6g}, AD {self.ad:.6g} (of the fit to " \
                   "these data)"
            if self.replicates:
                text += (f"; bootstrap p-values KS {self.ks_pvalue:.4g}, AD "
                         f"{self.ad_pvalue:.4g} ({self.replicates} "
                         f"replicates, seed {self.seed})")
            lines.append(text)
        if self.message:
            lines.append(self.message)
        if self.table is not None:
            lines.append(str(self.table))
        return "\n".join(lines)

    def interval(self, p=DEFAULT_POINTS, level=DEFAULT_LEVEL, method="delta"):
        """Confidence intervals for the percentage points ppf(p).

        Parameters
        ----------
        p : float or array_like, optional
            Probabilities in [0, 1] (the defaults: 0.00135, 0.5, 0.99865; for
            the bootstrap strictly inside (0, 1)).
        level : float, optional
            The confidence level, in (0, 1); 0.95 by default.
        method : {"delta", "bootstrap"}, optional
            "delta" (the default): the delta method on the covariance of a
            likelihood fit ("mle" or "auto"), the point -/+ z se cut at the
            curve's range. "bootstrap": the percentile intervals of the
            parametric bootstrap of the fit, for a fit made with
            ``bootstrap=`` replicates (any method); the same seed gives the
            same replicates, so new p run them again and agree with the
            p-values.

        Returns
        -------
        QuantileIntervals
            (p, estimate, lower, upper, level, method).
        """
        if method not in ("delta", "bootstrap"):
            raise ValueError(f"method must be 'delta' or 'bootstrap', not "
                             f"{method!r}")
        shape, probabilities = _probabilities(p)
        level = real_scalar(level, "level")
        if not 0 < level < 1:
            raise ValueError(f"level = {level!r}: it must lie strictly "
                             "between 0 and 1")
        if method == "delta":
            estimate, lower, upper = self._delta(probabilities, level)
        else:
            estimate, lower, upper = self._bootstrap_intervals(probabilities,
                                                               level)

        def shaped(v):
            return float(v[0]) if shape == () else _frozen(v, shape)
        return QuantileIntervals(shaped(probabilities), shaped(estimate),
                                 shaped(lower), shaped(upper), level, method)

    def _delta(self, p, level):
        if self._likelihood is None:
            raise ValueError(
                f"the delta method needs the covariance of a likelihood fit, "
                f"and this is a fit by {self.method}: fit with "
                "method='mle' or 'auto', or use method='bootstrap' with a "
                "fit made with bootstrap= replicates")
        if self._likelihood.estimator != BY_MAXIMUM:
            raise ValueError(
                f"this fit is by the {self.estimator}, which has no standard "
                "errors: use method='bootstrap' with a fit made with "
                "bootstrap= replicates")
        n = p.size
        estimate, lower, upper = (np.empty(n) for _ in range(3))
        status = function("korvath_quantile_intervals")(
            ctypes.byref(self._likelihood), p.ctypes.data, n, level,
            estimate.ctypes.data, lower.ctypes.data, upper.ctypes.data)
        if status:
            report(status, "the fit has no standard errors for its estimated "
                   "parameters (its information matrix is singular)"
                   if status == E_ARGUMENT else None,
                   "korvath_quantile_intervals")
        return estimate, lower, upper

    def _bootstrap_intervals(self, p, level):
        if self._bootstrap is None:
            raise ValueError(
                "the bootstrap intervals need a fit made with bootstrap= "
                "replicates (fit_data(x, ..., bootstrap=999, seed=...))")
        if not np.all((p > 0) & (p < 1)):
            raise ValueError("p must lie strictly between 0 and 1 for the "
                             "bootstrap intervals")
        cached = self._boot_intervals
        if cached is not None and level == DEFAULT_LEVEL and \
                np.array_equal(p, cached[0]):
            lower, upper = cached[1], cached[2]
        else:
            _, lower, upper = _run_bootstrap(*self._bootstrap, p, level)
        return self.curve.ppf(p), lower, upper


def _rebuild_data_fit(fields, extra):
    return DataFit(*fields, **extra)


class _GoodnessFields(NamedTuple):
    ks: float
    ks_pvalue: float
    ad: float
    ad_pvalue: float
    n: int
    below: int
    above: int


class GoodnessOfFit(_GoodnessFields):
    """The Kolmogorov-Smirnov D and Anderson-Darling A^2 of the normal scores
    of a sample under a curve, and which case they assumed: ``fitted`` True
    when the curve was fitted to the same data, where no tabulated
    distribution holds and the p-values are NaN (a parametric bootstrap,
    fit_data(..., bootstrap=999), gives p-values that hold), False for a
    curve fixed in advance (p-values by Stephens' approximations).
    ``assumption`` says it in words."""

    fitted = None

    def __new__(cls, ks, ks_pvalue, ad, ad_pvalue, n, below, above, *,
                fitted):
        self = super().__new__(cls, ks, ks_pvalue, ad, ad_pvalue, n, below,
                               above)
        object.__setattr__(self, "fitted", fitted)
        return self

    def __setattr__(self, name, value):
        raise AttributeError("a GoodnessOfFit cannot be changed")

    def __reduce__(self):
        return (_rebuild_goodness, (tuple(self), self.fitted))

    def _replace(self, **fields):
        return GoodnessOfFit(**{**self._asdict(), **fields},
                             fitted=self.fitted)

    @property
    def assumption(self):
        if self.fitted:
            return ("the curve was fitted to these data: no tabulated "
                    "distribution holds, so the p-values are NaN (a "
                    "parametric bootstrap gives p-values that hold)")
        return ("the curve was fixed in advance, not fitted to these data: "
                "the p-values hold (Stephens' approximations)")

    def __str__(self):
        return (f"KS D = {self.ks:.6g} (p = {self.ks_pvalue:.4g}), "
                f"AD A^2 = {self.ad:.6g} (p = {self.ad_pvalue:.4g}), "
                f"n = {self.n}; {self.assumption}")


def _rebuild_goodness(fields, fitted):
    return GoodnessOfFit(*fields, fitted=fitted)




def _probabilities(p):
    """(shape, a flat float64 array) of probabilities in [0, 1]."""
    array = as_real_array(p, "p", "a probability or an array of them")
    flat = np.ascontiguousarray(array, dtype=np.float64).ravel()
    if flat.size == 0:
        raise ValueError("p has no probabilities")
    bad = np.flatnonzero(~((flat >= 0) & (flat <= 1)))
    if bad.size:
        raise ValueError(f"p[{bad[0]}] = {flat[bad[0]]!r}: a probability "
                         "lies in [0, 1]")
    return array.shape, flat


_LIKELIHOOD_FAMILIES = (Family.NORMAL, Family.SL, Family.SU, Family.SB)


def _family(family):
    """family (a Family, its code or its name) as one of the four families
    of the likelihood fit."""
    if isinstance(family, str):
        # by the library's names of the families, in any case
        found = {f.label.lower(): f for f in _LIKELIHOOD_FAMILIES}.get(
            family.lower())
    elif isinstance(family, (int, np.integer)) and \
            not isinstance(family, (bool, np.bool_)):
        found = Family(int(family)) if int(family) in \
            [int(f) for f in Family] else None
    else:
        raise TypeError(f"family must be a korvath.Family or its name "
                        f"('normal', 'SL', 'SU', 'SB'), not "
                        f"{type(family).__name__}")
    if found not in _LIKELIHOOD_FAMILIES:
        raise ValueError(f"family = {family!r}: the likelihood fit takes the "
                         "normal, SL, SU and SB families")
    return found


def _the_curve(curve):
    """A Curve argument checked; a DataFit stands for its curve (as
    capability() takes one)."""
    if isinstance(curve, DataFit):
        return curve.curve
    if not isinstance(curve, Curve):
        raise TypeError(f"curve must be a korvath.Curve or a DataFit, not "
                        f"{type(curve).__name__}")
    return curve


def _known_range(family, bounds, threshold):
    """(lower, upper) of a known range, or None for a free one."""
    if bounds is None and threshold is None:
        return None
    if bounds is not None and threshold is not None:
        raise ValueError("give bounds or threshold, not both")
    if family == Family.NORMAL or family == Family.SU:
        raise ValueError(f"the {family} curve has no bounds: bounds and "
                         "threshold apply to SL and SB fits")
    if threshold is not None:
        if family != Family.SL:
            raise ValueError("threshold applies to the SL fit (an SB curve "
                             "takes bounds=(lower, upper))")
        return real_scalar(threshold, "threshold"), float("inf")
    try:
        lower, upper = bounds
    except (TypeError, ValueError):
        raise TypeError("bounds must be a pair (lower, upper)") from None
    lower = real_scalar(lower, "bounds[0]")
    upper = real_scalar(upper, "bounds[1]")
    return lower, upper


def _seed(seed):
    if seed is None:
        return int(np.random.SeedSequence().entropy) % 2 ** 64
    if isinstance(seed, (bool, np.bool_)) or \
            not isinstance(seed, (int, np.integer)):
        raise TypeError(f"seed must be an int from 0 to 2**64 - 1 or None, "
                        f"not {type(seed).__name__}")
    seed = int(seed)
    if not 0 <= seed < 2 ** 64:
        raise ValueError(f"seed = {seed}: it must lie in [0, 2**64)")
    return seed


def _replicates(bootstrap):
    if isinstance(bootstrap, (bool, np.bool_)) or \
            not isinstance(bootstrap, (int, np.integer)):
        raise TypeError(f"bootstrap must be an int, the number of replicates "
                        f"(0 for none), not {type(bootstrap).__name__}")
    bootstrap = int(bootstrap)
    if bootstrap != 0 and bootstrap < 19:
        raise ValueError(f"bootstrap = {bootstrap}: the parametric bootstrap "
                         "needs at least 19 replicates (999 for a p-value to "
                         "two digits), or 0 for none")
    return bootstrap


def _run_bootstrap(x, how, replicates, seed, threads, p, level):
    """One korvath_bootstrap_fit: (result, lower, upper)."""
    n = p.size
    lower, upper = np.empty(n), np.empty(n)
    out = BootstrapStruct()
    status = function("korvath_bootstrap_fit")(
        _address(x), x.size, ctypes.byref(how), replicates, seed, threads,
        _address(p) if n else None, n, level,
        lower.ctypes.data if n else None, upper.ctypes.data if n else None,
        ctypes.byref(out))
    report(status, _text(out), "korvath_bootstrap_fit", stacklevel=3)
    return out, lower, upper


def _own_statistics(curve, x):
    """(ks, ad) of a curve fitted to x (NaN for a two-point curve, which
    has no normal scores)."""
    out = GofStruct()
    status = function("korvath_goodness_of_fit")(
        curve, _address(x), x.size, 1, None, ctypes.byref(out))
    if status == E_NO_TRANSFORM:
        return NAN, NAN
    report(status, _text(out), "korvath_goodness_of_fit")
    return out.ks, out.ad


def _curve_log_likelihood(curve, x, w):
    out = ctypes.c_double()
    status = function("korvath_log_likelihood")(
        curve, _address(x), _address(w), x.size, ctypes.byref(out))
    return out.value if status == 0 else NAN


def _likelihood_extra(fit, words=None):
    """The DataFit attributes of a LikelihoodFitStruct."""
    estimated = tuple(name for name, flag in zip(PARAMETERS, fit.estimated)
                      if flag)
    return dict(
        nobs=int(fit.fit.sample.count), log_likelihood=fit.log_likelihood,
        aic=fit.aic, bic=fit.bic, k=int(fit.parameters),
        estimator=words or _ESTIMATORS.get(fit.estimator, "unknown"),
        se=dict(zip(PARAMETERS, fit.standard_error)),
        cov=_frozen(list(fit.covariance), (4, 4)), estimated=estimated,
        _likelihood=fit)


def _warn_fallback(fit, curve):
    if fit.estimator in (BY_SPACINGS, BY_LIMIT):
        words = _ESTIMATORS[fit.estimator]
        text = _text(fit.fit) or (
            f"the likelihood has no maximum here: the curve is by the "
            f"{words}")
        warnings.warn(LikelihoodFallbackWarning(
            f"{curve.family} fit by the {words}: {text}", curve, words),
            stacklevel=4)


_ROW_METHODS = {(BY_MOMENTS, 0): "moments (core)",
                (BY_MOMENTS, 1): "moments (exact)",
                (BY_PERCENTILES, 0): "percentiles"}


def _table(choice, criterion):
    rows = []
    for r in choice.table[:choice.rows]:
        ok = r.status in RESULTS
        curve = Curve.from_buffer_copy(r) if ok else None
        method = "likelihood" if r.method == BY_LIKELIHOOD else \
            _ROW_METHODS.get((r.method, r.exact), str(r.method))
        rows.append(FamilyRow(
            method=method, family=curve.family if ok else None,
            estimator=_ESTIMATORS.get(r.estimator) if ok else None,
            status=int(r.status), k=int(r.parameters),
            log_likelihood=r.log_likelihood, aic=r.aic, bic=r.bic, ks=r.ks,
            ad=r.ad, below=int(r.below), above=int(r.above), curve=curve,
            message=r.message.decode("utf-8", "replace")))
    return FamilyTable(rows, None if choice.chosen < 0 else int(choice.chosen),
                       criterion)


# ---- the functions ----------------------------------------------------------

def sample_moments(x, bias=True, weights=None, nan_policy="raise"):
    """The mean, sd, skewness and kurtosis (beta2, 3 for the normal) of x.

    Parameters
    ----------
    x : array_like
        The values (any shape, read flat). The masked values of a masked array
        are missing: left out, under either nan_policy.
    bias : bool, optional
        True (the default): the moments of the sample itself (sd with divisor
        n, g1 and b2), which always belong to a distribution, so that the
        moment fit always finds a curve. False: the corrected ones (sd with
        divisor n - 1, G1 and G2 + 3, as SciPy's skew(bias=False) and
        kurtosis(fisher=False, bias=False) and spreadsheets give them).
    weights : array_like, optional
        Frequency weights of x's shape (another shape is a ValueError); masked
        weights leave their values out.
    nan_policy : {"raise", "omit"}, optional
        "raise": a NaN value is a KorvathError; "omit": NaN values are left
        out.

    Returns
    -------
    Moments
        (mean, sd, skew, kurt).

    Raises
    ------
    KorvathError
        For fewer than four values, NaN (unless omitted) or infinite values,
        no spread, or values beyond the doubles.

    Examples
    --------
    >>> korvath.sample_moments([1.0, 2.0, 3.0, 4.0, 10.0]).mean
    4.0
    >>> x = np.ma.masked_invalid([1.0, 2.0, np.nan, 3.0, 4.0, 10.0])
    >>> korvath.sample_moments(x) == korvath.sample_moments([1, 2, 3, 4, 10])
    True
    """
    x, w = prepared_data(x, weights, nan_policy)
    out = _Sample()
    status = function("korvath_sample_moments")(
        _address(x), _address(w), x.size, PLAIN if bias else CORRECTED,
        ctypes.byref(out))
    report(status, _text(out), "korvath_sample_moments")
    m = out.moments
    return Moments(m.mean, m.sd, m.skew, m.kurt)


def fit_data(x, method="moments", exact=True, weights=None, bias=True,
             nan_policy="raise", *, family=None, bounds=None, threshold=None,
             criterion="aic", bootstrap=0, seed=None, threads=0):
    """The Johnson curve fitted to the data x, as a DataFit (``.curve``).

    Parameters
    ----------
    x : array_like
        The values (masked values left out, as in sample_moments).
    method : {"moments", "percentiles", "mle", "auto"}, optional
        "moments" (the default) fits the curve with the sample moments: the
        exact moment fit of korvath.fit_exact, or with exact=False the moment
        fit in single precision (whose skewness and kurtosis may miss the
        sample's).
        "percentiles" fits the curve through the sample's 5.8, 30, 70 and
        94.2 % points (Slifker and Shapiro 1980; no weights; ``exact`` does not
        apply: the curve passes through the four points); below 100 values
        those points are poorly estimated (SmallSampleWarning).
        "mle": maximum likelihood in ``family``, its range estimated too
        (an SL threshold on the side the likelihood prefers, SU's lambda and
        xi, both SB bounds), or known: ``bounds=(lower, upper)`` for SB,
        ``threshold=`` for SL (a lower threshold; bounds=(-inf, t) for an
        upper one), when only gamma and delta are estimated.
        "auto": every fit side by side (``.table``) and the likelihood fit
        of the family with the least ``criterion``.
    exact : bool, optional
        The exact moment fit (True, the default) or the moment fit in
        single precision (False).
    weights, bias, nan_policy
        As in sample_moments (weights and bias=False for the moment fit
        only). Corrected moments (bias=False) that no curve has raise a
        KorvathError that says to use bias=True.
    family : korvath.Family or str, optional
        For method="mle": "normal", "SL", "SU" or "SB" (or the Family).
    bounds : (float, float), optional
        For method="mle": the known range (lower, upper) of an SB curve, or of
        an SL curve with one end infinite (either names its family when
        family is not given).
    threshold : float, optional
        For method="mle" and family "SL": the known lower threshold (it
        names the family when family is not given).
    criterion : {"aic", "bic"}, optional
        For method="auto": the criterion of the choice.
    bootstrap : int, optional
        The replicates of a parametric bootstrap of the fit (0, the default:
        none; at least 19, 999 for p-values to two digits): each draws a
        sample of the data's size from the fitted curve and refits it by the
        same method, which gives KS and AD p-values that hold for a curve
        fitted to its own data (``ks_pvalue``, ``ad_pvalue``) and percentile
        intervals for percentage points (``interval(method="bootstrap")``).
        Not with weights, nor with bias=False or criterion="bic".
    seed : int, optional
        The bootstrap's seed, in [0, 2**64); None draws one, kept in ``seed``.
        The same seed gives the same result on any number of threads.
    threads : int, optional
        The bootstrap's threads (0, the default: every core).

    Returns
    -------
    DataFit
        The curve and what the fit used. Warnings (all korvath.FitWarning):
        a substitute curve (SubstituteCurveWarning), an exact fit that missed
        its tolerance (InexactFitWarning), a fitted bound inside the data
        (BoundInsideDataWarning), a percentile fit to fewer than 100 values
        (SmallSampleWarning), a likelihood fit that found no maximum and fell
        back to spacings or to a limiting family (LikelihoodFallbackWarning).

    Examples
    --------
    >>> x = np.random.default_rng(1).gamma(2.0, size=10_000)
    >>> print(korvath.fit_data(x).curve.family)
    SB
    >>> ml = korvath.fit_data(x, method="mle", family="SL")
    >>> round(ml.se["delta"], 4) > 0
    True
    """
    if method not in ("moments", "percentiles", "mle", "auto"):
        raise ValueError(f"method must be 'moments', 'percentiles', 'mle' or "
                         f"'auto', not {method!r}")
    exact = flag(exact, "exact")
    if method != "moments":
        if weights is not None:
            kind = "percentile" if method == "percentiles" else \
                "likelihood"
            raise ValueError(f"the {kind} fit takes no weights")
    if method != "mle":
        for name, value in (("family", family), ("bounds", bounds),
                            ("threshold", threshold)):
            if value is not None:
                raise ValueError(f"{name} applies to method='mle', not "
                                 f"{method!r}")
    if criterion not in ("aic", "bic"):
        raise ValueError(f"criterion must be 'aic' or 'bic', not "
                         f"{criterion!r}")
    replicates = _replicates(bootstrap)
    if replicates:
        threads = thread_count(threads)
        seed = _seed(seed)
        if weights is not None:
            raise ValueError("the bootstrap draws unweighted samples: it "
                             "takes no weights")
        if method == "moments" and not bias:
            raise ValueError("the bootstrap refits with the sample's own "
                             "moments: it takes bias=True")
        if method == "auto" and criterion != "aic":
            raise ValueError("the bootstrap chooses the family of each "
                             "resample by AIC: it takes criterion='aic'")
    else:
        thread_count(threads)
        if seed is not None:
            _seed(seed)
    how = MethodStruct(method=BY_MOMENTS, exact=int(exact), family=-1, z=0.0,
                       lower=NAN, upper=NAN)
    x, w = prepared_data(x, weights, nan_policy)
    if method in ("moments", "percentiles"):
        result, how = _fit_by_sample(x, w, method, exact, bias, how)
    elif method == "mle":
        # A known range names its family: bounds an SB curve's, a
        # threshold an SL curve's.
        if family is None and bounds is not None:
            finite = all(np.isfinite(float(b)) for b in bounds)
            family = "SB" if finite else "SL"
        if family is None and threshold is not None:
            family = "SL"
        if family is None:
            raise ValueError("method='mle' needs a family ('normal', 'SL', "
                             "'SU' or 'SB'), bounds= or threshold=; "
                             "method='auto' chooses one")
        result = _fit_by_likelihood(x, _family(family), bounds, threshold,
                                    how)
    else:
        result = _fit_by_choice(x, criterion, how)
    fields, extra = result
    if replicates:
        # the data are kept (a copy) to run the bootstrap again for other
        # percentage points with the same seed
        kept = np.array(x, dtype=np.float64, copy=True)
        kept.setflags(write=False)
        points = np.array(DEFAULT_POINTS)
        out, lower, upper = _run_bootstrap(kept, how, replicates, seed,
                                           threads, points, DEFAULT_LEVEL)
        if out.failed:
            warnings.warn(FitWarning(
                f"the bootstrap: {_text(out)}; the p-values and intervals "
                f"rest on the other {replicates - out.failed}"), stacklevel=2)
        extra.update(ks=out.ks, ad=out.ad, ks_pvalue=out.ks_pvalue,
                     ad_pvalue=out.ad_pvalue, replicates=replicates,
                     seed=seed, failed=int(out.failed),
                     _bootstrap=(kept, how, replicates, seed, threads),
                     _boot_intervals=(points, _frozen(lower),
                                      _frozen(upper)))
    elif "ks" not in extra:
        extra["ks"], extra["ad"] = _own_statistics(fields["curve"], x)
    return DataFit(**fields, **extra)


def _fit_by_sample(x, w, method, exact, bias, how):
    """The moment or percentile fit: (fields, extra) and the bootstrap's
    method."""
    out = DataFitStruct()
    if method == "moments":
        status = function("korvath_fit_data_moments")(
            _address(x), _address(w), x.size, PLAIN if bias else CORRECTED,
            1 if exact else 0, ctypes.byref(out))
        routine = "korvath_fit_data_moments"
    else:
        status = function("korvath_fit_data_percentiles")(
            _address(x), x.size, 0.0, None, ctypes.byref(out))
        routine = "korvath_fit_data_percentiles"
        how.method = BY_PERCENTILES
    if method == "moments" and not bias and \
            status in (E_NEGATIVE_KURT, E_IMPOSSIBLE):
        _corrected_fault(status, out)
    curve = Curve.from_buffer_copy(out)
    report(status, _text(out), routine, curve=curve, stacklevel=3)
    if method == "moments" and exact and not out.converged:
        result = ExactFit(curve, False, out.iterations, out.max_error,
                          status == W_SUBSTITUTE, _text(out))
        warnings.warn(InexactFitWarning(
            f"the exact fit to the sample moments did not meet its tolerance "
            f"(largest moment error {out.max_error:.3g}, tolerance "
            f"{EXACT_TOLERANCE:g}); its closest curve is returned: {curve}",
            result), stacklevel=3)
    if method == "percentiles" and x.size < PERCENTILE_MIN_N:
        # the library's words, unless its message tells of a bound instead
        text = _text(out) if not (out.below or out.above) else ""
        warnings.warn(SmallSampleWarning(
            "the percentile fit to " + (text or (
                f"{x.size} values: below {PERCENTILE_MIN_N} its outer points "
                f"(5.8 % and 94.2 %) are poorly estimated")),
            curve, x.size, PERCENTILE_MIN_N), stacklevel=3)
    if out.below or out.above:
        warnings.warn(BoundInsideDataWarning(_text(out), curve, out.below,
                                             out.above), stacklevel=3)
    m = out.sample.moments
    fields = dict(
        curve=curve, method=method,
        moments=Moments(m.mean, m.sd, m.skew, m.kurt)
        if method == "moments" else None,
        quantiles=tuple(out.quantiles) if method == "percentiles" else None,
        ratio=out.ratio if method == "percentiles" else None,
        below=out.below, above=out.above, message=_text(out))
    words = "percentiles" if method == "percentiles" else \
        "moments (exact fit)" if exact else "moments (core fit)"
    extra = dict(nobs=float(out.sample.count) if method == "moments"
                 else x.size, estimator=words,
                 log_likelihood=_curve_log_likelihood(curve, x, w))
    if method == "moments" and float(extra["nobs"]).is_integer():
        extra["nobs"] = int(extra["nobs"])
    return (fields, extra), how


def _likelihood_fields(fit, method):
    curve = Curve.from_buffer_copy(fit.fit)
    return curve, dict(curve=curve, method=method, moments=None,
                       quantiles=None, ratio=None, below=fit.fit.below,
                       above=fit.fit.above, message=_text(fit.fit))


def _fit_by_likelihood(x, family, bounds, threshold, how):
    known = _known_range(family, bounds, threshold)
    if threshold is not None:
        # below the data, or above every value (an upper threshold)
        lower, upper = ctypes.c_double(), ctypes.c_double()
        function("korvath_threshold_range")(
            _address(x), x.size, known[0], ctypes.byref(lower),
            ctypes.byref(upper))
        known = (lower.value, upper.value)
    fit = LikelihoodFitStruct()
    if known is None:
        routine = "korvath_fit_mle"
        status = function(routine)(_address(x), x.size, int(family), None,
                                ctypes.byref(fit))
    else:
        routine = "korvath_fit_mle_known"
        status = function(routine)(_address(x), x.size, int(family), known[0],
                                known[1], ctypes.byref(fit))
        how.lower, how.upper = known
    report(status, _text(fit.fit), routine, stacklevel=3)
    how.method, how.family = BY_LIKELIHOOD, int(family)
    curve, fields = _likelihood_fields(fit, "mle")
    _warn_fallback(fit, curve)
    return fields, _likelihood_extra(fit)


def _fit_by_choice(x, criterion, how):
    choice = ChoiceStruct()
    status = function("korvath_choose_family")(
        _address(x), x.size, AIC if criterion == "aic" else BIC, None,
        ctypes.byref(choice))
    report(status, _text(choice), "korvath_choose_family", stacklevel=3)
    how.method, how.family = BY_LIKELIHOOD, -1
    best = LikelihoodFitStruct.from_buffer_copy(choice.best)
    curve, fields = _likelihood_fields(best, "auto")
    _warn_fallback(best, curve)
    extra = _likelihood_extra(best)
    row = choice.table[choice.chosen]
    extra.update(table=_table(choice, criterion), ks=row.ks, ad=row.ad)
    return fields, extra


def log_likelihood(curve, x, weights=None, nan_policy="raise"):
    """The log-likelihood of the curve for the data: the sum of
    w ln f(x) over the values, from the library's log density (so densities
    that underflow keep their digits), -inf when a value lies outside the
    range of an SL or SB curve (for a two-point curve the log probability
    mass).

    Parameters
    ----------
    curve : Curve or DataFit
        The curve (of a DataFit, its curve).
    x : array_like
        The values (masked values left out).
    weights : array_like, optional
        Frequency weights of x's shape, finite and >= 0 (weight 2 counts a
        value twice, weight 0 leaves it out).
    nan_policy : {"raise", "omit"}, optional
        As in sample_moments.

    Returns
    -------
    float
        ln L.

    Examples
    --------
    >>> normal = korvath.Curve(korvath.Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
    >>> round(korvath.log_likelihood(normal, [0.0, 1.0]), 6)
    -2.337877
    """
    curve = _the_curve(curve)
    x, w = prepared_data(x, weights, nan_policy)
    refuse_not_finite(x, "korvath_log_likelihood")
    out = ctypes.c_double()
    status = function("korvath_log_likelihood")(
        curve, _address(x), _address(w), x.size, ctypes.byref(out))
    if status:
        report(status, "weights must be finite and not negative"
               if w is not None and status == E_ARGUMENT else None,
               "korvath_log_likelihood")
    return out.value


_REQUIRED = object()


def goodness_of_fit(curve, x, *, fitted=_REQUIRED, nan_policy="raise"):
    """Kolmogorov-Smirnov and Anderson-Darling statistics of the normal
    scores of x under curve.

    Parameters
    ----------
    curve : Curve
        The curve.
    x : array_like
        The values (masked values left out).
    fitted : bool
        Required: True when curve was fitted to x, False for a curve fixed in
        advance. The p-values hold only for a curve fixed in advance; for a
        fitted one they are NaN (no tabulated distribution holds for Johnson
        fits; fit_data(x, ..., bootstrap=999) gives p-values that hold).
    nan_policy : {"raise", "omit"}, optional
        As in sample_moments.

    Returns
    -------
    GoodnessOfFit
        (ks, ks_pvalue, ad, ad_pvalue, n, below, above), with ``fitted`` and
        ``assumption``, the case assumed.

    Examples
    --------
    >>> normal = korvath.Curve(korvath.Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
    >>> x = np.random.default_rng(2).standard_normal(2000)
    >>> korvath.goodness_of_fit(normal, x, fitted=False).ks_pvalue > 0.01
    True
    """
    if fitted is _REQUIRED:
        raise TypeError(
            "goodness_of_fit() needs fitted=True or fitted=False: whether the "
            "curve was fitted to these data (its p-values hold only for a "
            "curve fixed in advance)")
    fitted = flag(fitted, "fitted")
    curve = _the_curve(curve)
    x, _ = prepared_data(x, None, nan_policy)
    out = GofStruct()
    status = function("korvath_goodness_of_fit")(
        curve, _address(x), x.size, 1 if fitted else 0, None,
        ctypes.byref(out))
    report(status, _text(out), "korvath_goodness_of_fit")
    return GoodnessOfFit(out.ks, out.ks_pvalue, out.ad, out.ad_pvalue,
                         int(out.count), out.below, out.above, fitted=fitted)


def plot_fit(curve, x, path=None, nan_policy="raise"):
    """A matplotlib figure of the fit: a histogram of x with the curve's
    density, and a normal probability plot of the normal scores of x under
    the curve (for a two-point curve, which has no normal scores, its two
    values over the histogram and the empirical and fitted distribution
    functions).

    The figure is a matplotlib.figure.Figure of its own, not one of pyplot's:
    no call leaves a figure open (a notebook shows the returned figure; a
    script saves it with ``path`` or ``fig.savefig``). Its numbers are those
    of every picture of a fit (the korvath command's too): the histogram has
    at most 400 bins, however far an outlier lies, and the probability plot
    shows at most 2000 order statistics, evenly spaced by rank. Data far from
    0 keep readable ticks: about an offset written out in full
    ("+1000000000" for 1e9 + noise), and where the spread is below 1e-12 of
    the values, which matplotlib cannot resolve, as x minus a round origin
    named in the axis label. Needs matplotlib.

    Parameters
    ----------
    curve : Curve
        The curve.
    x : array_like
        The values (masked values left out).
    path : str or path-like, optional
        Where to save the figure: PNG, SVG or PDF as it ends in .png, .svg
        or .pdf. As with the korvath command, the picture goes to a new file
        beside path and is renamed onto it once complete (a failed write
        leaves the old file); path must be a regular file or a new name, not
        a symbolic link, directory or device (ValueError).
    nan_policy : {"raise", "omit"}, optional
        As in sample_moments.

    Returns
    -------
    matplotlib.figure.Figure
        The figure.

    Examples
    --------
    >>> x = np.append(np.random.default_rng(3).normal(size=1000), 1e9)
    >>> fig = korvath.plot_fit(korvath.fit_data(x).curve, x)
    >>> len(fig.axes[0].patches) <= 400
    True
    """
    curve = _the_curve(curve)
    # A Figure of its own, not one of pyplot's: pyplot would keep every
    # figure open (and its memory) until closed, and switching its backend
    # would change the caller's plotting.
    from matplotlib.figure import Figure

    target = None if path is None else _picture_target(path)
    x, _ = prepared_data(x, None, nan_policy)
    if x.size == 0:
        raise ValueError("x has no values")
    refuse_not_finite(x, "plot_fit")
    picture = _picture(curve, x)
    origin, origin_text = _origin(float(x.min()), float(x.max()))
    fig = Figure(figsize=(11, 4.4))
    left, right = fig.subplots(1, 2)
    _histogram_bars(left, picture, x.size, origin, linewidth=0.6)
    left.xaxis.set_major_formatter(_offset_formatter())
    if origin_text:
        left.set_xlabel(origin_text)
    if curve.family == Family.TWO_POINT:
        _two_point_panels(curve, x, picture, origin, left, right)
    else:
        _continuous_panels(picture, origin, left, right)
    fig.suptitle(str(curve))
    fig.tight_layout()
    if target is not None:
        _save_picture(fig, *target)
    return fig


_PICTURE_FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}


def _picture_target(path):
    """(path, format) of a picture to write, as the korvath command takes
    them: the format from the extension (.png, .svg, .pdf in any case), and
    a regular file or a new name, never a symbolic link, directory, device
    or FIFO."""
    import os
    import stat

    path = os.fspath(path)
    ext = os.path.splitext(path)[1].lower()
    if ext not in _PICTURE_FORMATS:
        raise ValueError(f"path {path!r} names no picture format: it must end "
                         f"in .png, .svg or .pdf")
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return path, _PICTURE_FORMATS[ext]
    if not stat.S_ISREG(st.st_mode):
        kind = ("a symbolic link" if stat.S_ISLNK(st.st_mode) else
                "a directory" if stat.S_ISDIR(st.st_mode) else
                "not a regular file")
        raise ValueError(f"path {path!r} is {kind}; the picture replaces only "
                         f"a regular file (or makes a new one)")
    return path, _PICTURE_FORMATS[ext]


def _save_picture(fig, path, fmt):
    """Writes the figure to a new file beside path and renames it onto path
    once complete, so that a failed write leaves the old file as it was."""
    import os
    import tempfile

    directory, name = os.path.split(os.path.abspath(path))
    try:
        fd, temporary = tempfile.mkstemp(prefix="." + name + ".",
                                         suffix="." + fmt, dir=directory)
    except OSError as e:
        # the user's path in the message, not the temporary file's
        raise type(e)(e.errno, f"cannot write {path!r}: {e.strerror}") \
            from None
    try:
        with os.fdopen(fd, "wb") as f:
            fig.savefig(f, format=fmt, dpi=100)
        if os.path.exists(path):
            os.chmod(temporary, os.stat(path).st_mode & 0o7777)
        else:
            umask = os.umask(0)
            os.umask(umask)
            os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.remove(temporary)
        except OSError:
            pass
        raise


def _picture(curve, x):
    """The numbers of the picture of curve over the values x (finite, at
    least one), from one library call."""
    out = PictureStruct()
    status = function("korvath_picture_numbers")(
        curve, _address(x), x.size, None, ctypes.byref(out))
    report(status, _text(out), "korvath_picture_numbers", stacklevel=3)
    return out


def _histogram_bars(ax, picture, n, origin, linewidth):
    """The picture's histogram as a density, (count / n) / width (n times a
    width of 1e306 would overflow in matplotlib's own density=True)."""
    bins = picture.bins
    edges = np.array(picture.edges[:bins + 1]) - origin
    widths = np.diff(edges)
    heights = np.array(picture.counts[:bins]) / n / widths
    ax.bar(edges[:-1], heights, width=widths, align="edge", color="#c6d7ea",
           edgecolor="#5a7fa8", linewidth=linewidth, label="data")


def _probability_points(picture):
    """(expected normal quantiles, normal scores, values not shown) of the
    picture's probability plot."""
    points = picture.points
    return (np.array(picture.expected[:points]),
            np.array(picture.scores[:points]),
            int(picture.below + picture.above))


def _hidden_text(hidden):
    return (f"{hidden} value{'s' if hidden > 1 else ''} beyond the curve's "
            "range not shown")


def _continuous_panels(picture, origin, left, right):
    # the density only inside the curve's support, from its ends on
    left.plot(np.array(picture.grid) - origin, np.array(picture.density),
              color="#c0392b", linewidth=2, label="fitted curve")
    left.set_ylabel("density")
    left.set_title("Histogram and fitted density")
    left.legend(frameon=False)
    expected, z, hidden = _probability_points(picture)
    right.plot(expected, z, ".", color="#2c5d8f", markersize=4, label="data")
    if z.size:
        a = min(expected[0], z[0])
        b = max(expected[-1], z[-1])
        right.plot([a, b], [a, b], "--", color="#c0392b", linewidth=1.2,
                   label="standard normal")
    right.set_xlabel("expected normal quantile" + (
        "\n" + _hidden_text(hidden) if hidden else ""))
    right.set_ylabel("normal score of the data under the curve")
    right.set_title("Normal probability plot of the normal scores")
    right.legend(frameon=False, loc="upper left")


def _two_point_panels(curve, x, picture, origin, left, right):
    values = sorted({picture.grid[0], picture.grid[1]})
    masses = {}
    for value, mass in zip(picture.grid[:2], picture.density[:2]):
        masses[value] = masses.get(value, 0.0) + mass
    for value in values:
        left.axvline(value - origin, color="#c0392b", linewidth=2,
                     label=f"mass {masses[value]:.4g} at {value:.6g}")
    left.set_ylabel("density of the data")
    left.set_title("Histogram and the fitted two-point curve")
    left.legend(frameon=False)
    xs = np.sort(x)
    n = xs.size
    right.step(xs - origin, np.arange(1, n + 1) / n, where="post",
               color="#2c5d8f", label="data")
    ends = np.concatenate([[min(xs[0], values[0])], values,
                           [max(xs[-1], values[-1])]])
    right.step(ends - origin, curve.cdf(ends), where="post", color="#c0392b",
               linestyle="--", label="fitted curve")
    right.xaxis.set_major_formatter(_offset_formatter())
    right.set_xlabel("x (a two-point curve has no normal scores)")
    right.set_ylabel("cumulative probability")
    right.set_title("Empirical and fitted distribution functions")
    right.legend(frameon=False, loc="upper left")


def _origin(lo, hi):
    """(origin, the axis label) for data in [lo, hi] whose spread is below
    1e-12 of their magnitude, where matplotlib's own offset runs out of
    digits (it widens the axis to 0.1 % of the values below about 1e-14): a
    round number within the spread of the middle, which the values minus it
    show, and the label "x - origin"; else (0.0, "")."""
    magnitude = max(abs(lo), abs(hi))
    span = hi - lo
    if magnitude == 0 or span > 1e-12 * magnitude or not np.isfinite(span):
        return 0.0, ""
    middle = 0.5 * lo + 0.5 * hi
    if span == 0:
        text = repr(middle)
    else:
        digits = max(1, int(np.floor(np.log10(abs(middle)))) -
                     int(np.floor(np.log10(span))) + 1)
        text = f"{middle:.{min(digits, 17)}g}"
    origin = float(text)
    sign = "\N{MINUS SIGN}" if origin > 0 else "+"
    return origin, f"x {sign} {text.lstrip('-')}"


def _offset_formatter():
    """matplotlib's tick formatter with its offset written in full
    ("+123456789.1", where matplotlib writes "+1.234567891e8")."""
    from matplotlib.ticker import ScalarFormatter

    class ReadableOffset(ScalarFormatter):
        def get_offset(self):
            if len(self.locs) == 0 or not self.offset:
                return super().get_offset()
            # matplotlib's offset is a round number, formed in binary:
            # fifteen digits show it without the rounding
            offset = float(self.offset)
            text = f"{offset:.15g}"
            if offset > 0:
                text = "+" + text
            scale = f"1e{self.orderOfMagnitude}" if self.orderOfMagnitude \
                else ""
            return self.fix_minus(scale + text)

    return ReadableOffset()
