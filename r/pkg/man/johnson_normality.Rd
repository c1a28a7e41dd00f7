\name{johnson_normality}
\alias{johnson_normality}
\title{Anderson-Darling Test of Normality}
\description{
  The Anderson-Darling test of normality with the mean and the variance
  estimated from the data, as \code{nortest::ad.test} computes it.
}
\usage{
johnson_normality(x, na.rm = FALSE)
}
\arguments{
  \item{x}{the data: at least 8 finite numbers, not all equal.}
  \item{na.rm}{\code{TRUE} to drop \code{NA} and \code{NaN} values; by
    default they are an error that names the first.}
}
\details{
  The statistic \eqn{A^2} is that of the normal curve at the sample mean
  and standard deviation (divisor \eqn{n - 1}); its p-value is that of the
  modified statistic \eqn{A^* = A^2 (1 + 0.75/n + 2.25/n^2)} by the
  piecewise formula of D'Agostino and Stephens (1986, table 4.9). Far in
  the tail (\eqn{A^* \ge 10}), where \code{nortest::ad.test} reports the
  constant \code{3.7e-24}, the formula is followed on (and held at its
  least value beyond \eqn{A^* = 153.47}).
}
\value{
  A list of class \code{"htest"}: \code{statistic} (\code{A}, the
  statistic \eqn{A^2}), \code{p.value}, \code{method}, \code{data.name},
  \code{estimate} (the \code{mean} and \code{sd}), and beside them
  \code{statistic_modified} (\eqn{A^*}), \code{count} and
  \code{na_removed}.
}
\references{
  D'Agostino, R. B. and Stephens, M. A. (1986). \emph{Goodness-of-Fit
  Techniques}. Marcel Dekker.
}
\seealso{\code{\link{johnson_transform}}, \code{\link{johnson_gof}}}
\examples{
set.seed(3)
johnson_normality(rnorm(50))
johnson_normality(rexp(50))
}
\keyword{htest}
