# SPDX-License-Identifier: MIT
# Fitting a Johnson curve to data: by the sample moments, by four sample
# percentiles, by maximum likelihood, or by the choice of family among the
# likelihood fits, all computed by the curve layer.

# The fit by moments is the exact one unless exact = FALSE; the percentile
# fit has no exact form, which an explicit exact = TRUE refuses. family,
# bounds and threshold belong to the likelihood fit, criterion to the
# choice of family; bootstrap > 0 adds the p-values of the fit's own KS and
# AD statistics from that many parametric resamples.
johnson_fit_data <- function(x, method = c("moments", "percentiles", "mle",
                                           "auto"),
                             family, bounds, threshold,
                             criterion = c("aic", "bic"), bootstrap = 0,
                             seed, exact = TRUE, na.rm = FALSE) {
  call <- sys.call()
  method <- match.arg(method)
  d <- .data_values(x, na.rm, call)
  kept <- d$kept
  if (!is.logical(exact) || length(exact) != 1L || is.na(exact))
    stop(simpleError("exact must be TRUE or FALSE", call))
  if (method != "moments") {
    if (exact && !missing(exact))
      stop(simpleError("exact applies to the fit by moments only", call))
    exact <- FALSE
  }
  likelihood <- .likelihood_arguments(method, family, bounds, threshold,
                                      call, missing(family), missing(bounds),
                                      missing(threshold))
  if (!missing(criterion) && method != "auto")
    stop(simpleError(
      "criterion applies to the choice of family (method = \"auto\") only",
      call))
  criterion <- match.arg(criterion)
  replicates <- .replicates(bootstrap, "bootstrap", call)
  if (!missing(seed) && replicates == 0)
    stop(simpleError("seed applies to the bootstrap (bootstrap > 0) only",
                     call))
  # The curve layer's bootstrap refits each resample by the least AIC.
  if (replicates > 0 && method == "auto" && criterion == "bic")
    stop(simpleError(paste(
      "the bootstrap refits each resample by the choice of least AIC; it",
      "does not apply to criterion = \"bic\""), call))
  data <- d$data

  fit <- if (method == "mle") {
    .fit_likelihood(data, likelihood, kept, call)
  } else if (method == "auto") {
    .fit_auto(data, criterion, kept, call)
  } else {
    .fit_moments_percentiles(data, method, exact, kept, call)
  }
  fit$call <- match.call()
  fit$method <- method
  fit$na_removed <- d$removed
  fit$outside <- c(below = fit$outside[["below"]],
                   above = fit$outside[["above"]])
  fit$known <- likelihood$known_bounds
  if (replicates > 0) {
    b <- .bootstrap(fit, data, replicates, if (missing(seed)) NULL else seed,
                    .default_points, 0.95, call)
    fit$gof[c("ks_pvalue", "ad_pvalue")] <- c(b$ks_pvalue, b$ad_pvalue)
    fit$bootstrap <- b
  }
  # The data themselves, which plot() shows beside the curve.
  fit$data <- data
  fit
}

# The data as doubles without NA, or an error that names the first NA;
# with na.rm = TRUE the values that are not NA. kept: their positions in x,
# counted from 1, so that the curve layer's messages (which count from 0 in
# what they were given) can name a value by its place in x.
.data_values <- function(x, na.rm, call) {
  if (!is.numeric(x))
    stop(simpleError("x must be numeric", call))
  if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm))
    stop(simpleError("na.rm must be TRUE or FALSE", call))
  missing_values <- is.na(x)
  kept <- seq_along(x)
  if (any(missing_values)) {
    if (!na.rm)
      stop(simpleError(sprintf(paste(
        "x has %d NA or NaN value%s (the first is value %d): remove them",
        "with na.rm = TRUE"), sum(missing_values),
        if (sum(missing_values) == 1) "" else "s",
        which(missing_values)[1]), call))
    kept <- which(!missing_values)
  }
  list(data = as.double(x)[kept], kept = kept,
       removed = length(x) - length(kept))
}

# The fits by moments and by percentiles, with their warnings.
.fit_moments_percentiles <- function(data, method, exact, kept, call) {
  r <- .Call(C_korvath_fit_data, data,
             if (method == "percentiles") 1L else 0L, exact)
  if (is.character(r))
    stop(simpleError(r, call))
  r$fit$message <- .positions_from_one(r$fit$message, kept)
  requested <- if (method == "moments") {
    stats::setNames(r$sample, c("mean", "sd", "skew", "kurt"))
  } else {
    c(mean = NA_real_, sd = NA_real_, skew = NA_real_, kurt = NA_real_)
  }
  fit <- .checked_fit(r$fit, requested, exact, call)
  # A curve fitted with a remark (an SL or SB bound inside the data).
  if (fit$status == .status_ok && nzchar(r$data_message))
    warning(simpleWarning(r$data_message, call))
  if (method == "percentiles") {
    fit$z <- r$z
    fit$quantiles <- stats::setNames(r$quantiles,
                                     c("-3z", "-z", "z", "3z"))
    fit$ratio <- r$ratio
    # The curve layer's message names a bound inside the data before a
    # sample too small for the outer points; both reach the user.
    if (r$count < r$percentile_min_n && r$below + r$above > 0)
      warning(simpleWarning(sprintf(paste(
        "%d values: below %d the percentile fit's outer points (the %.3g",
        "and %.3g %% points) are poorly estimated"), as.integer(r$count),
        as.integer(r$percentile_min_n), 100 * stats::pnorm(-3 * r$z),
        100 * stats::pnorm(3 * r$z)), call))
  }
  fit$count <- r$count
  fit$outside <- c(below = r$below, above = r$above)
  fit$gof <- .own_gof(r$ks, r$ad)
  fit
}

# The curve layer names a value by its index from 0 in the vector it was
# given ("value 3 is inf"); R counts from 1, and the vector had the NA
# removed: the message with the value's position in the user's x.
.positions_from_one <- function(message, kept) {
  m <- regexpr("^value [0-9]+ (is|=) ", message)
  if (m < 0)
    return(message)
  index <- as.numeric(sub("^value ([0-9]+) .*", "\\1", message)) + 1
  if (index < 1 || index > length(kept))
    return(message)
  sub("^value [0-9]+ ", sprintf("value %d ", kept[index]), message)
}
