# SPDX-License-Identifier: MIT
# The Anderson-Darling test of normality, the transformation to normality
# by a Johnson curve (Chou, Polansky and Mason) and process capability by
# the percentile method. Each computation is one call into the curve layer;
# this file checks the arguments, picks the curve a capability study rests
# on and words what comes back.

# ---- The test of normality -------------------------------------------------

# An "htest" object as nortest::ad.test gives, with the estimates of the
# mean and the sd and the modified statistic A* beside it.
johnson_normality <- function(x, na.rm = FALSE) {
  call <- sys.call()
  name <- deparse1(substitute(x))
  d <- .data_values(x, na.rm, call)
  r <- .Call(C_korvath_normality, d$data)
  if (is.character(r))
    stop(simpleError(.positions_from_one(r, d$kept), call))
  structure(list(statistic = c(A = r$ad), p.value = r$pvalue,
                 method = "Anderson-Darling normality test",
                 data.name = name,
                 estimate = c(mean = r$mean, sd = r$sd),
                 statistic_modified = c("A*" = r$ad_modified),
                 count = r$count, na_removed = d$removed),
            class = "htest")
}

# ---- The transformation to normality ---------------------------------------

# A johnson object from the curve vector c(family, gamma, delta, lambda, xi)
# of the curve layer; NULL for no curve (family -1).
.curve_object <- function(v) {
  if (!(v[1] >= 1))
    return(NULL)
  johnson_curve(v[1], v[2], v[3], v[4], v[5])
}

johnson_transform <- function(x, criterion = 0.10, z = c(0.25, 1.25, 0.01),
                              table = FALSE, na.rm = FALSE) {
  call <- sys.call()
  d <- .data_values(x, na.rm, call)
  # (0 means the default to the curve layer: refused here, where the
  # default is written out.)
  if (!is.numeric(criterion) || length(criterion) != 1L ||
      !isTRUE(criterion > 0 && criterion < 1))
    stop(simpleError(
      "criterion must be one p-value strictly between 0 and 1 (0.10 is usual)",
      call))
  if (!is.numeric(z) || length(z) != 3L || anyNA(z) || !isTRUE(z[1] > 0))
    stop(simpleError(paste(
      "z must be the grid c(from, to, step) with 0 < from <= to, 3 to <= 5",
      "and step > 0 (c(0.25, 1.25, 0.01) is usual)"), call))
  table <- .flag(table, "table", call)
  r <- .Call(C_korvath_transform, d$data, as.double(criterion), as.double(z),
             table)
  if (is.character(r))
    stop(simpleError(sub(" [(]0, 0, 0 for [^)]*[)]", "",
                         .positions_from_one(r, d$kept)), call))
  curve <- .curve_object(r$curve)
  if (!is.null(curve))
    curve$call <- NULL
  out <- list(curve = curve, z = r$z, criterion = r$criterion,
              ad_before = r$ad_before, p_before = r$p_before,
              ad_after = r$ad_after, p_after = r$p_after,
              adequate = r$adequate, needed = r$needed,
              candidates = r$candidates, valid = r$valid,
              message = r$message, count = length(d$data),
              na_removed = d$removed, data = d$data, call = match.call())
  if (table) {
    t <- r$table
    families <- .families()
    out$table <- data.frame(
      z = t$z,
      family = ifelse(!is.na(t$family) & t$family >= 1L,
                      families[pmax(1L, t$family)], NA_character_),
      gamma = t$gamma, delta = t$delta, lambda = t$lambda, xi = t$xi,
      valid = t$valid, status = t$status_text, AD = t$ad, p.value = t$pvalue,
      stringsAsFactors = FALSE)
  }
  structure(out, class = "johnson_transform")
}

# The normal scores of newdata (by default the data transformed) under the
# transformation's curve: the transformed values.
predict.johnson_transform <- function(object, newdata, ...) {
  call <- sys.call()
  if (is.null(object$curve))
    stop(simpleError(paste(
      "no transformation: every candidate put a bound of its curve inside",
      "the data"), call))
  if (missing(newdata))
    newdata <- object$data
  values <- .as_values(newdata, "newdata", call)
  out <- .apply_curve("normal_score", values, object$curve, call)
  if (!is.null(dim(newdata))) {
    dim(out) <- dim(newdata)
    dimnames(out) <- dimnames(newdata)
  } else {
    names(out) <- names(newdata)
  }
  out
}

# "SU: gamma 0.5, delta 2, lambda 1, xi 3", the curve in one line.
.curve_line <- function(curve) {
  p <- .format_parameters(coef(curve), curve$family, .curve_sd(curve))
  sprintf("Johnson %s curve: %s", curve$family,
          paste(names(p), p, collapse = ", "))
}

.p_text <- function(p) format(p, digits = 3)

print.johnson_transform <- function(x, ...) {
  cat("Transformation to normality by a Johnson curve\n",
      " (Chou-Polansky-Mason search, Anderson-Darling test)\n", sep = "")
  cat(sprintf("  %d values%s: A^2 = %s, p = %s before\n",
              as.integer(x$count),
              if (x$na_removed > 0) sprintf(" (%d NA removed)",
                                            as.integer(x$na_removed)) else "",
              format(x$ad_before, digits = 4), .p_text(x$p_before)))
  if (is.null(x$curve)) {
    cat(sprintf("  none of the %d grid points gave a valid curve\n",
                as.integer(x$candidates)))
  } else {
    cat(sprintf("  %s\n", .curve_line(x$curve)))
    cat(sprintf(paste("  chosen at z = %s (the largest p of %d valid",
                      "candidates among %d grid points)\n"),
                format(x$z, digits = 4), as.integer(x$valid),
                as.integer(x$candidates)))
    cat(sprintf("  after: A^2 = %s, p = %s; criterion %s: %s\n",
                format(x$ad_after, digits = 4), .p_text(x$p_after),
                format(x$criterion),
                if (x$adequate) "adequate" else "not adequate"))
  }
  if (!x$needed)
    cat("  (the data pass the test themselves: no transformation needed)\n")
  else if (nzchar(x$message))
    cat(strwrap(x$message, width = 76, indent = 2, exdent = 4), sep = "\n")
  if (!is.null(x$table))
    cat(sprintf("  the table of the %d candidates: $table\n",
                nrow(x$table)))
  invisible(x)
}

# A normal probability plot of v (as qqnorm), its line of a normal sample
# (qqline) or the line of standard normal scores (identity).
.probability_plot <- function(v, main, ylab, identity) {
  stats::qqnorm(v, main = main, ylab = ylab,
                xlab = "standard normal quantile", pch = 1, cex = 0.6)
  if (identity) graphics::abline(0, 1, lwd = 2)
  else stats::qqline(v, lwd = 2)
}

# Normal probability plots of the data before and after the transformation,
# side by side, each with its p-value.
plot.johnson_transform <- function(x, ...) {
  panels <- if (is.null(x$curve)) 1L else 2L
  if (panels == 2L && all(graphics::par("mfrow") == 1L)) {
    old <- graphics::par(mfrow = c(1L, 2L))
    on.exit(graphics::par(old))
  }
  .probability_plot(x$data, sprintf("Before: Anderson-Darling p = %s",
                                    .p_text(x$p_before)),
                    "data", FALSE)
  if (panels == 2L) {
    .probability_plot(predict(x), sprintf(
      "After (%s, z = %s): p = %s", x$curve$family, format(x$z, digits = 3),
      .p_text(x$p_after)), "transformed data (normal scores)", TRUE)
    if (!x$adequate)
      graphics::mtext(sprintf("not adequate: p below the criterion %s",
                              format(x$criterion)),
                      side = 3, line = 0.2, cex = 0.8, col = "red")
  }
  invisible(x)
}

# ---- Process capability ----------------------------------------------------

.limit <- function(value, name, call) {
  if (is.null(value) || length(value) != 1L ||
      !(is.numeric(value) || (is.logical(value) && is.na(value))))
    stop(simpleError(sprintf("%s must be one number, or NA for none", name),
                     call))
  if (is.na(value)) NaN else as.double(value)
}

# The curve of a capability study and why: the transformation's curve,
# or, where it finds no adequate one, the likelihood fit of the family of
# least AIC; a fit by the method named; or the fitted object given.
.capability_curve <- function(curve, data, criterion, fit_arguments, call) {
  if (inherits(curve, "johnson"))
    return(list(fit = curve, why = sprintf("the curve given (%s)",
      if (is.null(curve$method)) "fitted by moments" else
        switch(curve$method, parameters = "from known parameters",
               mle = "maximum likelihood", auto = "the choice of family",
               sprintf("fitted by %s", curve$method)))))
  if (!is.null(curve) && (!is.character(curve) || length(curve) != 1L ||
      !(curve %in% c("normal", "transform", "auto", "mle", "moments",
                     "percentiles"))))
    stop(simpleError(paste(
      "curve must be NULL (the rule), \"normal\", \"transform\", \"auto\",",
      "\"mle\", \"moments\", \"percentiles\" or a johnson object"), call))
  if (!is.null(curve) && curve %in% c("auto", "mle", "moments",
                                      "percentiles")) {
    fit <- do.call(johnson_fit_data, c(list(data, method = curve),
                                       fit_arguments))
    why <- switch(curve,
                  mle = sprintf("the maximum-likelihood fit of the %s family",
                                fit$family),
                  auto = "the likelihood fit of the family of least AIC",
                  moments = "the fit by the sample moments",
                  percentiles = "the fit by four sample percentiles")
    return(list(fit = fit, why = why, method = .method_vector(fit, call)))
  }
  if (length(fit_arguments) > 0L) {
    name <- names(fit_arguments)[1]
    if (is.null(name) || !nzchar(name))
      name <- "an unnamed argument"
    stop(simpleError(sprintf(
      "%s applies to the fits (curve = \"mle\", \"auto\", ...), not to %s",
      name, "the normal curve or the transformation"), call))
  }
  # The normal curve of the data's mean and sd (divisor n - 1), as the
  # textbook indices rate data that pass the normality test.
  normal_fit <- function(why) {
    t <- johnson_normality(data)
    list(fit = johnson_fit(t$estimate[["mean"]], t$estimate[["sd"]], 0, 3),
         why = why,
         method = c(2, 0, match("normal", .families()), 0, NaN, NaN))
  }
  if (identical(curve, "normal"))
    return(normal_fit("the normal curve with the data's mean and sd (n - 1)"))
  tr <- tryCatch(johnson_transform(data, criterion),
                 error = function(e) stop(simpleError(paste0(
                   conditionMessage(e), " (curve = \"moments\" fits a curve ",
                   "to fewer values)"), call)))
  if (identical(curve, "transform")) {
    if (is.null(tr$curve))
      stop(simpleError(paste(
        "curve = \"transform\": no candidate of the search gave a curve"),
        call))
    if (!tr$adequate)
      warning(simpleWarning(sprintf(paste(
        "curve = \"transform\": the transformation is not adequate (p = %s",
        "below %s)"), .p_text(tr$p_after), format(tr$criterion)), call))
  } else if (!tr$needed) {
    out <- normal_fit(sprintf(paste(
      "the normal curve with the data's mean and sd (n - 1), as the data",
      "pass the normality test (Anderson-Darling p = %s)"),
      .p_text(tr$p_before)))
    out$transformation <- tr
    return(out)
  }
  if (identical(curve, "transform") || tr$adequate)
    return(list(fit = tr$curve, transformation = tr,
                method = c(3, 0, -1, 0, NaN, NaN), why = sprintf(paste(
      "the transformation to normality (z = %s; Anderson-Darling p = %s",
      "after, %s before)"), format(tr$z, digits = 3), .p_text(tr$p_after),
      .p_text(tr$p_before))))
  fit <- johnson_fit_data(data, method = "auto")
  list(fit = fit, transformation = tr, method = c(2, 0, -1, 0, NaN, NaN),
       why = sprintf(paste(
    "the likelihood fit of the family of least AIC, as no transformation",
    "is adequate (%s)"), if (is.null(tr$curve)) "no valid candidate" else
      sprintf("best p = %s < %s", .p_text(tr$p_after),
              format(tr$criterion))))
}

johnson_capability <- function(x, lsl = NA, usl = NA, target = NA,
                               curve = NULL,
                               criterion = 0.10, level = 0.95,
                               na.rm = FALSE, bootstrap = 0, seed = NULL,
                               ...) {
  call <- sys.call()
  d <- .data_values(x, na.rm, call)
  limits <- c(.limit(lsl, "lsl", call), .limit(usl, "usl", call),
              .limit(target, "target", call))
  if (!is.numeric(level) || length(level) != 1L ||
      !isTRUE(level > 0 && level < 1))
    stop(simpleError("level must be one number between 0 and 1", call))
  if (is.nan(limits[1]) && is.nan(limits[2]))
    stop(simpleError(
      "lsl and usl are both missing: capability needs one of them", call))
  chosen <- .capability_curve(curve, d$data, criterion, list(...), call)
  fit <- chosen$fit
  r <- .Call(C_korvath_capability, .curve(fit, call), d$data, limits)
  if (is.character(r))
    stop(simpleError(.positions_from_one(r, d$kept), call))
  if (nzchar(r$message))
    warning(simpleWarning(r$message, call))
  # (An index that needs a missing limit is NA.)
  indices <- rbind(
    percentiles = c(Pp = r$pp, Ppk = r$ppk, Ppl = r$ppl, Ppu = r$ppu,
                    Ppm = r$ppm),
    transformed = c(Pp = r$t_pp, Ppk = r$t_ppk, Ppl = r$t_ppl, Ppu = r$t_ppu,
                    Ppm = NA_real_))
  indices[is.nan(indices)] <- NA_real_
  ppm <- rbind(expected = c(below = r$ppm_below, above = r$ppm_above,
                            outside = r$ppm_outside),
               observed = c(below = r$observed_below,
                            above = r$observed_above,
                            outside = r$observed_outside))
  points <- c("0.135 %" = r$x_lower, "50 %" = r$x_median,
              "99.865 %" = r$x_upper)
  # The indices rest on the three percentage points: a likelihood fit gives
  # their intervals (the delta method); the indices get none.
  intervals <- NULL
  index_intervals <- NULL
  if (!is.null(fit$log_likelihood) &&
      identical(fit$estimator, .estimators[1])) {
    ends <- confint.johnson(fit, p = stats::pnorm(c(-3, 0, 3)), level = level)
    intervals <- cbind(estimate = points, ends)
    attr(intervals, "method") <- attr(ends, "method")
    # The indices' own intervals, by the delta method of the same fit.
    r2 <- .Call(C_korvath_index_intervals, .curve(fit, call), fit$estimated,
                fit$standard_errors, fit$vcov, fit$correlation, limits,
                as.double(level))
    if (!is.character(r2)) {
      index_intervals <- cbind(lower = r2$lower, upper = r2$upper)
      rownames(index_intervals) <- c("Pp", "Ppk", "Ppl", "Ppu", "Ppm")
      index_intervals <- index_intervals[!is.nan(r2$estimate), ,
                                         drop = FALSE]
    }
  }
  # --- or, by the parametric bootstrap of the way the curve was found, for
  # any curve chosen by name (the transformation's too).
  if (!is.numeric(bootstrap) || length(bootstrap) != 1L ||
      !isTRUE(bootstrap == 0 || (bootstrap >= 19 && bootstrap == round(bootstrap))))
    stop(simpleError(
      "bootstrap must be 0 or a whole number of resamples, at least 19",
      call))
  if (bootstrap > 0) {
    if (is.null(chosen$method))
      stop(simpleError(paste(
        "bootstrap refits the curve as it was found: it takes curve =",
        "NULL, \"normal\", \"transform\", \"auto\", \"mle\",",
        "\"moments\" or \"percentiles\""), call))
    b <- .Call(C_korvath_bootstrap_capability, d$data, chosen$method, limits,
               as.double(level), as.double(bootstrap),
               .seed(seed, call), 0)
    if (is.character(b))
      stop(simpleError(b, call))
    if (b$status != .status_ok)
      stop(simpleError(b$message, call))
    if (b$failed > 0)
      warning(simpleWarning(b$message, call))
    index_intervals <- cbind(lower = b$lower, upper = b$upper)
    rownames(index_intervals) <- c("Pp", "Ppk", "Ppl", "Ppu", "Ppm")
    index_intervals <- index_intervals[!is.nan(b$lower), , drop = FALSE]
    attr(index_intervals, "method") <- sprintf(
      "parametric bootstrap, %d resamples", as.integer(bootstrap))
  }
  structure(list(
    lsl = r$lsl, usl = r$usl, target = r$target, indices = indices,
    ppm = ppm, points = points, intervals = intervals,
    index_intervals = index_intervals, level = level,
    scores = c(lsl = r$z_lsl, usl = r$z_usl, mean = r$score_mean,
               sd = r$score_sd),
    curve = fit, why = chosen$why, transformation = chosen$transformation,
    count = r$count, na_removed = d$removed, message = r$message,
    data = d$data, call = match.call()), class = "johnson_capability")
}

print.johnson_capability <- function(x, digits = 4, ...) {
  given <- c(lsl = x$lsl, usl = x$usl, target = x$target)
  given <- given[!is.nan(given)]
  cat(sprintf("Process capability of %d values%s, %s\n",
              as.integer(x$count),
              if (x$na_removed > 0) sprintf(" (%d NA removed)",
                                            as.integer(x$na_removed)) else "",
              paste(names(given), vapply(given, format, "", digits = 7),
                    collapse = ", ")))
  cat(sprintf("  %s\n", .curve_line(x$curve)))
  cat(strwrap(x$why, width = 76, indent = 2, exdent = 4), sep = "\n")
  cat("\nPercentage points of the curve:\n")
  print(x$points, digits = 7)
  if (!is.null(x$intervals)) {
    cat(sprintf(paste("with %s %% intervals by the delta method of the",
                      "likelihood fit (the indices rest on these points):\n"),
                format(100 * x$level)))
    print(structure(x$intervals, method = NULL), digits = 7)
  }
  if (!is.null(x$index_intervals)) {
    how <- attr(x$index_intervals, "method")
    cat(sprintf("\n%s %% intervals of the percentile method's indices (%s):\n",
                format(100 * x$level),
                if (is.null(how)) "the delta method of the likelihood fit"
                else how))
    print(structure(x$index_intervals, method = NULL), digits = digits)
  }
  cat("\nIndices (percentile method; the normal formulas on the transformed",
      "scale):\n")
  print(x$indices, digits = digits, na.print = "-")
  cat("\nNonconforming, parts per million:\n")
  print(x$ppm, digits = digits)
  if (nzchar(x$message))
    cat(sprintf("\n%s\n", x$message))
  invisible(x)
}

# The histogram of the data with the curve's density, the lower and upper
# specification limits (red, dashed) and the target (blue, dotted) marked
# and named.
plot.johnson_capability <- function(x, n = 301, main = NULL, xlab = "x",
                                    ...) {
  call <- sys.call()
  if (is.null(main))
    main <- sprintf("Capability: Johnson %s curve, Ppk = %s", x$curve$family,
                    format(x$indices["percentiles", "Ppk"], digits = 3))
  marks <- c(LSL = x$lsl, USL = x$usl, target = x$target)
  marks <- marks[!is.nan(marks)]
  ends <- qjohnson(c(0.001, 0.999), x$curve)
  span <- diff(range(ends, x$data, marks))
  xlim <- range(ends, x$data, marks) + c(-0.04, 0.04) * span
  .plot_density(x$curve, x$data, n, xlim, main, xlab, call, ...)
  colour <- ifelse(names(marks) == "target", "blue", "red")
  graphics::abline(v = marks, col = colour,
                   lty = ifelse(names(marks) == "target", 3, 2), lwd = 2)
  graphics::mtext(names(marks), side = 3, at = marks, line = 0.1, cex = 0.8,
                  col = colour)
  invisible(x)
}
