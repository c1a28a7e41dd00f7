\name{korvath-package}
\alias{korvath-package}
\alias{korvath}
\docType{package}
\title{Johnson Curves Fitted by Moments}
\description{
  A curve of the Johnson system describes a random variable \eqn{x} through
  an increasing transformation into a standard normal variate \eqn{z}:
  \describe{
    \item{SL (lognormal)}{\eqn{z = \lambda(\gamma + \delta \log(\lambda(x - \xi)))},
      \eqn{\lambda = \pm 1};}
    \item{SU (unbounded)}{\eqn{z = \gamma + \delta\,\mathrm{asinh}((x - \xi)/\lambda)};}
    \item{SB (bounded)}{\eqn{z = \gamma + \delta \log((x - \xi)/(\xi + \lambda - x))},
      \eqn{\xi < x < \xi + \lambda};}
    \item{normal}{\eqn{z = \gamma + \delta (x - \xi)};}
    \item{two-point}{the value \eqn{\xi} with probability \eqn{1 - \delta} and
      \eqn{\lambda} with probability \eqn{\delta}.}
  }
  \code{\link{johnson_fit}} picks the family and its parameters from a mean,
  a standard deviation, a skewness (the signed square root of
  \eqn{\beta_1}) and a kurtosis (\eqn{\beta_2}, 3 for the normal);
  \code{\link{johnson_fit_data}} fits a sample, and
  \code{\link{johnson_curve}} makes a curve from known parameters.
  \code{\link{djohnson}},
  \code{\link{pjohnson}}, \code{\link{qjohnson}} and \code{\link{rjohnson}}
  are the density, distribution function, quantile function and random
  variates of a curve, given as an object or as parameters.

  All computation is done by the compiled Korvath library, in double
  precision: the exact moment fit (the default), the classical
  single-precision fit on the standardised moments with the location and
  scale in double (\code{exact = FALSE}), and the distribution functions,
  with upper tails and logarithms computed directly rather than as
  \eqn{1 - p}.
}
\seealso{\code{\link{johnson_fit}}, \code{\link{djohnson}}}
\examples{
fit <- johnson_fit(mean = 10, sd = 2, skew = 0.5, kurt = 4)
fit
qjohnson(c(0.05, 0.5, 0.95), fit)
}
\keyword{package}
\keyword{distribution}
