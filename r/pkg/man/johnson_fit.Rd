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
johnson_fit(mean, sd, skew, kurt, exact = FALSE)

\method{print}{johnson}(x, ...)
\method{summary}{johnson}(object, ...)
\method{print}{summary.johnson}(x, ...)
\method{coef}{johnson}(object, ...)
}
\arguments{
  \item{mean, sd}{the mean and the standard deviation (\code{sd >= 0}).}
  \item{skew}{the skewness: the signed square root of \eqn{\beta_1}.}
  \item{kurt}{the kurtosis \eqn{\beta_2}, which is 3 for the normal
    distribution (not the excess kurtosis \eqn{\beta_2 - 3}). Leave it out
    (or pass \code{NULL}) to fit from the first three moments: an SL curve on
    the lognormal line, or the normal curve for \eqn{|skew| \le 0.01}.}
  \item{exact}{\code{FALSE} for the classical single-precision fit;
    \code{TRUE} for the exact fit, which refines the curve in double
    precision until its moments match the requested ones (as far as float
    parameters allow). It needs \code{kurt}.}
  \item{x, object}{a \code{"johnson"} object.}
  \item{\dots}{not used.}
}
\details{
  The family follows from where \eqn{(\beta_1, \beta_2)} lies: SU curves
  above the lognormal line, SL curves on it, SB curves between it and the
  boundary \eqn{\beta_2 = \beta_1 + 1}, two-point distributions on the
  boundary (and for \code{sd = 0}), and the normal curve at
  \eqn{(0, 3)}. Below the boundary no distribution exists.

  The parameters are single-precision numbers, kept exactly as doubles.
}
\value{
  \code{johnson_fit} returns an object of class \code{"johnson"}, a list
  with
  \item{family}{\code{"SL"}, \code{"SU"}, \code{"SB"}, \code{"normal"} or
    \code{"two-point"};}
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
  moments beside the moments of the fitted curve (computed from its float
  parameters).
}
\section{Errors and warnings}{
  Moments that cannot be fitted are an error whose message names the
  argument and the fault: a negative \code{sd}, a kurtosis below
  \eqn{skew^2 + 1} (no distribution has these moments), a negative
  \code{kurt} (kurt is \eqn{\beta_2}), a number that is not finite or lies
  beyond single precision. When the fit of the chosen family fails and the
  library fits a substitute curve instead, that is a warning, and the
  substitute is returned. An exact fit that does not converge is a
  warning too.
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

# the exact fit matches the moments in double precision
summary(johnson_fit(0, 1, 0.5, 2.6, exact = TRUE))

# kurtosis is beta2, not the excess kurtosis
try(johnson_fit(0, 1, 0, -0.5))
}
\keyword{distribution}
