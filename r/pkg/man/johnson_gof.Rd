\name{johnson_gof}
\alias{johnson_gof}
\alias{print.johnson_gof}
\title{Goodness of Fit of a Johnson Curve to Data}
\description{
  The Kolmogorov-Smirnov and Anderson-Darling statistics of the normal
  scores of data under a curve, with p-values when the curve was fixed in
  advance.
}
\usage{
johnson_gof(fit, x, fitted)

\method{print}{johnson_gof}(x, ...)
}
\arguments{
  \item{fit}{a \code{"johnson"} object (from \code{\link{johnson_fit}},
    \code{\link{johnson_fit_data}} or \code{\link{johnson_curve}}).}
  \item{x}{the data: finite numbers. For \code{print}, the object.}
  \item{fitted}{required: \code{TRUE} when the curve was fitted to these
    data, \code{FALSE} when it was fixed in advance. There is no default:
    the tabulated p-values (Stephens' for KS, Marsaglia and Marsaglia's
    for AD) hold only for a curve fixed in advance; for a curve fitted to
    the data the statistics are smaller than under that null, the p-values
    are \code{NA}, and \code{\link{johnson_fit_data}} with
    \code{bootstrap} gives valid ones.}
  \item{...}{unused.}
}
\value{
  A list of class \code{"johnson_gof"}: \code{count}, \code{ks},
  \code{ks_pvalue}, \code{ad}, \code{ad_pvalue}, \code{below} and
  \code{above} (values beyond the range of an SL or SB curve, which make
  \code{ad} infinite), \code{fitted} (the case assumed, which
  \code{print} states) and \code{family}.
}
\seealso{\code{\link{johnson_fit_data}}}
\examples{
set.seed(5)
x <- rnorm(100)
johnson_gof(johnson_curve("normal", 0, 1), x, fitted = FALSE)
johnson_gof(johnson_fit_data(x), x, fitted = TRUE)
}
\keyword{distribution}
