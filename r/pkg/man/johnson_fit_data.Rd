\name{johnson_fit_data}
\alias{johnson_fit_data}
\title{Fit a Johnson Curve to Data}
\description{
  Fits a Johnson curve to a sample, by its moments or by four of its
  percentiles.
}
\usage{
johnson_fit_data(x, method = c("moments", "percentiles"), exact = TRUE,
                 na.rm = FALSE)
}
\arguments{
  \item{x}{a numeric vector of data (finite values). The sample moments are
    computed in units of the spread, with the mean kept to more than double
    precision, so data far from 0 (\code{1e9 + rnorm(100)}) and of tiny or
    huge spread (\code{1e-200}, \code{1e200}) lose no digits. Data with two
    values fit too (by moments).}
  \item{method}{\code{"moments"}: the fit of \code{\link{johnson_fit}} to
    the moments of the sample, taken as a distribution (divisor \eqn{n};
    they always belong to a distribution, so a curve is always found).
    \code{"percentiles"}: the four-percentile fit of Slifker and Shapiro
    (1980): the sample quantiles at the normal points \eqn{-3z, -z, z, 3z}
    (\eqn{z = 0.524}: the 5.8, 30, 70 and 94.2 \% points) choose the family
    and give the parameters in closed form, so that the curve passes through
    the four points.}
  \item{exact}{for \code{method = "moments"}: \code{TRUE} (the default) for
    the exact fit, \code{FALSE} for the classical one (see
    \code{\link{johnson_fit}}). The percentile fit has no exact form:
    \code{exact = TRUE} given with it is an error.}
  \item{na.rm}{if \code{TRUE}, \code{NA} and \code{NaN} values are left
    out (and counted in \code{na_removed}); if \code{FALSE} (the default)
    they are an error that says how many there are and where the first
    is.}
}
\value{
  A \code{"johnson"} object as from \code{\link{johnson_fit}}, with in
  addition \code{method}, \code{count} (the number of values),
  \code{outside} (the numbers of values below and above the range of a
  fitted SL or SB curve), \code{na_removed} (the number of \code{NA}
  values left out), \code{data} (the values fitted, which
  \code{\link{plot.johnson}} shows) and, for the percentile fit, \code{z},
  \code{quantiles} and \code{ratio} (the ratio \eqn{mn/p^2} that chose the
  family). For the fit by moments, \code{requested} holds the sample
  moments.
}
\section{Errors and warnings}{
  Fewer than four values, values that are all equal, values that are not
  finite (the message names the first by its position in \code{x},
  counted from 1), or (for the percentile fit) tied quantiles are errors. A fitted SL
  or SB curve whose bound falls inside the data is returned with a warning
  that says how many values lie beyond it.
}
\references{
  Slifker, J. F. and Shapiro, S. S. (1980). The Johnson system: selection
  and parameter estimation. \emph{Technometrics} \bold{22}, 239--246.
}
\seealso{\code{\link{johnson_fit}}, \code{\link{plot.johnson}}}
\examples{
set.seed(7)
x <- rlnorm(1000, 0, 0.5)
johnson_fit_data(x)
fit <- johnson_fit_data(x, method = "percentiles")
fit
plot(fit)    # the histogram with the density, and the normal scores

y <- c(x[1:20], NA, NaN)
johnson_fit_data(y, na.rm = TRUE)
}
\keyword{distribution}
