\name{johnson_capability}
\alias{johnson_capability}
\alias{print.johnson_capability}
\alias{plot.johnson_capability}
\title{Process Capability from a Johnson Curve}
\description{
  The process performance indices Pp, Ppk, Ppl, Ppu and Ppm by the
  percentile method from a Johnson curve fitted to the data, the same on
  the transformed (normal score) scale, and the expected and observed
  fractions outside the specification limits.
}
\usage{
johnson_capability(x, lsl = NA, usl = NA, target = NA,
                   curve = NULL, criterion = 0.10, level = 0.95, na.rm = FALSE,
                   bootstrap = 0, seed = NULL, ...)

\method{print}{johnson_capability}(x, digits = 4, ...)

\method{plot}{johnson_capability}(x, n = 301, main = NULL, xlab = "x", ...)
}
\arguments{
  \item{x}{the data: finite numbers (at least 8 for the transformation).
    For \code{print} and \code{plot}, the object.}
  \item{lsl, usl}{the lower and upper specification limits; \code{NA} for
    the missing side of a one-sided limit (not both).}
  \item{target}{the target, or \code{NA} for none (then no Ppm).}
  \item{curve}{the curve the indices rest on. \code{NULL} (the default):
    the normal curve with the data's mean and sd when the data pass the
    normality test, else the transformation to normality
    (\code{\link{johnson_transform}}) when it is adequate, else the
    likelihood fit of the family of least AIC, as the command and the
    Python package choose; or \code{"normal"}, \code{"transform"} (the
    transformation's best candidate even when it is not adequate, with a
    warning), \code{"auto"} (least AIC), \code{"mle"} (with
    \code{family = }), \code{"moments"} or \code{"percentiles"} (as
    \code{\link{johnson_fit_data}}), or a \code{"johnson"} object fitted
    beforehand.}
  \item{criterion}{the p-value the transformation must reach.}
  \item{level}{the level of the intervals of the percentage points (for a
    likelihood fit).}
  \item{bootstrap}{0, or the number of resamples (at least 19) of a
    parametric bootstrap of the indices: resamples of the curve, each
    refitted as the curve was found (the transformation's too), give
    \code{index_intervals} for any curve chosen by name.}
  \item{seed}{the bootstrap's seed (\code{NULL}: a random one); the
    intervals do not depend on the number of threads.}
  \item{na.rm}{\code{TRUE} to drop \code{NA} and \code{NaN} values; by
    default they are an error that names the first.}
  \item{...}{for \code{johnson_capability}, arguments of
    \code{\link{johnson_fit_data}} (\code{family}, \code{bounds},
    \code{threshold}); for \code{plot}, graphical parameters.}
  \item{digits}{significant digits of the indices.}
  \item{n}{the points of the density curve.}
  \item{main, xlab}{the title and the x-axis label.}
}
\details{
  With \eqn{X_l}, \eqn{X_m} and \eqn{X_u} the curve's
  \eqn{\Phi(-3)} (0.135 \%), 50 \% and \eqn{\Phi(3)} (99.865 \%) points
  (ISO 22514-2), \eqn{Pp = (USL - LSL) / (X_u - X_l)},
  \eqn{Ppu = (USL - X_m) / (X_u - X_m)}, \eqn{Ppl = (X_m - LSL) / (X_m -
  X_l)}, \eqn{Ppk = \min(Ppl, Ppu)} and, with a target \eqn{T},
  \eqn{Ppm = (USL - LSL) / (6 \sqrt{((X_u - X_l)/6)^2 + (X_m - T)^2})}; a
  normal curve gives the normal formulas. On the transformed scale the
  limits and the data are mapped by the curve's normal score and the
  normal formulas applied with the scores' mean and standard deviation.
  An index that needs a missing limit is \code{NA}. The expected parts per
  million below and above are the curve's distribution function at
  \code{lsl} and its upper tail at \code{usl}; the observed ones count the
  data.

  Where the curve is a maximum-likelihood fit, the three percentage points
  come with intervals by the delta method (\code{\link{confint.johnson}}),
  and so do the percentile method's indices (their variance g' V g with V
  the fit's covariance; for a normal fit Bissell's large-sample
  intervals).

  \code{plot} draws the histogram of the data with the curve's density,
  the limits (red, dashed) and the target (blue, dotted).
}
\value{
  A list of class \code{"johnson_capability"}: \code{lsl}, \code{usl},
  \code{target}; \code{indices}, a matrix with the rows
  \code{percentiles} and \code{transformed} and the columns \code{Pp},
  \code{Ppk}, \code{Ppl}, \code{Ppu}, \code{Ppm}; \code{ppm}, a matrix
  with the rows \code{expected} and \code{observed} and the columns
  \code{below}, \code{above}, \code{outside}; \code{points}, the three
  percentage points; \code{intervals} (a matrix of the points and their
  interval ends, or \code{NULL}), \code{index_intervals} (a matrix of
  the indices' interval ends, rows \code{Pp} ... for the indices whose
  limits are given, or \code{NULL}) and \code{level}; \code{scores} (the
  limits' normal scores and the mean and sd of the data's); \code{curve}
  (the \code{"johnson"} object used) and \code{why} (how it was chosen);
  \code{transformation} (the \code{"johnson_transform"} object, where the
  search ran: by default and for \code{curve = "transform"}); \code{count}, \code{na_removed},
  \code{message} (a remark of the computation, also given as a warning),
  \code{data} and \code{call}.
}
\seealso{\code{\link{johnson_transform}}, \code{\link{johnson_fit_data}}}
\examples{
set.seed(6)
x <- rlnorm(200, 1, 0.4)
cap <- johnson_capability(x, lsl = 0.8, usl = 9, target = 3)
cap
cap$indices
plot(cap)
johnson_capability(x, usl = 9, curve = "mle", family = "SL")
}
\keyword{distribution}
