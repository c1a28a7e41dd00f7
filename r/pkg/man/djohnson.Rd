\name{djohnson}
\alias{djohnson}
\alias{pjohnson}
\alias{qjohnson}
\alias{rjohnson}
\title{The Johnson Distributions}
\description{
  Density, distribution function, quantile function and random variates of
  a Johnson curve: a \code{"johnson"} object (from
  \code{\link{johnson_fit}}, \code{\link{johnson_fit_data}} or
  \code{\link{johnson_curve}}), or the parameters \code{gamma},
  \code{delta}, \code{xi}, \code{lambda} and the family \code{type},
  recycled as \code{\link{dnorm}} recycles its mean and sd.
}
\usage{
djohnson(x, gamma, delta, xi = 0, lambda = 1, type, log = FALSE,
         fit = NULL)
pjohnson(q, gamma, delta, xi = 0, lambda = 1, type, lower.tail = TRUE,
         log.p = FALSE, fit = NULL)
qjohnson(p, gamma, delta, xi = 0, lambda = 1, type, lower.tail = TRUE,
         log.p = FALSE, fit = NULL)
rjohnson(n, gamma, delta, xi = 0, lambda = 1, type, fit = NULL)
}
\arguments{
  \item{x, q}{a vector of values.}
  \item{p}{a vector of probabilities.}
  \item{n}{the number of values; if \code{length(n) > 1}, the length is
    taken.}
  \item{gamma}{the shape parameter \eqn{\gamma} (see
    \code{\link{korvath-package}} for the transformations), or a
    \code{"johnson"} object: then the curve is that object's, and the
    arguments after it are given by name (\code{pjohnson(q, fit,
    lower.tail = FALSE)}).}
  \item{delta}{the shape parameter \eqn{\delta} (for a two-point curve the
    probability of \code{lambda}).}
  \item{xi, lambda}{the location \eqn{\xi} and the scale \eqn{\lambda}
    (\eqn{\pm 1} for SL, the range's width for SB, unused by the normal
    curve; for a two-point curve the two values).}
  \item{type}{the family: \code{"SL"}, \code{"SU"}, \code{"SB"},
    \code{"normal"} or \code{"two-point"} (any case), or its code 1 to 5 in
    that order.}
  \item{fit}{a \code{"johnson"} object, given by name, in place of the
    parameters; or many curves: a list of \code{"johnson"} objects, or a
    data frame with the columns \code{family} (names or codes),
    \code{gamma}, \code{delta}, \code{lambda} and \code{xi}, one curve a
    row (such as the \code{table} of \code{\link{johnson_fit_data}(x,
    "auto")}). Either may also stand in the place of \code{gamma}.}
  \item{log, log.p}{if \code{TRUE}, densities and probabilities are given as
    their logarithms.}
  \item{lower.tail}{if \code{TRUE}, probabilities are \eqn{P(X \le x)},
    otherwise \eqn{P(X > x)}.}
}
\details{
  The upper tail (\code{lower.tail = FALSE}) and the logarithms
  (\code{log.p = TRUE}) are computed directly, so they keep their digits
  where \eqn{1 - p} would round to 0 or 1: \code{pjohnson(q, fit,
  lower.tail = FALSE)} is accurate for tail probabilities down to the
  smallest doubles, and \code{qjohnson(p, fit, lower.tail = FALSE)} inverts
  it.

  For a two-point curve, \code{djohnson} gives the probability mass at
  \code{x}. \code{qjohnson(0, fit)} and \code{qjohnson(1, fit)} are the ends
  of the curve's range (\code{-Inf} or \code{Inf} for unbounded ends).

  \code{rjohnson} draws \code{n} standard normal values with
  \code{\link{rnorm}} and transforms them, so \code{\link{set.seed}}
  reproduces a sample.

  Log probabilities (\code{log.p = TRUE}) are inverted without forming
  \eqn{e^p}: \code{qjohnson(-800, fit, log.p = TRUE)} is a finite quantile
  although \code{exp(-800)} is 0, and \code{qjohnson(pjohnson(x, fit,
  log.p = TRUE), fit, log.p = TRUE)} gives back \code{x} far in the tails.

  With parameters, every argument but \code{n}, \code{log},
  \code{lower.tail} and \code{log.p} is recycled to the length of the
  longest (an empty one gives an empty result), so that
  \code{djohnson(x, 0, c(1, 2), type = "SU")} alternates two curves.
  \code{rjohnson} recycles the parameters over its \code{n} variates, as
  \code{rnorm(n, mean)} does. A parameter set that is not a curve (a
  \code{delta} that is not positive, an SL \code{lambda} other than
  \eqn{\pm 1}, a parameter that is not finite) gives \code{NaN} with a
  warning that names the first such set (counted from 1) and why; an
  unknown \code{type} is an error.

  Given many curves (\code{fit} a list or a data frame of curves), the
  \eqn{i}-th value is taken under the \eqn{i}-th curve, the shorter of the
  two recycled to the length of the longer, in one call of the library. A
  curve among them that is not valid (a failed fit, \code{NA}) is an error
  that names its position, counted from 1, and why; so is an invalid
  \code{"johnson"} object.

  \code{NA} gives \code{NA} and \code{NaN} gives \code{NaN}; a probability
  outside \eqn{[0, 1]} gives \code{NaN} with a warning. The result has the
  names (or dimensions) of the first argument when it is the longest.
}
\value{
  \code{djohnson} the density, \code{pjohnson} the distribution function,
  \code{qjohnson} the quantile function, \code{rjohnson} random variates;
  numeric vectors of the length of the longest argument (\code{n} for
  \code{rjohnson}).
}
\seealso{\code{\link{johnson_fit}}, \code{\link{johnson_curve}}}
\examples{
fit <- johnson_fit(mean = 10, sd = 2, skew = 0.5, kurt = 4)
djohnson(c(8, 10, 12), fit)
pjohnson(40, fit, lower.tail = FALSE)    # a small upper tail
1 - pjohnson(200, fit)                   # rounds to 0
pjohnson(200, fit, lower.tail = FALSE)   # keeps its digits
pjohnson(200, fit, log.p = TRUE)         # log(1 - 5.4e-28), not 0
qjohnson(c(0.025, 0.975), fit)
qjohnson(1e-12, fit, lower.tail = FALSE)

qjohnson(-800, fit, log.p = TRUE)        # where exp(-800) is 0

set.seed(1)
x <- rjohnson(5, fit)
set.seed(1)
identical(x, rjohnson(5, fit))

# from parameters, recycled: an SB curve on (0, 1) of three shapes
djohnson(0.25, gamma = 0, delta = c(0.5, 1, 2), xi = 0, lambda = 1,
         type = "SB")
pjohnson(1:3, gamma = 0, delta = 1, type = c("SU", "normal", "SU"))

# many curves, a value under each
curves <- list(fit, johnson_fit(10, 2, 0.5, 2.6), johnson_fit(10, 2, 0, 3))
pjohnson(12, curves)
}
\keyword{distribution}
