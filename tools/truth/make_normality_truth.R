# SPDX-License-Identifier: MIT
# Writes tests/data/normality_truth.txt: samples with fixed seeds and the
# Anderson-Darling test of normality of each by R's nortest::ad.test (the
# statistic A^2 and its p-value), an implementation independent of the
# library's. Run from the top of the tree (Debian: r-cran-nortest; OUTFILE
# is tests/data/normality_truth.txt by default):
#   Rscript tools/truth/make_normality_truth.R [OUTFILE]
# Format: one sample per line: name, n, A^2, p-value, then the n values.
library(nortest)
args <- commandArgs(trailingOnly = TRUE)
path <- if (length(args) > 0) args[1] else "tests/data/normality_truth.txt"
set.seed(20261225)
out <- file(path, "w")
writeLines(c("# name n A2 pvalue x1 .. xn (nortest::ad.test)"), out)
samples <- list(
  normal_8 = rnorm(8), normal_20 = rnorm(20, 5, 2), normal_200 = rnorm(200),
  normal_1000 = 1e9 + rnorm(1000) * 1e-3,
  t3_50 = rt(50, 3), exp_20 = rexp(20), exp_200 = rexp(200),
  unif_30 = runif(30), unif_500 = runif(500), lnorm_100 = rlnorm(100),
  gamma_60 = rgamma(60, 4), beta_40 = rbeta(40, 2, 5),
  mix_300 = c(rnorm(200), rnorm(100, 1.5, 0.5)), ties_80 = round(rnorm(80), 1))
for (name in names(samples)) {
  x <- samples[[name]]
  # The statistic does not change with a shift, and 1e9 + small values less
  # 1e9 are exact: nortest's plain mean of the offset sample rounds by 1e-4
  # of its sd, so its statistics come from the exact shift.
  t <- ad.test(if (name == "normal_1000") x - 1e9 else x)
  writeLines(paste(name, length(x), sprintf("%.17g", t$statistic),
                   sprintf("%.17g", t$p.value),
                   paste(sprintf("%.17g", x), collapse = " ")), out)
}
close(out)
