# SPDX-License-Identifier: MIT
"""The exception and the warnings of the package, and the one way a status
of the curve library becomes one of them (``report``)."""

import warnings


class KorvathError(ValueError):
    """A fault reported by the curve library, with its message in words.

    ``code`` is the library's status code (``korvath.KorvathError.NOT_FINITE``
    and the other class attributes name them), ``routine`` the library
    function that reported it and ``argument`` the name of the bad argument
    of a fit ("mean", "sd", "skew" or "kurt"), or None.
    """

    def __init__(self, message, code, routine, argument=None):
        super().__init__(message)
        self.code = code
        self.routine = routine
        self.argument = argument


class FitWarning(UserWarning):
    """The base of the warnings about the quality of a fit: the curve is
    returned, but it is not the fit that was asked for, or not one to trust
    without a look (a subclass says why)."""


class SubstituteCurveWarning(FitWarning):
    """The requested fit failed and a substitute curve was fitted instead.

    ``curve`` is the substitute, the curve that the fit returned.
    """

    def __init__(self, message, curve=None):
        super().__init__(message)
        self.curve = curve


class BoundInsideDataWarning(FitWarning):
    """A fitted SL or SB curve has a bound inside the data: ``below`` and
    ``above`` count the values at or beyond its lower and upper end (their
    normal scores are infinite); ``curve`` is the fitted curve."""

    def __init__(self, message, curve=None, below=0, above=0):
        super().__init__(message)
        self.curve = curve
        self.below = below
        self.above = above


class InexactFitWarning(FitWarning):
    """The exact fit behind ``fit`` (or ``fit_data`` by moments) returned a
    curve whose moments miss the request by more than the exact fit's
    tolerance, KORVATH_EXACT_TOLERANCE (1e-10); ``result`` is the ExactFit,
    with the largest moment error in ``max_error``."""

    def __init__(self, message, result=None):
        super().__init__(message)
        self.result = result


class SmallSampleWarning(FitWarning):
    """A percentile fit to fewer values than it needs to be steady
    (``minimum``, 100 at the default normal point): its outer points, the
    5.8 and 94.2 % points, are then poorly estimated. ``n`` is the number
    of values used; ``curve`` the fitted curve."""

    def __init__(self, message, curve=None, n=0, minimum=0):
        super().__init__(message)
        self.curve = curve
        self.n = n
        self.minimum = minimum


class LikelihoodFallbackWarning(FitWarning):
    """A maximum-likelihood fit found no maximum: its curve maximises the
    product of spacings instead (``estimator`` "maximum product of
    spacings", where the likelihood of an SL or SB curve grows without
    bound as a bound approaches the data), or lies far along the path to a
    limiting family that the message names (``estimator`` "limit"; the
    limit's own fit is the better choice). Such a fit has no standard
    errors. ``curve`` is the fitted curve."""

    def __init__(self, message, curve=None, estimator=None):
        super().__init__(message)
        self.curve = curve
        self.estimator = estimator


# ---- the statuses of the curve library ---------------------------------
#
# One row a status code of korvath_curves.h: the code, its name here (the
# module constant; an E_ name is also a KorvathError attribute without the
# E_) and what a host makes of it: None, a result; a warning class, a result
# that comes with that warning; an exception class, raised. The words of each
# status are the library's (korvath_status_text). A status that the library
# adds and this table lacks is a KorvathError.
STATUSES = (
    (0, "OK", None),
    (1, "W_SUBSTITUTE", SubstituteCurveWarning),
    (2, "E_NEGATIVE_SD", KorvathError),
    (3, "E_IMPOSSIBLE", KorvathError),
    (4, "E_NOT_FINITE", KorvathError),
    (5, "E_RANGE", KorvathError),
    (6, "E_NEGATIVE_KURT", KorvathError),
    (7, "E_NO_CURVE", KorvathError),
    (8, "E_CURVE", KorvathError),
    (9, "E_NO_TRANSFORM", KorvathError),
    (10, "E_ARGUMENT", KorvathError),
)
_OUTCOME = {code: kind for code, _, kind in STATUSES}
# The statuses that come with a result (plain or with a warning).
RESULTS = tuple(code for code, _, kind in STATUSES
                if kind is None or issubclass(kind, Warning))
globals().update({name: code for code, name, _ in STATUSES})
for _code, _name, _kind in STATUSES:
    if _name.startswith("E_"):
        setattr(KorvathError, _name[2:], _code)

# The names of a fit's four arguments, by the index korvath_fitted.argument
# gives.
ARGUMENT_NAMES = ("mean", "sd", "skew", "kurt")


def argument_name(index):
    """The name of the fit's argument of this index; None for -1 (none)."""
    return ARGUMENT_NAMES[index] if 0 <= index < len(ARGUMENT_NAMES) else None


def report(status, message=None, routine=None, *, argument=None, curve=None,
           stacklevel=2):
    """What a status becomes: nothing for a plain result, the warning of a
    result that comes with one (warned, then returned), the exception of a
    fault (raised). message is the library's message (the status's own words
    when empty); routine names the library function, argument the bad
    argument's name (or index), curve the result a warning carries.
    stacklevel counts from the caller of report."""
    kind = _OUTCOME.get(status, KorvathError)
    if kind is None:
        return None
    if not message:
        from ._library import status_text
        message = status_text(status)
    if issubclass(kind, Warning):
        warning = kind(message, curve)
        warnings.warn(warning, stacklevel=stacklevel + 1)
        return warning
    if isinstance(argument, int):
        argument = argument_name(argument)
    raise kind(message, status, routine, argument)
