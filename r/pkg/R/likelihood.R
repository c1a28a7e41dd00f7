# SPDX-License-Identifier: MIT
# Likelihood fits from data, the choice of family, intervals for
# percentage points, the parametric bootstrap and the goodness of fit, with
# the methods of R's model objects (logLik, nobs, vcov, confint). Each
# computation is one call into the curve layer; this file checks the
# arguments and words what comes back.

# The percentage points whose intervals a fit reports by default: the
# 3-sigma tails (0.135 % and 99.865 %) and the median.
.default_points <- c(0.00135, 0.5, 0.99865)

.parameter_names <- c("gamma", "delta", "lambda", "xi")

# The likelihood fit's estimators, by the curve layer's codes 0, 1, 2.
.estimators <- c("maximum likelihood", "maximum product of spacings",
                 "toward a limit")

# The family, bounds and threshold of a likelihood fit, checked: the
# family code, the known range (lower, upper) and whether it is known.
.likelihood_arguments <- function(method, family, bounds, threshold, call,
                                  no_family, no_bounds, no_threshold) {
  out <- list(code = NA_real_, lower = NaN, upper = NaN, known = FALSE,
              known_bounds = NULL)
  if (!no_family && is.logical(family) && length(family) == 1L &&
      !is.na(family))
    stop(simpleError(paste(
      "family must be a family name; exact, once the third argument, is",
      "now given by name (exact = TRUE)"), call))
  if (method != "mle") {
    given <- c(family = !no_family, bounds = !no_bounds,
               threshold = !no_threshold)
    if (any(given))
      stop(simpleError(sprintf(
        "%s applies to the likelihood fit (method = \"mle\") only",
        names(given)[given][1]), call))
    return(out)
  }
  if (!no_bounds && !no_threshold)
    stop(simpleError(paste(
      "give bounds (an SB curve's range) or threshold (an SL curve's),",
      "not both"), call))
  if (no_family) {
    if (!no_bounds) family <- "SB"
    else if (!no_threshold) family <- "SL"
    else stop(simpleError(paste(
      "method = \"mle\" needs family: \"normal\", \"SL\", \"SU\" or \"SB\"",
      "(or method = \"auto\" to choose it)"), call))
  }
  if (length(family) != 1L || is.na(family))
    stop(simpleError("family must be one family name or code", call))
  code <- .family_codes(family, call)
  name <- .families()[code]
  if (!(name %in% c("normal", "SL", "SU", "SB")))
    stop(simpleError(sprintf(paste(
      "family %s: the likelihood fit takes \"normal\", \"SL\", \"SU\" and",
      "\"SB\""), name), call))
  out$code <- code
  if (!no_bounds) {
    if (!is.numeric(bounds) || length(bounds) != 2L || anyNA(bounds))
      stop(simpleError("bounds must be two numbers, c(lower, upper)", call))
    if (!(bounds[1] < bounds[2]))
      stop(simpleError(sprintf(
        "bounds = c(%s, %s): the lower bound must lie below the upper",
        format(bounds[1]), format(bounds[2])), call))
    if (name == "SB" && !all(is.finite(bounds)))
      stop(simpleError("bounds of an SB curve must be finite", call))
    if (name == "SL" && sum(is.finite(bounds)) != 1L)
      stop(simpleError(paste(
        "bounds of an SL curve: one finite end, its threshold, and -Inf or",
        "Inf (or give threshold)"), call))
    if (!(name %in% c("SB", "SL")))
      stop(simpleError(sprintf(
        "bounds apply to the SB and SL families, not %s", name), call))
    out$lower <- as.double(bounds[1])
    out$upper <- as.double(bounds[2])
  } else if (!no_threshold) {
    if (name != "SL")
      stop(simpleError(sprintf(
        "threshold applies to the SL family, not %s", name), call))
    if (!is.numeric(threshold) || length(threshold) != 1L ||
        !is.finite(threshold))
      stop(simpleError("threshold must be one finite number", call))
    out$lower <- as.double(threshold)
    out$upper <- Inf
  }
  out$known <- !no_bounds || !no_threshold
  if (out$known)
    out$known_bounds <- c(lower = out$lower, upper = out$upper)
  out
}

# The side of a known SL threshold, as the curve layer reads it: below the
# data (lambda +1) unless every value lies below it (lambda -1). Values on
# both sides are refused by the fit, which names the first.
.threshold_side <- function(a, data) {
  if (a$known && is.finite(a$lower) && identical(a$upper, Inf)) {
    range <- .Call(C_korvath_threshold_range, as.double(data),
                   as.double(a$lower))
    a$lower <- range[[1L]]
    a$upper <- range[[2L]]
    a$known_bounds <- c(lower = a$lower, upper = a$upper)
  }
  a
}

.own_gof <- function(ks, ad) {
  c(ks = ks, ad = ad, ks_pvalue = NA_real_, ad_pvalue = NA_real_)
}

# A johnson object from the list of a likelihood fit.
.likelihood_object <- function(r, kept, call) {
  r$fit$message <- .positions_from_one(r$fit$message, kept)
  fit <- .checked_fit(r$fit, c(mean = NA_real_, sd = NA_real_,
                               skew = NA_real_, kurt = NA_real_), FALSE, call)
  fit$count <- r$count
  fit$outside <- c(below = r$below, above = r$above)
  fit$log_likelihood <- r$log_likelihood
  fit$aic <- r$aic
  fit$bic <- r$bic
  fit$parameters <- r$parameters
  fit$estimator <- .estimators[r$estimator + 1L]
  fit$estimated <- stats::setNames(r$estimated, .parameter_names)
  fit$standard_errors <- stats::setNames(r$standard_error, .parameter_names)
  fit$vcov <- r$covariance
  dimnames(fit$vcov) <- list(.parameter_names, .parameter_names)
  # (the intervals use it: it holds where the covariance, in the data's
  # units squared, under- or overflows)
  fit$correlation <- r$correlation
  dimnames(fit$correlation) <- list(.parameter_names, .parameter_names)
  fit$gof <- .own_gof(r$ks, r$ad)
  # A fit by spacings or toward a limit says so: its message names why.
  if (r$estimator != 0L && nzchar(r$fit$message))
    warning(simpleWarning(r$fit$message, call))
  fit
}

.fit_likelihood <- function(data, a, kept, call) {
  a <- .threshold_side(a, data)
  r <- .Call(C_korvath_fit_mle, data, as.integer(a$code), a$lower, a$upper,
             a$known)
  if (is.character(r))
    stop(simpleError(r, call))
  fit <- .likelihood_object(r, kept, call)
  fit$known <- a$known_bounds
  fit
}

# The choice of family: the chosen likelihood fit with the table of every
# fit beside it.
.fit_auto <- function(data, criterion, kept, call) {
  r <- .Call(C_korvath_choose, data, if (criterion == "bic") 1L else 0L)
  if (is.character(r))
    stop(simpleError(r, call))
  if (r$status != .status_ok)
    stop(simpleError(.positions_from_one(r$message, kept), call))
  fit <- .likelihood_object(r$best, kept, call)
  t <- r$table
  method <- ifelse(t$method == 2L, "mle",
                   ifelse(t$method == 1L, "percentiles",
                          ifelse(t$exact == 1L, "moments, exact",
                                 "moments, core")))
  ok <- t$status == .status_ok | t$status == .status_substitute
  family <- ifelse(t$family >= 1L & t$family <= length(.families()),
                   .families()[pmax(1L, t$family)], NA_character_)
  fit$table <- data.frame(
    family = family, method = method,
    estimator = ifelse(t$estimator >= 0L, .estimators[t$estimator + 1L], ""),
    status = r$status_text, k = t$parameters,
    logLik = t$log_likelihood, AIC = t$aic, BIC = t$bic,
    KS = t$ks, AD = t$ad, below = t$below, above = t$above,
    gamma = t$gamma, delta = t$delta, lambda = t$lambda, xi = t$xi,
    stringsAsFactors = FALSE)
  fit$table$family[!ok] <- NA_character_
  fit$chosen <- r$chosen
  fit$criterion <- criterion
  fit
}

# bootstrap = or replicates =: 0 for none, else a whole number (the curve
# layer asks for at least 19).
.replicates <- function(value, name, call) {
  if (!is.numeric(value) || length(value) != 1L || !is.finite(value) ||
      value < 0 || value != floor(value) || value > 1e9)
    stop(simpleError(sprintf(
      "%s must be 0 or a whole number of resamples (999 is usual)", name),
      call))
  as.double(value)
}

# The seed of the bootstrap's streams: a whole number from 0 to 2^53, or,
# when none is given, one drawn from R's generator, so that set.seed()
# reproduces the result.
.seed <- function(seed, call) {
  if (is.null(seed))
    return(floor(stats::runif(1L) * 2^31))
  if (!is.numeric(seed) || length(seed) != 1L || !is.finite(seed) ||
      seed < 0 || seed != floor(seed) || seed > 2^53)
    stop(simpleError("seed must be a whole number from 0 to 2^53", call))
  as.double(seed)
}

# The fit's method as the curve layer's bootstrap reads it: c(method,
# exact, family, z, lower, upper).
.method_vector <- function(fit, call) {
  known <- if (is.null(fit$known)) c(NaN, NaN) else unname(fit$known)
  switch(if (is.null(fit$method)) "" else fit$method,
         moments = c(0, if (isTRUE(fit$exact)) 1 else 0, 0, 0, NaN, NaN),
         percentiles = c(1, 0, 0, fit$z, NaN, NaN),
         mle = c(2, 0, match(fit$family, .families()), 0, known),
         auto = c(2, 0, -1, 0, NaN, NaN),
         stop(simpleError(
           "the bootstrap needs a fit from data (johnson_fit_data)", call)))
}

# The parametric bootstrap of the fit to data: the p-values of its KS and
# AD statistics and percentile intervals for the percentage points p.
.bootstrap <- function(fit, data, replicates, seed, p, level, call) {
  seed <- .seed(seed, call)
  r <- .Call(C_korvath_bootstrap, data, .method_vector(fit, call),
             as.double(p), as.double(level), replicates, seed, 0)
  if (is.character(r))
    stop(simpleError(r, call))
  if (r$status != .status_ok)
    stop(simpleError(r$message, call))
  if (r$failed > 0)
    warning(simpleWarning(r$message, call))
  list(replicates = replicates, seed = seed, failed = r$failed,
       ks_pvalue = r$ks_pvalue, ad_pvalue = r$ad_pvalue, p = p,
       level = level, lower = r$lower, upper = r$upper)
}

.likelihood_only <- function(object, what, call) {
  if (is.null(object$log_likelihood))
    stop(simpleError(sprintf(paste(
      "%s needs a likelihood fit (johnson_fit_data with method = \"mle\"",
      "or \"auto\")"), what), call))
}

logLik.johnson <- function(object, ...) {
  .likelihood_only(object, "logLik", sys.call())
  structure(object$log_likelihood, df = object$parameters,
            nobs = object$count, class = "logLik")
}

nobs.johnson <- function(object, ...) {
  if (is.null(object$count))
    stop(simpleError(
      "nobs needs a fit from data (johnson_fit_data)", sys.call()))
  object$count
}

vcov.johnson <- function(object, ...) {
  .likelihood_only(object, "vcov", sys.call())
  object$vcov
}

# Intervals for the percentage points at p (by default) or, with parm, for
# the parameters (from their standard errors, estimate -/+ z se; a known
# parameter is its own interval). bootstrap > 0 gives the bootstrap's
# percentile intervals of the percentage points instead of the delta
# method's, for a fit by any method.
confint.johnson <- function(object, parm, level = 0.95,
                            p = c(0.00135, 0.5, 0.99865),
                            bootstrap = 0, seed, ...) {
  call <- sys.call()
  if (!is.numeric(level) || length(level) != 1L || !(level > 0 && level < 1))
    stop(simpleError("level must be one number between 0 and 1", call))
  ends <- sprintf("%s %%", format(100 * c(1 - level, 1 + level) / 2,
                                  trim = TRUE, digits = 3))
  if (!missing(parm)) {
    if (!missing(p) || bootstrap != 0)
      stop(simpleError(paste(
        "parm asks for the parameters' intervals; p and bootstrap are for",
        "those of the percentage points"), call))
    .likelihood_only(object, "confint for the parameters", call)
    if (is.numeric(parm)) parm <- .parameter_names[parm]
    if (!is.character(parm) || anyNA(parm) ||
        !all(parm %in% .parameter_names))
      stop(simpleError(
        "parm must name parameters: \"gamma\", \"delta\", \"lambda\", \"xi\"",
        call))
    est <- coef(object)[parm]
    se <- object$standard_errors[parm]
    z <- stats::qnorm((1 + level) / 2)
    out <- cbind(est - z * se, est + z * se)
    dimnames(out) <- list(parm, ends)
    attr(out, "method") <- sprintf(
      "parameters: estimate -/+ %.4g standard errors", z)
    return(out)
  }
  if (!is.numeric(p) || length(p) == 0L || anyNA(p) || any(p <= 0 | p >= 1))
    stop(simpleError("p must be probabilities strictly between 0 and 1", call))
  replicates <- .replicates(bootstrap, "bootstrap", call)
  if (replicates > 0) {
    if (is.null(object$data))
      stop(simpleError(
        "the bootstrap needs a fit from data (johnson_fit_data)", call))
    b <- .bootstrap(object, object$data, replicates,
                    if (missing(seed)) NULL else seed, p, level, call)
    out <- cbind(b$lower, b$upper)
    how <- sprintf("percentage points: parametric bootstrap, %d resamples",
                   as.integer(replicates))
  } else {
    if (!missing(seed))
      stop(simpleError("seed applies to the bootstrap (bootstrap > 0) only",
                       call))
    .likelihood_only(object, "confint by the delta method", call)
    if (object$estimator != .estimators[1])
      stop(simpleError(sprintf(paste(
        "the fit is by %s, which has no standard errors: use bootstrap =",
        "999 for intervals"), object$estimator), call))
    r <- .Call(C_korvath_intervals, .curve(object, call), object$estimated,
               object$standard_errors, object$vcov, object$correlation,
               as.double(p),
               as.double(level))
    if (is.character(r))
      stop(simpleError(r, call))
    out <- cbind(r$lower, r$upper)
    how <- "percentage points: delta method"
  }
  dimnames(out) <- list(sprintf("x(%s)", vapply(p, format, "", digits = 6)),
                        ends)
  attr(out, "method") <- how
  out
}

# ---- The goodness of fit of a curve to data ------------------------------

# fitted must be given: whether the curve was fitted to these data (then
# the statistics compare fits and have no p-value) or fixed in advance.
johnson_gof <- function(fit, x, fitted) {
  call <- sys.call()
  if (missing(fitted))
    stop(simpleError(paste(
      "fitted is missing: say whether the curve was fitted to these data",
      "(fitted = TRUE: the statistics without p-values; johnson_fit_data",
      "with bootstrap = 999 gives them) or fixed in advance (fitted =",
      "FALSE)"), call))
  fitted <- .flag(fitted, "fitted", call)
  if (missing(x))
    stop(simpleError("x is missing: the data to measure the curve against",
                     call))
  if (!is.numeric(x))
    stop(simpleError("x must be numeric", call))
  r <- .Call(C_korvath_gof, .curve(fit, call), as.double(x), fitted)
  if (is.character(r))
    stop(simpleError(.positions_from_one(r, seq_along(x)), call))
  structure(c(r, list(fitted = fitted, family = fit$family)),
            class = "johnson_gof")
}

print.johnson_gof <- function(x, ...) {
  cat(sprintf("Goodness of fit of the Johnson %s curve to %d values\n",
              x$family, as.integer(x$count)))
  if (x$fitted) {
    cat(sprintf("  Kolmogorov-Smirnov D = %.4g, Anderson-Darling A^2 = %.4g\n",
                x$ks, x$ad))
    cat(paste("  the curve was fitted to these data (fitted = TRUE): no",
              "p-value applies;\n  johnson_fit_data(x, bootstrap = 999)",
              "gives them by a parametric bootstrap\n"))
  } else {
    cat(sprintf("  Kolmogorov-Smirnov D = %.4g, p-value %.4g\n", x$ks,
                x$ks_pvalue))
    cat(sprintf("  Anderson-Darling A^2 = %.4g, p-value %.4g\n", x$ad,
                x$ad_pvalue))
    cat("  for a curve fixed in advance, not fitted to these data\n")
  }
  if (x$below + x$above > 0)
    cat(sprintf("  %d value%s beyond the curve's range\n",
                as.integer(x$below + x$above),
                if (x$below + x$above == 1) "" else "s"))
  invisible(x)
}

# ---- Printing --------------------------------------------------------------

# The lines of a fit from data after its parameters: the likelihood, the
# standard errors and the statistics of its own fit.
.print_data_fit <- function(x) {
  if (!is.null(x$log_likelihood)) {
    known <- if (is.null(x$known)) "" else sprintf(
      " with the range known (%s)",
      paste(format(x$known, digits = 7, trim = TRUE), collapse = " to "))
    cat(sprintf("fitted by %s to %d values%s\n", x$estimator,
                as.integer(x$count), known))
    cat(sprintf("  logLik %s (k = %d), AIC %s, BIC %s\n",
                format(x$log_likelihood, digits = 7), x$parameters,
                format(x$aic, digits = 7), format(x$bic, digits = 7)))
    se <- x$standard_errors[x$estimated]
    if (length(se) > 0L)
      cat(sprintf("  standard errors: %s\n", paste(
        names(se), format(se, digits = 4), sep = " ", collapse = ", ")))
  }
  # (The fits by moments and percentiles show their statistics when a
  # bootstrap gave them p-values; they carry them in gof always.)
  g <- x$gof
  if (!is.null(g) && (!is.null(x$log_likelihood) || !is.null(x$bootstrap))) {
    if (is.na(g[["ks_pvalue"]])) {
      cat(sprintf(paste("  KS D = %s, AD A^2 = %s (of the curve fitted to",
                        "these data; bootstrap = 999 gives p-values)\n"),
                  format(g[["ks"]], digits = 4), format(g[["ad"]], digits = 4)))
    } else {
      cat(sprintf(paste("  KS D = %s (p %s), AD A^2 = %s (p %s), by a",
                        "parametric bootstrap of %d resamples (seed %s)\n"),
                  format(g[["ks"]], digits = 4),
                  format(g[["ks_pvalue"]], digits = 3),
                  format(g[["ad"]], digits = 4),
                  format(g[["ad_pvalue"]], digits = 3),
                  as.integer(x$bootstrap$replicates),
                  format(x$bootstrap$seed, scientific = FALSE)))
    }
  }
  if (!is.null(x$table))
    .print_table(x)
}

# The choice of family: every fit side by side, the chosen one marked.
.print_table <- function(x) {
  t <- x$table
  shown <- data.frame(
    family = ifelse(is.na(t$family), "-", t$family),
    method = ifelse(t$method != "mle" | t$estimator == .estimators[1],
                    t$method,
                    ifelse(t$estimator == .estimators[2], "mle, by spacings",
                           "mle, toward a limit")),
    k = t$k,
    logLik = format(t$logLik, digits = 7),
    AIC = format(t$AIC, digits = 7), BIC = format(t$BIC, digits = 7),
    KS = format(t$KS, digits = 4), AD = format(t$AD, digits = 4),
    stringsAsFactors = FALSE)
  shown$chosen <- ifelse(seq_len(nrow(t)) == x$chosen, "*", "")
  failed <- is.na(t$family)
  if (any(failed))
    shown$chosen[failed] <- t$status[failed]
  cat(sprintf(paste("\nevery fit of the %d values; * the chosen curve, the",
                    "least %s among the likelihood fits:\n"),
              as.integer(x$count), toupper(x$criterion)))
  print(shown, row.names = FALSE, right = TRUE)
}
