# SPDX-License-Identifier: MIT
# Density, distribution function, quantile and random variates of a Johnson
# curve, given as a fitted "johnson" object or as parameters (gamma, delta,
# xi, lambda, type) recycled against the values as dnorm(x, mean, sd)
# recycles. Each function converts its arguments to double vectors, makes
# one call into the curve layer and keeps the shape of x.

# The curve function what over the double vector x under the curve of the
# "johnson" object fit, for the methods on a fit (the normal scores of plot
# and predict): the values, bare.
.apply_curve <- function(what, x, fit, call) {
  out <- .Call(C_korvath_distribution, what, x, .curve(fit, call), NULL,
               "fit")
  if (is.character(out))
    stop(simpleError(out, call))
  attributes(out) <- NULL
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

# The result of the curve layer as R gives it: the warning for parameter
# sets that are not a curve (the attributes invalid and reason), else R's
# warning where a number that was not NaN gave NaN (nan_produced; not for
# the variates of rjohnson, x NULL), and the names and dimensions of x where
# the result has the length of x (recycled parameters can make it longer).
.finish <- function(out, x, values, call) {
  if (!is.null(attributes(out))) {
    invalid <- attr(out, "invalid")
    if (!is.null(invalid)) {
      warning(simpleWarning(sprintf(
        "%s of the parameter sets %s not a curve (the first, at %d: %s): NaN produced",
        format(invalid[1]), if (invalid[1] == 1) "is" else "are",
        as.integer(invalid[2]), attr(out, "reason")), call))
    } else if (!is.null(x)) {
      warning(simpleWarning("NaNs produced", call))
    }
    attributes(out) <- NULL
  }
  if (is.null(x) || length(out) != length(values))
    return(out)
  if (!is.null(dim(x))) {
    dim(out) <- dim(x)
    dimnames(out) <- dimnames(x)
  } else if (!is.null(names(x))) {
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
    # (exact names first: toupper() costs more than the rest of a call)
    code <- match(type, families)
    if (anyNA(code))
      code <- match(toupper(type), toupper(families))
    code <- as.double(code)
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

# The curves of many fits, list(family, gamma, delta, lambda, xi) of double
# vectors: a list of "johnson" objects, or a data frame with the columns
# family (names or codes), gamma, delta, lambda and xi, one curve a row (the
# table of johnson_fit_data(method = "auto"), say). A row that is no curve
# (a failed fit, NA) is an error when a value meets it, in the curve
# layer's words.
.curves <- function(fit, call) {
  if (is.data.frame(fit)) {
    missing_columns <- setdiff(c("family", "gamma", "delta", "lambda", "xi"),
                               names(fit))
    if (length(missing_columns) > 0L)
      stop(simpleError(sprintf(
        "a data frame of curves needs the columns family, gamma, delta, lambda and xi (%s missing)",
        paste(missing_columns, collapse = ", ")), call))
    family <- fit$family
    if (is.factor(family))
      family <- as.character(family)
    code <- if (is.numeric(family)) as.double(family)
            else as.double(match(toupper(as.character(family)),
                                 toupper(.families())))
    # NA (a fit that failed, in a table of fits) stays NA and gives NA; a
    # name or code of no family is an error naming its row.
    bad <- !is.na(family) & (is.na(code) | !(code %in% seq_along(.families())))
    if (any(bad)) {
      row <- which(bad)[1L]
      stop(simpleError(sprintf(
        "the family of row %d of the curves, %s, is not a family: use one of %s or the codes 1 to %d",
        row, if (is.character(family)) sprintf('"%s"', family[row])
             else format(family[row]),
        paste(sprintf('"%s"', .families()), collapse = ", "),
        length(.families())), call))
    }
    return(list(code, .parameter(fit$gamma, "gamma", call),
                .parameter(fit$delta, "delta", call),
                .parameter(fit$lambda, "lambda", call),
                .parameter(fit$xi, "xi", call)))
  }
  if (length(fit) == 0L ||
      !all(vapply(fit, inherits, NA, what = "johnson")))
    stop(simpleError(paste(
      "fit must be a johnson object (from johnson_fit), a list of them or a",
      "data frame of curves"), call))
  v <- vapply(fit, .curve, numeric(5), call = call)
  lapply(seq_len(5L), function(k) v[k, ])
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
  # A list that is not a fit, with no parameters beside it, is many curves
  # (or a fit given wrongly, which .curves words); with parameters it is a
  # wrong gamma.
  if (inherits(gamma, "johnson") || is.list(gamma) && !any(given)) {
    if (any(given))
      stop(simpleError(paste(
        "with a johnson fit, the parameters come from the fit: give the",
        "other arguments by name (lower.tail = FALSE)"), call))
    return(TRUE)
  }
  FALSE
}

# The one path of djohnson, pjohnson, qjohnson and rjohnson: the curve of a
# fit (.on_fit), the curves of many fits (.curves) or the curves of the
# parameters, recycled against the values (the parameter sets that are not
# a curve give NaN with a warning that names the first, counted from 1, and
# why), and one call of the curve function what over values. x is the argument as the user gave it, whose
# names and dimensions the result keeps. values NULL: count standard normal
# variates drawn from R's stream as rnorm(count) draws them, the parameters
# recycled over them as rnorm(n, mean) recycles mean (the first count of a
# longer one).
.distribution <- function(what, values, x, gamma, delta, xi, lambda, type,
                          fit, given, call, count = NULL) {
  argument <- NULL
  if (.on_fit(gamma, fit, given, call)) {
    if (is.null(fit))
      fit <- gamma
    curve <- if (inherits(fit, "johnson")) .curve(fit, call)
             else .curves(fit, call)
    # A data frame of curves is parameters, as gamma, delta, ... are: a row
    # that is no curve gives NaN with a warning, a row with NA (a fit that
    # failed, in a table of fits) NA. Fits are checked where they are made.
    argument <- if (is.data.frame(fit)) NULL else "fit"
  } else {
    if (missing(type))
      .missing_type(call)
    curve <- list(.family_codes(type, call),
                  .parameter(gamma, "gamma", call),
                  .parameter(delta, "delta", call),
                  .parameter(lambda, "lambda", call),
                  .parameter(xi, "xi", call))
  }
  if (!is.null(count) && is.list(curve))
    curve <- lapply(curve, function(v)
      if (length(v) > count) v[seq_len(count)] else v)
  out <- .Call(C_korvath_distribution, what, values, curve, count, argument)
  if (is.character(out))
    stop(simpleError(out, call))
  .finish(out, x, values, call)
}

# The curve function of a tail and a scale, among names = c(lower tail,
# upper tail, log lower tail, log upper tail).
.tail_function <- function(names, lower.tail, log.p, call) {
  upper <- !.flag(lower.tail, "lower.tail", call)
  names[[1L + upper + 2L * .flag(log.p, "log.p", call)]]
}

djohnson <- function(x, gamma, delta, xi = 0, lambda = 1, type,
                     log = FALSE, fit = NULL) {
  call <- sys.call()
  values <- .as_values(x, "x", call)
  what <- if (.flag(log, "log", call)) "logpdf" else "pdf"
  .distribution(what, values, x, gamma, delta, xi, lambda, type, fit,
                c(!missing(delta), !missing(xi), !missing(lambda),
                  !missing(type)), call)
}

pjohnson <- function(q, gamma, delta, xi = 0, lambda = 1, type,
                     lower.tail = TRUE, log.p = FALSE, fit = NULL) {
  call <- sys.call()
  values <- .as_values(q, "q", call)
  what <- .tail_function(c("cdf", "sf", "logcdf", "logsf"), lower.tail,
                         log.p, call)
  .distribution(what, values, q, gamma, delta, xi, lambda, type, fit,
                c(!missing(delta), !missing(xi), !missing(lambda),
                  !missing(type)), call)
}

# Log probabilities go to the curve layer's quantiles of log probabilities
# (ppf_log, isf_log), which never form exp(p): exp(-800) underflows to 0,
# and exp(p) near 1 loses the digits of the other tail.
qjohnson <- function(p, gamma, delta, xi = 0, lambda = 1, type,
                     lower.tail = TRUE, log.p = FALSE, fit = NULL) {
  call <- sys.call()
  values <- .as_values(p, "p", call)
  what <- .tail_function(c("ppf", "isf", "ppf_log", "isf_log"), lower.tail,
                         log.p, call)
  .distribution(what, values, p, gamma, delta, xi, lambda, type, fit,
                c(!missing(delta), !missing(xi), !missing(lambda),
                  !missing(type)), call)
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

# The variates are drawn after the fit, or the type and the parameters'
# types, passed their checks.
rjohnson <- function(n, gamma, delta, xi = 0, lambda = 1, type, fit = NULL) {
  call <- sys.call()
  n <- as.double(.count(n, call))
  .distribution("sample_normal", NULL, NULL, gamma, delta, xi, lambda, type,
                fit, c(!missing(delta), !missing(xi), !missing(lambda),
                       !missing(type)), call, count = n)
}
