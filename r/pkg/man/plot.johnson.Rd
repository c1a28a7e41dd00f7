\name{plot.johnson}
\alias{plot.johnson}
\title{Plot a Fitted Johnson Curve}
\description{
  Draws the density of a fitted curve, or the fitted density over a
  histogram of data. A two-point curve is drawn as its two masses.
}
\usage{
\method{plot}{johnson}(x, data = NULL, n = 301, xlim = NULL, main = NULL,
     xlab = "x", ...)
}
\arguments{
  \item{x}{a \code{"johnson"} object.}
  \item{data}{optional data: a histogram of them (as densities) is drawn
    under the curve.}
  \item{n}{the number of points at which the density is drawn.}
  \item{xlim}{the range drawn; by default from the 0.1 \% to the 99.9 \%
    point of the curve, widened to the histogram of \code{data}.}
  \item{main, xlab}{the title and the axis label.}
  \item{\dots}{further graphical parameters for \code{plot} or
    \code{hist}.}
}
\value{\code{x}, invisibly.}
\seealso{\code{\link{johnson_fit}}, \code{\link{djohnson}}}
\examples{
fit <- johnson_fit(0, 1, 0.5, 2.6)
plot(fit)

set.seed(1)
x <- rjohnson(500, fit)
plot(johnson_fit_data(x), data = x)
}
\keyword{hplot}
