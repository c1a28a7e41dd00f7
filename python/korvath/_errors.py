"""The exception and the warnings of the package."""

# The status codes of the curve library (korvath_curves.h).
OK = 0
W_SUBSTITUTE = 1
E_NEGATIVE_SD = 2
E_IMPOSSIBLE = 3
E_NOT_FINITE = 4
E_RANGE = 5
E_NEGATIVE_KURT = 6
E_NO_CURVE = 7
E_CURVE = 8
E_NO_TRANSFORM = 9
E_ARGUMENT = 10

ARGUMENT_NAMES = ("mean", "sd", "skew", "kurt")


class KorvathError(ValueError):
    """A fault reported by the curve library, with its message in words.

    ``code`` is the library's status code (``korvath.KorvathError.NOT_FINITE``
    and the other class attributes name them), ``routine`` the library
    function that reported it and ``argument`` the name of the bad argument
    of a fit ("mean", "sd", "skew" or "kurt"), or None.
    """

    NEGATIVE_SD = E_NEGATIVE_SD
    IMPOSSIBLE = E_IMPOSSIBLE
    NOT_FINITE = E_NOT_FINITE
    RANGE = E_RANGE
    NEGATIVE_KURT = E_NEGATIVE_KURT
    NO_CURVE = E_NO_CURVE
    CURVE = E_CURVE
    NO_TRANSFORM = E_NO_TRANSFORM
    ARGUMENT = E_ARGUMENT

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
