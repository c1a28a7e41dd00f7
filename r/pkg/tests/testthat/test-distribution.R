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
