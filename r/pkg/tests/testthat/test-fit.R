# SPDX-License-Identifier: MIT
# The fits: the same curves as the C library for the shared table of moment
# sets, and the faults in words.

cases <- read.csv(test_path("host_fits.csv"), comment.char = "#",
                  stringsAsFactors = FALSE)

fit_case <- function(row) {
  kurt <- if (is.na(row$kurt)) NULL else row$kurt
  johnson_fit(row$mean, row$sd, row$skew, kurt, exact = row$fit == "exact")
}

test_that("the table covers every family and every fit", {
  expect_setequal(cases$family, c("SL", "SU", "SB", "normal", "two-point"))
  expect_setequal(cases$fit, c("moments", "three", "exact"))
})

test_that("every fit gives the curve of the C library, bit for bit", {
  for (i in seq_len(nrow(cases))) {
    row <- cases[i, ]
    label <- sprintf("row %d (%s fit of %g, %g, %g, %g)", i, row$fit,
                     row$mean, row$sd, row$skew, row$kurt)
    if (row$status == 1L) {
      expect_warning(fit <- fit_case(row), "substitute", label = label)
    } else {
      expect_silent(fit <- fit_case(row))
    }
    expect_identical(fit$family, row$family, label = label)
    expect_identical(coef(fit),
                     c(gamma = row$gamma, delta = row$delta,
                       lambda = row$lambda, xi = row$xi), label = label)
  }
})

test_that("faults are errors that name the argument and the fault", {
  expect_error(johnson_fit(0, -1, 0, 3), "sd = -1.*must not be negative")
  expect_error(johnson_fit(0, 1, 2, 3), "no distribution has these moments")
  expect_error(johnson_fit(0, 1, 0, -1), "kurt is beta2")
  expect_error(johnson_fit(0, 1, 0, 1e39), "kurt = 1e\\+39.*single-precision")
  expect_error(johnson_fit(0, 1e-320, 0, 3), "sd = .*least normal double")
  expect_error(johnson_fit(0, Inf, 0, 3), "finite")
  expect_error(johnson_fit(NA, 1, 0, 3), "mean is NA")
  expect_error(johnson_fit(0, 1, c(0, 1), 3), "skew must be a single number")
  expect_error(johnson_fit(0, 1, "0", 3), "skew must be a single number")
  expect_error(johnson_fit(0, 1, 0.5, exact = TRUE), "needs kurt")
  expect_error(johnson_fit(0, 1, 0.5, 4, exact = NA), "TRUE or FALSE")
})

test_that("a substitute fit warns with the fault in words and returns the curve", {
  expect_warning(fit <- johnson_fit(0, 1, 0, 1.0106, exact = FALSE),
                 "failed; a substitute two-point curve was fitted")
  expect_identical(fit$family, "two-point")
  expect_identical(fit$status, 1L)
  expect_output(print(fit), "fault: .*substitute")
})

test_that("the exact fit is the default and meets all four moments", {
  # The core's fit of (0, 1, 3, 10.3) is a two-point substitute of kurtosis
  # 10; the exact fit has kurtosis 10.3.
  expect_warning(core <- johnson_fit(0, 1, 3, 10.3, exact = FALSE),
                 "substitute")
  expect_identical(core$family, "two-point")
  expect_equal(summary(core)$moments["kurt", "curve"], 10, tolerance = 1e-12)
  expect_silent(fit <- johnson_fit(0, 1, 3, 10.3))
  expect_true(fit$exact && fit$converged)
  expect_identical(coef(fit), coef(johnson_fit(0, 1, 3, 10.3, exact = TRUE)))
  expect_equal(summary(fit)$moments[, "curve"], c(0, 1, 3, 10.3),
               tolerance = 1e-10, ignore_attr = TRUE)
  expect_output(print(fit), "kurt 10.3 \\(exact fit\\)")
  # The fit from data too; the percentile fit has no exact form.
  x <- qt(ppoints(30), 5)  # heavy tails: an SU curve, unbounded
  expect_true(johnson_fit_data(x)$exact)
  expect_false(johnson_fit_data(x, exact = FALSE)$exact)
  expect_false(johnson_fit_data(x, "percentiles")$exact)
})

test_that("an exact fit that misses its tolerance warns and returns the curve", {
  # The curve layer's answer for (0, 1, 0.5, 4), marked as not converged.
  r <- .Call(korvath:::C_korvath_fit, 0, 1, 0.5, 4, TRUE)
  r$converged <- FALSE
  r$max_error <- 2.5e-3
  requested <- c(mean = 0, sd = 1, skew = 0.5, kurt = 4)
  expect_warning(fit <- korvath:::.checked_fit(r, requested, TRUE,
                                               quote(johnson_fit())),
                 "the exact fit did not converge: largest moment error 0.0025")
  expect_identical(fit$family, "SU")
  expect_output(print(summary(fit)), "exact fit: not converged")
})

test_that("print and summary show a location far from 0 in full", {
  set.seed(4)
  x <- 1e9 + rnorm(200)
  fit <- johnson_fit_data(x)
  # xi to seven digits of the spread: 1e9 and nine more digits.
  shown <- sub("^ *xi +", "", grep("^ *xi ", capture.output(print(fit)),
                                   value = TRUE))
  expect_match(shown, "^[0-9]{9,10}\\.[0-9]{6,7}$")
  expect_lt(abs(as.numeric(shown) - fit$xi), 1e-6)
  # The sample mean in the heading to six digits of the sd.
  heading <- grep("^fitted to", capture.output(print(fit)), value = TRUE)
  shown_mean <- as.numeric(sub(".* mean ([0-9.]+),.*", "\\1", heading))
  expect_lt(abs(shown_mean - mean(x)), 1e-5)
  moments <- capture.output(print(summary(fit)))
  mean_line <- strsplit(trimws(grep("^mean", moments, value = TRUE)), " +")[[1]]
  expect_equal(as.numeric(mean_line[2:3]), rep(mean(x), 2), tolerance = 1e-15)
  # A normal curve at 1e9 with sd 1e-3 prints its xi and 1/sd exactly.
  normal <- capture.output(print(johnson_fit(1e9 + 0.25, 1e-3, 0, 3)))
  expect_match(normal, "^  xi +1000000000.25$", all = FALSE)
  expect_match(normal, "^  delta +1000$", all = FALSE)
  # A shape parameter keeps seven digits; a two-point curve's NaN moments
  # read NaN.
  expect_output(print(johnson_fit(10, 2, 0.5, 4)), "gamma  -1.169105\n")
  expect_output(print(summary(johnson_fit(4, 0, 0, 3))), "skew +0 +NaN")
})

test_that("the three-moment fit is requested by leaving kurt out", {
  expect_identical(coef(johnson_fit(2, 1, 1)),
                   coef(johnson_fit(2, 1, 1, kurt = NULL)))
  expect_true(is.na(johnson_fit(2, 1, 1)$requested[["kurt"]]))
  expect_false(johnson_fit(2, 1, 1)$exact)
  expect_identical(coef(johnson_fit(2, 1, 1, exact = FALSE)),
                   coef(johnson_fit(2, 1, 1)))
})

test_that("summary puts the curve's moments beside the requested ones", {
  fit <- johnson_fit(10, 2, 0.5, 4, exact = TRUE)
  s <- summary(fit)
  expect_identical(dimnames(s$moments),
                   list(c("mean", "sd", "skew", "kurt"),
                        c("requested", "curve")))
  expect_equal(s$moments[, "curve"], s$moments[, "requested"],
               tolerance = 1e-6)
  expect_true(s$converged)
  expect_output(print(s), "Moments:")
  expect_output(print(s), "exact fit: converged")
  expect_output(print(fit), "Johnson SU curve")
})

test_that("plot draws the density, alone and over a histogram", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  fit <- johnson_fit(0, 1, 0.5, 2.6)
  expect_identical(plot(fit), fit)
  set.seed(3)
  expect_identical(plot(fit, data = rjohnson(200, fit)), fit)
  expect_identical(plot(johnson_fit(0, 1, 0, 1)), johnson_fit(0, 1, 0, 1))
})

test_that("plot labels the axis of data far from 0 as distances", {
  # R's labels would all read 1e+09: the ticks are distances from 1e9,
  # named in the axis title, in the data's own coordinates.
  axis <- korvath:::.offset_axis(c(1e9 - 3.3, 1e9 + 3.6))
  expect_identical(axis$ref, 1e9)
  expect_identical(korvath:::.offset_title("x", axis), "x - 1000000000")
  expect_identical(korvath:::.offset_title(
    "x", korvath:::.offset_axis(c(-1e12 - 0.004, -1e12 + 0.003))),
    "x + 1000000000000")
  # Where R's labels tell the ticks apart, there is no offset.
  expect_null(korvath:::.offset_axis(c(-3, 4)))
  expect_null(korvath:::.offset_axis(c(995, 1005)))
  expect_null(korvath:::.offset_axis(c(1e-200, 5e-200)))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  set.seed(5)
  x <- 1e9 + rnorm(300)
  expect_silent(plot(johnson_fit_data(x), data = c(x, NA, Inf), which = 1))
  usr <- graphics::par("usr")
  expect_true(usr[1] < 1e9 - 2 && usr[2] > 1e9 + 2)
  # R's own histogram breaks of 1e12 + 1e-3 noise span 1e11; the plot spans
  # the data.
  y <- 1e12 + 1e-3 * rnorm(300)
  expect_silent(plot(johnson_fit_data(y), which = 1))
  expect_lt(diff(graphics::par("usr")[1:2]), 0.02)
  expect_silent(plot(johnson_fit(1e12, 1e-3, 0.5, 4)))
  # A spread below the spacing of doubles at the location has no picture.
  expect_warning(plot(johnson_fit(5, 1e-200, -0.8, 3.2)),
                 "below the spacing of doubles at 5")
})
