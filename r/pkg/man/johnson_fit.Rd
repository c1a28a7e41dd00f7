\name{johnson_fit}
\alias{johnson_fit}
\alias{johnson}
\alias{print.johnson}
\alias{summary.johnson}
\alias{print.summary.johnson}
\alias{coef.johnson}
\title{Fit a Johnson Curve to Four Moments}
\description{
  Chooses the curve of the Johnson system that has a given mean, standard
  deviation, skewness and kurtosis, and returns its family and parameters.
}
\usage{
johnson_fit(mean, sd, skew, kurt, exact = TRUE)

\method{print}{johnson}(x, ...)
\method{summary}{johnson}(object, ...)
\method{print}{summary.johnson}(x, ...)
\method{coef}{johnson}(object, ...)
}
\arguments{
  \item{mean, sd}{the mean and the standard deviation: any finite doubles
    with \code{sd} 0 or at least the least normal double (about
    \code{2.2e-308}), so a mean of \code{1e9} with \code{sd = 1e-3}, or a
    spread of \code{1e-200} or \code{1e200}, keeps its digits.}
  \item{skew}{the skewness: the signed square root of \eqn{\beta_1}.}
  \item{kurt}{the kurtosis \eqn{\beta_2}, which is 3 for the normal
    distribution (not the excess kurtosis \eqn{\beta_2 - 3}). Leave it out
    (or pass \code{NULL}) to fit from the first three moments: an SL curve on
    the lognormal line, or the normal curve for \eqn{|skew| \le 0.01}.}
  \item{exact}{\code{TRUE} (the default) for the exact fit: the curve of
    the Johnson system with these four moments, computed in double
    precision, whose moments are within \code{1e-10} of the request (the
    mean and sd within \code{1e-10} sd, the mean in addition within the
    rounding of a double at its size). \code{FALSE} for the classical
    single-precision fit on the standardised moments, with the mean and sd
    put back in double: its curve has the requested mean and sd, but near
    the landmarks of the moment plane and where its fit fails it gives a
    nearby closed form or a substitute, so its skewness and kurtosis can
    miss the request (e.g.
    \code{johnson_fit(0, 1, 3, 10.3, exact = FALSE)} is a two-point curve of
    kurtosis 10). Without \code{kurt} there is only the classical
    three-moment fit; \code{exact = TRUE} given there is an error.}
  \item{x, object}{a \code{"johnson"} object.}
  \item{\dots}{not used.}
}
\details{
  The family follows from where \eqn{(\beta_1, \beta_2)} lies: SU curves
  above the lognormal line, SL curves on it, SB curves between it and the
  boundary \eqn{\beta_2 = \beta_1 + 1}, two-point distributions on the
  boundary (and for \code{sd = 0}), and the normal curve at
  \eqn{(0, 3)}. Below the boundary no distribution exists.

  The parameters are doubles. The normal curve is written with an origin,
  \eqn{z = \gamma + \delta (x - \xi)}, so that a curve far from 0 keeps
  its digits; the fits give \eqn{\gamma = 0}, \eqn{\delta = 1/sd} and
  \eqn{\xi} the mean.

  \code{print} and \code{summary} show shape parameters to seven
  significant digits, and a location (\eqn{\xi}, the mean, a quantile, the
  two values of a two-point curve) to as many as show it to seven
  significant digits of the curve's standard deviation (up to 17), so that
  a curve fitted to \code{1e9 + rnorm(100)} shows \eqn{\xi} in full (such
  as \code{999999996.1675938}), not as \code{1e+09}.
}
\value{
  \code{johnson_fit} returns an object of class \code{"johnson"}, a list
  with
  \item{family}{\code{"SL"}, \code{"SU"}, \code{"SB"}, \code{"normal"} or
    \code{"two-point"};}
  \item{family_code}{the family's code in the library, 1 to 5 in that
    order (an object without it, saved by an earlier version, is read by
    its \code{family});}
  \item{gamma, delta, lambda, xi}{the parameters;}
  \item{fault, message}{the fault in words (\code{"no fault"}) and the
    library's message (\code{""} when there is none);}
  \item{status, core_fault}{the status code of the fit and the fault code of
    the moment-fitting routine;}
  \item{requested}{the moments asked for (\code{kurt} is \code{NA} for the
    three-moment fit);}
  \item{exact, converged, iterations, max_error}{whether the exact fit was
    asked for and, if so, whether it converged, its Newton steps and the
    largest relative moment error of the returned curve;}
  \item{call}{the call.}

  \code{coef} gives the named parameters \code{gamma}, \code{delta},
  \code{lambda}, \code{xi}. \code{summary} gives an object of class
  \code{"summary.johnson"} whose \code{moments} matrix has the requested
  moments beside the moments of the fitted curve (computed from its
  parameters).
}
\section{Errors and warnings}{
  Moments that cannot be fitted are an error whose message names the
  argument and the fault: a negative \code{sd}, a kurtosis below
  \eqn{skew^2 + 1} (no distribution has these moments), a negative
  \code{kurt} (kurt is \eqn{\beta_2}), a number that is not finite, a
  positive \code{sd} below the least normal double, a \code{skew} or
  \code{kurt} beyond single precision. When the classical fit of the chosen
  family fails and the library fits a substitute curve instead, that is a
  warning, and the substitute is returned. An exact fit that does not
  converge is a warning too, with its curve returned: a two-point curve far
  from 0 against its spread (a mean of \code{1e9} with \code{sd = 1e-3} and
  \code{kurt = 1}) holds its sd only to the rounding of its two values.
}
\seealso{\code{\link{djohnson}} for the distribution functions,
  \code{\link{plot.johnson}}, \code{\link{johnson_fit_data}}.}
\examples{
fit <- johnson_fit(mean = 10, sd = 2, skew = 0.5, kurt = 4)
fit
coef(fit)
summary(fit)

# bounded: between the lognormal line and the boundary
johnson_fit(0, 1, 0.5, 2.6)

# the three-moment fit: a lognormal curve
johnson_fit(2, 1, 1)

# the exact fit (the default) meets all four moments; the classical fit
# meets the mean and sd
summary(johnson_fit(0, 1, 0.5, 2.6))
summary(johnson_fit(0, 1, 0.5, 2.6, exact = FALSE))

# far from 0: every digit of the mean is kept
johnson_fit(1e9, 1e-3, 0.5, 4)

# kurtosis is beta2, not the excess kurtosis
try(johnson_fit(0, 1, 0, -0.5))
}
\keyword{distribution}
