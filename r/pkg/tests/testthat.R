# SPDX-License-Identifier: MIT
library(testthat)
library(korvath)

test_check("korvath")
