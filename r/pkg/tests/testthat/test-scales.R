# SPDX-License-Identifier: MIT
# Fits far from 0 and of tiny and huge spread: the fitted curve's mean and
# sd, computed here from its parameters by the closed forms, against the
# request or the sample's own moments; the distribution functions at an
# offset against R's normal.

# The mean and sd of a curve from its parameters: the normal, lognormal (SL),
# Johnson's closed form for asinh-normal (SU) and the two-point curve here;
# SB has no closed form and takes the package's moments.
curve_mean_sd <- function(fit) {
  g <- fit$gamma; d <- fit$delta; l <- fit$lambda; xi <- fit$xi
  switch(fit$family,
         normal = c(xi - g / d, 1 / d),
         SL = {
           # lambda (x - xi) is lognormal, meanlog -g/d and sdlog 1/d
           s <- 1 / d
           e <- exp(-g / d + s^2 / 2)
           c(xi + l * e, sqrt(expm1(s^2)) * e)
         },
         SU = {
           # E sinh(Y) = -sqrt(w) sinh(g/d), Var = (w - 1)(w cosh(2 g/d) + 1)/2,
           # w = exp(1/d^2), for Y = (z - g)/d
           w1 <- expm1(1 / d^2)
           w <- w1 + 1
           c(xi - l * sqrt(w) * sinh(g / d),
             l * sqrt(w1 * (w * cosh(2 * g / d) + 1) / 2))
         },
         "two-point" = c(xi + d * (l - xi), abs(l - xi) * sqrt(d * (1 - d))),
         SB = unname(summary(fit)$moments[c("mean", "sd"), "curve"]))
}

# The mean and sd (divisor n) of a sample, in units of a power of two near
# its spread so that a spread of 1e-200 does not underflow when squared; the
# deviations from the rounded mean are exact, and the square of their mean
# takes out the rounding of the mean.
sample_mean_sd <- function(x) {
  m <- mean(x)
  unit <- 2^round(log2(max(abs(x - m))))
  u <- (x - m) / unit
  c(m, sqrt(mean(u^2) - mean(u)^2) * unit)
}

# The curve's mean and sd within 1e-9 sd of the target, the mean in addition
# within `roundings` double roundings of the location (eps |mean|), the sd
# within `sd_roundings` of them.
expect_mean_sd <- function(fit, target, label, roundings = 1,
                           sd_roundings = 0) {
  got <- curve_mean_sd(fit)
  location <- .Machine$double.eps * abs(target[1])
  expect_lte(abs(got[1] - target[1]), 1e-9 * target[2] + roundings * location,
             label = paste(label, "mean error"))
  expect_lte(abs(got[2] - target[2]),
             1e-9 * target[2] + sd_roundings * location,
             label = paste(label, "sd error"))
}

# A fit whose substitute warning (the core's fit, by design) is not the
# point of the test.
without_substitute <- function(expr) {
  withCallingHandlers(expr, warning = function(w) {
    if (grepl("substitute", conditionMessage(w)))
      invokeRestart("muffleWarning")
  })
}

# Means of 0 to 1e12 sd, of either sign, at spreads from 1e-200 to 1e200.
ratios <- c(0, 1, 1e3, 1e6, 1e9, 1e12)
spreads <- 10^c(-200, -100, -3, 0, 3, 100, 200)
scales <- expand.grid(ratio = ratios, sd = spreads)
scales$mean <- (-1)^seq_len(nrow(scales)) * scales$ratio * scales$sd

test_that("fits by moments keep the mean and sd at every offset and scale", {
  w <- exp(0.25)  # a lognormal of sdlog 0.5: a point on the SL line
  shapes <- list(normal = c(0, 3), SU = c(0.5, 4), "SU far" = c(2, 20),
                 SB = c(-0.8, 3.2),
                 SL = c((w + 2) * sqrt(w - 1), w^4 + 2 * w^3 + 3 * w^2 - 3))
  for (shape in names(shapes)) for (i in seq_len(nrow(scales))) {
    m <- scales$mean[i]
    s <- scales$sd[i]
    k <- shapes[[shape]]
    label <- sprintf("%s at mean %g, sd %g", shape, m, s)
    exact <- johnson_fit(m, s, k[1], k[2])
    expect_true(exact$converged, label = label)
    expect_identical(exact$family, sub(" far", "", shape), label = label)
    expect_mean_sd(exact, c(m, s), paste("exact", label))
    core <- johnson_fit(m, s, k[1], k[2], exact = FALSE)
    expect_mean_sd(core, c(m, s), paste("core", label))
  }
})

test_that("fits to data keep the sample's moments at every offset and scale", {
  set.seed(31)
  n <- 300
  bases <- list(exp = rexp(n), t = rnorm(n) + rt(n, 4), beta = rbeta(n, 2, 3),
                normal = rnorm(n))
  for (base in names(bases)) for (i in seq_len(nrow(scales))) {
    x <- scales$mean[i] + scales$sd[i] * bases[[base]]
    target <- sample_mean_sd(x)
    label <- sprintf("%s sample at mean %g, sd %g", base, scales$mean[i],
                     scales$sd[i])
    exact <- johnson_fit_data(x)
    expect_true(exact$converged, label = label)
    expect_mean_sd(exact, target, paste("exact", label))
    core <- without_substitute(johnson_fit_data(x, exact = FALSE))
    expect_mean_sd(core, target, paste("core", label))
  }
})

test_that("the percentile fit moves and scales with the data", {
  # The fit of m + s z is the fit of z moved and scaled, and passes through
  # the sample's quantiles. The data and their quantiles are rounded at the
  # location, and the curve's sd follows from differences of quantiles, so
  # the mean and sd are allowed a few roundings of the location on top of
  # 1e-9 sd.
  set.seed(32)
  n <- 300
  bases <- list(SU = rnorm(n) + rt(n, 4), SB = rbeta(n, 2, 3))
  for (base in names(bases)) {
    z <- bases[[base]]
    fit0 <- johnson_fit_data(z, "percentiles")
    expect_identical(fit0$family, base)
    m0 <- curve_mean_sd(fit0)
    p <- pnorm(c(-3, -1, 1, 3) * fit0$z)
    for (i in seq_len(nrow(scales))) {
      m <- scales$mean[i]
      s <- scales$sd[i]
      label <- sprintf("%s sample at mean %g, sd %g", base, m, s)
      x <- m + s * z
      fit <- suppressWarnings(johnson_fit_data(x, "percentiles"))
      expect_identical(fit$family, base, label = label)
      expect_mean_sd(fit, c(m + s * m0[1], s * m0[2]), label, roundings = 4,
                     sd_roundings = 4)
      allowed <- 1e-9 * s * m0[2] + 4 * .Machine$double.eps * abs(m)
      expect_lte(max(abs(qjohnson(p, fit) -
                           quantile(x, p, type = 5, names = FALSE))),
                 allowed, label = paste(label, "quantile error"))
    }
  }
})

test_that("two-valued samples always fit", {
  # The smallest: the two-point curve of the sample itself.
  x <- c(0, 0, 1, 1, 1)
  for (exact in c(TRUE, FALSE)) {
    expect_silent(fit <- johnson_fit_data(x, exact = exact))
    expect_identical(fit$family, "two-point")
    expect_equal(c(fit$xi, fit$lambda, fit$delta), c(0, 1, 0.6),
                 tolerance = 1e-15)
  }
  # Random values, counts, offsets and spreads (1e-9 to 1e3 of the offset):
  # the two-point curve of the sample, with its mean and sd.
  set.seed(33)
  for (i in 1:150) {
    a <- sample(c(-1, 1), 1) * 10^runif(1, -200, 200)
    b <- a + abs(a) * 10^runif(1, -9, 3)
    n <- sample(4:40, 1)
    x <- sample(c(a, b, sample(c(a, b), n - 2, replace = TRUE)))
    label <- sprintf("%d of %.17g and %d of %.17g", sum(x == a), a,
                     sum(x == b), b)
    for (exact in c(TRUE, FALSE)) {
      expect_silent(fit <- johnson_fit_data(x, exact = exact))
      expect_identical(fit$family, "two-point", label = label)
      expect_mean_sd(fit, sample_mean_sd(x), label, roundings = 2)
      slack <- 1e-9 * (b - a) + 2 * .Machine$double.eps * max(abs(c(a, b)))
      expect_lte(max(abs(c(fit$xi - a, fit$lambda - b))), slack,
                 label = label)
      expect_equal(fit$delta, mean(x == b), tolerance = 1e-12, label = label)
    }
  }
})

test_that("the normal curve at 1e9 with sd 1e-3 is R's normal", {
  m <- 1e9
  s <- 1e-3
  fit <- johnson_fit(m, s, 0, 3)
  expect_identical(fit$family, "normal")
  x <- m + s * c(-30, -8, -2, -0.5, 0, 0.25, 1, 3, 8, 30)
  for (lower in c(TRUE, FALSE)) for (logp in c(FALSE, TRUE)) {
    expect_equal(pjohnson(x, fit, lower.tail = lower, log.p = logp),
                 pnorm(x, m, s, lower.tail = lower, log.p = logp),
                 tolerance = 1e-12,
                 label = sprintf("lower.tail=%s log.p=%s", lower, logp))
  }
  expect_equal(djohnson(x, fit), dnorm(x, m, s), tolerance = 1e-12)
  expect_equal(djohnson(x, fit, log = TRUE), dnorm(x, m, s, log = TRUE),
               tolerance = 1e-12)
  # Quantiles within two roundings of a double at 1e9 (2.4e-7, about
  # 1e-4 sd) of R's.
  p <- c(1e-300, 1e-10, 0.01, 0.3, 0.5, 0.9, 1 - 1e-12)
  expect_lte(max(abs(qjohnson(p, fit) - qnorm(p, m, s))),
             2 * .Machine$double.eps * m)
  expect_lte(max(abs(qjohnson(p, fit, lower.tail = FALSE) -
                       qnorm(p, m, s, lower.tail = FALSE))),
             2 * .Machine$double.eps * m)
})
