\name{johnson_transform}
\alias{johnson_transform}
\alias{print.johnson_transform}
\alias{plot.johnson_transform}
\alias{predict.johnson_transform}
\title{Transformation to Normality by a Johnson Curve}
\description{
  The search of Chou, Polansky and Mason for the Johnson curve whose
  normal score makes the data normal: a percentile fit at every point of a
  grid, the one whose transformed data pass the Anderson-Darling test
  best.
}
\usage{
johnson_transform(x, criterion = 0.10, z = c(0.25, 1.25, 0.01),
                  table = FALSE, na.rm = FALSE)

\method{print}{johnson_transform}(x, ...)

\method{plot}{johnson_transform}(x, ...)

\method{predict}{johnson_transform}(object, newdata, ...)
}
\arguments{
  \item{x}{the data: at least 8 finite numbers, not all equal. For
    \code{print} and \code{plot}, the object.}
  \item{criterion}{the p-value, strictly between 0 and 1, that the
    transformed data must reach for the transformation to be adequate.}
  \item{z}{the grid \code{c(from, to, step)} of normal points: \code{0 <
    from <= to}, \code{3 to <= 5}, \code{step > 0}, at most 100000
    points.}
  \item{table}{\code{TRUE} to keep the table of every candidate.}
  \item{na.rm}{\code{TRUE} to drop \code{NA} and \code{NaN} values; by
    default they are an error that names the first.}
  \item{object}{a \code{"johnson_transform"} object.}
  \item{newdata}{values to transform; by default the data.}
  \item{...}{unused.}
}
\details{
  For every \eqn{z} of the grid the curve is the percentile fit through
  the sample quantiles at \eqn{-3z, -z, z, 3z} (as
  \code{johnson_fit_data(x, "percentiles")} at its own \eqn{z}), and the
  data's normal scores under it are tested for normality
  (\code{\link{johnson_normality}}). A candidate that puts a bound of an
  SL or SB curve on or inside the data is invalid: its curve is not
  clipped. The transformation kept is the valid candidate of the largest
  p-value; it is adequate when that p-value reaches \code{criterion}.

  No adequate transformation is not an error: \code{adequate} is
  \code{FALSE}, \code{curve} the best candidate and \code{message} says
  so; when no candidate is valid \code{curve} is \code{NULL}.
  \code{needed} is \code{FALSE} when the data pass the test themselves.

  \code{predict} gives the normal scores of \code{newdata} under the curve:
  the transformed values (\code{-Inf} or \code{Inf} beyond a bound).
  \code{plot} draws the normal probability plots of the data before (with
  the line through the quartiles, as \code{qqline}) and after the
  transformation (with the line of standard normal scores), each titled
  with its p-value.
}
\value{
  A list of class \code{"johnson_transform"}: \code{curve} (a
  \code{"johnson"} object, or \code{NULL}), \code{z} (its point of the
  grid), \code{criterion}, \code{ad_before} and \code{p_before} (the test
  of the data), \code{ad_after} and \code{p_after} (of the transformed
  data), \code{adequate}, \code{needed}, \code{candidates} (the grid's
  points), \code{valid}, \code{message}, \code{count},
  \code{na_removed}, \code{data}, \code{call}, and with \code{table =
  TRUE} the data frame \code{table} of the candidates: \code{z},
  \code{family}, \code{gamma}, \code{delta}, \code{lambda}, \code{xi},
  \code{valid}, \code{status} (of the percentile fit), \code{AD} and
  \code{p.value} (\code{NaN} for an invalid candidate).
}
\references{
  Chou, Y.-M., Polansky, A. M. and Mason, R. L. (1998). Transforming
  non-normal data to normality in statistical process control.
  \emph{Journal of Quality Technology} \bold{30}, 133--141.
}
\seealso{\code{\link{johnson_capability}}, \code{\link{johnson_normality}},
  \code{\link{johnson_fit_data}}}
\examples{
set.seed(4)
x <- rlnorm(200, 1, 0.5)
tr <- johnson_transform(x)
tr
head(predict(tr))
predict(tr, c(2, 5))
plot(tr)
}
\keyword{distribution}
