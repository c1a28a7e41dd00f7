# Fitting a Johnson curve to data: by the sample moments or by four sample
# percentiles, both computed by the curve layer.

# The fit by moments is the exact one unless exact = FALSE; the percentile
# fit has no exact form, which an explicit exact = TRUE refuses.
johnson_fit_data <- function(x, method = c("moments", "percentiles"),
                             exact = TRUE, na.rm = FALSE) {
  call <- sys.call()
  method <- match.arg(method)
  if (!is.numeric(x))
    stop(simpleError("x must be numeric", call))
  if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm))
    stop(simpleError("na.rm must be TRUE or FALSE", call))
  # The positions of the values that are passed on, counted from 1, so that
  # the curve layer's messages (which count from 0 in what they were given)
  # can name a value by its place in x.
  kept <- seq_along(x)
  missing_values <- is.na(x)
  if (any(missing_values)) {
    if (!na.rm)
      stop(simpleError(sprintf(paste(
        "x has %d NA or NaN value%s (the first is value %d): remove them",
        "with na.rm = TRUE"), sum(missing_values),
        if (sum(missing_values) == 1) "" else "s",
        which(missing_values)[1]), call))
    kept <- which(!missing_values)
  }
  if (!is.logical(exact) || length(exact) != 1L || is.na(exact))
    stop(simpleError("exact must be TRUE or FALSE", call))
  if (method == "percentiles") {
    if (exact && !missing(exact))
      stop(simpleError("exact applies to the fit by moments only", call))
    exact <- FALSE
  }
  data <- as.double(x)[kept]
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
  fit$call <- match.call()
  fit$method <- method
  fit$count <- r$count
  fit$na_removed <- length(x) - length(kept)
  if (method == "percentiles") {
    fit$z <- r$z
    fit$quantiles <- stats::setNames(r$quantiles,
                                     c("-3z", "-z", "z", "3z"))
    fit$ratio <- r$ratio
  }
  fit$outside <- c(below = r$below, above = r$above)
  # The data themselves, which plot() shows beside the curve.
  fit$data <- data
  fit
}

# The curve layer names a value by its index from 0 in the vector it was
# given ("value 3 is inf"); R counts from 1, and the vector had the NA
# removed: the message with the value's position in the user's x.
.positions_from_one <- function(message, kept) {
  m <- regexpr("^value [0-9]+ is", message)
  if (m < 0)
    return(message)
  index <- as.numeric(sub("^value ([0-9]+) is.*", "\\1", message)) + 1
  if (index < 1 || index > length(kept))
    return(message)
  sub("^value [0-9]+ is", sprintf("value %d is", kept[index]), message)
}
