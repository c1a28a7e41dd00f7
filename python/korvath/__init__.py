# SPDX-License-Identifier: MIT
"""Johnson curves fitted by moments, over the Korvath curve library.

    >>> import korvath
    >>> curve = korvath.fit(mean=1.0, sd=2.0, skew=0.5, kurt=4.0)
    >>> print(curve)
    SU curve: gamma=-1.16911, delta=2.73919, lambda=4.65937, xi=-1.19082
    >>> round(curve.ppf(0.95), 4)
    4.4832
    >>> curve.cdf([0.0, 1.0, 2.0]).round(4)
    array([0.3169, 0.5301, 0.7206])
    >>> print(korvath.fit(1e9, 1.0, 0.5, 4.0))
    SU curve: gamma=-1.16911, delta=2.73919, lambda=2.32969, xi=999999998.90459

``fit`` gives the Johnson curve with the given mean, standard deviation,
skewness (signed square root of beta1) and kurtosis (beta2, 3 for the
normal), fitted exactly in double precision (``exact=False``: the moment
fit in single precision; ``kurt=None`` fits from three moments); ``fit_su`` and
``fit_sb`` fit one family, ``fit_exact`` tells how the exact fit ended, and
``moments_sb`` gives the first six moments of an SB curve on (0, 1). A
``Curve`` gives the distribution functions of the curve over NumPy arrays
(and Dask arrays, block by block), its moments, random variates and its
``scipy.stats`` counterpart; ``Curves`` is an array of curves whose
distribution functions broadcast values against them in one call.
``fit_data`` fits a curve to data (by moments, percentiles, maximum
likelihood, or the family chosen by AIC or BIC), with its log-likelihood,
standard errors, goodness of fit, bootstrap p-values and intervals for
percentage points (see ``korvath.data``). ``normality_test``
is the Anderson-Darling test of normality (as R's nortest::ad.test),
``johnson_transform`` the Johnson transformation to normality (Chou,
Polansky and Mason), and ``capability`` the capability indices of data
against specification limits through a Johnson curve, drawn by
``plot_capability`` (see ``korvath.quality``).

Every number is computed by the compiled curve library (libkorvath_curves,
over libkorvath): this package checks arguments, makes one library call and
wraps the result. The library is found through the environment variable
KORVATH_LIBRARY, inside this package, or on the loader's search path (see
``korvath._library``).
"""

from ._curve import Curve, Family, Moments
from ._curves import Curves
from ._errors import (BoundInsideDataWarning, FitWarning, InexactFitWarning,
                      KorvathError, LikelihoodFallbackWarning,
                      SmallSampleWarning, SubstituteCurveWarning)
from ._fit import ExactFit, ExactFits, fit, fit_exact, fit_sb, fit_su, \
    moments_sb, set_threads, simd, threads
from ._library import LibraryNotFoundError
from .data import DataFit, FamilyRow, FamilyTable, GoodnessOfFit, \
    QuantileIntervals, fit_data, goodness_of_fit, log_likelihood, plot_fit, \
    sample_moments
from .quality import Capability, NormalityTest, Transformation, \
    TransformRow, TransformTable, capability, johnson_transform, \
    normality_test, plot_capability


def _version():
    """The project's version, as CMake wrote it from project(): into the
    installed package, or beside the build tree's helper module."""
    try:
        from ._version import __version__ as version
        return version
    except ImportError:
        pass
    try:
        from _korvath_version import __version__ as version
        return version
    except ImportError:
        pass
    try:
        from importlib.metadata import PackageNotFoundError, version
        return version("korvath")
    except (ImportError, PackageNotFoundError):
        return "unknown"


__version__ = _version()

__all__ = [
    "__version__",
    "Capability",
    "Curve",
    "Curves",
    "DataFit",
    "FamilyRow",
    "FamilyTable",
    "FitWarning",
    "GoodnessOfFit",
    "LikelihoodFallbackWarning",
    "QuantileIntervals",
    "SmallSampleWarning",
    "ExactFit",
    "ExactFits",
    "Family",
    "BoundInsideDataWarning",
    "InexactFitWarning",
    "KorvathError",
    "LibraryNotFoundError",
    "Moments",
    "NormalityTest",
    "SubstituteCurveWarning",
    "TransformRow",
    "TransformTable",
    "Transformation",
    "capability",
    "fit",
    "fit_data",
    "fit_exact",
    "fit_sb",
    "fit_su",
    "goodness_of_fit",
    "johnson_transform",
    "log_likelihood",
    "moments_sb",
    "normality_test",
    "plot_capability",
    "plot_fit",
    "sample_moments",
    "set_threads",
    "simd",
    "threads",
]
