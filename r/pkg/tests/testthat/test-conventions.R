# SPDX-License-Identifier: MIT
# The conventions of R's own distributions: parameters recycled as in
# dnorm(x, mean, sd), curves from known parameters, na.rm, positions
# counted from 1, quantiles of log probabilities far below exp()'s range,
# and the plot of a fit from data.

su <- johnson_fit(10, 2, 0.5, 4)
normal <- johnson_fit(0, 1, 0, 3)

test_that("log probabilities are inverted without exp(), to 40-digit truth", {
  # z with ln Phi(z) = log_p, solved with mpmath; the normal curve of
  # mean 0 and sd 1 gives z itself, an SU curve xi + lambda sinh((z -
  # gamma) / delta), the upper tail -z.
  truth <- read.csv(test_path("host_log_quantiles.csv"), comment.char = "#")
  lp <- truth$log_p
  z <- truth$z
  near <- function(got, want) abs(got - want) <= 1e-13 * pmax(1, abs(want))
  expect_true(all(near(qjohnson(lp, normal, log.p = TRUE), z)))
  expect_true(all(near(qjohnson(lp, normal, lower.tail = FALSE,
                                log.p = TRUE), -z)))
  x <- su$xi + su$lambda * sinh((z - su$gamma) / su$delta)
  got <- qjohnson(lp, su, log.p = TRUE)
  # (beyond ln p = -1e5 the SU value overflows; a quantile of p inside
  # (0, 1) is the largest double inside the range)
  ok <- is.finite(x)
  expect_lte(max(abs(got[ok] - x[ok]) / abs(x[ok])), 1e-12)
  expect_true(all(got[!ok] == -.Machine$double.xmax))
  # The parametric form takes the same path.
  expect_identical(qjohnson(lp, 0, 1, type = "normal", log.p = TRUE),
                   qjohnson(lp, normal, log.p = TRUE))
  # The two faults as they were met: -Inf in place of -39.9 and of -1e9.
  expect_equal(qjohnson(-800, normal, log.p = TRUE), -39.884694838256677568,
               tolerance = 1e-14)
  lp_far <- pjohnson(-1e9, su, log.p = TRUE)
  expect_lt(lp_far, -1500)
  expect_equal(qjohnson(lp_far, su, log.p = TRUE), -1e9, tolerance = 1e-12)
  expect_equal(qjohnson(pjohnson(1e12, su, lower.tail = FALSE, log.p = TRUE),
                        su, lower.tail = FALSE, log.p = TRUE), 1e12,
               tolerance = 1e-12)
  # The ends, and a log probability above 0.
  expect_identical(qjohnson(c(-Inf, 0), su, log.p = TRUE), c(-Inf, Inf))
  expect_warning(out <- qjohnson(0.5, su, log.p = TRUE), "NaNs produced")
  expect_true(is.nan(out))
})

test_that("positions in messages count from 1, in the x the user gave", {
  cases <- list(
    list(x = c(1, 2, 3, Inf, 5, 6), method = "moments", na.rm = FALSE,
         at = 4),
    list(x = c(1, NA, 3, -Inf, 5, 6, 7), method = "moments", na.rm = TRUE,
         at = 4),
    list(x = c(Inf, 2, 3, 5, 6), method = "moments", na.rm = FALSE, at = 1),
    list(x = c(NaN, NA, 1, 2, 3, 4, 5, Inf), method = "percentiles",
         na.rm = TRUE, at = 8))
  for (case in cases) {
    expect_error(johnson_fit_data(case$x, case$method, na.rm = case$na.rm),
                 sprintf("^value %d is -?inf", case$at),
                 label = deparse(case$x))
  }
  expect_error(johnson_fit_data(c(1, 2, NA, 4, 5, NaN)),
               "2 NA or NaN values \\(the first is value 3\\).*na.rm = TRUE")
})

test_that("na.rm = TRUE fits the values that are not NA and counts the others", {
  set.seed(21)
  x <- rexp(200)
  y <- x
  y[c(1, 50, 200)] <- c(NA, NaN, NA)
  fit <- johnson_fit_data(y, na.rm = TRUE)
  expect_identical(coef(fit), coef(johnson_fit_data(x[-c(1, 50, 200)])))
  expect_identical(fit$na_removed, 3L)
  expect_identical(fit$count, 197)
  expect_output(print(fit), "3 NA or NaN values removed")
  expect_identical(johnson_fit_data(x)$na_removed, 0L)
  expect_error(johnson_fit_data(x, na.rm = NA), "na.rm must be TRUE or FALSE")
  expect_error(johnson_fit_data(c(NA, NA, 1, 2, 3), na.rm = TRUE),
               "at least four")
})

# Parameters of each family, its normal score z(x), and R's closed forms of
# its density and distribution function in them.
z_of <- function(x, p, name) {
  switch(name,
         normal = p$gamma + p$delta * (x - p$xi),
         SL = p$gamma + p$delta * log(x - p$xi),
         SU = p$gamma + p$delta * asinh((x - p$xi) / p$lambda),
         SB = p$gamma + p$delta * log((x - p$xi) / (p$xi + p$lambda - x)))
}
families <- list(
  normal = list(params = list(gamma = 0.5, delta = 2, xi = 3, lambda = 1),
                d = function(x, p) dnorm(x, p$xi - p$gamma / p$delta,
                                         1 / p$delta),
                cdf = function(x, p) pnorm(x, p$xi - p$gamma / p$delta,
                                         1 / p$delta)),
  SL = list(params = list(gamma = -0.3, delta = 1.5, xi = 2, lambda = 1),
            d = function(x, p) dlnorm(x - p$xi, -p$gamma / p$delta,
                                      1 / p$delta),
            cdf = function(x, p) plnorm(x - p$xi, -p$gamma / p$delta,
                                      1 / p$delta)),
  SU = list(params = list(gamma = -1, delta = 2.5, xi = 1, lambda = 3),
            d = function(x, p) {
              u <- (x - p$xi) / p$lambda
              dnorm(p$gamma + p$delta * asinh(u)) * p$delta /
                (p$lambda * sqrt(1 + u^2))
            },
            cdf = function(x, p) pnorm(p$gamma + p$delta *
                                       asinh((x - p$xi) / p$lambda))),
  SB = list(params = list(gamma = 0.4, delta = 0.9, xi = -1, lambda = 4),
            d = function(x, p) {
              u <- (x - p$xi) / p$lambda
              dnorm(p$gamma + p$delta * log(u / (1 - u))) * p$delta /
                (p$lambda * u * (1 - u))
            },
            cdf = function(x, p) {
              u <- (x - p$xi) / p$lambda
              pnorm(p$gamma + p$delta * log(u / (1 - u)))
            }))

test_that("the parametric forms are the closed forms of each family", {
  for (name in names(families)) {
    f <- families[[name]]
    p <- f$params
    x <- seq(p$xi + 0.05, p$xi + 3.9, length.out = 9)
    expect_equal(djohnson(x, p$gamma, p$delta, p$xi, p$lambda, name),
                 f$d(x, p), tolerance = 1e-12, label = name)
    expect_equal(pjohnson(x, p$gamma, p$delta, p$xi, p$lambda, name),
                 f$cdf(x, p), tolerance = 1e-12, label = name)
    expect_equal(pjohnson(x, p$gamma, p$delta, p$xi, p$lambda, name,
                          lower.tail = FALSE, log.p = TRUE),
                 pnorm(z_of(x, p, name), lower.tail = FALSE, log.p = TRUE),
                 tolerance = 1e-12, label = name)
    prob <- c(0.001, 0.3, 0.9)
    expect_equal(f$cdf(qjohnson(prob, p$gamma, p$delta, p$xi, p$lambda, name),
                     p), prob, tolerance = 1e-12, label = name)
    # The same numbers as the curve object of those parameters.
    curve <- johnson_curve(name, p$gamma, p$delta, p$lambda, p$xi)
    expect_identical(djohnson(x, p$gamma, p$delta, p$xi, p$lambda, name,
                              log = TRUE), djohnson(x, curve, log = TRUE))
    set.seed(9)
    a <- rjohnson(20, p$gamma, p$delta, p$xi, p$lambda, name)
    set.seed(9)
    expect_identical(a, rjohnson(20, curve))
  }
})

test_that("every argument is recycled as dnorm recycles mean and sd", {
  x <- c(-1, 0, 0.5, 2, 7)
  gamma <- c(0, 0.5)
  delta <- c(1, 2, 3)
  type <- c("SU", "normal")
  got <- djohnson(x, gamma, delta, xi = 0.25, lambda = 2, type = type)
  n <- 5  # the length of the longest argument, x
  expect_length(got, n)
  one <- vapply(seq_len(n), function(i) {
    curve <- johnson_curve(type[(i - 1) %% 2 + 1], gamma[(i - 1) %% 2 + 1],
                           delta[(i - 1) %% 3 + 1], 2, 0.25)
    djohnson(x[(i - 1) %% 5 + 1], curve)
  }, 0)
  expect_identical(got, one)
  # The first argument's names and dimensions when it is the longest.
  m <- matrix(c(0.1, 0.2, 0.3, 0.4), 2, dimnames = list(c("a", "b"), NULL))
  expect_identical(dimnames(pjohnson(m, 0, c(1, 2), type = "SU")),
                   dimnames(m))
  expect_identical(names(qjohnson(c(lo = 0.1, hi = 0.9), 0, 1, type = 4)),
                   c("lo", "hi"))
  # Empty arguments give an empty result; NA gives NA, with no warning.
  expect_identical(djohnson(numeric(0), 0, 1, type = "SU"), numeric(0))
  expect_identical(djohnson(1, numeric(0), 1, type = "SU"), numeric(0))
  expect_silent(out <- pjohnson(1, c(0, NA), 1, type = c("SU", NA)))
  expect_identical(is.na(out), c(FALSE, TRUE))
  # rjohnson recycles the parameters over its n variates, as rnorm does.
  set.seed(5)
  r <- rjohnson(4, 0, 1, xi = c(0, 100), type = "normal")
  set.seed(5)
  expect_identical(r, rnorm(4) + c(0, 100, 0, 100))
  set.seed(5)
  expect_length(rjohnson(2, 0, 1, xi = 1:10, type = "normal"), 2)
})

test_that("a parameter set that is not a curve is NaN with a warning naming it", {
  expect_warning(out <- djohnson(0, 0, c(1, -1, 2, 0), type = "SU"),
                 "2 of the parameter sets are not a curve \\(the first, at 2: .*delta")
  expect_identical(is.nan(out), c(FALSE, TRUE, FALSE, TRUE))
  expect_warning(pjohnson(1, 0, 1, lambda = 2, type = "SL"),
                 "at 1: .*lambda must be \\+1")
  expect_warning(qjohnson(0.5, 0, Inf, type = "SU"), "not a curve")
})

test_that("type and the arguments are checked with errors in words", {
  expect_identical(djohnson(1, 0, 1, type = "su"),
                   djohnson(1, 0, 1, type = 2))
  expect_error(djohnson(1, 0, 1, type = "Sx"),
               'type "Sx" \\(at 1\\) is not a family: use one of "SL"')
  expect_error(djohnson(1, 0, 1, type = c("SU", "SB", "7")), "at 3")
  expect_error(djohnson(1, 0, 1, type = 6), "type 6 \\(at 1\\)")
  expect_error(djohnson(1, 0, 1, type = TRUE), "type must be a family name")
  expect_error(djohnson(1, 0, 1), "type is missing")
  expect_error(rjohnson(3, 0, 1), "type is missing")
  expect_error(djohnson(1, "0", 1, type = "SU"), "gamma must be numeric")
  expect_error(djohnson(1, list(0), 1, type = "SU"), "gamma must be numeric")
  expect_error(djohnson(1, list()), "johnson object")
  expect_identical(djohnson(0.5, 0, 1, type = NA), NA_real_)
  expect_error(djohnson(1), "give a johnson fit or the parameters")
  expect_error(pjohnson(1, su, FALSE), "give the other arguments by name")
  expect_error(djohnson(1, 0, 1, type = "SU", fit = su), "not both")
  # The forms on a fit keep working, the fit positional or named.
  expect_identical(djohnson(10, su), djohnson(10, fit = su))
  expect_identical(pjohnson(12, su, lower.tail = FALSE),
                   pjohnson(12, fit = su, lower.tail = FALSE))
})

test_that("johnson_curve makes a curve that every method takes", {
  k <- johnson_curve("SB", gamma = 0.5, delta = 1.2, lambda = 3, xi = 1)
  expect_s3_class(k, "johnson")
  expect_identical(coef(k), c(gamma = 0.5, delta = 1.2, lambda = 3, xi = 1))
  expect_output(print(k), "Johnson SB curve.*from known parameters")
  s <- summary(k)
  expect_equal(s$moments["mean", "curve"],
               integrate(function(x) x * djohnson(x, k), 1, 4)$value,
               tolerance = 1e-8)
  expect_output(print(s), "curve")
  expect_false(any(grepl("requested", capture.output(print(s)))))
  expect_identical(qjohnson(c(0, 1), k), c(1, 4))
  # The curve of a fit, rebuilt from its coefficients, is the same curve.
  p <- coef(su)
  again <- johnson_curve("SU", p[["gamma"]], p[["delta"]], p[["lambda"]],
                         p[["xi"]])
  expect_identical(qjohnson(c(0.01, 0.5), again), qjohnson(c(0.01, 0.5), su))
  tp <- johnson_curve("two-point", delta = 0.25, lambda = 5, xi = 1)
  expect_equal(pjohnson(c(0, 1, 5), tp), c(0, 0.75, 1))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(k), k)
  expect_error(johnson_curve("SL", 0, 1, lambda = 2), "lambda must be \\+1")
  expect_error(johnson_curve("SU", 0, -1), "delta must be positive")
  expect_error(johnson_curve("SU", 0, c(1, 2)), "delta must be a single")
  expect_error(johnson_curve("SQ", 0, 1), "not a family")
  expect_error(johnson_curve(c("SU", "SB"), 0, 1), "single family")
  expect_error(johnson_curve("SU", 0), "needs gamma and delta")
  expect_error(johnson_curve("SU", NA, 1), "gamma is NA")
  expect_error(johnson_curve("SU", 0, 1, xi = Inf), "xi")
})

test_that("plot of a fit from data shows the data in two panels", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  set.seed(6)
  x <- 1e9 + rnorm(400)
  fit <- johnson_fit_data(x)
  expect_length(fit$data, 400)
  # Two panels side by side; the second, drawn last, is the normal
  # probability plot, whose axes are standard normal quantiles.
  expect_identical(plot(fit), fit)
  usr <- graphics::par("usr")
  expect_true(usr[1] > -6 && usr[2] < 6 && usr[1] < -2 && usr[2] > 2)
  expect_identical(graphics::par("mfrow"), c(1L, 1L))  # restored
  # which = 1: the histogram and the density, in the data's coordinates.
  plot(fit, which = 1)
  usr <- graphics::par("usr")
  expect_true(usr[1] < 1e9 - 2 && usr[2] > 1e9 + 2)
  # Values beyond a bound of the fit are counted on the scores panel.
  expect_warning(bounded <- johnson_fit_data(c(1, 2, 3, 10, 4)), "bound")
  expect_silent(plot(bounded))
  expect_silent(plot(suppressWarnings(johnson_fit_data(datasets::rivers))))
  expect_silent(plot(johnson_fit_data(rexp(2e4)), which = 2))
  # A fit from moments shows the density alone; data = adds the histogram.
  expect_silent(plot(su))
  expect_error(plot(su, which = 2), "need data")
  expect_error(plot(johnson_fit(0, 1, 0, 1)), NA)
  expect_error(plot(johnson_fit_data(c(0, 0, 1, 1, 1)), which = 2),
               "two-point curve has no normal scores")
  expect_error(plot(fit, which = 3), "which must be 1")
})
