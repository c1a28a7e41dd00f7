# SPDX-License-Identifier: MIT
# Likelihood fits from data, the choice of family, intervals, the bootstrap
# and the goodness of fit, against closed forms, log densities written out
# here and brute-force maxima found by stats::optim.

built <- tryCatch(is.list(suppressWarnings(johnson_fit_data(c(1, 2, 4, 8)))),
                  error = function(e) !grepl("not part of this build",
                                             conditionMessage(e)))
skip_if_not(built, "the fit from data is not part of this build")

# Log densities of the families, written out from z = gamma + delta f(x):
# ln phi(z) + ln delta + ln f'(x).
log_density <- function(family, x, g, d, l, xi) {
  u <- (x - xi) / l
  switch(family,
         normal = dnorm(g + d * (x - xi), log = TRUE) + log(d),
         SL = dnorm(g + d * log(l * (x - xi)), log = TRUE) + log(d) -
           log(abs(x - xi)),
         SU = dnorm(g + d * asinh(u), log = TRUE) + log(d) -
           0.5 * log((x - xi)^2 + l^2),
         SB = dnorm(g + d * log(u / (1 - u)), log = TRUE) + log(d) +
           log(l) - log((x - xi) * (xi + l - x)))
}

sd_n <- function(v) sqrt(mean((v - mean(v))^2))

test_that("the normal fit is the mean and the sd of divisor n, with R's AIC and BIC", {
  set.seed(21)
  x <- rnorm(300, 50, 4)
  fit <- johnson_fit_data(x, "mle", family = "normal")
  m <- mean(x)
  s <- sd_n(x)
  n <- length(x)
  expect_equal(fit$xi - fit$gamma / fit$delta, m, tolerance = 1e-13)
  expect_equal(1 / fit$delta, s, tolerance = 1e-13)
  ll <- sum(dnorm(x, m, s, log = TRUE))
  expect_equal(as.numeric(logLik(fit)), ll, tolerance = 1e-12)
  expect_identical(attr(logLik(fit), "df"), 2L)
  expect_identical(nobs(fit), 300)
  expect_equal(AIC(fit), 4 - 2 * ll, tolerance = 1e-12)
  expect_equal(BIC(fit), 2 * log(n) - 2 * ll, tolerance = 1e-12)
  expect_identical(fit$estimator, "maximum likelihood")
  # The inverse observed information: var(mean) = s^2 / n, var(1 / s) =
  # 1 / (2 n s^2), uncorrelated.
  v <- vcov(fit)
  expect_equal(v["xi", "xi"], s^2 / n, tolerance = 1e-6)
  expect_equal(v["delta", "delta"], 1 / (2 * n * s^2), tolerance = 1e-6)
  expect_lt(abs(v["xi", "delta"]), 1e-9 * sqrt(v["xi", "xi"] * v["delta", "delta"]))
  expect_equal(v["gamma", ], c(gamma = 0, delta = 0, lambda = 0, xi = 0))
  # Percentage points m + z s: var = s^2 / n + z^2 s^2 / (2 n).
  p <- c(0.00135, 0.1, 0.5, 0.99865)
  ci <- confint(fit, p = p, level = 0.9)
  z <- qnorm(p)
  se <- s * sqrt(1 / n + z^2 / (2 * n))
  expect_equal(unname(ci[, 1]), m + z * s - qnorm(0.95) * se, tolerance = 1e-7)
  expect_equal(unname(ci[, 2]), m + z * s + qnorm(0.95) * se, tolerance = 1e-7)
  expect_identical(colnames(ci), c("5 %", "95 %"))
  expect_match(attr(ci, "method"), "percentage points: delta method")
  expect_identical(rownames(confint(fit)),
                   c("x(0.00135)", "x(0.5)", "x(0.99865)"))
  # The parameters' intervals say so, and a fixed parameter is its value.
  pc <- confint(fit, c("delta", "xi", "lambda"))
  expect_equal(unname(pc["xi", ]), m + c(-1, 1) * qnorm(0.975) * s / sqrt(n),
               tolerance = 1e-6)
  expect_match(attr(pc, "method"), "^parameters")
  expect_equal(unname(pc["lambda", ]), c(0, 0))
  expect_output(print(fit), "fitted by maximum likelihood to 300 values")
})

test_that("known ranges are fitted in closed form on the normal scale", {
  set.seed(22)
  cases <- list(
    list(x = rbeta(200, 2, 5), args = list(bounds = c(0, 1)), family = "SB",
         h = function(x) log(x / (1 - x)), lambda = 1, xi = 0),
    list(x = 3 + rlnorm(150, 0.5, 0.7), args = list(threshold = 3),
         family = "SL", h = function(x) log(x - 3), lambda = 1, xi = 3),
    # Every value below the threshold: an upper threshold, lambda -1.
    list(x = 10 - rlnorm(150, 0, 0.4), args = list(threshold = 10),
         family = "SL", h = function(x) log(10 - x), lambda = -1, xi = 10),
    list(x = 2 + 3 * rbeta(100, 0.7, 0.9),
         args = list(family = "SB", bounds = c(2, 5)), family = "SB",
         h = function(x) log((x - 2) / (5 - x)), lambda = 3, xi = 2))
  for (case in cases) {
    fit <- do.call(johnson_fit_data, c(list(case$x, "mle"), case$args))
    h <- case$h(case$x)
    delta <- 1 / sd_n(h)
    expect_identical(fit$family, case$family)
    expect_equal(fit$delta, delta, tolerance = 1e-12)
    expect_equal(fit$lambda, case$lambda)
    expect_equal(fit$xi, case$xi)
    expect_equal(fit$gamma, -delta * mean(h), tolerance = 1e-12)
    expect_identical(fit$parameters, 2L)
    expect_equal(unname(fit$estimated), c(TRUE, TRUE, FALSE, FALSE))
    ll <- sum(log_density(case$family, case$x, -delta * mean(h), delta,
                          case$lambda, case$xi))
    expect_equal(as.numeric(logLik(fit)), ll, tolerance = 1e-12)
  }
})

test_that("free thresholds and bounds reach the brute-force maximum", {
  # Samples whose likelihood has an interior maximum; optim from the truth
  # and from the library's own answer, over the log-likelihood written out
  # here, finds nothing higher.
  set.seed(23)
  cases <- list(
    # start: the truth as (gamma, log delta, log lambda, xi).
    list(family = "SU", x = 1 + 2 * sinh((rnorm(150) + 0.8) / 1.2),
         start = c(-0.8, log(1.2), log(2), 1)),
    list(family = "SL", x = 5 + exp((rnorm(60) - 1) / 2),
         start = c(1, log(2), 0, 5)),
    list(family = "SB", x = 1 + 4 * plogis((rnorm(80) - 0.3) / 0.9),
         start = c(0.3, log(0.9), log(4), 1)))
  for (case in cases) {
    fit <- johnson_fit_data(case$x, "mle", family = case$family)
    expect_identical(fit$estimator, "maximum likelihood", label = case$family)
    x <- case$x
    nll <- function(q) {
      # (gamma, log delta, log lambda, xi); SL's lambda is +1.
      l <- if (case$family == "SL") 1 else exp(q[3])
      v <- suppressWarnings(log_density(case$family, x, q[1], exp(q[2]), l,
                                        q[4]))
      if (any(!is.finite(v))) return(1e300)
      -sum(v)
    }
    ours <- c(fit$gamma, log(fit$delta),
              if (case$family == "SL") 0 else log(fit$lambda), fit$xi)
    expect_equal(-nll(ours), as.numeric(logLik(fit)), tolerance = 1e-10,
                 label = case$family)
    best <- Inf
    for (q in list(case$start, ours)) {
      o <- optim(q, nll, control = list(maxit = 20000, reltol = 1e-14))
      o <- optim(o$par, nll, method = "BFGS", control = list(reltol = 1e-14))
      best <- min(best, o$value)
    }
    expect_gte(as.numeric(logLik(fit)), -best - 1e-6)
  }
})

test_that("the choice of family scores every fit and takes the least criterion", {
  set.seed(24)
  x <- 3 + rlnorm(400, 1, 0.4)
  fit <- johnson_fit_data(x, "auto")
  t <- fit$table
  expect_identical(nrow(t), 7L)
  expect_identical(t$method, c("mle", "mle", "mle", "mle", "moments, core",
                               "moments, exact", "percentiles"))
  # Each row's log-likelihood is its curve's, by the written-out density.
  for (i in seq_len(nrow(t))) {
    ll <- sum(log_density(t$family[i], x, t$gamma[i], t$delta[i],
                          t$lambda[i], t$xi[i]))
    expect_equal(t$logLik[i], ll, tolerance = 1e-9, label = t$method[i])
  }
  expect_equal(t$AIC, 2 * t$k - 2 * t$logLik)
  expect_equal(t$BIC, log(400) * t$k - 2 * t$logLik)
  expect_identical(fit$chosen, which.min(t$AIC[1:4]))
  expect_identical(fit$family, t$family[fit$chosen])
  expect_identical(fit$method, "auto")
  expect_equal(AIC(fit), t$AIC[fit$chosen])
  expect_output(print(fit), "every fit of the 400 values.*\\*")
  # A normal sample: BIC, which charges more for each parameter, takes the
  # normal curve.
  y <- rnorm(500)
  expect_identical(johnson_fit_data(y, "auto", criterion = "bic")$family,
                   "normal")
})

test_that("warnings reach the user", {
  set.seed(25)
  # A fit toward a limit: SU on normal data tends to a thinner family.
  expect_warning(f <- johnson_fit_data(rnorm(200), "mle", family = "SU"),
                 "rises toward the (normal|SL) curve, its limit")
  expect_identical(f$estimator, "toward a limit")
  expect_error(confint(f), "no standard errors: use bootstrap")
  # The maximum product of spacings where the likelihood has no maximum
  # with the bounds outside the data: two tight clusters.
  x <- c(rep(0, 50), rep(1, 50)) + runif(100) * 1e-3
  expect_warning(f <- johnson_fit_data(x, "mle", family = "SB"),
                 "product of spacings")
  expect_identical(f$estimator, "maximum product of spacings")
  # A percentile fit of fewer than 100 values, alone and beside a bound
  # inside the data.
  expect_warning(johnson_fit_data(qnorm(ppoints(60)), "percentiles"),
                 "below 100")
  w <- character(0)
  withCallingHandlers(johnson_fit_data(rlnorm(60), "percentiles"),
                      warning = function(e) {
                        w <<- c(w, conditionMessage(e))
                        invokeRestart("muffleWarning")
                      })
  expect_true(any(grepl("fitted lower bound", w)) && any(grepl("100", w)))
  # A bound of the moment fit inside the data.
  x <- c(rep(1, 30), 2:12, 40)
  expect_warning(johnson_fit_data(x), "at or below the fitted lower bound")
})

test_that("the bootstrap gives honest p-values, seeded", {
  set.seed(26)
  x <- rgamma(80, 3)
  a <- johnson_fit_data(x, "mle", family = "SL", bootstrap = 99, seed = 7)
  b <- johnson_fit_data(x, "mle", family = "SL", bootstrap = 99, seed = 7)
  expect_identical(a$gof, b$gof)
  expect_true(all(a$gof[c("ks_pvalue", "ad_pvalue")] > 0 &
                    a$gof[c("ks_pvalue", "ad_pvalue")] <= 1))
  # Without a seed, R's generator draws one: set.seed reproduces it.
  set.seed(1)
  c1 <- johnson_fit_data(x, "moments", bootstrap = 29)
  set.seed(1)
  c2 <- johnson_fit_data(x, "moments", bootstrap = 29)
  expect_identical(c1$bootstrap, c2$bootstrap)
  ci <- confint(a, bootstrap = 99, seed = 3)
  expect_match(attr(ci, "method"), "bootstrap, 99 resamples")
  expect_true(all(ci[, 1] < qjohnson(c(0.00135, 0.5, 0.99865), a) &
                    qjohnson(c(0.00135, 0.5, 0.99865), a) < ci[, 2]))
  # Under the null (normal samples, the normal fit), the bootstrap p-values
  # are near uniform, where those of a curve fixed in advance, applied to
  # the fitted one, are far too large.
  set.seed(27)
  p <- t(replicate(100, {
    y <- rnorm(40)
    f <- johnson_fit_data(y, "mle", family = "normal", bootstrap = 99,
                          seed = sample.int(1e6, 1))
    c(f$gof[["ks_pvalue"]], johnson_gof(f, y, fitted = FALSE)$ks_pvalue)
  }))
  expect_gt(mean(p[, 1] <= 0.2), 0.08)
  expect_lt(mean(p[, 1] <= 0.2), 0.34)
  expect_lt(mean(p[, 2] <= 0.2), 0.05)
})

test_that("the goodness of fit must be told whether the curve was fitted", {
  set.seed(28)
  x <- rnorm(50)
  curve <- johnson_curve("normal", 0, 1)
  expect_error(johnson_gof(curve, x), "fitted is missing")
  fixed <- johnson_gof(curve, x, fitted = FALSE)
  expect_equal(fixed$ks, unname(ks.test(x, "pnorm")$statistic),
               tolerance = 1e-12)
  expect_equal(fixed$ks_pvalue, ks.test(x, "pnorm", exact = FALSE)$p.value,
               tolerance = 0.05)
  expect_output(print(fixed), "fixed in advance")
  own <- johnson_gof(johnson_fit_data(x), x, fitted = TRUE)
  expect_true(is.na(own$ks_pvalue) && is.na(own$ad_pvalue))
  expect_output(print(own), "no p-value applies")
  expect_error(johnson_gof(curve, x, fitted = NA), "TRUE or FALSE")
})

test_that("arguments are checked and data faults worded", {
  x <- c(2, 3, 5, 8, 13, 21, 34)
  y <- qnorm(ppoints(20))
  cases <- list(
    list(quote(johnson_fit_data(x, "mle")), "needs family"),
    list(quote(johnson_fit_data(x, "moments", family = "SU")),
         "family applies to the likelihood fit"),
    list(quote(johnson_fit_data(x, "mle", family = "two-point")),
         "takes \"normal\", \"SL\", \"SU\" and \"SB\""),
    list(quote(johnson_fit_data(x, "moments", FALSE)),
         "exact, once the third"),
    list(quote(johnson_fit_data(x, "auto", criterion = "bic",
                                bootstrap = 99)), "least AIC"),
    list(quote(johnson_fit_data(x, "mle", bounds = c(5, 1))), "must lie below"),
    list(quote(johnson_fit_data(x, "mle", family = "SB", bounds = c(0, Inf))),
         "must be finite"),
    list(quote(johnson_fit_data(x, "mle", bounds = c(0, 10))),
         "value 5 = 13 lies on or above the upper bound 10"),
    list(quote(johnson_fit_data(c(NA, x), "mle", threshold = 4,
                                na.rm = TRUE)),
         "value 2 = 2 lies on or below the lower bound 4"),
    list(quote(johnson_fit_data(x, "mle", family = "SU", threshold = 0)),
         "threshold applies to the SL family"),
    list(quote(johnson_fit_data(x, criterion = "bic")), "criterion applies"),
    list(quote(johnson_fit_data(x, bootstrap = 2.5)), "bootstrap must be"),
    list(quote(johnson_fit_data(x, bootstrap = 5)), "at least 19"),
    list(quote(johnson_fit_data(x, seed = 1)), "seed applies"),
    list(quote(johnson_fit_data(1:4, "auto")), "at least 5"),
    list(quote(johnson_fit_data(rep(1, 9), "mle", family = "normal")),
         "equal"),
    list(quote(logLik(johnson_fit_data(y))), "needs a likelihood fit"),
    list(quote(vcov(johnson_fit(0, 1, 0, 3))), "needs a likelihood fit"),
    list(quote(confint(johnson_fit_data(y))), "needs a likelihood fit"),
    list(quote(confint(johnson_fit_data(x, "mle", family = "normal"),
                       p = 1)), "strictly between 0 and 1"))
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
})
