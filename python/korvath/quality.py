# SPDX-License-Identifier: MIT
"""Normality, the Johnson transformation to normality, and process
capability through a Johnson curve.

    >>> import numpy as np, korvath
    >>> x = np.random.default_rng(4).lognormal(0.0, 0.4, size=500)
    >>> korvath.normality_test(x).pvalue < 0.01
    True
    >>> t = korvath.johnson_transform(x)
    >>> t.needed, t.adequate
    (True, True)
    >>> k = korvath.capability(x, lsl=0.3, usl=3.5)
    >>> k.source
    'transform'

``normality_test`` is the Anderson-Darling test with the mean and variance
estimated (A^2, A* and the p-value of D'Agostino and Stephens, as R's
``nortest::ad.test``). ``johnson_transform`` searches a grid of percentile
spacings z for the Johnson curve whose normal scores of the data pass that
test best (Chou, Polansky and Mason 1998). ``capability`` rates data against
specification limits through a curve: Pp, Ppk, Ppl, Ppu and Ppm by the
percentile method (the curve's 0.135 %, 50 % and 99.865 % points in place of
mu -/+ 3 sigma and mu), the same indices on the transformed scale, and the
expected and observed parts per million beyond the limits;
``plot_capability`` draws it.

Every number comes from the curve library (korvath_data.h); this module
checks arguments, makes the library's calls and wraps the results.
"""

import ctypes
import warnings
from typing import NamedTuple, Optional

import numpy as np

from ._curve import Curve, Family, _shown
from ._errors import E_ARGUMENT, E_NO_CURVE, FitWarning, KorvathError, \
    report
from ._inputs import prepared_data, real_scalar, refuse_not_finite
from ._library import (PICTURE_POINTS, BootstrapStruct, CapabilityStruct,
                       MethodStruct, NormalityStruct, TransformationStruct,
                       TransformRowStruct, function, status_text)
from .data import (BY_LIKELIHOOD, BY_MAXIMUM, DataFit, QuantileIntervals,
                   _address, _hidden_text, _histogram_bars, _offset_formatter,
                   _origin, _picture, _picture_target, _probability_points,
                   _replicates, _save_picture, _seed, _text, fit_data)

__all__ = ["Capability", "NormalityTest", "Transformation", "TransformRow",
           "TransformTable", "capability", "johnson_transform",
           "normality_test", "plot_capability"]

NAN = float("nan")
DEFAULT_CRITERION = 0.10
DEFAULT_GRID = (0.25, 1.25, 0.01)
# The most points of the search's grid (the library refuses more).
MOST_POINTS = 100000

BY_TRANSFORM = 3


def _g(value, digits=4):
    return f"{value:.{digits}g}" if np.isfinite(value) else str(value)


# ---- the normality test -----------------------------------------------------

class NormalityTest(NamedTuple):
    """The Anderson-Darling test of normality with the mean and variance
    estimated: ``statistic`` A^2, ``modified_statistic`` A* = A^2 (1 +
    0.75 / n + 2.25 / n^2), ``pvalue`` (D'Agostino and Stephens' formula of
    A*), and the estimates ``mean`` and ``sd`` (divisor n - 1) of the ``n``
    values."""

    statistic: float
    modified_statistic: float
    pvalue: float
    mean: float
    sd: float
    n: int

    def __str__(self):
        return (f"Anderson-Darling test of normality (mean and sd "
                f"estimated): A^2 = {self.statistic:.6g}, A* = "
                f"{self.modified_statistic:.6g}, p = {_g(self.pvalue)}, "
                f"n = {self.n} (mean {self.mean:.10g}, sd {self.sd:.6g})")


def _normality(x):
    out = NormalityStruct()
    status = function("korvath_normality_test")(_address(x), x.size, None,
                                                ctypes.byref(out))
    report(status, _text(out), "korvath_normality_test", stacklevel=3)
    return NormalityTest(out.ad, out.ad_modified, out.pvalue, out.mean,
                         out.sd, int(out.count))


def normality_test(x, nan_policy="raise"):
    """The Anderson-Darling test of normality of x, with its mean and
    variance estimated (the composite hypothesis; the same statistic and
    p-value as R's ``nortest::ad.test``).

    Parameters
    ----------
    x : array_like
        At least 8 values, not all equal (masked values left out).
    nan_policy : {"raise", "omit"}, optional
        "raise": a NaN value is a KorvathError; "omit": NaN values are left
        out.

    Returns
    -------
    NormalityTest
        (statistic, modified_statistic, pvalue, mean, sd, n).

    Examples
    --------
    >>> x = np.random.default_rng(2).normal(5.0, 2.0, size=200)
    >>> korvath.normality_test(x).pvalue > 0.01
    True
    """
    x, _ = prepared_data(x, None, nan_policy)
    return _normality(x)


# ---- the transformation to normality ----------------------------------------

class TransformRow(NamedTuple):
    """One candidate of the search: its point ``z``, the percentile fit's
    ``curve`` (None where the fit failed; ``status`` is the fit's library
    status, 0 for success) and ``family``, ``valid`` (False when a value
    lies on or beyond a bound of the curve, or there is no curve), and the
    Anderson-Darling ``ad`` and ``pvalue`` of the normal scores (NaN when
    invalid)."""

    z: float
    curve: Optional[Curve]
    family: Optional[Family]
    valid: bool
    status: int
    ad: float
    pvalue: float


class TransformTable(tuple):
    """The candidates of the search (TransformRow), with ``chosen`` the
    index of the transformation kept (None when no candidate was valid).
    ``str()`` prints it as a table."""

    def __new__(cls, rows, chosen):
        self = super().__new__(cls, rows)
        self.chosen = chosen
        return self

    def __reduce__(self):
        return (TransformTable, (tuple(self), self.chosen))

    def __repr__(self):
        return f"TransformTable({list(self)!r}, chosen={self.chosen!r})"

    def __str__(self):
        lines = [f"{'':2}{'z':>6}  {'family':<8}{'A^2':>11}{'p':>11}  "
                 "curve"]
        for i, r in enumerate(self):
            mark = "* " if i == self.chosen else "  "
            family = str(r.family) if r.family is not None else "-"
            head = f"{mark}{r.z:>6.3f}  {family:<8}"
            if r.curve is None:
                lines.append(head + f"no curve: {status_text(r.status)}")
            elif not r.valid:
                lines.append(head + f"{'-':>11}{'-':>11}  invalid: a value "
                             "on or beyond a bound")
            else:
                lines.append(head + f"{r.ad:>11.5g}{r.pvalue:>11.4g}  "
                             f"{_parameters(r.curve)}")
        lines.append("* kept: the valid candidate of the largest p-value"
                     if self.chosen is not None else
                     "no candidate was valid")
        return "\n".join(lines)


def _parameters(curve):
    return (f"gamma={curve.gamma:.6g}, delta={curve.delta:.6g}, "
            f"lambda={curve.lambda_:.6g}, xi={curve.xi:.10g}")


class Transformation(NamedTuple):
    """The Johnson transformation to normality of a sample: its normal
    score z = ``curve.normal_score(x)`` (``transform``; ``inverse`` maps
    normal scores back).

    ``curve`` and ``family``: the transformation kept, the valid candidate
    of the largest p-value (None when no candidate was valid); ``z`` its
    point of the grid; ``criterion`` the p-value an adequate transformation
    reaches; ``ad_before``, ``p_before`` the Anderson-Darling test of the
    data themselves and ``ad_after``, ``p_after`` of the transformed data;
    ``adequate`` (p_after >= criterion) and ``needed`` (False when the data
    pass the test themselves); ``candidates`` the points of the grid and
    ``valid`` those that gave a curve with every value inside its range;
    ``message`` what the answer means ("" when a transformation was needed
    and found); ``table`` the TransformTable of every candidate (when asked
    for, else None).
    """

    curve: Optional[Curve]
    family: Optional[Family]
    z: float
    criterion: float
    ad_before: float
    p_before: float
    ad_after: float
    p_after: float
    adequate: bool
    needed: bool
    candidates: int
    valid: int
    message: str
    table: Optional[TransformTable]

    def _curve(self):
        if self.curve is None:
            raise ValueError("there is no transformation: no candidate of "
                             "the search was valid")
        return self.curve

    def transform(self, x):
        """The transformed values, the normal scores of x under the curve
        (infinite beyond a bound of an SL or SB curve)."""
        return self._curve().normal_score(x)

    def inverse(self, z):
        """The values whose transformed values are z."""
        return self._curve().from_normal(z)

    def __str__(self):
        lines = [f"before: A^2 = {self.ad_before:.6g}, p = "
                 f"{_g(self.p_before)} (Anderson-Darling, mean and sd "
                 "estimated)"]
        if self.curve is None:
            lines.append(f"transformation: none of {self.candidates} "
                         "candidates was valid")
        else:
            verdict = "adequate" if self.adequate else "not adequate"
            lines.append(f"transformation: {self.curve} (z = {self.z:.3g}, "
                         f"best of {self.valid} valid candidates of "
                         f"{self.candidates})")
            lines.append(f"after:  A^2 = {self.ad_after:.6g}, p = "
                         f"{_g(self.p_after)}: {verdict} at the criterion "
                         f"{self.criterion:g}")
        if self.message:
            lines.append(self.message)
        if self.table is not None:
            lines.append(str(self.table))
        return "\n".join(lines)


def _grid(z):
    try:
        z_from, z_to, z_step = z
    except (TypeError, ValueError):
        raise TypeError("z must be a triple (first, last, step) of the "
                        "grid") from None
    z_from = real_scalar(z_from, "z[0]")
    z_to = real_scalar(z_to, "z[1]")
    z_step = real_scalar(z_step, "z[2]")
    if not (0 < z_from <= z_to and z_step > 0 and 3 * z_to <= 5):
        raise ValueError(
            f"z = ({z_from!r}, {z_to!r}, {z_step!r}): the grid needs 0 < "
            "first <= last, 3 last <= 5 (the outer points -3z, 3z within "
            "5 sd) and a positive step")
    span = (z_to - z_from) / z_step
    if not span < MOST_POINTS:
        raise ValueError(f"z = ({z_from!r}, {z_to!r}, {z_step!r}) has more "
                         f"than {MOST_POINTS} points")
    return z_from, z_to, z_step, span


def _criterion(criterion):
    criterion = real_scalar(criterion, "criterion")
    if not 0 < criterion < 1:
        raise ValueError(f"criterion = {criterion!r}: a p-value strictly "
                         "between 0 and 1")
    return criterion


def _search(x, criterion, grid, table):
    z_from, z_to, z_step, span = grid
    # room for every point of the grid (the library counts them and says
    # how many it wrote)
    size = int(span) + 2 if table else 0
    rows = (TransformRowStruct * size)() if size else None
    out = TransformationStruct()
    status = function("korvath_johnson_transform")(
        _address(x), x.size, criterion, z_from, z_to, z_step, None,
        ctypes.addressof(rows) if size else None, size, ctypes.byref(out))
    report(status, _text(out), "korvath_johnson_transform", stacklevel=3)
    curve = Curve.from_buffer_copy(out.curve) if out.valid else None
    chosen_table = None
    if table:
        if out.candidates > size:  # cannot happen: the grid is counted above
            report(E_ARGUMENT, f"the search has {out.candidates} candidates "
                   f"and room was made for {size}",
                   "korvath_johnson_transform")
        made, chosen = [], None
        for i, r in enumerate(rows[:out.candidates]):
            c = Curve.from_buffer_copy(r.curve) if r.status == 0 else None
            made.append(TransformRow(
                z=r.z, curve=c, family=None if c is None else c.family,
                valid=bool(r.valid), status=int(r.status), ad=r.ad,
                pvalue=r.pvalue))
            if curve is not None and chosen is None and r.valid and \
                    r.z == out.z:
                chosen = i
        chosen_table = TransformTable(made, chosen)
    return Transformation(
        curve=curve, family=None if curve is None else curve.family,
        z=out.z, criterion=out.criterion, ad_before=out.ad_before,
        p_before=out.p_before, ad_after=out.ad_after, p_after=out.p_after,
        adequate=bool(out.adequate), needed=bool(out.needed),
        candidates=int(out.candidates), valid=int(out.valid),
        message=_text(out), table=chosen_table)


def johnson_transform(x, criterion=DEFAULT_CRITERION, z=DEFAULT_GRID,
                      table=False, nan_policy="raise"):
    """The Johnson transformation to normality of x (Chou, Polansky and
    Mason, J. Quality Technology 30, 1998, with the Anderson-Darling test).

    For every z of the grid, the percentile fit through the sample's points
    at -3z, -z, z, 3z gives a curve; the data's normal scores under it are
    tested for normality. The transformation kept is the valid candidate
    (every value inside the curve's range: a bound inside the data is never
    clipped) of the largest p-value, adequate when that p-value reaches the
    criterion. No adequate transformation is an answer, not an error:
    ``adequate`` is False and ``message`` says so; with no valid candidate
    ``curve`` is None.

    Parameters
    ----------
    x : array_like
        At least 8 values, not all equal (masked values left out).
    criterion : float, optional
        The p-value an adequate transformation reaches, in (0, 1); 0.10 by
        default.
    z : (float, float, float), optional
        The grid (first, last, step): 0.25 to 1.25 by 0.01 by default (101
        candidates); 0 < first <= last <= 5/3.
    table : bool, optional
        True: every candidate in ``table`` (a TransformTable).
    nan_policy : {"raise", "omit"}, optional
        As in normality_test.

    Returns
    -------
    Transformation

    Examples
    --------
    >>> x = np.random.default_rng(5).beta(2.0, 5.0, size=1000)
    >>> t = korvath.johnson_transform(x, table=True)
    >>> t.family, t.adequate, len(t.table)
    (Family.SB, True, 101)
    >>> bool(np.all(t.inverse(t.transform(x)) - x < 1e-12))
    True
    """
    criterion = _criterion(criterion)
    grid = _grid(z)
    if not isinstance(table, (bool, np.bool_)):
        raise TypeError(f"table must be True or False, not "
                        f"{type(table).__name__}")
    x, _ = prepared_data(x, None, nan_policy)
    return _search(x, criterion, grid, bool(table))


# ---- capability -------------------------------------------------------------

_SOURCES = {
    "normal": "the normal curve of the data's mean and sd (n - 1)",
    "transform": "the transformation's curve",
    "auto": "the maximum-likelihood fit of the family of least AIC",
    "mle": "the maximum-likelihood fit of the {} family",
    "curve": "the curve given",
    "fit": "the fit given",
}


class Capability(NamedTuple):
    """Process capability of data against specification limits, through a
    curve fitted to them.

    ``curve`` the curve used, ``source`` which ("normal", "transform",
    "auto", "mle", "curve" or "fit") and ``reason`` why, in words;
    ``lsl``, ``usl``, ``target`` (None where not given); ``points`` the
    curve's 0.135 %, 50 % and 99.865 % points (exactly Phi(-3), 1/2,
    Phi(3)); by the percentile
    method ``pp``, ``ppk``, ``ppl``, ``ppu``, ``ppm`` (NaN where a limit or
    the target it needs is missing); on the transformed scale (limits and
    data mapped by the curve's normal score, the normal formulas with the
    scores' mean and sd): ``z_lsl``, ``z_usl``, ``score_mean``,
    ``score_sd``, ``t_pp``, ``t_ppk``, ``t_ppl``, ``t_ppu``; expected parts
    per million from the curve ``ppm_below``, ``ppm_above``,
    ``ppm_outside`` beside the ``observed_*`` of the data; ``n``;
    ``message`` ("" or a caveat of the library).

    Beside them: ``normality``, the normality test of the data, and
    ``after``, of their normal scores under the curve (NormalityTest, None
    where it cannot be made: fewer than 8 values, or values beyond the
    curve's range); ``transformation``, the search's Transformation when it
    was made; ``fit``, the DataFit of the curve when it is one;
    ``point_intervals``, confidence intervals for the three points that
    the indices rest on (QuantileIntervals, from the likelihood fit's
    delta method; None otherwise) and ``intervals_note``, what they are or
    why there are none; ``index_intervals``, for a likelihood fit with
    standard errors the confidence intervals of the percentile method's
    indices by the delta method ({"Pp": (lower, upper), ...}, the indices
    whose limits are given), None otherwise.
    """

    curve: Curve
    source: str
    reason: str
    lsl: Optional[float]
    usl: Optional[float]
    target: Optional[float]
    points: tuple
    pp: float
    ppk: float
    ppl: float
    ppu: float
    ppm: float
    z_lsl: float
    z_usl: float
    score_mean: float
    score_sd: float
    t_pp: float
    t_ppk: float
    t_ppl: float
    t_ppu: float
    ppm_below: float
    ppm_above: float
    ppm_outside: float
    observed_below: float
    observed_above: float
    observed_outside: float
    n: int
    message: str
    normality: Optional[NormalityTest]
    after: Optional[NormalityTest]
    transformation: Optional[Transformation]
    fit: Optional[DataFit]
    point_intervals: Optional[QuantileIntervals]
    intervals_note: str
    index_intervals: Optional[dict] = None

    def __str__(self):
        # values in the units of x to six digits of the process spread
        # (1000000000.2 for data of 1e9 + noise)
        x_l, x_m, x_u = self.points
        spread = (x_u - x_l) / 6

        def limit(v):
            return "-" if v is None else _shown(v, spread, True)

        def index(v):
            if np.isnan(v):
                return f"{'-':>12}"
            return f"{v:>12.4f}" if np.isfinite(v) else f"{v!s:>12}"

        def ppm(v):
            if np.isnan(v):
                return f"{'-':>14}"
            return f"{v:>14.4f}" if v >= 0.01 or v == 0 else f"{v:>14.4g}"

        sides = ("" if self.lsl is not None and self.usl is not None else
                 " (one-sided)")
        lines = [f"Process capability of {self.n} values: lsl "
                 f"{limit(self.lsl)}, usl {limit(self.usl)}, target "
                 f"{limit(self.target)}{sides}",
                 f"curve: {self.curve}",
                 f"       {self.reason}"]
        if self.normality is not None:
            lines.append(f"normality of the data: p = "
                         f"{_g(self.normality.pvalue)}" + (
                             f"; of their normal scores under the curve: "
                             f"p = {_g(self.after.pvalue)}"
                             if self.after is not None else ""))
        lines.append(f"points: 0.135 % {limit(x_l)}, 50 % {limit(x_m)}, "
                     f"99.865 % {limit(x_u)}")
        lines.append(f"{'index':<8}{'percentile':>12}{'transformed':>12}")
        for name in ("pp", "ppk", "ppl", "ppu"):
            lines.append(f"{name.capitalize():<8}{index(getattr(self, name))}"
                         f"{index(getattr(self, 't_' + name))}")
        lines.append(f"{'Ppm':<8}{index(self.ppm)}{'-':>12}")
        lines.append(f"{'ppm':<12}{'expected':>14}{'observed':>14}")
        for side, label, given in (
                ("below", "below lsl", self.lsl is not None),
                ("above", "above usl", self.usl is not None),
                ("outside", "outside", True)):
            if given:
                lines.append(f"{label:<12}"
                             f"{ppm(getattr(self, 'ppm_' + side))}"
                             f"{ppm(getattr(self, 'observed_' + side))}")
        if self.point_intervals is not None:
            lines.append(str(self.point_intervals))
        if self.index_intervals:
            lines.append("indices by the delta method of the likelihood fit:")
            lines.append(f"{'index':<8}{'lower':>12}{'upper':>12}")
            for name, (low, high) in self.index_intervals.items():
                lines.append(f"{name:<8}{low:>12.4f}{high:>12.4f}")
        lines.append(self.intervals_note)
        if self.message:
            lines.append(self.message)
        return "\n".join(lines)


def _limit(value, name):
    if value is None:
        return NAN
    value = real_scalar(value, name)
    if not np.isfinite(value):
        raise ValueError(f"{name} = {value!r}: a limit is a finite number, "
                         f"or None for none")
    return value


def _normal_curve(test):
    """The normal curve of the test's mean and sd."""
    from ._fit import fit
    return fit(test.mean, test.sd, 0.0, 3.0)


def _quietly(function, *args, **kwargs):
    try:
        return function(*args, **kwargs)
    except KorvathError:
        return None


def _tail():
    return function("korvath_normal_cdf")(-3.0)


_INDEX_NAMES = ("Pp", "Ppk", "Ppl", "Ppu", "Ppm")


def _index_intervals(fit, lsl, usl, target, level):
    """{index: (lower, upper)} by the delta method of a likelihood fit with
    standard errors, or None."""
    struct = None if fit is None else getattr(fit, "_likelihood", None)
    if struct is None or struct.estimator != BY_MAXIMUM:
        return None
    estimate, lower, upper = ((ctypes.c_double * 5)() for _ in range(3))
    status = function("korvath_capability_intervals")(
        ctypes.byref(struct), lsl, usl, target, level, estimate, lower,
        upper)
    if status:
        return None
    return {name: (lower[i], upper[i]) for i, name in enumerate(_INDEX_NAMES)
            if not np.isnan(estimate[i])}


def _intervals(fit, level):
    """(QuantileIntervals or None, the note) for the fit's three points."""
    none = ("no confidence intervals: the percentage points have intervals "
            "from a maximum-likelihood fit (curve='mle' or 'auto', or a "
            "fit_data(..., method='mle' or 'auto') given), and the indices "
            "have none here")
    if fit is None or getattr(fit, "_likelihood", None) is None:
        return None, none
    if fit._likelihood.estimator != BY_MAXIMUM:
        return None, (f"no confidence intervals: the fit is by the "
                      f"{fit.estimator}, which has no standard errors")
    tail = _tail()
    try:
        intervals = fit.interval((tail, 0.5, 1.0 - tail), level)
    except KorvathError as exc:
        return None, f"no confidence intervals: {exc}"
    return intervals, (
        "the intervals are for the percentage points that the indices rest "
        "on (delta method of the likelihood fit), and index_intervals those "
        "of the percentile method's indices")


def _choose(x, curve, family, criterion, grid):
    """(curve, source, reason, transformation, fit, normality)."""
    if family is not None and curve != "mle":
        raise ValueError(f"family applies to curve='mle', not {curve!r}")
    normality = _quietly(_normality, x)
    if isinstance(curve, DataFit):
        return (curve.curve, "fit", f"the fit given ({curve.estimator})",
                None, curve, normality)
    if isinstance(curve, Curve):
        return curve, "curve", "the curve given", None, None, normality
    choices = (None, "normal", "transform", "auto", "mle")
    if not (curve is None or isinstance(curve, str)) or curve not in choices:
        raise ValueError(
            f"curve = {curve!r}: None (the default choice), 'normal', "
            "'transform', 'auto', 'mle' (with family=), a korvath.Curve or "
            "a DataFit")
    if curve == "normal":
        test = normality if normality is not None else _normality(x)
        return (_normal_curve(test), "normal", _SOURCES["normal"], None,
                None, test)
    if curve == "auto":
        fitted = fit_data(x, method="auto")
        return (fitted.curve, "auto", _SOURCES["auto"], None, fitted,
                normality)
    if curve == "mle":
        if family is None:
            raise ValueError("curve='mle' needs family= ('normal', 'SL', "
                             "'SU' or 'SB'); curve='auto' chooses one")
        fitted = fit_data(x, method="mle", family=family)
        return (fitted.curve, "mle",
                _SOURCES["mle"].format(fitted.curve.family), None, fitted,
                normality)
    t = _search(x, criterion, grid, False)
    if curve == "transform":
        if t.curve is None:
            report(E_NO_CURVE, f"curve='transform': {t.message}",
                   "korvath_johnson_transform")
        if not t.adequate:
            warnings.warn(FitWarning(
                f"curve='transform': the transformation is not adequate "
                f"(p = {t.p_after:.3g} below the criterion {criterion:g})"),
                stacklevel=3)
        return (t.curve, "transform", f"the transformation's curve (z = "
                f"{t.z:.3g}, p after = {_g(t.p_after)})", t, None, normality)
    # the default: the normal curve for data that pass the normality test
    # (the textbook indices rate them), else the transformation when it is
    # adequate, else the likelihood fit of least AIC
    if not t.needed:
        return (_normal_curve(normality), "normal",
                f"{_SOURCES['normal']}: the data pass the normality test "
                f"(p = {_g(t.p_before)} >= {criterion:g})", t, None,
                normality)
    if t.adequate:
        return (t.curve, "transform",
                f"the transformation's curve (z = {t.z:.3g}): the data fail "
                f"the normality test (p = {_g(t.p_before)}) and their "
                f"transformation passes it (p = {_g(t.p_after)} >= "
                f"{criterion:g})", t, None, normality)
    fitted = fit_data(x, method="auto")
    why = "no candidate of the search was valid" if t.curve is None else \
        f"the best has p = {_g(t.p_after)} < {criterion:g}"
    return (fitted.curve, "auto",
            f"{_SOURCES['auto']}: the data fail the normality test (p = "
            f"{_g(t.p_before)}) and no transformation is adequate ({why})",
            t, fitted, normality)


def _bootstrap_intervals(x, source, fitted, lsl, usl, target, level,
                         replicates, seed):
    """{index: (lower, upper)} by the parametric bootstrap of the way the
    curve was found (its source), each resample refitted the same way."""
    family = -1
    if source == "normal":
        method, family = BY_LIKELIHOOD, int(Family.NORMAL)
    elif source == "transform":
        method = BY_TRANSFORM
    elif source == "auto":
        method = BY_LIKELIHOOD
    elif source == "mle":
        method, family = BY_LIKELIHOOD, int(fitted.curve.family)
    else:
        raise ValueError("bootstrap= refits the curve as it was found: it "
                         "takes curve=None, 'normal', 'transform', 'auto' or "
                         "'mle', not a curve or fit given")
    how = MethodStruct(method=method, exact=0, family=family, z=0.0,
                       lower=NAN, upper=NAN)
    lower, upper = (ctypes.c_double * 5)(), (ctypes.c_double * 5)()
    out = BootstrapStruct()
    status = function("korvath_bootstrap_capability")(
        _address(x), x.size, ctypes.byref(how), replicates, seed, 0, lsl, usl,
        target, level, lower, upper, ctypes.byref(out))
    report(status, _text(out), "korvath_bootstrap_capability", stacklevel=3)
    if out.failed:
        warnings.warn(FitWarning(f"the bootstrap: {_text(out)}"),
                      stacklevel=3)
    return {name: (lower[i], upper[i]) for i, name in enumerate(_INDEX_NAMES)
            if not np.isnan(lower[i])}


def capability(x, lsl=None, usl=None, target=None, curve=None,
               criterion=DEFAULT_CRITERION, level=0.95, nan_policy="raise",
               *, family=None, bootstrap=0, seed=None):
    """Process capability of x against the specification limits, through a
    Johnson curve.

    The indices by the percentile method (ISO 22514-2): with X_l, X_m, X_u
    the curve's 0.135 %, 50 % and 99.865 % points, Pp = (usl - lsl) / (X_u
    - X_l), Ppu = (usl - X_m) / (X_u - X_m), Ppl = (X_m - lsl) / (X_m -
    X_l), Ppk their least, and with a target T Ppm = (usl - lsl) / (6
    sqrt(((X_u - X_l) / 6)^2 + (X_m - T)^2)); for a normal curve these are
    the textbook indices. The same indices on the transformed scale (the
    data and limits mapped by the curve's normal score), and the expected
    (from the curve) and observed parts per million beyond the limits.

    Parameters
    ----------
    x : array_like
        The measurements (at least 2; 8 for the normality test and the
        transformation; masked values left out).
    lsl, usl : float, optional
        The lower and upper specification limits (at least one; None for
        the missing side of a one-sided limit); lsl < usl.
    target : float, optional
        The target, for Ppm.
    curve : None, str, Curve or DataFit, optional
        The curve of the indices. None (the default): the normal curve of
        the data's mean and sd when the data pass the normality test at
        ``criterion`` (the textbook indices), else the transformation's
        curve (johnson_transform) when it is adequate, else the
        maximum-likelihood fit of the family of least AIC. Or one asked
        for: "normal"; "transform" (the transformation's best candidate,
        with a FitWarning when it is not adequate); "auto", the likelihood
        fit of least AIC (fit_data(x, method="auto")); "mle", the
        likelihood fit of ``family`` (fit_data(x, method="mle",
        family=family)); a Curve or a DataFit (any fit_data method), used
        as it is.
    criterion : float, optional
        The p-value of the normality test and the transformation, in (0, 1);
        0.10 by default.
    level : float, optional
        The level of the intervals (for a maximum-likelihood fit, or with
        bootstrap=); 0.95 by default.
    nan_policy : {"raise", "omit"}, optional
        As in normality_test.
    family : korvath.Family or str, optional
        For curve="mle": "normal", "SL", "SU" or "SB".
    bootstrap : int, optional
        The number of resamples (at least 19; 0 for none) of a parametric
        bootstrap of the indices: resamples of the curve, each refitted as
        the curve was found (the transformation's too), give
        ``index_intervals`` for any curve named by ``curve``.
    seed : int, optional
        The bootstrap's seed (None: a fresh one); the intervals do not
        depend on the number of threads.

    Returns
    -------
    Capability
        ``print()`` it for a report. The likelihood fits give confidence
        intervals for the three percentage points that the indices rest on
        (``point_intervals``) and for the percentile method's indices
        (``index_intervals``), both by the delta method.

    Examples
    --------
    >>> x = np.random.default_rng(6).normal(10.0, 0.5, size=2000)
    >>> k = korvath.capability(x, lsl=8.5, usl=11.5, curve="normal")
    >>> round(k.pp, 1), k.source
    (1.0, 'normal')
    """
    lsl_value = _limit(lsl, "lsl")
    usl_value = _limit(usl, "usl")
    target_value = _limit(target, "target")
    if lsl is None and usl is None:
        raise ValueError("capability needs a limit: give lsl, usl or both")
    if lsl is not None and usl is not None and not lsl_value < usl_value:
        raise ValueError(f"lsl = {lsl_value!r} is not below usl = "
                         f"{usl_value!r}")
    criterion = _criterion(criterion)
    level = real_scalar(level, "level")
    if not 0 < level < 1:
        raise ValueError(f"level = {level!r}: it must lie strictly between "
                         "0 and 1")
    replicates = _replicates(bootstrap)
    x, _ = prepared_data(x, None, nan_policy)
    refuse_not_finite(x, "korvath_process_capability")
    used, source, reason, t, fitted, normality = _choose(
        x, curve, family, criterion, _grid(DEFAULT_GRID))
    out = CapabilityStruct()
    status = function("korvath_process_capability")(
        used, _address(x), x.size, lsl_value, usl_value, target_value,
        ctypes.byref(out))
    report(status, _text(out), "korvath_process_capability", stacklevel=3)
    # the normal scores under the curve: the data after the transformation
    after = None
    if np.isfinite(out.score_sd):
        after = _quietly(_normality, used.normal_score(x))
    intervals, note = _intervals(fitted, level)
    return Capability(
        curve=used, source=source, reason=reason,
        lsl=None if lsl is None else lsl_value,
        usl=None if usl is None else usl_value,
        target=None if target is None else target_value,
        points=(out.x_lower, out.x_median, out.x_upper), pp=out.pp,
        ppk=out.ppk, ppl=out.ppl, ppu=out.ppu, ppm=out.ppm, z_lsl=out.z_lsl,
        z_usl=out.z_usl, score_mean=out.score_mean, score_sd=out.score_sd,
        t_pp=out.t_pp, t_ppk=out.t_ppk, t_ppl=out.t_ppl, t_ppu=out.t_ppu,
        ppm_below=out.ppm_below, ppm_above=out.ppm_above,
        ppm_outside=out.ppm_outside, observed_below=out.observed_below,
        observed_above=out.observed_above,
        observed_outside=out.observed_outside, n=int(out.count),
        message=_text(out), normality=normality, after=after,
        transformation=t, fit=fitted, point_intervals=intervals,
        intervals_note=note,
        index_intervals=_bootstrap_intervals(
            x, source, fitted, lsl_value, usl_value, target_value, level,
            replicates, _seed(seed)) if replicates else
        _index_intervals(fitted, lsl_value, usl_value, target_value, level))


# ---- the picture ------------------------------------------------------------

_LIMIT_STYLE = {"LSL": ("#b03a2e", "-"), "USL": ("#b03a2e", "-"),
                "target": ("#1e8449", "--")}


def plot_capability(result, x, path=None, nan_policy="raise"):
    """A matplotlib figure of a capability study: a histogram of x with the
    curve's density, the specification limits and the target marked (a
    limit far beyond the data is named at the edge of the axis); a normal
    probability plot of the data with the normality test's p-value; and one
    of their normal scores under the curve (the data after the
    transformation), with the limits' normal scores and the p-value after.

    As plot_fit: a Figure of its own (no pyplot state), readable ticks for
    data far from 0, and ``path`` (.png, .svg or .pdf) written to a new file
    beside it and renamed onto it once complete. Needs matplotlib.

    Parameters
    ----------
    result : Capability
        The result of capability(x, ...).
    x : array_like
        The same data (their count is checked against the result's).
    path : str or path-like, optional
        Where to save the figure.
    nan_policy : {"raise", "omit"}, optional
        As given to capability.

    Returns
    -------
    matplotlib.figure.Figure
    """
    if not isinstance(result, Capability):
        raise TypeError(f"result must be a korvath.Capability, not "
                        f"{type(result).__name__}")
    from matplotlib.figure import Figure

    target = None if path is None else _picture_target(path)
    x, _ = prepared_data(x, None, nan_policy)
    refuse_not_finite(x, "plot_capability")
    if x.size != result.n:
        raise ValueError(f"x has {x.size} values and the capability study "
                         f"{result.n}: give the data of the study")
    curve = result.curve
    picture = _picture(curve, x)
    fig = Figure(figsize=(15, 4.8))
    left, middle, right = fig.subplots(1, 3)
    _histogram_panel(left, result, curve, x, picture)
    _before_panel(middle, result, x)
    _after_panel(right, result, picture)
    k = [f"Pp {result.pp:.3g}" if np.isfinite(result.pp) else None,
         f"Ppk {result.ppk:.3g}",
         f"Ppm {result.ppm:.3g}" if np.isfinite(result.ppm) else None,
         f"expected {_ppm_text(result.ppm_outside)} ppm outside, observed "
         f"{_ppm_text(result.observed_outside)} ppm (n = {result.n})"]
    fig.suptitle(f"{curve}: {_SHORT[result.source]}\n" +
                 ", ".join(v for v in k if v))
    fig.tight_layout()
    if target is not None:
        _save_picture(fig, *target)
    return fig


_SHORT = {"normal": "the normal curve of the data",
          "transform": "the transformation's curve",
          "auto": "the maximum-likelihood fit of least AIC",
          "mle": "the maximum-likelihood fit",
          "curve": "the curve given", "fit": "the fit given"}


def _ppm_text(v):
    if not np.isfinite(v):
        return str(v)
    return f"{v:.0f}" if v >= 100 else f"{v:.3g}"


def _limits(result):
    """(name, value) of the limits and the target given."""
    marks = []
    for name, value in (("LSL", result.lsl), ("USL", result.usl),
                        ("target", result.target)):
        if value is not None:
            marks.append((name, value))
    return marks


def _spread(x):
    span = float(x.max() - x.min())
    return span / 6 if span > 0 else 0.0


def _histogram_panel(ax, result, curve, x, picture):
    lo, hi = float(x.min()), float(x.max())
    span = hi - lo
    marks = _limits(result)
    # the axis reaches the limits that lie within two spans of the data;
    # farther ones are named at its edge
    near = [v for _, v in marks if lo - 2 * span <= v <= hi + 2 * span]
    points = [v for v in result.points
              if np.isfinite(v) and lo - 2 * span <= v <= hi + 2 * span]
    a, b = min([lo] + near + points), max([hi] + near + points)
    origin, origin_text = _origin(a, b)
    margin = 0.05 * (b - a)
    # (edges on hundreds of narrow bars would paint them dark)
    _histogram_bars(ax, picture, x.size, origin,
                    linewidth=0.6 if picture.bins <= 100 else 0.0)
    # the density over the whole axis, which reaches the limits beyond the
    # data (the picture's own density covers the data's range)
    lower, upper = picture.lower, picture.upper
    grid = np.unique(np.clip(np.linspace(a - margin, b + margin, 600),
                             lower, upper))
    density = np.nan_to_num(curve.pdf(grid), nan=0.0, posinf=0.0)
    ax.plot(grid - origin, density, color="#2c3e50", linewidth=2,
            label="fitted density")
    ax.set_xlim(a - margin - origin, b + margin - origin)
    x_l, x_m, x_u = result.points
    for value, label in ((x_l, "0.135 %, 50 %, 99.865 % points"),
                         (x_m, None), (x_u, None)):
        if np.isfinite(value) and a - margin <= value <= b + margin:
            ax.axvline(value - origin, color="#7f8c8d", linestyle=":",
                       linewidth=1.2, label=label)
    spread = _spread(x)
    far = []
    for name, value in marks:
        color, style = _LIMIT_STYLE[name]
        label = f"{name} {_shown(value, spread, True)}"
        if value in near:
            ax.axvline(value - origin, color=color, linestyle=style,
                       linewidth=1.8, label=label)
        else:
            edge = "right" if value > hi else "left"
            far.append(f"{label} beyond the {edge} edge")
    from matplotlib.ticker import MaxNLocator
    ax.xaxis.set_major_locator(MaxNLocator(6))
    ax.xaxis.set_major_formatter(_offset_formatter())
    if origin_text:
        ax.set_xlabel(origin_text)
    ax.set_ylabel("density")
    ax.set_title("\n".join(["Histogram, fitted density and limits"] + far),
                 fontsize=12 if not far else 10)
    ax.legend(fontsize=8, loc="best", framealpha=0.85, edgecolor="none")


def _positions(n):
    """The indices shown (all, or PICTURE_POINTS spread over many values, as
    in the picture's own probability plot) and the expected normal
    quantiles of their plotting positions (i + 1/2) / n."""
    index = np.arange(n) if n <= PICTURE_POINTS else \
        np.linspace(0, n - 1, PICTURE_POINTS).astype(np.int64)
    standard = Curve(Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
    return index, standard.ppf((index + 0.5) / n)


def _before_panel(ax, result, x):
    xs = np.sort(x)
    index, expected = _positions(xs.size)
    origin, origin_text = _origin(float(xs[0]), float(xs[-1]))
    ax.plot(expected, xs[index] - origin, ".", color="#2c5d8f",
            markersize=4, label="data")
    test = result.normality
    if test is not None:
        ends = np.array([expected[0], expected[-1]])
        ax.plot(ends, test.mean + test.sd * ends - origin, "--",
                color="#c0392b", linewidth=1.2,
                label="normal of the data's mean and sd")
    span = float(xs[-1] - xs[0])
    for name, value in _limits(result):
        if name != "target" and xs[0] - span <= value <= xs[-1] + span:
            ax.axhline(value - origin, color="#b03a2e", linewidth=1,
                       alpha=0.6)
            ax.annotate(f"{name} {_shown(value, _spread(x), True)}",
                        xy=(1.0, value - origin),
                        xycoords=("axes fraction", "data"), ha="right",
                        va="bottom", color="#b03a2e", fontsize=8)
    ax.yaxis.set_major_formatter(_offset_formatter())
    if origin_text:
        ax.set_ylabel(origin_text)
    else:
        ax.set_ylabel("data")
    ax.set_xlabel("expected normal quantile")
    title = "Before: normal probability plot of the data"
    if test is not None:
        title += f"\nAnderson-Darling p = {_g(test.pvalue, 3)}"
    ax.set_title(title)
    ax.legend(frameon=False, loc="upper left", fontsize=8)


def _after_panel(ax, result, picture):
    expected, z, hidden = _probability_points(picture)
    ax.plot(expected, z, ".", color="#2c5d8f", markersize=4,
            label="normal scores")
    if z.size and np.isfinite(result.score_sd):
        ends = np.array([expected[0], expected[-1]])
        ax.plot(ends, result.score_mean + result.score_sd * ends, "--",
                color="#c0392b", linewidth=1.2,
                label="normal of the scores' mean and sd")
    notes = []
    for name, value in (("LSL", result.z_lsl), ("USL", result.z_usl)):
        if np.isfinite(value) and abs(value) <= 8:
            ax.axhline(value, color="#b03a2e", linewidth=1, alpha=0.6)
            ax.annotate(f"{name} {value:.3g}", xy=(1.0, value),
                        xycoords=("axes fraction", "data"), ha="right",
                        va="bottom", color="#b03a2e", fontsize=8)
        elif np.isinf(value):
            notes.append(f"{name} beyond the curve's range (score {value})")
        elif np.isfinite(value):
            notes.append(f"{name} at score {value:.3g}, off the axis")
    if hidden:
        notes.append(_hidden_text(hidden))
    ax.set_xlabel("\n".join(["expected normal quantile"] + notes))
    ax.set_ylabel("normal score under the curve")
    title = "After: normal scores under the curve"
    if result.after is not None:
        title += f"\nAnderson-Darling p = {_g(result.after.pvalue, 3)}"
    ax.set_title(title)
    ax.legend(frameon=False, loc="upper left", fontsize=8)
