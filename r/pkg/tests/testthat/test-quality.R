# SPDX-License-Identifier: MIT
# The test of normality against nortest::ad.test, the transformation to
# normality against the closed forms of its curves' normal scores and
# nortest's test of them, and process capability against the textbook
# normal formulas and a known curve's true percentage points.

built <- tryCatch(is.list(suppressWarnings(johnson_fit_data(c(1, 2, 4, 8)))),
                  error = function(e) !grepl("not part of this build",
                                             conditionMessage(e)))
skip_if_not(built, "the fit from data is not part of this build")

# The normal score of each family in closed form.
score_of <- function(curve, x) {
  g <- curve$gamma
  d <- curve$delta
  l <- curve$lambda
  xi <- curve$xi
  switch(curve$family,
         normal = g + d * (x - xi),
         SL = g + d * log(l * (x - xi)),
         SU = g + d * asinh((x - xi) / l),
         SB = g + d * log((x - xi) / (xi + l - x)))
}

sd_n <- function(v) sqrt(mean((v - mean(v))^2))

test_that("the normality test is nortest's ad.test, as an htest", {
  skip_if_not_installed("nortest")
  set.seed(11)
  samples <- list(normal_8 = rnorm(8), normal_30 = rnorm(30, 5, 2),
                  normal_500 = rnorm(500), uniform_100 = runif(100),
                  exponential_40 = rexp(40), t3_200 = rt(200, 3),
                  far_from_0 = 1e9 + rnorm(1000, 0, 1e-3),
                  lognormal_300 = rlnorm(300))
  for (name in names(samples)) {
    x <- samples[[name]]
    got <- johnson_normality(x)
    # Far from 0, nortest's plain mean of the data rounds by 1e-4 of the sd,
    # which moves its statistic by 1e-5: the truth is that of x - 1e9 (an
    # exact subtraction; the statistic does not change with a shift).
    shift <- if (name == "far_from_0") 1e9 else 0
    tolerance <- 1e-8
    want <- nortest::ad.test(x - shift)
    expect_equal(unname(got$statistic), unname(want$statistic),
                 tolerance = tolerance, label = name)
    n <- length(x)
    a_star <- got$statistic_modified[["A*"]]
    expect_equal(a_star, got$statistic[["A"]] * (1 + 0.75 / n + 2.25 / n^2),
                 tolerance = 1e-14, label = name)
    # nortest stops its formula at A* = 10 and reports 3.7e-24 beyond.
    if (a_star < 10) {
      expect_equal(got$p.value, want$p.value, tolerance = tolerance,
                   label = name)
    } else {
      expect_lte(got$p.value, 3.7e-24, label = name)
    }
    expect_equal(got$estimate, c(mean = mean(x - shift) + shift,
                                 sd = sd(x - shift)),
                 tolerance = 1e-12, label = name)
  }
  t <- johnson_normality(samples$normal_30)
  expect_s3_class(t, "htest")
  expect_identical(t$data.name, "samples$normal_30")
  expect_output(print(t), "Anderson-Darling normality test")
  expect_output(print(t), "A = [0-9.]+, p-value = ")
})

test_that("hostile data are refused with their positions, NA only on request", {
  cases <- list(
    list(x = c(1, 2, NA, 4, 5, 6, 7, 8, 9),
         error = "1 NA or NaN value .*value 3"),
    list(x = c(1, 2, 3, 4, 5, -Inf, 7, 8), error = "^value 6 is -inf"),
    list(x = c(1, 2, 3, 4, 5, 6, 7), error = "7 values.*at least 8"),
    list(x = rep(2, 20), error = "spread|equal|sd"),
    list(x = letters, error = "x must be numeric"))
  for (case in cases) {
    for (f in list(johnson_normality, johnson_transform))
      expect_error(f(case$x), case$error, label = deparse(case$x))
  }
  set.seed(12)
  x <- rnorm(40)
  y <- x
  y[c(2, 30)] <- c(NA, NaN)
  expect_identical(johnson_normality(y, na.rm = TRUE)$p.value,
                   johnson_normality(x[-c(2, 30)])$p.value)
  tr <- johnson_transform(y, na.rm = TRUE)
  expect_identical(tr$na_removed, 2L)
  expect_identical(tr$p_after, johnson_transform(x[-c(2, 30)])$p_after)
  # The position counts in the x given, with the NA still in it.
  expect_error(johnson_transform(c(NA, 1:8, Inf), na.rm = TRUE),
               "^value 10 is inf")
})

test_that("the transformation is the candidate nortest passes best", {
  skip_if_not_installed("nortest")
  set.seed(13)
  x <- rlnorm(250, 1, 0.6)
  tr <- johnson_transform(x, table = TRUE)
  expect_s3_class(tr, "johnson_transform")
  expect_s3_class(tr$curve, "johnson")
  # The transformed data are the closed-form normal scores of the curve.
  expect_equal(predict(tr), score_of(tr$curve, x), tolerance = 1e-12)
  new <- c(a = 1, b = 2.5, c = 40)
  expect_equal(predict(tr, new), score_of(tr$curve, new), tolerance = 1e-12)
  expect_named(predict(tr, new), names(new))
  expect_equal(tr$p_before, nortest::ad.test(x)$p.value, tolerance = 1e-8)
  expect_equal(tr$p_after, nortest::ad.test(predict(tr))$p.value,
               tolerance = 1e-8)
  expect_true(tr$adequate && tr$needed)
  # The grid 0.25 to 1.25 by 0.01, each valid row's p-value nortest's of
  # its curve's scores, the best of them kept.
  t <- tr$table
  expect_s3_class(t, "data.frame")
  expect_equal(t$z, seq(0.25, 1.25, by = 0.01), tolerance = 1e-12)
  expect_identical(tr$candidates, 101)
  expect_identical(tr$valid, as.double(sum(t$valid)))
  expect_true(all(is.nan(t$p.value[!t$valid])))
  best <- which.max(replace(t$p.value, !t$valid, -1))
  expect_identical(t$z[best], tr$z)
  expect_identical(t$p.value[best], tr$p_after)
  for (i in which(t$valid)[c(1, 10, 25)]) {
    row <- johnson_curve(t$family[i], t$gamma[i], t$delta[i], t$lambda[i],
                         t$xi[i])
    expect_equal(t$p.value[i], nortest::ad.test(score_of(row, x))$p.value,
                 tolerance = 1e-8, label = sprintf("z = %g", t$z[i]))
  }
  # An invalid row's curve puts a bound inside the data.
  for (i in which(!t$valid & !is.na(t$family))[1:3]) {
    row <- johnson_curve(t$family[i], t$gamma[i], t$delta[i], t$lambda[i],
                         t$xi[i])
    expect_false(all(is.finite(suppressWarnings(score_of(row, x)))))
  }
  expect_output(print(tr), "after: A\\^2 = .*adequate")
})

test_that("no transformation needed, none adequate, none valid", {
  set.seed(14)
  normal <- johnson_transform(rnorm(200, 10, 2))
  expect_false(normal$needed)
  expect_true(normal$adequate)
  expect_output(print(normal), "no transformation needed")
  bimodal <- c(rnorm(150, 0, 1), rnorm(150, 7, 1))
  tr <- johnson_transform(bimodal)
  expect_false(tr$adequate)
  expect_true(tr$needed)
  expect_lt(tr$p_after, 0.10)
  expect_s3_class(tr$curve, "johnson")
  expect_match(tr$message, "no adequate transformation")
  # A stricter or looser criterion moves only the verdict.
  loose <- johnson_transform(bimodal, criterion = tr$p_after / 2)
  expect_true(loose$adequate)
  expect_identical(loose$p_after, tr$p_after)
  # Ties at the outer quantiles give no valid curve at all.
  tied <- johnson_transform(c(0, rep(1, 98), 2), table = TRUE)
  expect_null(tied$curve)
  expect_identical(tied$valid, 0)
  expect_false(tied$adequate)
  expect_match(tied$message, "no transformation")
  expect_error(predict(tied), "no transformation")
  expect_output(print(tied), "none of the 101 grid points")
  # One point of the grid, or a grid of its own.
  expect_identical(johnson_transform(bimodal, z = c(0.5, 0.5, 0.1))$candidates,
                   1)
  expect_identical(johnson_transform(bimodal, z = c(0.3, 1.5, 0.1))$candidates,
                   13)
})

test_that("the transformation's arguments are checked", {
  x <- qnorm(ppoints(50))
  for (bad in list(0, 1, -0.1, NA, c(0.1, 0.2), "0.1"))
    expect_error(johnson_transform(x, criterion = bad), "criterion must be",
                 label = deparse(bad))
  for (bad in list(c(0, 0, 0), c(0.25, 1.25), c(-1, 1, 0.1), c(NA, 1, 0.1)))
    expect_error(johnson_transform(x, z = bad), "z must be the grid",
                 label = deparse(bad))
  expect_error(johnson_transform(x, z = c(0.5, 2, 0.1)), "3 z_to <= 5")
  expect_error(johnson_transform(x, z = c(0.5, 0.4, 0.1)), "z_from <= z_to")
  expect_error(johnson_transform(x, z = c(0.25, 1.25, 1e-6)),
               "at most 100000")
  expect_error(johnson_transform(x, table = NA), "table must be TRUE or FALSE")
})

test_that("capability of a normal fit is the textbook Pp, Ppk and Ppm", {
  set.seed(15)
  x <- rnorm(400, 20, 1.5)
  lsl <- 16
  usl <- 25
  target <- 20.5
  cap <- johnson_capability(x, lsl, usl, target, curve = "mle",
                            family = "normal")
  mu <- mean(x)
  s <- sd_n(x)
  n <- length(x)
  want <- c(Pp = (usl - lsl) / (6 * s), Ppk = min(usl - mu, mu - lsl) / (3 * s),
            Ppl = (mu - lsl) / (3 * s), Ppu = (usl - mu) / (3 * s),
            Ppm = (usl - lsl) / (6 * sqrt(s^2 + (mu - target)^2)))
  expect_equal(cap$indices["percentiles", ], want, tolerance = 1e-10)
  # On the transformed scale the scores (x - mu) / s have sd sqrt(n / (n - 1)).
  expect_equal(cap$indices["transformed", 1:4],
               want[1:4] * sqrt((n - 1) / n), tolerance = 1e-10)
  expect_true(is.na(cap$indices["transformed", "Ppm"]))
  expect_equal(cap$ppm["expected", ],
               c(below = 1e6 * pnorm(lsl, mu, s),
                 above = 1e6 * pnorm(usl, mu, s, lower.tail = FALSE),
                 outside = 1e6 * (pnorm(lsl, mu, s) +
                                    pnorm(usl, mu, s, lower.tail = FALSE))),
               tolerance = 1e-10)
  expect_equal(cap$ppm["observed", ],
               c(below = 1e6 * mean(x < lsl), above = 1e6 * mean(x > usl),
                 outside = 1e6 * mean(x < lsl | x > usl)))
  expect_equal(unname(cap$points), mu + s * c(-3, 0, 3), tolerance = 1e-12)
  # The delta method's intervals of mu + z s for the normal fit: var =
  # s^2 (1 + z^2 / 2) / n, in closed form.
  half <- qnorm(0.975) * s * sqrt((1 + c(9, 0, 9) / 2) / n)
  expect_equal(unname(cap$intervals[, 2]), unname(cap$points) - half,
               tolerance = 1e-7)
  expect_equal(unname(cap$intervals[, 3]), unname(cap$points) + half,
               tolerance = 1e-7)
  # The indices' intervals: Bissell's large-sample standard errors (n for
  # n - 1, as the likelihood's variance has).
  pp <- cap$indices["percentiles", "Pp"]
  ppu <- cap$indices["percentiles", "Ppu"]
  z <- qnorm(0.975)
  expect_equal(unname(diff(cap$index_intervals["Pp", ])) / (2 * z),
               pp / sqrt(2 * n), tolerance = 1e-6)
  expect_equal(unname(diff(cap$index_intervals["Ppu", ])) / (2 * z),
               sqrt(1 / (9 * n) + ppu^2 / (2 * n)), tolerance = 1e-6)
  expect_output(print(cap), "intervals of the percentile method's indices")
  # One-sided: the indices of the missing side are NA.
  upper <- johnson_capability(x, usl = usl, curve = "mle", family = "normal")
  expect_identical(is.na(upper$indices["percentiles", ]),
                   c(Pp = TRUE, Ppk = FALSE, Ppl = TRUE, Ppu = FALSE,
                     Ppm = TRUE))
  expect_equal(upper$indices["percentiles", "Ppk"], unname(want["Ppu"]),
               tolerance = 1e-10)
  expect_identical(upper$ppm["expected", "below"], 0)
})

test_that("capability of a known curve rests on its true percentage points", {
  cases <- list(
    list(curve = johnson_curve("SU", -1.2, 1.8, 2, 10), lsl = 6, usl = 30),
    list(curve = johnson_curve("SL", 0.4, 1.3, 1, 2), lsl = 2.3, usl = 12),
    list(curve = johnson_curve("SB", 0.5, 0.9, 8, 1), lsl = 1.4, usl = 8.5))
  set.seed(16)
  for (case in cases) {
    k <- case$curve
    inverse <- switch(k$family,
                      SU = function(z) {
                        k$xi + k$lambda * sinh((z - k$gamma) / k$delta)
                      },
                      SL = function(z) k$xi + exp((z - k$gamma) / k$delta),
                      SB = function(z) {
                        e <- exp((z - k$gamma) / k$delta)
                        k$xi + k$lambda * e / (1 + e)
                      })
    points <- inverse(c(-3, 0, 3))
    x <- rjohnson(500, k)
    cap <- johnson_capability(x, case$lsl, case$usl, curve = k)
    expect_equal(unname(cap$points), points, tolerance = 1e-12,
                 label = k$family)
    expect_equal(cap$indices["percentiles", c("Pp", "Ppl", "Ppu")],
                 c(Pp = (case$usl - case$lsl) / (points[3] - points[1]),
                   Ppl = (points[2] - case$lsl) / (points[2] - points[1]),
                   Ppu = (case$usl - points[2]) / (points[3] - points[2])),
                 tolerance = 1e-12, label = k$family)
    zl <- score_of(k, case$lsl)
    zu <- score_of(k, case$usl)
    expect_equal(unname(cap$ppm["expected", c("below", "above")]),
                 1e6 * c(pnorm(zl), pnorm(zu, lower.tail = FALSE)),
                 tolerance = 1e-10, label = k$family)
    z <- score_of(k, x)
    expect_equal(cap$indices["transformed", "Pp"],
                 (zu - zl) / (6 * sd(z)), tolerance = 1e-10, label = k$family)
    expect_match(cap$why, "the curve given")
    expect_null(cap$intervals)
  }
  # Parts per billion keep their digits: an upper limit far in the tail.
  su <- cases[[1]]$curve
  far <- johnson_capability(rjohnson(100, su), usl = 1e4, curve = su)
  expect_equal(far$ppm["expected", "above"],
               1e6 * pnorm(score_of(su, 1e4), lower.tail = FALSE),
               tolerance = 1e-10)
  expect_gt(far$ppm["expected", "above"], 0)
})

test_that("capability picks its curve and says why", {
  set.seed(17)
  x <- rlnorm(300, 1, 0.4)
  cap <- johnson_capability(x, lsl = 0.8, usl = 9, target = 3)
  tr <- johnson_transform(x)
  expect_identical(coef(cap$curve), coef(tr$curve))
  expect_s3_class(cap$transformation, "johnson_transform")
  expect_match(cap$why, "transformation to normality")
  expect_null(cap$intervals)
  # No adequate transformation: the likelihood fit of least AIC, with the
  # intervals of its percentage points.
  bimodal <- c(rnorm(150, 0, 1), rnorm(150, 7, 1))
  fallback <- johnson_capability(bimodal, lsl = -4, usl = 11)
  expect_identical(coef(fallback$curve),
                   coef(johnson_fit_data(bimodal, method = "auto")))
  expect_match(fallback$why, "least AIC, as no transformation is adequate")
  expect_identical(dim(fallback$intervals), c(3L, 3L))
  for (method in c("moments", "percentiles", "auto")) {
    cap <- johnson_capability(x, lsl = 0.8, usl = 9, curve = method)
    expect_identical(coef(cap$curve),
                     coef(johnson_fit_data(x, method = method)),
                     label = method)
  }
  sl <- johnson_capability(x, usl = 9, curve = "mle", family = "SL")
  expect_identical(sl$curve$family, "SL")
  expect_error(johnson_capability(x, usl = 9, curve = "mle"), "needs family")
  expect_error(johnson_capability(x, usl = 9, family = "SL"),
               "family applies to the fits")
  expect_error(johnson_capability(x, usl = 9, curve = "best"),
               "curve must be")
  # Data that pass the normality test are rated by the normal curve with
  # their mean and sd (n - 1): the textbook indices.
  set.seed(19)
  y <- rnorm(200, 10, 0.5)
  ok <- johnson_capability(y, lsl = 8.5, usl = 11.8)
  expect_match(ok$why, "pass the normality test")
  expect_equal(unname(ok$indices["percentiles", "Pp"]),
               (11.8 - 8.5) / (6 * sd(y)), tolerance = 1e-10)
  expect_equal(unname(ok$indices["percentiles", "Ppk"]),
               min(11.8 - mean(y), mean(y) - 8.5) / (3 * sd(y)),
               tolerance = 1e-10)
  expect_identical(coef(johnson_capability(y, lsl = 8.5, usl = 11.8,
                                           curve = "normal")$curve),
                   coef(ok$curve))
  expect_warning(forced <- johnson_capability(bimodal, lsl = -4, usl = 11,
                                              curve = "transform"),
                 "not adequate")
  expect_match(forced$why, "transformation to normality")
})

test_that("the bootstrap gives the indices' intervals for the transformation", {
  set.seed(21)
  x <- 10 + rlnorm(300, 0, 0.5)
  cap <- johnson_capability(x, lsl = 10.2, usl = 14, target = 11,
                            bootstrap = 99, seed = 4)
  expect_match(cap$why, "transformation to normality")
  expect_identical(rownames(cap$index_intervals),
                   c("Pp", "Ppk", "Ppl", "Ppu", "Ppm"))
  est <- cap$indices["percentiles", ]
  expect_true(all(cap$index_intervals[, "lower"] < est))
  expect_true(all(cap$index_intervals[, "upper"] > est))
  again <- johnson_capability(x, lsl = 10.2, usl = 14, target = 11,
                              bootstrap = 99, seed = 4)
  expect_identical(again$index_intervals, cap$index_intervals)
  expect_output(print(cap), "parametric bootstrap, 99 resamples")
  expect_error(johnson_capability(x, usl = 14, bootstrap = 5), "at least 19")
  expect_error(johnson_capability(x, usl = 14, bootstrap = 99,
                                  curve = johnson_fit_data(x)),
               "refits the curve as it was found")
})

test_that("capability refuses hostile limits and data", {
  set.seed(18)
  x <- rnorm(60, 5, 1)
  normal <- johnson_curve("normal", -5, 1)
  cases <- list(
    list(lsl = 6, usl = 6, error = "lsl = 6 is not below usl = 6"),
    list(lsl = 7, usl = 3, error = "lsl = 7 is not below usl = 3"),
    list(lsl = NA, usl = NA, error = "both missing"),
    list(lsl = NA, usl = NA, target = 5, error = "both missing"),
    list(lsl = -Inf, usl = 8, error = "finite numbers"),
    list(lsl = "1", usl = 8, error = "lsl must be one number"),
    list(lsl = c(1, 2), usl = 8, error = "lsl must be one number"))
  for (case in cases) {
    target <- if (is.null(case$target)) NA else case$target
    expect_error(johnson_capability(x, case$lsl, case$usl, target,
                                    curve = normal),
                 case$error, label = deparse(case[1:2]))
  }
  expect_error(johnson_capability(c(x[1:3], NA, x[5:60]), 1, 9),
               "value 4\\).*na.rm = TRUE")
  with_na <- johnson_capability(c(x[1:3], NA, x[5:60]), 1, 9, curve = normal,
                                na.rm = TRUE)
  expect_identical(with_na$count, 59)
  expect_error(johnson_capability(x[1:7], 1, 9),
               "7 values.*at least 8.*curve = \"moments\"")
  expect_s3_class(johnson_capability(x[1:7], 1, 9, curve = "moments"),
                  "johnson_capability")
  expect_error(johnson_capability(x[1], 1, 9, curve = normal),
               "at least two")
  expect_error(johnson_capability(x, 1, 9, curve = johnson_curve(
    "two-point", delta = 0.5, lambda = 1, xi = 0)), "two-point")
  # Limits outside the data: nothing observed, the curve's tails expected.
  wide <- johnson_capability(x, -10, 20, curve = normal)
  expect_identical(unname(wide$ppm["observed", ]), c(0, 0, 0))
  expect_equal(wide$ppm["expected", "below"], 1e6 * pnorm(-15),
               tolerance = 1e-10)
  # Data beyond the range of an SB curve: the transformed scale is
  # undefined, which a warning says.
  sb <- johnson_curve("SB", 0, 1, 4, 3)
  expect_warning(beyond <- johnson_capability(x, 3.5, 6.5, curve = sb),
                 "beyond the curve's range")
  expect_true(all(is.na(beyond$indices["transformed", ])))
  expect_false(anyNA(beyond$indices["percentiles", 1:4]))
})

test_that("the plots draw the probability plots and the limits", {
  set.seed(19)
  x <- rlnorm(200, 1, 0.5)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  tr <- johnson_transform(x)
  expect_identical(plot(tr), tr)
  expect_identical(graphics::par("mfrow"), c(1L, 1L))
  tied <- johnson_transform(c(0, rep(1, 98), 2))
  expect_no_error(plot(tied))
  cap <- johnson_capability(x, lsl = 0.5, usl = 12, target = 3)
  expect_identical(plot(cap), cap)
  # The limits lie inside the plot's x range even far beyond the data.
  plot(johnson_capability(x, lsl = -20, usl = 40))
  usr <- graphics::par("usr")
  expect_true(usr[1] < -20 && usr[2] > 40)
  expect_output(print(cap), "Nonconforming, parts per million")
})
