// SPDX-License-Identifier: MIT
//
// What the JavaScript host needs beside the curve layer's C functions, in
// the same WebAssembly module: the layout of the result structures as the
// compiler placed them (so that JavaScript reads fields by name, never by
// offsets written down twice), and the command's reader of a column of
// numbers from a file, called on a file placed in the module's memory file
// system. Nothing here computes what the curve layer computes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cli/read_data.hpp"
#include "korvath_curves.h"
#include "korvath_data.h"

// A column read from a file: the values (count of them), the missing values
// skipped, the column's number (from 1), its label, the delimiter and
// decimal mark found, and on failure the reader's fault (1 the choice of
// column, 2 the file) with its message.
struct korvath_js_column {
  double* values;
  std::size_t count;
  std::size_t missing;
  std::int32_t number;
  std::int32_t fault;
  std::int32_t delimiter;
  std::int32_t decimal;
  const char* label;
  const char* error;
};

namespace {

// One structure's fields as JSON: [name, offset, type, count], the type
// "i32", "f64", "size" (an unsigned size_t), "char" (a terminated string of
// count bytes) or the name of another structure; a pointer is a "size" (an
// address in the module's memory).
class layout {
 public:
  void start(const char* name, std::size_t size) {
    if (!first_struct_) text_ += "},";
    first_struct_ = false;
    first_field_ = true;
    text_ += "\"" + std::string(name) + "\":{\"size\":" + std::to_string(size) +
             ",\"fields\":[";
  }
  void field(const char* name, std::size_t offset, const char* type,
             std::size_t count) {
    if (!first_field_) text_ += ",";
    first_field_ = false;
    text_ += "[\"" + std::string(name) + "\"," + std::to_string(offset) +
             ",\"" + type + "\"," + std::to_string(count) + "]";
  }
  void end_struct() { text_ += "]"; }
  std::string finish() { return "{" + text_ + "}}"; }

 private:
  std::string text_;
  bool first_struct_ = true, first_field_ = true;
};

std::string describe() {
  layout l;
#define KORVATH_STRUCT(S) l.start(#S, sizeof(S))
#define KORVATH_FIELD(S, f, type, count) \
  l.field(#f, offsetof(S, f), type, count)
#define KORVATH_END() l.end_struct()
  KORVATH_STRUCT(korvath_curve);
  KORVATH_FIELD(korvath_curve, family, "i32", 1);
  KORVATH_FIELD(korvath_curve, gamma, "f64", 1);
  KORVATH_FIELD(korvath_curve, delta, "f64", 1);
  KORVATH_FIELD(korvath_curve, lambda, "f64", 1);
  KORVATH_FIELD(korvath_curve, xi, "f64", 1);
  KORVATH_END();
  KORVATH_STRUCT(korvath_moments);
  KORVATH_FIELD(korvath_moments, mean, "f64", 1);
  KORVATH_FIELD(korvath_moments, sd, "f64", 1);
  KORVATH_FIELD(korvath_moments, skew, "f64", 1);
  KORVATH_FIELD(korvath_moments, kurt, "f64", 1);
  KORVATH_END();
  KORVATH_STRUCT(korvath_fitted);
  KORVATH_FIELD(korvath_fitted, curve, "korvath_curve", 1);
  KORVATH_FIELD(korvath_fitted, status, "i32", 1);
  KORVATH_FIELD(korvath_fitted, core_fault, "i32", 1);
  KORVATH_FIELD(korvath_fitted, argument, "i32", 1);
  KORVATH_FIELD(korvath_fitted, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_exact);
  KORVATH_FIELD(korvath_exact, fit, "korvath_fitted", 1);
  KORVATH_FIELD(korvath_exact, converged, "i32", 1);
  KORVATH_FIELD(korvath_exact, iterations, "i32", 1);
  KORVATH_FIELD(korvath_exact, max_error, "f64", 1);
  KORVATH_END();
  KORVATH_STRUCT(korvath_sample);
  KORVATH_FIELD(korvath_sample, moments, "korvath_moments", 1);
  KORVATH_FIELD(korvath_sample, count, "f64", 1);
  KORVATH_FIELD(korvath_sample, min, "f64", 1);
  KORVATH_FIELD(korvath_sample, max, "f64", 1);
  KORVATH_FIELD(korvath_sample, estimator, "i32", 1);
  KORVATH_FIELD(korvath_sample, status, "i32", 1);
  KORVATH_FIELD(korvath_sample, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_data_fit);
  KORVATH_FIELD(korvath_data_fit, curve, "korvath_curve", 1);
  KORVATH_FIELD(korvath_data_fit, status, "i32", 1);
  KORVATH_FIELD(korvath_data_fit, method, "i32", 1);
  KORVATH_FIELD(korvath_data_fit, core_fault, "i32", 1);
  KORVATH_FIELD(korvath_data_fit, converged, "i32", 1);
  KORVATH_FIELD(korvath_data_fit, iterations, "i32", 1);
  KORVATH_FIELD(korvath_data_fit, max_error, "f64", 1);
  KORVATH_FIELD(korvath_data_fit, sample, "korvath_sample", 1);
  KORVATH_FIELD(korvath_data_fit, z, "f64", 1);
  KORVATH_FIELD(korvath_data_fit, quantiles, "f64", 4);
  KORVATH_FIELD(korvath_data_fit, ratio, "f64", 1);
  KORVATH_FIELD(korvath_data_fit, below, "size", 1);
  KORVATH_FIELD(korvath_data_fit, above, "size", 1);
  KORVATH_FIELD(korvath_data_fit, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_likelihood_fit);
  KORVATH_FIELD(korvath_likelihood_fit, fit, "korvath_data_fit", 1);
  KORVATH_FIELD(korvath_likelihood_fit, log_likelihood, "f64", 1);
  KORVATH_FIELD(korvath_likelihood_fit, aic, "f64", 1);
  KORVATH_FIELD(korvath_likelihood_fit, bic, "f64", 1);
  KORVATH_FIELD(korvath_likelihood_fit, parameters, "i32", 1);
  KORVATH_FIELD(korvath_likelihood_fit, estimator, "i32", 1);
  KORVATH_FIELD(korvath_likelihood_fit, iterations, "i32", 1);
  KORVATH_FIELD(korvath_likelihood_fit, estimated, "i32", 4);
  KORVATH_FIELD(korvath_likelihood_fit, standard_error, "f64", 4);
  KORVATH_FIELD(korvath_likelihood_fit, covariance, "f64", 16);
  KORVATH_FIELD(korvath_likelihood_fit, correlation, "f64", 16);
  KORVATH_END();
  KORVATH_STRUCT(korvath_candidate);
  KORVATH_FIELD(korvath_candidate, curve, "korvath_curve", 1);
  KORVATH_FIELD(korvath_candidate, method, "i32", 1);
  KORVATH_FIELD(korvath_candidate, exact, "i32", 1);
  KORVATH_FIELD(korvath_candidate, estimator, "i32", 1);
  KORVATH_FIELD(korvath_candidate, status, "i32", 1);
  KORVATH_FIELD(korvath_candidate, parameters, "i32", 1);
  KORVATH_FIELD(korvath_candidate, log_likelihood, "f64", 1);
  KORVATH_FIELD(korvath_candidate, aic, "f64", 1);
  KORVATH_FIELD(korvath_candidate, bic, "f64", 1);
  KORVATH_FIELD(korvath_candidate, ks, "f64", 1);
  KORVATH_FIELD(korvath_candidate, ad, "f64", 1);
  KORVATH_FIELD(korvath_candidate, below, "size", 1);
  KORVATH_FIELD(korvath_candidate, above, "size", 1);
  KORVATH_FIELD(korvath_candidate, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_choice);
  KORVATH_FIELD(korvath_choice, criterion, "i32", 1);
  KORVATH_FIELD(korvath_choice, chosen, "i32", 1);
  KORVATH_FIELD(korvath_choice, rows, "i32", 1);
  KORVATH_FIELD(korvath_choice, table, "korvath_candidate",
                KORVATH_CHOICE_ROWS);
  KORVATH_FIELD(korvath_choice, best, "korvath_likelihood_fit", 1);
  KORVATH_FIELD(korvath_choice, status, "i32", 1);
  KORVATH_FIELD(korvath_choice, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_gof);
  KORVATH_FIELD(korvath_gof, count, "f64", 1);
  KORVATH_FIELD(korvath_gof, ks, "f64", 1);
  KORVATH_FIELD(korvath_gof, ks_pvalue, "f64", 1);
  KORVATH_FIELD(korvath_gof, ad, "f64", 1);
  KORVATH_FIELD(korvath_gof, ad_pvalue, "f64", 1);
  KORVATH_FIELD(korvath_gof, below, "size", 1);
  KORVATH_FIELD(korvath_gof, above, "size", 1);
  KORVATH_FIELD(korvath_gof, status, "i32", 1);
  KORVATH_FIELD(korvath_gof, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_capability);
  KORVATH_FIELD(korvath_capability, lsl, "f64", 1);
  KORVATH_FIELD(korvath_capability, usl, "f64", 1);
  KORVATH_FIELD(korvath_capability, target, "f64", 1);
  KORVATH_FIELD(korvath_capability, x_lower, "f64", 1);
  KORVATH_FIELD(korvath_capability, x_median, "f64", 1);
  KORVATH_FIELD(korvath_capability, x_upper, "f64", 1);
  KORVATH_FIELD(korvath_capability, pp, "f64", 1);
  KORVATH_FIELD(korvath_capability, ppk, "f64", 1);
  KORVATH_FIELD(korvath_capability, ppl, "f64", 1);
  KORVATH_FIELD(korvath_capability, ppu, "f64", 1);
  KORVATH_FIELD(korvath_capability, ppm, "f64", 1);
  KORVATH_FIELD(korvath_capability, z_lsl, "f64", 1);
  KORVATH_FIELD(korvath_capability, z_usl, "f64", 1);
  KORVATH_FIELD(korvath_capability, score_mean, "f64", 1);
  KORVATH_FIELD(korvath_capability, score_sd, "f64", 1);
  KORVATH_FIELD(korvath_capability, t_pp, "f64", 1);
  KORVATH_FIELD(korvath_capability, t_ppk, "f64", 1);
  KORVATH_FIELD(korvath_capability, t_ppl, "f64", 1);
  KORVATH_FIELD(korvath_capability, t_ppu, "f64", 1);
  KORVATH_FIELD(korvath_capability, ppm_below, "f64", 1);
  KORVATH_FIELD(korvath_capability, ppm_above, "f64", 1);
  KORVATH_FIELD(korvath_capability, ppm_outside, "f64", 1);
  KORVATH_FIELD(korvath_capability, observed_below, "f64", 1);
  KORVATH_FIELD(korvath_capability, observed_above, "f64", 1);
  KORVATH_FIELD(korvath_capability, observed_outside, "f64", 1);
  KORVATH_FIELD(korvath_capability, count, "f64", 1);
  KORVATH_FIELD(korvath_capability, status, "i32", 1);
  KORVATH_FIELD(korvath_capability, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_normality);
  KORVATH_FIELD(korvath_normality, count, "f64", 1);
  KORVATH_FIELD(korvath_normality, mean, "f64", 1);
  KORVATH_FIELD(korvath_normality, sd, "f64", 1);
  KORVATH_FIELD(korvath_normality, ad, "f64", 1);
  KORVATH_FIELD(korvath_normality, ad_modified, "f64", 1);
  KORVATH_FIELD(korvath_normality, pvalue, "f64", 1);
  KORVATH_FIELD(korvath_normality, status, "i32", 1);
  KORVATH_FIELD(korvath_normality, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_picture);
  KORVATH_FIELD(korvath_picture, bins, "size", 1);
  KORVATH_FIELD(korvath_picture, edges, "f64", KORVATH_PICTURE_BINS + 1);
  KORVATH_FIELD(korvath_picture, counts, "f64", KORVATH_PICTURE_BINS);
  KORVATH_FIELD(korvath_picture, grid, "f64", KORVATH_PICTURE_GRID);
  KORVATH_FIELD(korvath_picture, density, "f64", KORVATH_PICTURE_GRID);
  KORVATH_FIELD(korvath_picture, points, "size", 1);
  KORVATH_FIELD(korvath_picture, expected, "f64", KORVATH_PICTURE_POINTS);
  KORVATH_FIELD(korvath_picture, scores, "f64", KORVATH_PICTURE_POINTS);
  KORVATH_FIELD(korvath_picture, below, "size", 1);
  KORVATH_FIELD(korvath_picture, above, "size", 1);
  KORVATH_FIELD(korvath_picture, lower, "f64", 1);
  KORVATH_FIELD(korvath_picture, upper, "f64", 1);
  KORVATH_FIELD(korvath_picture, message, "char", KORVATH_MESSAGE_SIZE);
  KORVATH_END();
  KORVATH_STRUCT(korvath_js_column);
  KORVATH_FIELD(korvath_js_column, values, "size", 1);
  KORVATH_FIELD(korvath_js_column, count, "size", 1);
  KORVATH_FIELD(korvath_js_column, missing, "size", 1);
  KORVATH_FIELD(korvath_js_column, number, "i32", 1);
  KORVATH_FIELD(korvath_js_column, fault, "i32", 1);
  KORVATH_FIELD(korvath_js_column, delimiter, "i32", 1);
  KORVATH_FIELD(korvath_js_column, decimal, "i32", 1);
  KORVATH_FIELD(korvath_js_column, label, "size", 1);
  KORVATH_FIELD(korvath_js_column, error, "size", 1);
  KORVATH_END();
#undef KORVATH_STRUCT
#undef KORVATH_FIELD
#undef KORVATH_END
  return l.finish();
}

}  // namespace

namespace {

struct column_holder {
  korvath_js_column view{};
  korvath::cli::DataColumn column;
  std::string error;
};

}  // namespace

extern "C" {

// The layout of the result structures, a JSON object (a static string).
__attribute__((used, visibility("default"))) const char* korvath_js_layout(
    void) {
  static const std::string text = describe();
  return text.c_str();
}

// The column of numbers in the file at path, read as the korvath command
// reads it: column by number (from 1) or, when name is not empty, by the
// header's name (given: the caller chose it); delimiter ',', ';', '\t', ' '
// or 0 (from the file); decimal '.', ',' or 0; skip_missing nonzero to skip
// missing values. NULL when out of memory; else free the result with
// korvath_js_column_free.
__attribute__((used, visibility("default"))) korvath_js_column*
korvath_js_read_column(const char* path, std::int32_t number, const char* name,
                       std::int32_t given, std::int32_t delimiter,
                       std::int32_t decimal, std::int32_t skip_missing) {
  auto* h = new (std::nothrow) column_holder;
  if (h == nullptr || path == nullptr) {
    delete h;
    return nullptr;
  }
  try {
    korvath::cli::ReadOptions options;
    options.column.number = number > 0 ? number : 1;
    options.column.name = name != nullptr ? name : "";
    options.column.given = given != 0;
    options.delimiter = static_cast<char>(delimiter);
    options.decimal = static_cast<char>(decimal);
    options.skip_missing = skip_missing != 0;
    const korvath::cli::ReadFault fault =
        korvath::cli::read_column(path, options, &h->column, &h->error);
    h->view.fault = static_cast<std::int32_t>(fault);
  } catch (const std::bad_alloc&) {
    h->column = korvath::cli::DataColumn{};
    h->error = "not enough memory to read the file";
    h->view.fault = static_cast<std::int32_t>(korvath::cli::ReadFault::data);
  }
  h->view.values = h->column.values.data();
  h->view.count = h->column.values.size();
  h->view.missing = h->column.missing;
  h->view.number = h->column.number;
  h->view.delimiter = static_cast<unsigned char>(h->column.delimiter);
  h->view.decimal = static_cast<unsigned char>(h->column.decimal);
  h->view.label = h->column.label.c_str();
  h->view.error = h->error.c_str();
  return &h->view;
}

__attribute__((used, visibility("default"))) void korvath_js_column_free(
    korvath_js_column* c) {
  // view is the holder's first member: the holder starts where it does.
  delete reinterpret_cast<column_holder*>(c);
}

}  // extern "C"
