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
  expect_error(johnson_fit(1e39, 1, 0, 3), "mean = 1e\\+39.*single-precision")
  expect_error(johnson_fit(0, Inf, 0, 3), "finite")
  expect_error(johnson_fit(NA, 1, 0, 3), "mean is NA")
  expect_error(johnson_fit(0, 1, c(0, 1), 3), "skew must be a single number")
  expect_error(johnson_fit(0, 1, "0", 3), "skew must be a single number")
  expect_error(johnson_fit(0, 1, 0.5, exact = TRUE), "needs kurt")
  expect_error(johnson_fit(0, 1, 0.5, 4, exact = NA), "TRUE or FALSE")
})

test_that("a substitute fit warns with the fault in words and returns the curve", {
  expect_warning(fit <- johnson_fit(0, 1, 0, 1.0106),
                 "failed; a substitute two-point curve was fitted")
  expect_identical(fit$family, "two-point")
  expect_identical(fit$status, 1L)
  expect_output(print(fit), "fault: .*substitute")
})

test_that("the three-moment fit is requested by leaving kurt out", {
  expect_identical(coef(johnson_fit(2, 1, 1)),
                   coef(johnson_fit(2, 1, 1, kurt = NULL)))
  expect_true(is.na(johnson_fit(2, 1, 1)$requested[["kurt"]]))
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
