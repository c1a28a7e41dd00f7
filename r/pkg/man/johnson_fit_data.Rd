\name{johnson_fit_data}
\alias{johnson_fit_data}
\title{Fit a Johnson Curve to Data}
\description{
  Fits a Johnson curve to a sample: by its moments, by four of its
  percentiles, by maximum likelihood for a given family, or by the choice
  of family with the least AIC (or BIC) among the likelihood fits.
}
\usage{
johnson_fit_data(x, method = c("moments", "percentiles", "mle", "auto"),
                 family, bounds, threshold, criterion = c("aic", "bic"),
                 bootstrap = 0, seed, exact = TRUE, na.rm = FALSE)
}
\arguments{
  \item{x}{a numeric vector of data (finite values). The sample moments are
    computed in units of the spread, with the mean kept to more than double
    precision, so data far from 0 (\code{1e9 + rnorm(100)}) and of tiny or
    huge spread (\code{1e-200}, \code{1e200}) lose no digits. Data with two
    values fit too (by moments).}
  \item{method}{\code{"moments"} (the default): the fit of
    \code{\link{johnson_fit}} to the moments of the sample, taken as a
    distribution (divisor \eqn{n}; they always belong to a distribution, so
    a curve is always found).
    \code{"percentiles"}: the four-percentile fit of Slifker and Shapiro
    (1980): the sample quantiles at the normal points \eqn{-3z, -z, z, 3z}
    (\eqn{z = 0.524}: the 5.8, 30, 70 and 94.2 \% points) choose the family
    and give the parameters in closed form, so that the curve passes through
    the four points; it needs about 100 values (fewer are a warning).
    \code{"mle"}: the maximum-likelihood fit of \code{family}.
    \code{"auto"}: every fit side by side (the likelihood fits of the
    normal, SL, SU and SB families, the core's and the exact moment fit and
    the percentile fit), the likelihood fit of the least
    \code{criterion} returned, with the table.}
  \item{family}{for \code{method = "mle"}: \code{"normal"} (the mean and
    the sd of divisor \eqn{n}), \code{"SL"} (with a free threshold, on the
    side of the data the likelihood prefers), \code{"SU"} or \code{"SB"}
    (with free bounds), or the family's code. Implied by \code{bounds}
    (SB) and \code{threshold} (SL).}
  \item{bounds}{for an SB likelihood fit: the known range
    \code{c(lower, upper)}, so that only gamma and delta are fitted (in
    closed form). For SL, one finite end and \code{-Inf} or \code{Inf}.}
  \item{threshold}{for an SL likelihood fit: the known threshold, below
    the data (\eqn{\lambda = 1}) or, when every value lies below it, above
    them (\eqn{\lambda = -1}).}
  \item{criterion}{for \code{method = "auto"}: \code{"aic"}
    (\eqn{2k - 2 \ln L}) or \code{"bic"} (\eqn{k \ln n - 2 \ln L}).}
  \item{bootstrap}{0, or a number of parametric resamples (at least 19;
    999 is usual): samples of the size of \code{x} drawn from the fitted
    curve and each refitted by the same method give the p-values of the
    fit's own Kolmogorov-Smirnov and Anderson-Darling statistics (in
    \code{gof}) and percentile intervals for the percentage points
    (in \code{bootstrap}). The resamples run on every core.}
  \item{seed}{the seed of the bootstrap's random streams, a whole number
    from 0 to \eqn{2^{53}}; without it one is drawn from R's generator, so
    \code{\link{set.seed}} reproduces the result. The result does not
    depend on the number of threads.}
  \item{exact}{for \code{method = "moments"}: \code{TRUE} (the default) for
    the exact fit, \code{FALSE} for the classical one (see
    \code{\link{johnson_fit}}). The other methods have no exact form:
    \code{exact = TRUE} given with them is an error. Give it by name: the
    third argument is now \code{family}.}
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
  \code{\link{plot.johnson}} shows), \code{gof} (the statistics
  \code{ks} and \code{ad} of the curve against these data, and their
  p-values \code{ks_pvalue} and \code{ad_pvalue}, \code{NA} without
  \code{bootstrap}: no tabulated distribution holds for a curve fitted to
  the data) and, with \code{bootstrap}, \code{bootstrap} (the replicates,
  the seed, the number of failed refits and the 95 \% intervals
  \code{lower}, \code{upper} of the percentage points \code{p}).
  For the percentile fit \code{z}, \code{quantiles} and \code{ratio} (the
  ratio \eqn{mn/p^2} that chose the family). For the fit by moments,
  \code{requested} holds the sample moments.

  A likelihood fit (\code{"mle"}, \code{"auto"}) carries
  \code{log_likelihood}, \code{aic}, \code{bic}, \code{parameters} (the
  number \eqn{k} estimated), \code{estimator} (\code{"maximum
  likelihood"}, or \code{"maximum product of spacings"} where the
  likelihood has no maximum with the bounds outside the data, or
  \code{"toward a limit"} where it rises toward a limiting family),
  \code{estimated}, \code{standard_errors} and \code{vcov} (of gamma,
  delta, lambda, xi; 0 for a known parameter, \code{NaN} without a
  maximum), and \code{known} (a known range). \code{"auto"} adds
  \code{table} (one row per fit: family, method, estimator, status,
  \code{k}, \code{logLik}, \code{AIC}, \code{BIC}, \code{KS}, \code{AD},
  the values \code{below} and \code{above} the curve's range and the
  parameters), \code{chosen} (its row) and \code{criterion}; printing it
  shows the table. \code{\link[=logLik.johnson]{logLik}}, \code{nobs},
  \code{vcov} and \code{\link[=confint.johnson]{confint}} apply, so
  \code{AIC()} and \code{BIC()} of \pkg{stats} work.
}
\section{Errors and warnings}{
  Fewer than four values (five for a likelihood fit but the normal one),
  values that are all equal, values that are not finite (the message
  names the first by its position in \code{x}, counted from 1), a value on
  or beyond a known bound (named the same way), or (for the percentile
  fit) tied quantiles are errors. Warnings: a fitted SL or SB curve whose
  bound falls inside the data (how many values lie beyond it); an exact fit
  that did not converge; a percentile fit of fewer than 100 values; a
  likelihood fit by the maximum product of spacings or toward a limit (the
  message names the limit, whose own fit is the better choice); bootstrap
  refits that failed.
}
\references{
  Slifker, J. F. and Shapiro, S. S. (1980). The Johnson system: selection
  and parameter estimation. \emph{Technometrics} \bold{22}, 239--246.

  Cheng, R. C. H. and Amin, N. A. K. (1983). Estimating parameters in
  continuous univariate distributions with a shifted origin. \emph{Journal
  of the Royal Statistical Society B} \bold{45}, 394--403.
}
\seealso{\code{\link{johnson_fit}}, \code{\link{plot.johnson}},
  \code{\link{confint.johnson}}, \code{\link{johnson_gof}}}
\examples{
set.seed(7)
x <- rlnorm(1000, 0, 0.5)
johnson_fit_data(x)
fit <- johnson_fit_data(x, method = "percentiles")
fit
plot(fit)    # the histogram with the density, and the normal scores

y <- c(x[1:20], NA, NaN)
johnson_fit_data(y, na.rm = TRUE)

# Maximum likelihood: a family, a known threshold, the choice by AIC.
johnson_fit_data(x, "mle", family = "SU")
johnson_fit_data(x, "mle", threshold = 0)
best <- johnson_fit_data(x, "auto")
best
AIC(best)
confint(best)
# p-values of the fit's own statistics, by a seeded bootstrap
johnson_fit_data(x[1:200], "mle", family = "SL", bootstrap = 99, seed = 1)$gof
}
\keyword{distribution}
