% SPDX-License-Identifier: MIT
\name{johnson_curve}
\alias{johnson_curve}
\title{A Johnson Curve from Known Parameters}
\description{
  Makes the \code{"johnson"} object of a curve whose family and parameters
  are known, for the same methods as a fitted curve: \code{print},
  \code{summary}, \code{coef}, \code{plot} and \code{\link{djohnson}},
  \code{\link{pjohnson}}, \code{\link{qjohnson}}, \code{\link{rjohnson}}.
}
\usage{
johnson_curve(type, gamma, delta, lambda = 1, xi = 0)
}
\arguments{
  \item{type}{the family: \code{"SL"}, \code{"SU"}, \code{"SB"},
    \code{"normal"} or \code{"two-point"} (any case), or its code 1 to 5.}
  \item{gamma, delta}{the shape parameters (\code{delta > 0}; for a
    two-point curve \code{delta} is the probability of \code{lambda}, and
    \code{gamma} may be left out).}
  \item{lambda, xi}{the scale and the location (see
    \code{\link{korvath-package}}): \code{lambda} is \eqn{\pm 1} for SL,
    positive for SU and SB, unused by the normal curve; for a two-point
    curve \code{xi} and \code{lambda} are its two values.}
}
\value{
  A \code{"johnson"} object (see \code{\link{johnson_fit}}) with
  \code{method = "parameters"}; it requests no moments, so \code{summary}
  shows the curve's own.
}
\section{Errors}{
  A parameter that is not a single finite number, an unknown family or a
  parameter set that is not a curve of the family is an error in words.
}
\seealso{\code{\link{johnson_fit}}, \code{\link{djohnson}}}
\examples{
k <- johnson_curve("SB", gamma = 0.5, delta = 1.2, lambda = 3, xi = 1)
k
summary(k)
qjohnson(c(0, 0.5, 1), k)   # the range is (1, 4)
plot(k)
try(johnson_curve("SL", 0, 1, lambda = 2))
}
\keyword{distribution}
