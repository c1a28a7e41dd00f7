# Fitting a Johnson curve to data: by the sample moments or by four sample
# percentiles, both computed by the curve layer.

# The fit by moments is the exact one unless exact = FALSE; the percentile
# fit has no exact form, which an explicit exact = TRUE refuses.
johnson_fit_data <- function(x, method = c("moments", "percentiles"),
                             exact = TRUE) {
  call <- sys.call()
  method <- match.arg(method)
  if (!is.numeric(x))
    stop(simpleError("x must be numeric", call))
  if (anyNA(x))
    stop(simpleError(sprintf(
      "x has NA or NaN values (the first at %d): remove them, e.g. na.omit(x)",
      which(is.na(x))[1]), call))
  if (!is.logical(exact) || length(exact) != 1L || is.na(exact))
    stop(simpleError("exact must be TRUE or FALSE", call))
  if (method == "percentiles") {
    if (exact && !missing(exact))
      stop(simpleError("exact applies to the fit by moments only", call))
    exact <- FALSE
  }
  r <- .Call(C_korvath_fit_data, as.double(x),
             if (method == "percentiles") 1L else 0L, exact)
  if (is.character(r))
    stop(simpleError(r, call))
  requested <- if (method == "moments") {
    stats::setNames(r$sample, c("mean", "sd", "skew", "kurt"))
  } else {
    c(mean = NA_real_, sd = NA_real_, skew = NA_real_, kurt = NA_real_)
  }
  fit <- .checked_fit(r$fit, requested, exact, call)
  # A curve fitted with a remark (an SL or SB bound inside the data).
  if (fit$status == .status_ok && nzchar(r$data_message))
    warning(simpleWarning(r$data_message, call))
  fit$call <- match.call()
  fit$method <- method
  fit$count <- r$count
  if (method == "percentiles") {
    fit$z <- r$z
    fit$quantiles <- stats::setNames(r$quantiles,
                                     c("-3z", "-z", "z", "3z"))
    fit$ratio <- r$ratio
  }
  fit$outside <- c(below = r$below, above = r$above)
  fit
}
