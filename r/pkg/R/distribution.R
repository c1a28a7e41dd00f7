# Density, distribution function, quantile and random variates of a Johnson
# curve, given as a fitted "johnson" object or as parameters (gamma, delta,
# xi, lambda, type) recycled against the values as dnorm(x, mean, sd)
# recycles. Each function converts its arguments to double vectors, makes
# one call into the curve layer and keeps the shape of x.

# The curve function what over the double vector x.
# With to_finish, the result keeps the attribute nan_produced for .finish().
.apply_curve <- function(what, x, fit, call, to_finish = FALSE) {
  out <- .Call(C_korvath_apply, .curve(fit, call), x, what)
  if (is.character(out))
    stop(simpleError(out, call))
  if (!to_finish)
    attr(out, "nan_produced") <- NULL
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

# The names and dimensions of x on out where the result has the length of x
# (recycled parameters can make it longer), and R's warning where a number
# that was not NaN gave NaN.
# The curve call says whether it produced a NaN (the attribute
# nan_produced, from its one pass over the results); otherwise the values
# are compared here.
.finish <- function(out, x, values, call) {
  warned <- !is.null(attr(out, "warned"))
  produced <- attr(out, "nan_produced")
  attr(out, "warned") <- NULL
  attr(out, "nan_produced") <- NULL
  if (length(out) != length(values))
    return(out)
  if (is.null(produced))
    produced <- any(is.nan(out) & !is.nan(values))
  if (!warned && produced)
    warning(simpleWarning("NaNs produced", call))
  if (!is.null(dim(x))) {
    dim(out) <- dim(x)
    dimnames(out) <- dimnames(x)
  } else {
    names(out) <- names(x)
  }
  out
}


# The family codes of type: the names of .families() or their codes, any
# case ("su", "Normal"), recycled as a parameter. NA stays NA.
.family_codes <- function(type, call) {
  families <- .families()
  if (is.factor(type))
    type <- as.character(type)
  if (is.logical(type) && all(is.na(type)))
    type <- as.double(type)
  if (is.numeric(type)) {
    bad <- !is.na(type) & !(type %in% seq_along(families))
    code <- as.double(type)
  } else if (is.character(type)) {
    code <- as.double(match(toupper(type), toupper(families)))
    bad <- !is.na(type) & is.na(code)
  } else {
    stop(simpleError(sprintf(
      "type must be a family name (%s) or its code 1 to %d",
      paste(sprintf('"%s"', families), collapse = ", "), length(families)),
      call))
  }
  if (any(bad))
    stop(simpleError(sprintf(
      "type %s (at %d) is not a family: use one of %s or the codes 1 to %d",
      if (is.character(type)) sprintf('"%s"', type[bad][1])
      else format(type[bad][1]),
      which(bad)[1], paste(sprintf('"%s"', families), collapse = ", "),
      length(families)), call))
  code
}

.missing_type <- function(call) {
  stop(simpleError(sprintf(
    "type is missing: give the family, one of %s",
    paste(sprintf('"%s"', .families()), collapse = ", ")), call))
}

# The parameter vector of a parametric call, numeric (NA allowed).
.parameter <- function(value, name, call) {
  if (!(is.numeric(value) || is.logical(value)))
    stop(simpleError(sprintf("%s must be numeric", name), call))
  as.double(value)
}

# The curve function what at values under the curves of the parameters,
# recycled; invalid parameter sets give NaN with a warning that names the
# first (counted from 1) and why.
.apply_params <- function(what, values, gamma, delta, xi, lambda, type,
                          call) {
  if (missing(type))
    .missing_type(call)
  code <- .family_codes(type, call)
  r <- .Call(C_korvath_apply_params, what, values, code,
             .parameter(gamma, "gamma", call),
             .parameter(delta, "delta", call),
             .parameter(lambda, "lambda", call),
             .parameter(xi, "xi", call))
  if (is.character(r))
    stop(simpleError(r, call))
  if (r$invalid > 0)
    warning(simpleWarning(sprintf(
      "%s of the parameter sets %s not a curve (the first, at %d: %s): NaN produced",
      format(r$invalid), if (r$invalid == 1) "is" else "are", as.integer(r$first),
      r$reason), call))
  if (r$invalid > 0)
    attr(r$values, "warned") <- TRUE  # .finish warns no more
  r$values
}

# Whether the call is on a fit (the second argument a "johnson" object, or
# fit given by name); a fit with parameters beside it is an error.
.on_fit <- function(gamma, fit, given, call) {
  if (!is.null(fit)) {
    if (!missing(gamma) || any(given))
      stop(simpleError("give either fit or the parameters, not both", call))
    return(TRUE)
  }
  if (missing(gamma))
    stop(simpleError(
      "give a johnson fit or the parameters gamma, delta, xi, lambda, type",
      call))
  # A list that is not a fit, with no parameters beside it, is a fit given
  # wrongly (which .curve words); with parameters it is a wrong gamma.
  if (inherits(gamma, "johnson") || is.list(gamma) && !any(given)) {
    if (any(given))
      stop(simpleError(paste(
        "with a johnson fit, the parameters come from the fit: give the",
        "other arguments by name (lower.tail = FALSE)"), call))
    return(TRUE)
  }
  FALSE
}

djohnson <- function(x, gamma, delta, xi = 0, lambda = 1, type,
                     log = FALSE, fit = NULL) {
  call <- sys.call()
  values <- .as_values(x, "x", call)
  what <- if (.flag(log, "log", call)) "logpdf" else "pdf"
  given <- c(!missing(delta), !missing(xi), !missing(lambda), !missing(type))
  if (.on_fit(gamma, fit, given, call)) {
    out <- .apply_curve(what, values, if (is.null(fit)) gamma else fit, call,
                        to_finish = TRUE)
  } else {
    out <- .apply_params(what, values, gamma, delta, xi, lambda, type, call)
  }
  .finish(out, x, values, call)
}

pjohnson <- function(q, gamma, delta, xi = 0, lambda = 1, type,
                     lower.tail = TRUE, log.p = FALSE, fit = NULL) {
  call <- sys.call()
  values <- .as_values(q, "q", call)
  lower <- .flag(lower.tail, "lower.tail", call)
  what <- if (.flag(log.p, "log.p", call)) {
    if (lower) "logcdf" else "logsf"
  } else {
    if (lower) "cdf" else "sf"
  }
  given <- c(!missing(delta), !missing(xi), !missing(lambda), !missing(type))
  if (.on_fit(gamma, fit, given, call)) {
    out <- .apply_curve(what, values, if (is.null(fit)) gamma else fit, call,
                        to_finish = TRUE)
  } else {
    out <- .apply_params(what, values, gamma, delta, xi, lambda, type, call)
  }
  .finish(out, q, values, call)
}

# Log probabilities go to the curve layer's quantiles of log probabilities
# (ppf_log, isf_log), which never form exp(p): exp(-800) underflows to 0,
# and exp(p) near 1 loses the digits of the other tail.
qjohnson <- function(p, gamma, delta, xi = 0, lambda = 1, type,
                     lower.tail = TRUE, log.p = FALSE, fit = NULL) {
  call <- sys.call()
  values <- .as_values(p, "p", call)
  lower <- .flag(lower.tail, "lower.tail", call)
  what <- if (.flag(log.p, "log.p", call)) {
    if (lower) "ppf_log" else "isf_log"
  } else {
    if (lower) "ppf" else "isf"
  }
  given <- c(!missing(delta), !missing(xi), !missing(lambda), !missing(type))
  if (.on_fit(gamma, fit, given, call)) {
    out <- .apply_curve(what, values, if (is.null(fit)) gamma else fit, call,
                        to_finish = TRUE)
  } else {
    out <- .apply_params(what, values, gamma, delta, xi, lambda, type, call)
  }
  .finish(out, p, values, call)
}

# n as rnorm takes it: a vector's length stands for its count.
.count <- function(n, call) {
  if (length(n) > 1L)
    n <- length(n)
  if (length(n) != 1L || !(is.numeric(n) || is.logical(n)) || is.na(n) ||
      n < 0 || !is.finite(n))
    stop(simpleError("invalid arguments", call))
  n
}

rjohnson <- function(n, gamma, delta, xi = 0, lambda = 1, type, fit = NULL) {
  call <- sys.call()
  n <- .count(n, call)
  given <- c(!missing(delta), !missing(xi), !missing(lambda), !missing(type))
  if (.on_fit(gamma, fit, given, call)) {
    fit <- if (is.null(fit)) gamma else fit
    .curve(fit, call)  # an invalid fit fails before the stream is drawn
    return(.apply_curve("sample_normal", rnorm(n), fit, call))
  }
  # The type and the parameters' types are checked before the stream is
  # drawn; the parameters are recycled over the n variates as
  # rnorm(n, mean) recycles mean (the first n of a longer one).
  if (missing(type))
    .missing_type(call)
  parameters <- lapply(list(gamma = gamma, delta = delta, xi = xi,
                            lambda = lambda, type = .family_codes(type, call)),
                       function(v) if (length(v) > n) v[seq_len(n)] else v)
  for (name in c("gamma", "delta", "xi", "lambda"))
    .parameter(parameters[[name]], name, call)
  z <- rnorm(n)
  if (n == 0)
    return(numeric(0))
  .apply_params("sample_normal", z, parameters$gamma, parameters$delta,
                parameters$xi, parameters$lambda, parameters$type, call)
}
