# Density, distribution function, quantile and random variates of a fitted
# Johnson curve. Each function converts its first argument to a double
# vector, makes one call per vector into the curve layer (qjohnson with
# log.p = TRUE makes at most two, one per tail) and keeps the shape of x.

# The curve function what over the double vector x.
.apply_curve <- function(what, x, fit, call) {
  out <- .Call(C_korvath_apply, .curve(fit, call), x, what)
  if (is.character(out))
    stop(simpleError(out, call))
  out
}

.as_values <- function(x, name, call) {
  if (!(is.numeric(x) || is.logical(x)))
    stop(simpleError(sprintf("%s must be numeric", name), call))
  as.double(x)
}

.flag <- function(value, name, call) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(simpleError(sprintf("%s must be TRUE or FALSE", name), call))
  value
}

# The names and dimensions of x on out, and R's warning where a number that
# was not NaN gave NaN.
.finish <- function(out, x, values, call) {
  if (any(is.nan(out) & !is.nan(values)))
    warning(simpleWarning("NaNs produced", call))
  if (!is.null(dim(x))) {
    dim(out) <- dim(x)
    dimnames(out) <- dimnames(x)
  } else {
    names(out) <- names(x)
  }
  out
}

djohnson <- function(x, fit, log = FALSE) {
  call <- sys.call()
  values <- .as_values(x, "x", call)
  what <- if (.flag(log, "log", call)) "logpdf" else "pdf"
  .finish(.apply_curve(what, values, fit, call), x, values, call)
}

pjohnson <- function(q, fit, lower.tail = TRUE, log.p = FALSE) {
  call <- sys.call()
  values <- .as_values(q, "q", call)
  lower <- .flag(lower.tail, "lower.tail", call)
  what <- if (.flag(log.p, "log.p", call)) {
    if (lower) "logcdf" else "logsf"
  } else {
    if (lower) "cdf" else "sf"
  }
  .finish(.apply_curve(what, values, fit, call), q, values, call)
}

qjohnson <- function(p, fit, lower.tail = TRUE, log.p = FALSE) {
  call <- sys.call()
  values <- .as_values(p, "p", call)
  lower <- .flag(lower.tail, "lower.tail", call)
  if (!.flag(log.p, "log.p", call)) {
    what <- if (lower) "ppf" else "isf"
    return(.finish(.apply_curve(what, values, fit, call), p, values, call))
  }
  # A log probability above log(1/2) is near 1: the other tail's probability
  # -expm1(p) keeps its digits where exp(p) would round to 1.
  out <- numeric(length(values))
  near_one <- !is.na(values) & values > -log(2)
  far <- !near_one
  if (any(far))
    out[far] <- .apply_curve(if (lower) "ppf" else "isf", exp(values[far]),
                             fit, call)
  if (any(near_one))
    out[near_one] <- .apply_curve(if (lower) "isf" else "ppf",
                                  -expm1(values[near_one]), fit, call)
  .finish(out, p, values, call)
}

rjohnson <- function(n, fit) {
  call <- sys.call()
  if (length(n) > 1L)
    n <- length(n)
  if (length(n) != 1L || !is.numeric(n) || is.na(n) || n < 0 || !is.finite(n))
    stop(simpleError("invalid arguments", call))
  .curve(fit, call)  # an invalid fit fails before the stream is drawn
  .apply_curve("sample_normal", rnorm(n), fit, call)
}
