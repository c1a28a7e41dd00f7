# Fitting a Johnson curve by moments, and the "johnson" object.
#
# Every computation is a call into the compiled curve layer: this file checks
# the arguments, converts them to doubles, makes one .Call and words what
# comes back as R errors and warnings.

# The family names, in the order of the library's family codes, as the
# curve layer gives them.
.families <- function() .Call(C_korvath_family_names)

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

# A johnson object from the list the fit entry point returns.
.new_johnson <- function(r, requested, exact, call) {
  structure(list(family = .families()[r$family],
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

johnson_fit <- function(mean, sd, skew, kurt, exact = FALSE) {
  call <- sys.call()
  three <- missing(kurt) || is.null(kurt)
  m <- .single_number(mean, "mean", call)
  s <- .single_number(sd, "sd", call)
  k <- .single_number(skew, "skew", call)
  b <- if (three) NULL else .single_number(kurt, "kurt", call)
  if (!is.logical(exact) || length(exact) != 1L || is.na(exact))
    stop(simpleError("exact must be TRUE or FALSE", call))
  if (exact && three)
    stop(simpleError("the exact fit needs kurt (beta2)", call))
  r <- .Call(C_korvath_fit, m, s, k, b, exact)
  requested <- c(mean = m, sd = s, skew = k,
                 kurt = if (three) NA_real_ else b)
  fit <- .checked_fit(r, requested, exact, call)
  fit$call <- match.call()
  fit
}

# The curve vector the entry points read: c(family, gamma, delta, lambda, xi).
.curve <- function(fit, call) {
  if (!inherits(fit, "johnson"))
    stop(simpleError("fit must be a johnson object (from johnson_fit)", call))
  code <- match(fit$family, .families())
  as.double(c(if (is.na(code)) 0 else code,
              fit$gamma, fit$delta, fit$lambda, fit$xi))
}

coef.johnson <- function(object, ...) {
  c(gamma = object$gamma, delta = object$delta,
    lambda = object$lambda, xi = object$xi)
}

.format_moments <- function(v) {
  paste(names(v), vapply(v, format, "", digits = 6), collapse = ", ")
}

print.johnson <- function(x, ...) {
  cat(sprintf("Johnson %s curve\n", x$family))
  p <- coef(x)
  cat(paste(sprintf("  %-6s %s", names(p), format(p, digits = 7)),
            collapse = "\n"), "\n", sep = "")
  if (identical(x$method, "percentiles")) {
    cat(sprintf("fitted by percentiles to %s of %d values\n",
                .format_moments(x$quantiles), as.integer(x$count)))
  } else {
    req <- x$requested
    if (is.na(req[["kurt"]])) req <- req[1:3]
    cat(sprintf("fitted to %s%s%s\n",
                if (is.null(x$method)) "" else "the sample moments ",
                .format_moments(req), if (x$exact) " (exact fit)" else ""))
  }
  if (x$status != .status_ok)
    cat(sprintf("fault: %s\n", if (nzchar(x$message)) x$message else x$fault))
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
  print(x$coefficients, digits = 7)
  cat("\nMoments:\n")
  print(x$moments, digits = 7)
  cat(sprintf("\nfault: %s\n", if (nzchar(x$message)) x$message else x$fault))
  if (x$exact)
    cat(sprintf("exact fit: %s after %d Newton steps, largest moment error %.3g\n",
                if (isTRUE(x$converged)) "converged" else "not converged",
                x$iterations, x$max_error))
  invisible(x)
}

plot.johnson <- function(x, data = NULL, n = 301, xlim = NULL,
                         main = NULL, xlab = "x", ...) {
  if (is.null(main))
    main <- sprintf("Johnson %s curve", x$family)
  if (x$family == "two-point") {
    at <- c(x$xi, x$lambda)
    mass <- c(1 - x$delta, x$delta)
    if (is.null(data)) {
      plot(at, mass, type = "h", lwd = 3, xlim = xlim, ylim = c(0, 1),
           main = main, xlab = xlab, ylab = "probability", ...)
    } else {
      hist(data, freq = FALSE, xlim = xlim, main = main, xlab = xlab, ...)
      lines(at, mass, type = "h", lwd = 3)
    }
    return(invisible(x))
  }
  h <- if (is.null(data)) NULL else hist(data, plot = FALSE)
  if (is.null(xlim))
    xlim <- range(qjohnson(c(0.001, 0.999), x), h$breaks, finite = TRUE)
  grid <- seq(xlim[1], xlim[2], length.out = n)
  density <- djohnson(grid, x)
  if (is.null(data)) {
    plot(grid, density, type = "l", main = main, xlab = xlab,
         ylab = "density", ...)
  } else {
    top <- max(h$density, density[is.finite(density)])
    hist(data, freq = FALSE, xlim = xlim, ylim = c(0, top), main = main,
         xlab = xlab, ...)
    lines(grid, density, lwd = 2)
  }
  invisible(x)
}
