"""From data to a Johnson curve: sample moments, the fit by moments or by
percentiles, the goodness of fit, and a picture of the fit.

    >>> import numpy as np, korvath
    >>> x = np.random.default_rng(1).gamma(2.0, size=10_000)
    >>> result = korvath.fit_data(x, method="percentiles")
    >>> result.curve.family
    Family.SB

Every number comes from the curve library (korvath_data.h in
libkorvath_curves); this module checks arguments, drops NaN values when
asked (``nan_policy="omit"``), makes one call and wraps the result.
"""

import ctypes
import threading
import warnings
from typing import NamedTuple, Optional, Tuple

import numpy as np

from ._curve import Curve, Family, Moments
from ._errors import (E_IMPOSSIBLE, E_NEGATIVE_KURT, BoundInsideDataWarning,
                      InexactFitWarning, KorvathError, SubstituteCurveWarning,
                      W_SUBSTITUTE)
from ._fit import EXACT_TOLERANCE, ExactFit, _flag
from ._inputs import as_real_array
from ._library import CurveStruct, MESSAGE_SIZE, MomentsStruct, library

__all__ = ["DataFit", "GoodnessOfFit", "fit_data", "goodness_of_fit",
           "log_likelihood",
           "plot_fit", "sample_moments"]

PLAIN, CORRECTED = 0, 1
BY_MOMENTS, BY_PERCENTILES = 0, 1


# ---- the structures of korvath_data.h ---------------------------------------

class _Sample(ctypes.Structure):
    _fields_ = [("moments", MomentsStruct), ("count", ctypes.c_double),
                ("min", ctypes.c_double), ("max", ctypes.c_double),
                ("estimator", ctypes.c_int32), ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class _DataFit(ctypes.Structure):
    _fields_ = [("curve", CurveStruct), ("status", ctypes.c_int32),
                ("method", ctypes.c_int32), ("core_fault", ctypes.c_int32),
                ("converged", ctypes.c_int32), ("iterations", ctypes.c_int32),
                ("max_error", ctypes.c_double), ("sample", _Sample),
                ("z", ctypes.c_double), ("quantiles", ctypes.c_double * 4),
                ("ratio", ctypes.c_double), ("below", ctypes.c_size_t),
                ("above", ctypes.c_size_t),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


class _Gof(ctypes.Structure):
    _fields_ = [("count", ctypes.c_double), ("ks", ctypes.c_double),
                ("ks_pvalue", ctypes.c_double), ("ad", ctypes.c_double),
                ("ad_pvalue", ctypes.c_double), ("below", ctypes.c_size_t),
                ("above", ctypes.c_size_t), ("status", ctypes.c_int32),
                ("message", ctypes.c_char * MESSAGE_SIZE)]


_P, _N, _INT, _D = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, \
    ctypes.c_double
_C = ctypes.POINTER(CurveStruct)
_SIGNATURES = {
    "korvath_sample_moments": [_P, _P, _N, _INT, _P],
    "korvath_sample_quantiles": [_P, _N, _P, _P, _N, _P],
    "korvath_fit_data_moments": [_P, _P, _N, _INT, _INT, _P],
    "korvath_fit_data_percentiles": [_P, _N, _D, _P, _P],
    "korvath_goodness_of_fit": [_C, _P, _N, _INT, _P, _P],
    "korvath_log_likelihood": [_C, _P, _P, _N, _P],
}
_bind_lock = threading.Lock()
_bound = None


def _lib():
    global _bound
    if _bound is None:
        with _bind_lock:
            if _bound is None:
                handle = library()
                for name, argtypes in _SIGNATURES.items():
                    routine = getattr(handle, name)
                    routine.argtypes = argtypes
                    routine.restype = _INT
                _bound = handle
    return _bound


def _text(struct):
    return struct.message.decode("utf-8", "replace")


def _fault(status, struct, routine):
    text = _text(struct) or \
        _lib().korvath_status_text(status).decode("utf-8", "replace")
    return KorvathError(text, status, routine)


# ---- arguments --------------------------------------------------------------

def _values(x, name):
    """x as a flat, contiguous float64 array, and a flat bool array of the
    values to keep (False where a masked array is masked), or None."""
    if isinstance(x, (str, bytes)) or x is None:
        raise TypeError(f"{name} must be an array of real numbers, not "
                        f"{type(x).__name__}")
    keep = None
    if isinstance(x, np.ma.MaskedArray):
        keep = ~np.ma.getmaskarray(x).ravel()
        x = np.ma.getdata(x)
    array = as_real_array(x, name, "an array of real numbers")
    return np.ascontiguousarray(array).ravel(), keep, array.shape


def _prepared(x, weights, nan_policy):
    """x and the weights (or None) as flat float64 arrays, without the
    values masked in either (masked arrays) and, for nan_policy="omit",
    without NaN values of x; NaN values are refused by the library for
    "raise"."""
    if nan_policy not in ("raise", "omit"):
        raise ValueError(f"nan_policy must be 'raise' or 'omit', not "
                         f"{nan_policy!r}")
    x, keep, shape = _values(x, "x")
    w = None
    if weights is not None:
        w, keep_w, w_shape = _values(weights, "weights")
        if w_shape != shape:
            # one weight a value, in the value's place: weights of another
            # shape (the transpose, a flat copy of a 2-D x) would pair values
            # and weights by accident
            raise ValueError(f"weights has the shape {w_shape} and x "
                             f"{shape}: one weight a value, of x's shape")
        if keep_w is not None:
            keep = keep_w if keep is None else keep & keep_w
    if nan_policy == "omit":
        keep = ~np.isnan(x) if keep is None else keep & ~np.isnan(x)
    if keep is not None and not keep.all():
        x = np.ascontiguousarray(x[keep])
        w = None if w is None else np.ascontiguousarray(w[keep])
    return x, w


def _refuse_not_finite(x, routine):
    """KorvathError naming the first value of x that is not finite (in the
    library's words), for the callers that read x before the library does."""
    bad = np.flatnonzero(~np.isfinite(x))
    if bad.size:
        raise KorvathError(f"value {bad[0]} is {x[bad[0]]}: the data must be "
                           f"finite numbers (nan_policy='omit' leaves NaN "
                           f"out)", KorvathError.NOT_FINITE, routine)


def _corrected_fault(status, out):
    """The fault of a moment fit to corrected sample moments (bias=False)
    that no distribution has: the corrected kurtosis of a small or
    light-tailed sample can fall below the boundary kurt = skew^2 + 1, or
    below 0. The library's message for a fit of such moments tells how to
    ask for a three-moment fit; here the remedy is the plain estimators."""
    m = out.sample.moments
    return KorvathError(
        f"the corrected sample moments (bias=False) of these "
        f"{out.sample.count:.15g} values have no curve: kurt = {m.kurt:.9g} "
        f"is below skew^2 + 1 = {m.skew * m.skew + 1:.9g}, where no "
        "distribution lies (the corrected estimators can fall there for "
        "small or light-tailed samples); use bias=True, the sample's own "
        "moments, which always have a curve", status,
        "korvath_fit_data_moments", "kurt")


def _address(array):
    return None if array is None else array.ctypes.data


# ---- results ----------------------------------------------------------------

class DataFit(NamedTuple):
    """A curve fitted to data, and what the fit used.

    ``moments`` are the sample moments of the moment fit (None for the
    percentile fit); ``quantiles`` the sample's points at -3z, -z, z, 3z and
    ``ratio`` m n / p^2 for the percentile fit (None for the moment fit);
    ``below`` and ``above`` count the values beyond the ends of an SL or SB
    curve's range; ``message`` is a warning or "".
    """

    curve: Curve
    method: str
    moments: Optional[Moments]
    quantiles: Optional[Tuple[float, float, float, float]]
    ratio: Optional[float]
    below: int
    above: int
    message: str


class GoodnessOfFit(NamedTuple):
    """The Kolmogorov-Smirnov D and Anderson-Darling A^2 of the normal scores
    of a sample under a curve. The p-values are NaN when the curve was fitted
    to the same data (``fitted=True``), where they would not hold."""

    ks: float
    ks_pvalue: float
    ad: float
    ad_pvalue: float
    n: int
    below: int
    above: int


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
    x, w = _prepared(x, weights, nan_policy)
    out = _Sample()
    status = _lib().korvath_sample_moments(
        _address(x), _address(w), x.size, PLAIN if bias else CORRECTED,
        ctypes.byref(out))
    if status:
        raise _fault(status, out, "korvath_sample_moments")
    m = out.moments
    return Moments(m.mean, m.sd, m.skew, m.kurt)


def fit_data(x, method="moments", exact=True, weights=None, bias=True,
             nan_policy="raise"):
    """The Johnson curve fitted to the data x, as a DataFit (``.curve``).

    Parameters
    ----------
    x : array_like
        The values (masked values left out, as in sample_moments).
    method : {"moments", "percentiles"}, optional
        "moments" (the default) fits the curve with the sample moments: the
        exact fit of korvath.fit_exact, or with exact=False the fit of the core
        routine jnsn_ (whose skewness and kurtosis may miss the sample's).
        "percentiles" fits the curve through the sample's 5.8, 30, 70 and
        94.2 % points (Slifker and Shapiro 1980; no weights; ``exact`` does not
        apply: the curve passes through the four points).
    exact : bool, optional
        The exact fit (True, the default) or the core's (False).
    weights, bias, nan_policy
        As in sample_moments. Corrected moments (bias=False) that no curve has
        raise a KorvathError that says to use bias=True.

    Returns
    -------
    DataFit
        The curve and what the fit used. A substitute curve comes with a
        SubstituteCurveWarning, an exact fit that missed its tolerance with an
        InexactFitWarning.

    Examples
    --------
    >>> x = np.random.default_rng(1).gamma(2.0, size=10_000)
    >>> print(korvath.fit_data(x).curve.family)
    SB
    """
    if method not in ("moments", "percentiles"):
        raise ValueError(f"method must be 'moments' or 'percentiles', not "
                         f"{method!r}")
    exact = _flag(exact, "exact")
    if method == "percentiles" and weights is not None:
        raise ValueError("the percentile fit takes no weights")
    x, w = _prepared(x, weights, nan_policy)
    out = _DataFit()
    if method == "moments":
        status = _lib().korvath_fit_data_moments(
            _address(x), _address(w), x.size, PLAIN if bias else CORRECTED,
            1 if exact else 0, ctypes.byref(out))
        routine = "korvath_fit_data_moments"
    else:
        status = _lib().korvath_fit_data_percentiles(
            _address(x), x.size, 0.0, None, ctypes.byref(out))
        routine = "korvath_fit_data_percentiles"
    if status not in (0, W_SUBSTITUTE):
        if method == "moments" and not bias and \
                status in (E_NEGATIVE_KURT, E_IMPOSSIBLE):
            raise _corrected_fault(status, out)
        raise _fault(status, out, routine)
    curve = Curve.from_buffer_copy(out)
    if status == W_SUBSTITUTE:
        warnings.warn(SubstituteCurveWarning(_text(out), curve), stacklevel=2)
    if method == "moments" and exact and not out.converged:
        result = ExactFit(curve, False, out.iterations, out.max_error,
                          status == W_SUBSTITUTE, _text(out))
        warnings.warn(InexactFitWarning(
            f"the exact fit to the sample moments did not meet its tolerance "
            f"(largest moment error {out.max_error:.3g}, tolerance "
            f"{EXACT_TOLERANCE:g}); its closest curve is returned: {curve}",
            result), stacklevel=2)
    if out.below or out.above:
        warnings.warn(BoundInsideDataWarning(_text(out), curve, out.below,
                                             out.above), stacklevel=2)
    m = out.sample.moments
    return DataFit(
        curve=curve, method=method,
        moments=Moments(m.mean, m.sd, m.skew, m.kurt)
        if method == "moments" else None,
        quantiles=tuple(out.quantiles) if method == "percentiles" else None,
        ratio=out.ratio if method == "percentiles" else None,
        below=out.below, above=out.above, message=_text(out))


def log_likelihood(curve, x, weights=None, nan_policy="raise"):
    """The log-likelihood of the curve for the data: the sum of
    w ln f(x) over the values, from the library's log density (so densities
    that underflow keep their digits), -inf when a value lies outside the
    range of an SL or SB curve (for a two-point curve the log probability
    mass).

    Parameters
    ----------
    curve : Curve
        The curve.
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
    if not isinstance(curve, Curve):
        raise TypeError(f"curve must be a korvath.Curve, not "
                        f"{type(curve).__name__}")
    x, w = _prepared(x, weights, nan_policy)
    _refuse_not_finite(x, "korvath_log_likelihood")
    out = ctypes.c_double()
    status = _lib().korvath_log_likelihood(curve, _address(x), _address(w),
                                           x.size, ctypes.byref(out))
    if status:
        text = _lib().korvath_status_text(status).decode("utf-8", "replace")
        if w is not None and status == KorvathError.ARGUMENT:
            text = "weights must be finite and not negative"
        raise KorvathError(text, status, "korvath_log_likelihood")
    return out.value


def goodness_of_fit(curve, x, fitted=False, nan_policy="raise"):
    """Kolmogorov-Smirnov and Anderson-Darling statistics of the normal
    scores of x under curve.

    Parameters
    ----------
    curve : Curve
        The curve.
    x : array_like
        The values (masked values left out).
    fitted : bool, optional
        True when curve was fitted to x: the p-values are then NaN (no
        tabulated distribution holds for Johnson fits).
    nan_policy : {"raise", "omit"}, optional
        As in sample_moments.

    Returns
    -------
    GoodnessOfFit
        (ks, ks_pvalue, ad, ad_pvalue, n, below, above).

    Examples
    --------
    >>> normal = korvath.Curve(korvath.Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
    >>> x = np.random.default_rng(2).standard_normal(2000)
    >>> korvath.goodness_of_fit(normal, x).ks_pvalue > 0.01
    True
    """
    if not isinstance(curve, Curve):
        raise TypeError(f"curve must be a korvath.Curve, not "
                        f"{type(curve).__name__}")
    x, _ = _prepared(x, None, nan_policy)
    out = _Gof()
    status = _lib().korvath_goodness_of_fit(
        curve, _address(x), x.size, 1 if fitted else 0, None,
        ctypes.byref(out))
    if status:
        raise _fault(status, out, "korvath_goodness_of_fit")
    return GoodnessOfFit(out.ks, out.ks_pvalue, out.ad, out.ad_pvalue,
                         int(out.count), out.below, out.above)


def plot_fit(curve, x, path=None, nan_policy="raise"):
    """A matplotlib figure of the fit: a histogram of x with the curve's
    density, and a normal probability plot of the normal scores of x under
    the curve (for a two-point curve, which has no normal scores, its two
    values over the histogram and the empirical and fitted distribution
    functions).

    The figure is a matplotlib.figure.Figure of its own, not one of pyplot's:
    no call leaves a figure open (a notebook shows the returned figure; a
    script saves it with ``path`` or ``fig.savefig``). The histogram has at
    most 400 bins, however far an outlier lies. Data far from 0 keep readable
    ticks: about an offset written out in full ("+1000000000" for 1e9 +
    noise), and where the spread is below 1e-12 of the values, which
    matplotlib cannot resolve, as x minus a round origin named in the axis
    label. Needs matplotlib.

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
    if not isinstance(curve, Curve):
        raise TypeError(f"curve must be a korvath.Curve, not "
                        f"{type(curve).__name__}")
    # A Figure of its own, not one of pyplot's: pyplot would keep every
    # figure open (and its memory) until closed, and switching its backend
    # would change the caller's plotting.
    from matplotlib.figure import Figure

    target = None if path is None else _picture_target(path)
    x, _ = _prepared(x, None, nan_policy)
    if x.size == 0:
        raise ValueError("x has no values")
    _refuse_not_finite(x, "plot_fit")
    lo, hi = float(x.min()), float(x.max())
    origin, origin_text = _origin(lo, hi)
    fig = Figure(figsize=(11, 4.4))
    left, right = fig.subplots(1, 2)
    # The histogram as a density, (count / n) / width: n times a width of
    # 1e306 would overflow in matplotlib's own density=True.
    counts, edges = np.histogram(x - origin, bins=_bins(x))
    heights = counts / x.size / np.diff(edges)
    left.bar(edges[:-1], heights, width=np.diff(edges), align="edge",
             color="#c6d7ea", edgecolor="#5a7fa8", linewidth=0.6,
             label="data")
    left.xaxis.set_major_formatter(_offset_formatter())
    if origin_text:
        left.set_xlabel(origin_text)
    if curve.family == Family.TWO_POINT:
        _two_point_panels(curve, x, origin, left, right)
    else:
        _continuous_panels(curve, x, lo, hi, origin, left, right)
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
    fd, temporary = tempfile.mkstemp(prefix="." + name + ".",
                                     suffix="." + fmt, dir=directory)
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


def _continuous_panels(curve, x, lo, hi, origin, left, right):
    margin = 0.05 * (hi - lo)
    # the density only inside the curve's support, from its ends on
    lower, upper = curve.support()
    grid = np.clip(np.linspace(lo - margin, hi + margin, 400), lower, upper)
    grid = np.unique(grid)
    density = np.nan_to_num(curve.pdf(grid), nan=0.0, posinf=0.0)
    left.plot(grid - origin, density, color="#c0392b", linewidth=2,
              label="fitted curve")
    left.set_ylabel("density")
    left.set_title("Histogram and fitted density")
    left.legend(frameon=False)
    z = np.sort(curve.normal_score(x))
    n = z.size
    # The plotting positions (i + 1/2) / n of the order statistics; for many
    # values 2000 of them.
    index = np.arange(n) if n <= 20000 else \
        np.linspace(0, n - 1, 2000).astype(np.int64)
    standard_normal = Curve(Family.NORMAL, 0.0, 1.0, 0.0, 0.0)
    expected = standard_normal.ppf((index + 0.5) / n)
    z = z[index]
    shown = np.isfinite(z)
    right.plot(expected[shown], z[shown], ".", color="#2c5d8f", markersize=4,
               label="data")
    if shown.any():
        a = min(expected[shown][0], z[shown][0])
        b = max(expected[shown][-1], z[shown][-1])
        right.plot([a, b], [a, b], "--", color="#c0392b", linewidth=1.2,
                   label="standard normal")
    hidden = int((~shown).sum())
    right.set_xlabel("expected normal quantile" + (
        f"\n{hidden} value{'s' if hidden > 1 else ''} beyond the curve's "
        "range not shown"
        if hidden else ""))
    right.set_ylabel("normal score of the data under the curve")
    right.set_title("Normal probability plot of the normal scores")
    right.legend(frameon=False, loc="upper left")


def _two_point_panels(curve, x, origin, left, right):
    values = sorted({curve.xi, curve.lambda_})
    for value in values:
        left.axvline(value - origin, color="#c0392b", linewidth=2,
                     label=f"mass {curve.pdf(value):.4g} at {value:.6g}")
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


_MOST_BINS = 400


def _bins(x):
    """The histogram's bins: the Freedman-Diaconis width, but at most
    _MOST_BINS of them (a far outlier would otherwise ask for billions) and
    at least two steps of a double wide (data of 1e9 + 1e-7 noise take a
    few values, and narrower bins would have edges that round together)."""
    lo, hi = float(x.min()), float(x.max())
    span = hi - lo
    if not (span > 0 and np.isfinite(span)):
        return 1
    step = float(np.spacing(max(abs(lo), abs(hi))))
    most = min(_MOST_BINS, max(1, int(span / (2 * step))))
    q1, q3 = np.percentile(x, [25.0, 75.0])
    width = 2.0 * (q3 - q1) / np.cbrt(x.size)
    if not width > 0:
        return min(10, most)
    return int(min(max(np.ceil(span / width), 1), most))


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
