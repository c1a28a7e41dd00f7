# SPDX-License-Identifier: MIT
# A data frame of curves with a row that is no curve: each value under its own
# curve, NaN with a warning for the bad row, as with parameters given apart.
test_that("a bad row of a data frame of curves gives NaN, not an error", {
  curves <- data.frame(family = c("SU", "SB", "normal"),
                       gamma = c(0, 0, 0), delta = c(1, -1, 1),
                       lambda = c(1, 1, 0), xi = c(0, 0, 0))
  expect_warning(p <- pjohnson(0.5, curves), "not a curve")
  expect_equal(p[c(1, 3)], c(pnorm(asinh(0.5)), pnorm(0.5)), tolerance = 1e-14)
  expect_true(is.nan(p[2]))
})

test_that("the table of an auto fit with a refused row can be evaluated", {
  x <- c(rep(0, 30), rep(1, 20))
  a <- suppressWarnings(johnson_fit_data(x, "auto"))
  expect_false(any(grepl("null pointer", a$table$status)))
  p <- suppressWarnings(pjohnson(0.5, a$table))
  expect_length(p, nrow(a$table))
  expect_equal(p[1], pnorm(0.5, mean(x), sqrt(mean((x - mean(x))^2))),
               tolerance = 1e-12)
})

test_that("likelihood intervals scale with the data, at any scale", {
  # (the covariance of data at 2^-700 underflows; the intervals come from
  # the standard errors and the correlation)
  set.seed(2)
  g <- rgamma(300, 3)
  a <- confint(johnson_fit_data(g, "mle", family = "SB"))
  for (s in c(2^-700, 2^700)) {
    b <- confint(johnson_fit_data(g * s, "mle", family = "SB"))
    expect_equal(unname(b / s), unname(a), tolerance = 1e-12)
  }
})
