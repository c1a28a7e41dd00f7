\name{confint.johnson}
\alias{confint.johnson}
\alias{logLik.johnson}
\alias{nobs.johnson}
\alias{vcov.johnson}
\title{Likelihood, Covariance and Confidence Intervals of a Fit}
\description{
  The log-likelihood, the number of observations and the covariance of the
  parameters of a likelihood fit (\code{\link{johnson_fit_data}} with
  \code{method = "mle"} or \code{"auto"}), and confidence intervals for its
  percentage points or its parameters.
}
\usage{
\method{logLik}{johnson}(object, ...)
\method{nobs}{johnson}(object, ...)
\method{vcov}{johnson}(object, ...)
\method{confint}{johnson}(object, parm, level = 0.95,
        p = c(0.00135, 0.5, 0.99865), bootstrap = 0, seed, ...)
}
\arguments{
  \item{object}{a \code{"johnson"} object from
    \code{\link{johnson_fit_data}}.}
  \item{parm}{the parameters whose intervals are asked for, by name
    (\code{"gamma"}, \code{"delta"}, \code{"lambda"}, \code{"xi"}) or
    number. Without it, the intervals are those of the percentage points
    at \code{p}.}
  \item{level}{the confidence level.}
  \item{p}{the probabilities of the percentage points, strictly between 0
    and 1; by default the 3-sigma tails (0.135 \% and 99.865 \%) and the
    median.}
  \item{bootstrap}{0 for the delta method (likelihood fits that reached
    the likelihood's maximum), or a number of parametric resamples (at
    least 19) for percentile intervals, for a fit by any method.}
  \item{seed}{the bootstrap's seed (see \code{\link{johnson_fit_data}}).}
  \item{...}{unused.}
}
\details{
  \code{logLik} has the attributes \code{df} (the number of parameters
  estimated: 2 for the normal curve and for a known range, 3 for SL with a
  free threshold, 4 for SU and SB) and \code{nobs}, so that
  \code{\link{AIC}} and \code{\link{BIC}} apply. \code{vcov} is the
  inverse of the observed information at the maximum, in the order gamma,
  delta, lambda, xi, with zeros in the rows and columns of parameters that
  were not estimated (\code{NaN} when the fit is not the likelihood's
  maximum).

  The interval of a percentage point \eqn{x_p} by the delta method is
  \eqn{x_p \pm z\,se} with \eqn{se^2 = g' V g} (\eqn{g} the gradient of
  \eqn{x_p} in the estimated parameters), cut at the curve's range; the
  bootstrap's is the range of the middle \code{level} of the refitted
  curves' percentage points. The intervals of the parameters are the
  estimate \eqn{\pm z} standard errors (a known parameter is its own
  interval).
}
\value{
  \code{logLik}: an object of class \code{"logLik"}. \code{nobs}: the
  number of values fitted. \code{vcov}: a 4 x 4 matrix. \code{confint}: a
  matrix of the lower and upper ends, one row per percentage point
  (\code{"x(0.00135)"}, ...) or parameter, with the attribute
  \code{method} saying which intervals they are and how they were made.
}
\section{Errors}{
  \code{logLik}, \code{vcov} and the intervals by the delta method need a
  likelihood fit; a fit by spacings or toward a limit has no standard
  errors, and its intervals need \code{bootstrap}.
}
\seealso{\code{\link{johnson_fit_data}}}
\examples{
set.seed(3)
x <- rlnorm(300, 1, 0.4)
fit <- johnson_fit_data(x, "mle", family = "SL")
logLik(fit)
AIC(fit)
vcov(fit)
confint(fit)
confint(fit, c("gamma", "delta", "xi"))
confint(fit, bootstrap = 99, seed = 1)
}
\keyword{distribution}
