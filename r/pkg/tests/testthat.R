library(testthat)
library(korvath)

test_check("korvath")
