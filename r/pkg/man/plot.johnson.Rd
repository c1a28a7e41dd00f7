\name{plot.johnson}
\alias{plot.johnson}
\title{Plot a Johnson Curve and Its Data}
\description{
  A curve fitted to data is drawn with its data, in two panels side by
  side: a histogram of the data with the fitted density, and a normal
  probability plot of the data's normal scores under the curve. A curve
  without data (fitted to moments, or from \code{\link{johnson_curve}}) is
  drawn as its density. A two-point curve is drawn as its two masses.
}
\usage{
\method{plot}{johnson}(x, data = NULL, which = NULL, n = 301, xlim = NULL,
     main = NULL, xlab = "x", ...)
}
\arguments{
  \item{x}{a \code{"johnson"} object.}
  \item{data}{data to show with the curve; by default the data of a fit
    from \code{\link{johnson_fit_data}}, none for other curves.
    Values that are not finite are left out.}
  \item{which}{the panels: 1 the histogram (as densities) with the
    density, 2 the normal probability plot; by default both when there are
    data (1 for a two-point curve, which has no normal scores), else 1.
    Two panels are drawn side by side when the device has one, and its
    layout is restored afterwards.}
  \item{n}{the number of points at which the density is drawn.}
  \item{xlim}{the range drawn; by default from the 0.1 \% to the 99.9 \%
    point of the curve, widened to the histogram of \code{data}.}
  \item{main, xlab}{the title and the axis label.}
  \item{\dots}{further graphical parameters for the density panel's
    \code{plot} or \code{hist}.}
}
\details{
  Where R's own labels of the x axis would not tell the ticks apart (data
  far from 0 against their spread, such as \code{1e9 + rnorm(100)}, whose
  ticks would all read \code{1e+09}), the ticks are labelled with their
  distances from a round value near the middle, which the axis title names
  (\code{"x - 1000000000"}). The plot's coordinates stay those of the
  data, so points and lines added afterwards go where their values say.

  The histogram's classes are the larger of Sturges' and the
  Freedman-Diaconis numbers (at most 100), so that the bulk of skewed data
  is not lumped into one or two classes.

  The normal probability plot shows the sorted normal scores \eqn{z(x)} of
  the data under the curve against the standard normal quantiles of their
  plotting positions (\code{\link{ppoints}}), with the line of a perfect
  fit. Values beyond the bound of a fitted SL or SB curve have infinite
  scores: they are drawn as red crosses on the panel's edge and counted
  under its title. More than 5000 values are thinned to 5000 evenly spread
  positions and the 50 at each end.
}
\value{\code{x}, invisibly.}
\seealso{\code{\link{johnson_fit}}, \code{\link{djohnson}}}
\examples{
fit <- johnson_fit(0, 1, 0.5, 2.6)
plot(fit)

set.seed(1)
x <- rjohnson(500, fit)
plot(johnson_fit_data(x))

# far from 0: the axis is labelled as distances from 1e9
y <- 1e9 + rnorm(500)
plot(johnson_fit_data(y), which = 1)
abline(v = 1e9, lty = 2)

# the river lengths: the moment fit's lower bound lies inside the data
plot(johnson_fit_data(rivers))
}
\keyword{hplot}
