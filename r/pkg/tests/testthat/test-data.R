# SPDX-License-Identifier: MIT
# The fits from data: the sample moments and quantiles against R's own, the
# percentile curve through its four points, and the faults.

# A package assembled from a tree without the data functions says so.
built <- tryCatch(is.list(suppressWarnings(johnson_fit_data(c(1, 2, 4, 8)))),
                  error = function(e) !grepl("not part of this build",
                                             conditionMessage(e)))
skip_if_not(built, "the fit from data is not part of this build")

test_that("the fit by moments uses the moments of the sample", {
  set.seed(11)
  x <- rexp(500) * 3 + 1
  fit <- johnson_fit_data(x)
  m <- x - mean(x)
  m2 <- mean(m^2)
  expect_equal(fit$requested,
               c(mean = mean(x), sd = sqrt(m2), skew = mean(m^3) / m2^1.5,
                 kurt = mean(m^4) / m2^2), tolerance = 1e-12)
  expect_identical(fit$method, "moments")
  expect_identical(fit$count, 500)
  exact <- johnson_fit_data(x, exact = TRUE)
  expect_true(exact$converged)
  expect_equal(summary(exact)$moments[, "curve"], exact$requested,
               tolerance = 1e-6, ignore_attr = TRUE)
})

test_that("the percentile fit passes through the sample's Hazen quantiles", {
  set.seed(12)
  for (x in list(rlnorm(400), rnorm(400) + rt(400, 3), rbeta(400, 2, 3))) {
    fit <- johnson_fit_data(x, method = "percentiles")
    p <- pnorm(c(-3, -1, 1, 3) * fit$z)
    expect_equal(fit$quantiles, quantile(x, p, type = 5), tolerance = 1e-12,
                 ignore_attr = TRUE)
    expect_equal(qjohnson(p, fit), fit$quantiles, tolerance = 1e-5,
                 ignore_attr = TRUE, label = fit$family)
  }
})

test_that("data that cannot be fitted are errors in words", {
  expect_error(johnson_fit_data(1:3), "at least four")
  expect_error(johnson_fit_data(rep(2, 10)), "spread is zero")
  expect_error(johnson_fit_data(c(1, 2, NA, 4, 5)), "NA or NaN.*value 3")
  expect_error(johnson_fit_data(c(1, 1, 1, 1, 1, 2, 3), "percentiles"),
               "ties")
  expect_error(johnson_fit_data(1:10, "percentiles", exact = TRUE),
               "moments only")
  expect_error(johnson_fit_data(letters), "numeric")
})
