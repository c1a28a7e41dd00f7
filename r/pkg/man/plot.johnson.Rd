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
\details{
  Where R's own labels of the x axis would not tell the ticks apart (data
  far from 0 against their spread, such as \code{1e9 + rnorm(100)}, whose
  ticks would all read \code{1e+09}), the ticks are labelled with their
  distances from a round value near the middle, which the axis title names
  (\code{"x - 1000000000"}). The plot's coordinates stay those of the
  data, so points and lines added afterwards go where their values say.
}
\value{\code{x}, invisibly.}
\seealso{\code{\link{johnson_fit}}, \code{\link{djohnson}}}
\examples{
fit <- johnson_fit(0, 1, 0.5, 2.6)
plot(fit)

set.seed(1)
x <- rjohnson(500, fit)
plot(johnson_fit_data(x), data = x)

# far from 0: the axis is labelled as distances from 1e9
y <- 1e9 + rnorm(500)
plot(johnson_fit_data(y), data = y)
abline(v = 1e9, lty = 2)
}
\keyword{hplot}
