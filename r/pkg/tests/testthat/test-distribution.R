# SPDX-License-Identifier: MIT
# The distribution functions against closed forms in R's own normal and
# lognormal functions, both tails, log probabilities, NA and NaN, set.seed.

su <- johnson_fit(10, 2, 0.5, 4)
sb <- johnson_fit(0, 1, 0.5, 2.6)
sl <- johnson_fit(2, 1, 1)
curves <- list(SU = su, SB = sb, SL = sl, normal = johnson_fit(5, 2, 0, 3))

# The normal variate of each continuous family, from the defining formulas.
z_of <- function(x, fit) {
  g <- fit$gamma; d <- fit$delta; l <- fit$lambda; xi <- fit$xi
  switch(fit$family,
         SL = l * (g + d * log(l * (x - xi))),
         SU = g + d * asinh((x - xi) / l),
         SB = g + d * log((x - xi) / (xi + l - x)),
         normal = g + d * (x - xi))
}

test_that("the fitted families are the ones the tests mean", {
  expect_identical(vapply(curves, `[[`, "", "family", USE.NAMES = FALSE),
                   names(curves))
})

test_that("pjohnson in both tails and in logs equals the normal of z", {
  for (name in names(curves)) {
    fit <- curves[[name]]
    x <- qjohnson(c(1e-12, 0.01, 0.3, 0.5, 0.9, 0.999), fit)
    z <- z_of(x, fit)
    for (lower in c(TRUE, FALSE)) for (logp in c(TRUE, FALSE)) {
      expect_equal(pjohnson(x, fit, lower.tail = lower, log.p = logp),
                   pnorm(z, lower.tail = lower, log.p = logp),
                   tolerance = 1e-12,
                   label = sprintf("%s lower.tail=%s log.p=%s", name, lower,
                                   logp))
    }
  }
})

test_that("the far upper tail keeps its digits where 1 - p is 0", {
  # SL: X - xi is lognormal with meanlog -gamma/delta and sdlog 1/delta.
  meanlog <- -sl$gamma / sl$delta
  sdlog <- 1 / sl$delta
  x <- sl$xi + qlnorm(c(1e-20, 1e-100, 1e-300), meanlog, sdlog,
                      lower.tail = FALSE)
  truth <- plnorm(x - sl$xi, meanlog, sdlog, lower.tail = FALSE)
  expect_equal(pjohnson(x, sl, lower.tail = FALSE), truth, tolerance = 1e-11)
  expect_equal(pjohnson(x, sl, log.p = TRUE),
               plnorm(x - sl$xi, meanlog, sdlog, log.p = TRUE),
               tolerance = 1e-11)
  expect_equal(1 - pjohnson(x, sl), c(0, 0, 0))
  # The quantiles of those probabilities, by either tail or by logs.
  expect_equal(qjohnson(truth, sl, lower.tail = FALSE), x, tolerance = 1e-11)
  expect_equal(qjohnson(log(truth), sl, lower.tail = FALSE, log.p = TRUE), x,
               tolerance = 1e-11)
  expect_equal(qjohnson(log1p(-truth[1]), sl, log.p = TRUE), x[1],
               tolerance = 1e-11)
})

test_that("qjohnson inverts pjohnson in both tails", {
  for (name in names(curves)) {
    fit <- curves[[name]]
    p <- c(1e-15, 1e-6, 0.02, 0.5, 0.97)
    for (lower in c(TRUE, FALSE)) {
      x <- qjohnson(p, fit, lower.tail = lower)
      expect_equal(pjohnson(x, fit, lower.tail = lower), p, tolerance = 1e-10,
                   label = sprintf("%s lower.tail=%s", name, lower))
      lp <- log(p)
      expect_equal(qjohnson(lp, fit, lower.tail = lower, log.p = TRUE), x,
                   tolerance = 1e-10,
                   label = sprintf("%s lower.tail=%s log.p", name, lower))
    }
  }
})

test_that("djohnson is the density of z times dz/dx", {
  x <- qjohnson(c(0.001, 0.2, 0.5, 0.8, 0.999), su)
  dz <- su$delta / sqrt((x - su$xi)^2 + su$lambda^2)
  expect_equal(djohnson(x, su), dnorm(z_of(x, su)) * dz, tolerance = 1e-12)
  expect_equal(djohnson(x, su, log = TRUE),
               dnorm(z_of(x, su), log = TRUE) + log(dz), tolerance = 1e-12)
  expect_equal(djohnson(x, sl),
               dlnorm(x - sl$xi, -sl$gamma / sl$delta, 1 / sl$delta),
               tolerance = 1e-12)
  expect_identical(djohnson(c(sb$xi - 1, sb$xi + sb$lambda + 1), sb), c(0, 0))
})

test_that("a two-point curve has masses and steps", {
  tp <- johnson_fit(0, 1, 0, 1)
  expect_identical(tp$family, "two-point")
  expect_equal(djohnson(c(tp$xi, tp$lambda, 0.3), tp),
               c(1 - tp$delta, tp$delta, 0))
  expect_equal(pjohnson(c(tp$xi - 1, tp$xi, tp$lambda), tp),
               c(0, 1 - tp$delta, 1))
})

test_that("NA gives NA, NaN gives NaN, and shapes and names are kept", {
  x <- c(a = NA, b = NaN, c = 10)
  for (f in list(djohnson, pjohnson)) {
    out <- f(x, su)
    expect_identical(names(out), names(x))
    expect_true(is.na(out[["a"]]) && !is.nan(out[["a"]]))
    expect_true(is.nan(out[["b"]]))
    expect_false(is.na(out[["c"]]))
  }
  for (logp in c(FALSE, TRUE)) {
    out <- qjohnson(c(NA, NaN, if (logp) -0.1 else 0.9), su, log.p = logp)
    expect_true(is.na(out[1]) && !is.nan(out[1]))
    expect_true(is.nan(out[2]))
    expect_false(is.na(out[3]))
  }
  m <- matrix(c(8, 9, 10, 11), 2)
  expect_identical(dim(pjohnson(m, su)), dim(m))
  expect_identical(djohnson(numeric(0), su), numeric(0))
})

test_that("a probability outside [0, 1] is NaN with R's warning", {
  expect_warning(out <- qjohnson(c(0.5, 1.5), su), "NaNs produced")
  expect_true(is.nan(out[2]))
  expect_warning(qjohnson(0.1, su, log.p = TRUE), "NaNs produced")
})

test_that("rjohnson draws through rnorm, so set.seed reproduces it", {
  set.seed(42)
  a <- rjohnson(50, su)
  set.seed(42)
  expect_identical(rjohnson(50, su), a)
  set.seed(42)
  z <- rnorm(50)
  expect_equal(a, su$xi + su$lambda * sinh((z - su$gamma) / su$delta),
               tolerance = 1e-12)
  expect_length(rjohnson(1:7, sb), 7)
  expect_error(rjohnson(-1, su), "invalid arguments")
})

test_that("an invalid curve or a wrong argument is an error in words", {
  bad <- su
  bad$delta <- -1
  expect_error(pjohnson(1, bad), "delta")
  expect_error(djohnson(1, list()), "johnson object")
  expect_error(pjohnson("1", su), "q must be numeric")
  expect_error(qjohnson(0.5, su, lower.tail = NA), "TRUE or FALSE")
})

test_that("a list or a data frame of curves gives each value its own curve", {
  fits <- unname(curves)
  x <- c(9, 0.2, 3, 5, 12, 0.7, 1.5, 6)
  # Value i under curve i, the shorter recycled as R recycles.
  one_by_one <- function(f, v, ...) vapply(seq_along(v), function(i)
    f(v[i], fits[[(i - 1) %% length(fits) + 1]], ...), 0)
  expect_identical(pjohnson(x, fits), one_by_one(pjohnson, x))
  expect_identical(djohnson(x, fit = fits, log = TRUE),
                   one_by_one(djohnson, x, log = TRUE))
  p <- c(1e-300, 0.01, 0.5, 0.99)
  expect_identical(qjohnson(log(p), fits, lower.tail = FALSE, log.p = TRUE),
                   one_by_one(qjohnson, log(p), lower.tail = FALSE,
                              log.p = TRUE))
  expect_identical(pjohnson(10, fits),
                   vapply(fits, function(f) pjohnson(10, f), 0))
  # The same curves as the rows of a data frame, by family name or code.
  table <- data.frame(family = vapply(fits, `[[`, "", "family"),
                      gamma = vapply(fits, `[[`, 0, "gamma"),
                      delta = vapply(fits, `[[`, 0, "delta"),
                      lambda = vapply(fits, `[[`, 0, "lambda"),
                      xi = vapply(fits, `[[`, 0, "xi"))
  expect_identical(pjohnson(x, table), pjohnson(x, fits))
  table$family <- match(table$family, c("SL", "SU", "SB", "normal"))
  expect_identical(qjohnson(p, fit = table), one_by_one(qjohnson, p))
  # A data frame is parameters, as gamma, delta, ... are: a row that is no
  # curve gives NaN with a warning naming its row (counted from 1), a row
  # with NA (a fit that failed) NA, a name of no family an error.
  bad <- table
  bad$delta[3] <- -1
  expect_warning(got <- pjohnson(x, bad), "at 3: .*delta")
  row <- (seq_along(got) - 1L) %% nrow(bad) + 1L
  expect_true(all(is.nan(got[row == 3L])))
  expect_identical(got[row != 3L], pjohnson(x, table)[row != 3L])
  bad <- table
  bad$family[2] <- NA
  got <- pjohnson(x, bad)
  expect_true(all(is.na(got[row == 2L])))
  expect_identical(got[row != 2L], pjohnson(x, table)[row != 2L])
  bad <- table
  bad$family <- c("SU", "XX", rep("SB", nrow(bad) - 2L))
  expect_error(pjohnson(x, bad), "row 2 of the curves, \"XX\", is not a family")
  expect_error(pjohnson(x, table[, -2]), "columns .*\\(gamma missing\\)")
  expect_error(pjohnson(x, list(su, 1)), "a list of them")
})

test_that("the table of the choice of family is a data frame of curves", {
  set.seed(3)
  data <- rexp(300)
  table <- johnson_fit_data(data, "auto")$table
  q <- c(0.1, 1, 2.5)
  got <- pjohnson(rep(q, each = nrow(table)), table)
  for (i in seq_len(nrow(table))) {
    row <- table[i, ]
    curve <- johnson_curve(row$family, row$gamma, row$delta, row$lambda,
                           row$xi)
    expect_identical(got[seq(i, length(got), nrow(table))], pjohnson(q, curve),
                     label = paste(row$family, row$method))
  }
})

test_that("the family of a fit is read from its code, or from its name", {
  x <- c(-2, 0.5, 3)
  # A fit saved before the code was kept.
  old <- su
  old$family_code <- NULL
  expect_identical(pjohnson(x, old), pjohnson(x, su))
  # A family changed by hand is the family of its name: gamma 0, delta 1,
  # xi 0 is the standard normal.
  k <- johnson_curve("SU", 0, 1, 1, 0)
  k$family <- "normal"
  expect_equal(pjohnson(x, k), pnorm(x), tolerance = 1e-15)
  k$family <- "SQ"
  expect_error(pjohnson(x, k), "fit is not a valid curve: .*not a curve family")
})

test_that("an invalid fit names the argument and leaves the stream alone", {
  bad <- su
  bad$delta <- -1
  expect_error(qjohnson(0.5, bad), "fit is not a valid curve: .*delta")
  expect_error(djohnson(numeric(0), fit = bad), "fit is not a valid curve")
  set.seed(1)
  expect_error(rjohnson(5, bad), "fit is not a valid curve")
  after <- runif(1)
  set.seed(1)
  expect_identical(after, runif(1))
})

test_that("NaN from recycled parameters warns as qnorm(2, c(0, 1)) does", {
  expect_warning(out <- qjohnson(1.5, 0, c(1, 2), type = "SU"),
                 "NaNs produced")
  expect_true(all(is.nan(out)))
  expect_warning(qjohnson(c(0.5, 1.5), c(0, 1, 2, 3), 1, type = "normal"),
                 "NaNs produced")
})

test_that("rjohnson over many curves draws n variates, a curve each", {
  fits <- unname(curves)
  set.seed(2)
  got <- rjohnson(6, fits)
  set.seed(2)
  z <- rnorm(6)
  # Each variate's normal score under its curve, by the defining formulas,
  # is the normal variate it was drawn from.
  expect_equal(vapply(seq_along(z), function(i)
    z_of(got[i], fits[[(i - 1) %% 4 + 1]]), 0), z, tolerance = 1e-9)
  expect_length(rjohnson(2, fits), 2)
})
