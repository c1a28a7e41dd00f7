# SPDX-License-Identifier: MIT
# Fitting a Johnson curve by moments, and the "johnson" object.
#
# Every computation is a call into the compiled curve layer: this file checks
# the arguments, converts them to doubles, makes one .Call and words what
# comes back as R errors and warnings.

# The family names, in the order of the library's family codes, as the
# curve layer gives them: read once, when the package is loaded.
.state <- new.env(parent = emptyenv())
.onLoad <- function(libname, pkgname) {
  .state$families <- .Call(C_korvath_family_names)
}
.families <- function() .state$families

# Status codes of the curve layer that come with a curve.
.status_ok <- 0L
.status_substitute <- 1L

.single_number <- function(value, name, call) {
  if (!(is.numeric(value) || is.logical(value)) || length(value) != 1L)
    stop(simpleError(sprintf("%s must be a single number", name), call))
  if (is.na(value) && !is.nan(value))
    stop(simpleError(sprintf("%s is NA", name), call))
  as.double(value)
}

# A johnson object from the list the fit entry point returns. The family's
# code is kept beside its name, for the calls into the curve layer.
.new_johnson <- function(r, requested, exact, call) {
  structure(list(family = .families()[r$family],
                 family_code = as.integer(r$family),
                 gamma = r$gamma, delta = r$delta,
                 lambda = r$lambda, xi = r$xi,
                 fault = r$fault, message = r$message,
                 status = r$status, core_fault = r$core_fault,
                 requested = requested, exact = exact,
                 converged = r$converged, iterations = r$iterations,
                 max_error = r$max_error, call = call),
            class = "johnson")
}

# Raises the fault of a fit as an error, or a substitute fit and an exact fit
# that did not converge as a warning; returns the johnson object otherwise.
.checked_fit <- function(r, requested, exact, call) {
  if (is.character(r))
    stop(simpleError(r, call))
  text <- if (nzchar(r$message)) r$message else r$fault
  if (r$status != .status_ok && r$status != .status_substitute)
    stop(simpleError(text, call))
  fit <- .new_johnson(r, requested, exact, call)
  if (r$status == .status_substitute)
    warning(simpleWarning(text, call))
  if (exact && !isTRUE(r$converged))
    warning(simpleWarning(sprintf(
      "the exact fit did not converge: largest moment error %.3g",
      r$max_error), call))
  fit
}

# The exact fit by default; exact = FALSE is the core's fit, whose skewness
# and kurtosis can miss the request. Without kurt there is only the core's
# three-moment fit, which an explicit exact = TRUE refuses.
johnson_fit <- function(mean, sd, skew, kurt, exact = TRUE) {
  call <- sys.call()
  three <- missing(kurt) || is.null(kurt)
  m <- .single_number(mean, "mean", call)
  s <- .single_number(sd, "sd", call)
  k <- .single_number(skew, "skew", call)
  b <- if (three) NULL else .single_number(kurt, "kurt", call)
  if (!is.logical(exact) || length(exact) != 1L || is.na(exact))
    stop(simpleError("exact must be TRUE or FALSE", call))
  if (three) {
    if (exact && !missing(exact))
      stop(simpleError("the exact fit needs kurt (beta2)", call))
    exact <- FALSE
  }
  r <- .Call(C_korvath_fit, m, s, k, b, exact)
  requested <- c(mean = m, sd = s, skew = k,
                 kurt = if (three) NA_real_ else b)
  fit <- .checked_fit(r, requested, exact, call)
  fit$call <- match.call()
  fit
}

# A curve from known parameters, checked by the curve layer: the "johnson"
# object of the fits, with no moments requested.
johnson_curve <- function(type, gamma, delta, lambda = 1, xi = 0) {
  call <- sys.call()
  if (missing(type))
    .missing_type(call)
  if (length(type) != 1L)
    stop(simpleError("type must be a single family name or code", call))
  code <- .family_codes(type, call)
  if (is.na(code))
    stop(simpleError("type is NA", call))
  if (missing(gamma) && .families()[code] == "two-point")
    gamma <- 0  # unused by a two-point curve
  if (missing(gamma) || missing(delta))
    stop(simpleError("johnson_curve needs gamma and delta", call))
  p <- c(gamma = .single_number(gamma, "gamma", call),
         delta = .single_number(delta, "delta", call),
         lambda = .single_number(lambda, "lambda", call),
         xi = .single_number(xi, "xi", call))
  reason <- .Call(C_korvath_check, c(code, p[["gamma"]], p[["delta"]],
                                     p[["lambda"]], p[["xi"]]))
  if (nzchar(reason))
    stop(simpleError(reason, call))
  r <- list(family = code, gamma = p[["gamma"]], delta = p[["delta"]],
            lambda = p[["lambda"]], xi = p[["xi"]], fault = "no fault",
            message = "", status = .status_ok, core_fault = NA_integer_,
            converged = NA, iterations = NA_integer_, max_error = NA_real_)
  fit <- .new_johnson(r, c(mean = NA_real_, sd = NA_real_, skew = NA_real_,
                           kurt = NA_real_), FALSE, match.call())
  fit$method <- "parameters"
  fit
}

# The curve vector the entry points read: c(family, gamma, delta, lambda, xi).
# The family is the code kept in the object, or, for an object saved before
# the code was kept or one whose family was changed by hand, the code of its
# name (0, no family, for a name of none: the curve layer words it).
.curve <- function(fit, call) {
  if (!inherits(fit, "johnson"))
    stop(simpleError("fit must be a johnson object (from johnson_fit)", call))
  # (.subset2: the fields without the dispatch of $ on a classed object,
  # which takes longer than the curve layer's call on a value.)
  code <- .subset2(fit, "family_code")
  family <- .subset2(fit, "family")
  if (is.null(code) || !identical(.families()[code], family)) {
    code <- match(family, .families())
    if (!isTRUE(code >= 1L))
      code <- 0
  }
  as.double(c(code, .subset2(fit, "gamma"), .subset2(fit, "delta"),
              .subset2(fit, "lambda"), .subset2(fit, "xi")))
}

coef.johnson <- function(object, ...) {
  c(gamma = object$gamma, delta = object$delta,
    lambda = object$lambda, xi = object$xi)
}

# ---- Printing -------------------------------------------------------------
# A location (the mean, xi, a quantile) far from 0 against the curve's spread
# (1e9 with sd 1e-3) needs more than the usual seven significant digits to be
# told from its neighbours: it gets as many as show it to seven significant
# digits of the spread, up to the 17 that name a double exactly. Other numbers
# get seven.

# The significant digits that show each of the locations v to `digits`
# significant digits of spread (a spread of 0: 15, the digits that every
# decimal of up to 15 digits keeps through a double).
.location_digits <- function(v, spread, digits = 7L) {
  d <- rep(digits, length(v))
  big <- is.finite(v) & v != 0
  if (isTRUE(spread == 0)) {
    d[big] <- 15L
  } else if (isTRUE(is.finite(spread) && spread > 0)) {
    d[big] <- digits + pmax(0, floor(log10(abs(v[big]))) -
                                 floor(log10(spread)))
  }
  as.integer(pmin(d, 17L))
}

# Each value with its own number of significant digits; a location that
# needs more than `digits` of them is written out in fixed notation (not
# 1e+09) while it has at most 15 digits before the point.
.format_each <- function(v, d, digits = 7L) {
  vapply(seq_along(v), function(i) {
    fixed <- d[i] > digits && is.finite(v[i]) && abs(v[i]) < 1e15 &&
      abs(v[i]) >= 1e-4
    format(v[i], digits = d[i], scientific = if (fixed) FALSE else NA)
  }, "")
}

# The strings padded on the left so that their decimal points (or the ends
# of their integer parts) line up.
.align_points <- function(s) {
  point <- regexpr("[.e]", s)
  whole <- ifelse(point > 0, point - 1L, nchar(s))
  pad <- strrep(" ", max(whole) - whole)
  paste0(pad, s)
}

# The curve's standard deviation, NA where the curve layer gives none.
.curve_sd <- function(fit) {
  m <- tryCatch(.Call(C_korvath_moments, .curve(fit, NULL)),
                error = function(e) NULL)
  if (is.numeric(m)) m[2] else NA_real_
}

# The parameters, the locations among them (xi, and lambda for a two-point
# curve) to the digits of the spread.
.format_parameters <- function(p, family, spread) {
  location <- names(p) == "xi" | (names(p) == "lambda" & family == "two-point")
  d <- rep(7L, length(p))
  d[location] <- .location_digits(p[location], spread)
  stats::setNames(.format_each(unname(p), d), names(p))
}

# "mean 10, sd 2, ...": the named values, those named in location to the
# digits of the spread, the others to six digits.
.format_moments <- function(v, location, spread) {
  d <- rep(6L, length(v))
  d[location] <- .location_digits(v[location], spread, 6L)
  paste(names(v), .format_each(unname(v), d, 6L), collapse = ", ")
}

print.johnson <- function(x, ...) {
  cat(sprintf("Johnson %s curve\n", x$family))
  spread <- .curve_sd(x)
  p <- .format_parameters(coef(x), x$family, spread)
  cat(paste(sprintf("  %-6s %s", names(p), .align_points(p)),
            collapse = "\n"), "\n", sep = "")
  if (identical(x$method, "parameters")) {
    cat("from known parameters\n")
  } else if (isTRUE(x$method %in% c("mle", "auto"))) {
    # The likelihood's lines come below.
  } else if (identical(x$method, "percentiles")) {
    q <- x$quantiles
    cat(sprintf("fitted by percentiles to %s of %d values\n",
                .format_moments(q, rep(TRUE, length(q)), spread),
                as.integer(x$count)))
  } else {
    req <- x$requested
    if (is.na(req[["kurt"]])) req <- req[1:3]
    cat(sprintf("fitted to %s%s%s\n",
                if (is.null(x$method)) "" else "the sample moments ",
                .format_moments(req, names(req) == "mean", req[["sd"]]),
                if (x$exact) " (exact fit)" else ""))
  }
  if (isTRUE(x$na_removed > 0))
    cat(sprintf("%d NA or NaN value%s removed (na.rm = TRUE)\n",
                as.integer(x$na_removed), if (x$na_removed == 1) "" else "s"))
  if (x$status != .status_ok)
    cat(sprintf("fault: %s\n", if (nzchar(x$message)) x$message else x$fault))
  if (!is.null(x$count))
    .print_data_fit(x)
  invisible(x)
}

summary.johnson <- function(object, ...) {
  call <- sys.call()
  m <- .Call(C_korvath_moments, .curve(object, call))
  if (is.character(m))
    stop(simpleError(m, call))
  moments <- cbind(requested = unname(object$requested), curve = m)
  rownames(moments) <- c("mean", "sd", "skew", "kurt")
  structure(list(family = object$family, coefficients = coef(object),
                 moments = moments, fault = object$fault,
                 message = object$message, exact = object$exact,
                 converged = object$converged,
                 iterations = object$iterations,
                 max_error = object$max_error),
            class = "summary.johnson")
}

print.summary.johnson <- function(x, ...) {
  cat(sprintf("Johnson %s curve\n\nParameters:\n", x$family))
  moments <- x$moments
  spread <- moments["sd", "curve"]
  print(noquote(.format_parameters(x$coefficients, x$family, spread)),
        right = TRUE)
  # Each moment's two values formatted together, the mean to the digits of
  # the spread, so that requested and curve can be compared digit by digit.
  shown <- t(vapply(rownames(moments), function(name) {
    v <- moments[name, ]
    d <- if (name == "mean") max(.location_digits(v, spread)) else 7L
    format(v, digits = d,
           scientific = if (d > 7L && all(abs(v) < 1e15, na.rm = TRUE))
             FALSE else NA)
  }, c(requested = "", curve = "")))
  # A curve from known parameters has no requested moments.
  if (all(is.na(moments[, "requested"])))
    shown <- shown[, "curve", drop = FALSE]
  cat("\nMoments:\n")
  print(noquote(shown), right = TRUE)
  cat(sprintf("\nfault: %s\n", if (nzchar(x$message)) x$message else x$fault))
  if (x$exact)
    cat(sprintf("exact fit: %s after %d Newton steps, largest moment error %.3g\n",
                if (isTRUE(x$converged)) "converged" else "not converged",
                x$iterations, x$max_error))
  invisible(x)
}

# ---- Plotting -------------------------------------------------------------
# Data far from 0 against their spread (1e9 + noise) give axis labels that
# all read 1e+09. There the x axis is labelled with the distances from a
# round reference value near the middle, named in the axis title
# ("x - 1000000000"); the plot's coordinates stay those of the data, so that
# points, lines and abline() added later land where they should.

# NULL when R's own labels of the range r tell its ticks apart, else the
# reference value and its text.
.offset_axis <- function(r) {
  r <- range(r, finite = TRUE)
  span <- r[2] - r[1]
  if (!is.finite(span) || span <= 0)
    return(NULL)
  unit <- 10^ceiling(log10(span))
  ref <- round((r[1] + span / 2) / unit) * unit
  if (ref == 0)
    return(NULL)
  text <- format(ref, digits = 15, scientific = abs(ref) >= 1e15)
  ref <- as.numeric(text)
  step <- diff(pretty(r - ref))[1]
  # The significant digits that a label at the far end needs for one step.
  if (floor(log10(max(abs(r)))) - floor(log10(step)) + 1 <= 6)
    return(NULL)
  list(ref = ref, text = text)
}

# The x axis of the plot just drawn, labelled in distances from axis$ref.
.draw_offset_axis <- function(axis) {
  usr <- graphics::par("usr")[1:2]
  ticks <- pretty(usr - axis$ref)
  at <- axis$ref + ticks
  inside <- at >= usr[1] & at <= usr[2]
  graphics::axis(1, at = at[inside], labels = format(ticks[inside]))
}

# The number of histogram classes: Sturges' for near-normal data, the
# Freedman-Diaconis rule where it asks for more (skewed or long-tailed data,
# whose bulk Sturges' few classes would lump into one or two), at most 100.
.classes <- function(data) {
  fd <- tryCatch(grDevices::nclass.FD(data), error = function(e) 1L)
  as.integer(min(100, max(grDevices::nclass.Sturges(data),
                          if (is.finite(fd)) fd else 1)))
}

# The histogram (not drawn) of the data: breaks at pretty values, or where
# the data lie far from 0 (far is an .offset_axis) at pretty distances from
# its reference value, R's own breaks losing the spread there.
.histogram <- function(data, far) {
  classes <- .classes(data)
  if (is.null(far))
    return(graphics::hist(data, breaks = classes, plot = FALSE))
  breaks <- unique(far$ref + pretty(range(data) - far$ref, classes,
                                    min.n = 1))
  breaks[1] <- min(breaks[1], min(data))
  breaks[length(breaks)] <- max(breaks[length(breaks)], max(data))
  breaks <- unique(breaks)
  if (length(breaks) < 2L)
    return(graphics::hist(data, plot = FALSE))
  graphics::hist(data, breaks = breaks, plot = FALSE)
}

# The axis title for distances from ref.
.offset_title <- function(xlab, axis) {
  if (axis$ref < 0)
    sprintf("%s + %s", xlab, sub("^-", "", axis$text))
  else sprintf("%s - %s", xlab, axis$text)
}

# The density (or the masses of a two-point curve), over a histogram of
# data when there are data.
.plot_density <- function(x, data, n, xlim, main, xlab, call, ...) {
  two_point <- x$family == "two-point"
  if (length(data) == 0L)
    data <- NULL
  curve_range <- if (two_point) c(x$xi, x$lambda)
                 else qjohnson(c(0.001, 0.999), x)
  # Far from 0, R's own histogram breaks (pretty() of the data's range)
  # lose the data's spread; they are taken from the distances to the
  # reference value then.
  far <- .offset_axis(range(curve_range, data, finite = TRUE))
  h <- if (is.null(data)) NULL else .histogram(data, far)
  if (is.null(xlim))
    xlim <- range(curve_range, h$breaks, finite = TRUE)
  if (!two_point && xlim[1] == xlim[2])
    warning(simpleWarning(sprintf(paste(
      "the curve's spread is below the spacing of doubles at %s:",
      "its density cannot be drawn"), format(xlim[1], digits = 17)),
      call))
  # The x axis in distances from a reference value where R's labels would
  # not tell the ticks apart, unless the caller asked for no axes.
  dots <- list(...)
  axis_wanted <- !isFALSE(dots$axes) && !identical(dots$xaxt, "n")
  axis <- if (axis_wanted) .offset_axis(xlim) else NULL
  if (!is.null(axis)) {
    xlab <- .offset_title(xlab, axis)
    dots$xaxt <- "n"
  }
  draw <- function(f, ...) do.call(f, c(list(...), dots))
  if (two_point) {
    at <- c(x$xi, x$lambda)
    mass <- c(1 - x$delta, x$delta)
    if (is.null(h)) {
      draw(plot, at, mass, type = "h", lwd = 3, xlim = xlim, ylim = c(0, 1),
           main = main, xlab = xlab, ylab = "probability")
    } else {
      draw(hist, data, breaks = h$breaks, freq = FALSE, xlim = xlim,
           main = main, xlab = xlab)
      lines(at, mass, type = "h", lwd = 3)
    }
  } else {
    grid <- seq(xlim[1], xlim[2], length.out = n)
    density <- djohnson(grid, x)
    if (is.null(h)) {
      draw(plot, grid, density, type = "l", main = main, xlab = xlab,
           ylab = "density")
    } else {
      top <- max(h$density, density[is.finite(density)])
      draw(hist, data, breaks = h$breaks, freq = FALSE, xlim = xlim,
           ylim = c(0, top), main = main, xlab = xlab)
      lines(grid, density, lwd = 2)
    }
  }
  if (!is.null(axis))
    .draw_offset_axis(axis)
}

# The normal probability plot of the data's normal scores under the curve:
# the sorted scores against the standard normal quantiles of their plotting
# positions (as qqnorm), with the line of a perfect fit. Values beyond the
# end of an SL or SB curve have scores of -Inf or Inf: they are drawn as
# crosses on the panel's edge and counted below the title. More than 5000
# values are thinned to 5000 evenly spread positions and the 50 at each end.
.plot_scores <- function(x, data, call) {
  z <- sort(.apply_curve("normal_score", data, x, call))
  n <- length(z)
  theory <- stats::qnorm(stats::ppoints(n))
  keep <- seq_len(n)
  if (n > 5000L)
    keep <- sort(unique(c(seq_len(50L), round(seq(1, n, length.out = 5000L)),
                          n - 49L + seq_len(50L) - 1L)))
  z <- z[keep]
  theory <- theory[keep]
  finite <- is.finite(z)
  limits <- range(theory, z[finite])
  graphics::plot(theory[finite], z[finite], xlim = limits, ylim = limits,
                 main = "Normal scores of the data",
                 xlab = "standard normal quantile",
                 ylab = "normal score under the curve", pch = 1, cex = 0.6)
  graphics::abline(0, 1, lwd = 2)
  below <- sum(z == -Inf)
  above <- sum(z == Inf)
  if (below + above > 0) {
    usr <- graphics::par("usr")
    graphics::points(theory[!finite], ifelse(z[!finite] < 0, usr[3], usr[4]),
                     pch = 4, col = "red", xpd = TRUE)
    graphics::mtext(sprintf("values outside the curve's range (crosses): %s",
      paste(c(if (below > 0) sprintf("%d below", below),
              if (above > 0) sprintf("%d above", above)), collapse = ", ")),
      side = 3, line = 0.2, cex = 0.8, col = "red")
  }
}

# A fit from data shows the data: the histogram with the density, and the
# normal probability plot of the normal scores (which = 1 and 2, side by
# side when the device has one panel). A curve without data shows its
# density; data = gives it data to show.
plot.johnson <- function(x, data = NULL, which = NULL, n = 301, xlim = NULL,
                         main = NULL, xlab = "x", ...) {
  call <- sys.call()
  if (is.null(main))
    main <- sprintf("Johnson %s curve", x$family)
  if (is.null(data))
    data <- x$data
  if (!is.null(data)) {
    if (!is.numeric(data))
      stop(simpleError("data must be numeric", call))
    data <- as.double(data[is.finite(data)])
  }
  if (length(data) == 0L)
    data <- NULL
  two_point <- x$family == "two-point"
  if (is.null(which))
    which <- if (is.null(data) || two_point) 1L else 1:2
  if (!is.numeric(which) || length(which) == 0L || anyNA(which) ||
      !all(which %in% 1:2))
    stop(simpleError(
      "which must be 1 (the density), 2 (the normal scores) or both", call))
  which <- unique(as.integer(which))
  if (2L %in% which) {
    if (is.null(data))
      stop(simpleError("the normal scores (which = 2) need data", call))
    if (two_point)
      stop(simpleError("a two-point curve has no normal scores", call))
  }
  if (length(which) == 2L && all(graphics::par("mfrow") == 1L)) {
    old <- graphics::par(mfrow = c(1L, 2L))
    on.exit(graphics::par(old))
  }
  for (panel in which) {
    if (panel == 1L)
      .plot_density(x, data, n, xlim, main, xlab, call, ...)
    else
      .plot_scores(x, data, call)
  }
  invisible(x)
}
