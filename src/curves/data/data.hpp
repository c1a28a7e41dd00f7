// SPDX-License-Identifier: MIT
// What the routines from data share: messages, the scratch copy of a sample,
// the default normal point of the percentile fit.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>

#include "curves/message.hpp"
#include "korvath_data.h"

namespace korvath::data {

// A bounded printf into a result's message (always terminated), by the
// layer's one message writer.
inline void say(char (&message)[KORVATH_MESSAGE_SIZE], const char* format, ...)
    __attribute__((format(printf, 2, 3)));
inline void say(char (&message)[KORVATH_MESSAGE_SIZE], const char* format,
                ...) {
  va_list args;
  va_start(args, format);
  curves::write_message_list(message, sizeof message, format, args);
  va_end(args);
}

// n doubles of scratch: the caller's work array, or one allocated for the
// call. ok() is false when the allocation failed.
class Scratch {
 public:
  Scratch(double* work, std::size_t n) : data_(work) {
    if (data_ == nullptr) {
      owned_.reset(new (std::nothrow) double[n == 0 ? 1 : n]);
      data_ = owned_.get();
    }
  }
  bool ok() const { return data_ != nullptr; }
  double* get() const { return data_; }

 private:
  std::unique_ptr<double[]> owned_;
  double* data_;
};

// Neumaier's compensated sum of finite terms; an infinite partial sum is
// returned as it is.
class Sum {
 public:
  void add(double v) {
    const double t = s_ + v;
    if (std::fabs(s_) >= std::fabs(v)) {
      c_ += (s_ - t) + v;
    } else {
      c_ += (v - t) + s_;
    }
    s_ = t;
  }
  double value() const { return std::isfinite(s_) ? s_ + c_ : s_; }

 private:
  double s_ = 0, c_ = 0;
};

// A curve's parameter by its index in (gamma, delta, lambda, xi), the
// order of the likelihood fits' standard errors and covariance.
inline double& parameter(korvath_curve& c, int i) {
  switch (i) {
    case 0:
      return c.gamma;
    case 1:
      return c.delta;
    case 2:
      return c.lambda;
    default:
      return c.xi;
  }
}

// Index of the first value that is not finite, or n when all are.
std::size_t first_not_finite(const double* x, std::size_t n);

// KORVATH_OK when x holds n finite values; else the status (a null pointer,
// a value that is not finite) with the message naming the fault.
int check_values(const double* x, std::size_t n,
                 char (&message)[KORVATH_MESSAGE_SIZE]);

// Sample quantiles at the probabilities p of the n values in sorted-or-not
// scratch s, which the selection reorders (midpoint rule, see
// korvath_sample_quantiles).
void quantiles_in_place(double* s, std::size_t n, const double* p, double* q,
                        std::size_t np);

// The sample quantile at p of n sorted values (midpoint rule, as
// korvath_sample_quantiles).
double sorted_quantile(const double* y, std::size_t n, double p);

// The percentile method's capability indices (Pp, Ppk, Ppl, Ppu, Ppm) of a
// continuous curve, NaN where a limit or the target (NaN for none) is
// missing, as korvath_process_capability gives them.
void capability_indices(const korvath_curve& c, double lsl, double usl,
                        double target, double out[5]);

// Resets a fit result: NaN parameters and moments, no fault of the core.
void start_fit(korvath_data_fit* out, int method);

// The values at or beyond the lower and upper end of an SL or SB curve's
// range (none for the other families); values of weight 0 (w may be null)
// are left out, as the moments leave them out.
void count_outside_range(const korvath_curve& c, const double* x,
                         const double* w, std::size_t n, std::size_t* below,
                         std::size_t* above);

// A warning in out->message when below or above is not 0.
void describe_outside(korvath_data_fit* out);

// Sorts n finite or infinite values (no NaN) into increasing order.
void sort_values(double* a, std::size_t n);

// The delta-method standard error sqrt(g' V g) of a function of a
// likelihood fit's estimated parameters with gradient g, from u_j = g_j se_j
// (the change of the function over one standard error of parameter j) and
// the correlation, so that no data-scaled number is squared
// (intervals.cpp).
double delta_method_se(const korvath_likelihood_fit& f, const double u[4]);

}  // namespace korvath::data
