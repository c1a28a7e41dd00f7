# SPDX-License-Identifier: MIT
# Runs the first ```r block of a README and compares what it prints with the
# block's "#>" lines (a block may end with lines whose output is not given).
#   Rscript r/readme_check.R r/README.md
file <- commandArgs(trailingOnly = TRUE)[1]
lines <- readLines(file)
start <- which(lines == "```r")[1]
end <- start + which(lines[-seq_len(start)] == "```")[1]
block <- lines[(start + 1):(end - 1)]
is_output <- grepl("^#>", block)
expected <- sub("^#> ?", "", block[is_output])
exprs <- parse(text = block[!is_output])
printed <- character(0)
for (e in exprs) {
  out <- utils::capture.output(value <- withVisible(eval(e, globalenv())))
  if (value$visible)
    out <- c(out, utils::capture.output(print(value$value)))
  printed <- c(printed, out)
}
# Trailing blanks are not part of what a reader sees.
printed <- sub(" +$", "", printed)
got <- printed[seq_along(expected)]
if (length(expected) == 0L || !identical(got, expected)) {
  cat("The README's example printed:\n", paste(printed, collapse = "\n"),
      "\n\nbut the README shows:\n", paste(expected, collapse = "\n"), "\n",
      sep = "")
  quit(status = 1)
}
cat(sprintf("the README's example ran: %d expressions, %d output lines as shown\n",
            length(exprs), length(expected)))
