\name{djohnson}
\alias{djohnson}
\alias{pjohnson}
\alias{qjohnson}
\alias{rjohnson}
\title{The Distribution of a Fitted Johnson Curve}
\description{
  Density, distribution function, quantile function and random variates of
  a curve fitted by \code{\link{johnson_fit}} or
  \code{\link{johnson_fit_data}}.
}
\usage{
djohnson(x, fit, log = FALSE)
pjohnson(q, fit, lower.tail = TRUE, log.p = FALSE)
qjohnson(p, fit, lower.tail = TRUE, log.p = FALSE)
rjohnson(n, fit)
}
\arguments{
  \item{x, q}{a vector of values.}
  \item{p}{a vector of probabilities.}
  \item{n}{the number of values; if \code{length(n) > 1}, the length is
    taken.}
  \item{fit}{a \code{"johnson"} object.}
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

  \code{NA} gives \code{NA} and \code{NaN} gives \code{NaN}; a probability
  outside \eqn{[0, 1]} gives \code{NaN} with a warning. The result has the
  names (or dimensions) of the first argument.
}
\value{
  \code{djohnson} the density, \code{pjohnson} the distribution function,
  \code{qjohnson} the quantile function, \code{rjohnson} random variates;
  numeric vectors of the length of the first argument (\code{n} for
  \code{rjohnson}).
}
\seealso{\code{\link{johnson_fit}}}
\examples{
fit <- johnson_fit(mean = 10, sd = 2, skew = 0.5, kurt = 4)
djohnson(c(8, 10, 12), fit)
pjohnson(40, fit, lower.tail = FALSE)    # a small upper tail
1 - pjohnson(200, fit)                   # rounds to 0
pjohnson(200, fit, lower.tail = FALSE)   # keeps its digits
pjohnson(200, fit, log.p = TRUE)         # log(1 - 5.4e-28), not 0
qjohnson(c(0.025, 0.975), fit)
qjohnson(1e-12, fit, lower.tail = FALSE)

set.seed(1)
x <- rjohnson(5, fit)
set.seed(1)
identical(x, rjohnson(5, fit))
}
\keyword{distribution}
