// SPDX-License-Identifier: MIT
// What the korvath command's subcommands share: the exit codes, the walk
// over a subcommand's arguments, the usage errors, and the printing of a
// curve, its percentage points and the exact fit's outcome.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format.hpp"
#include "korvath_curves.h"
#include "read_data.hpp"

namespace korvath::cli {

// Exit codes.
enum : int {
  exit_ok = 0,
  exit_no_curve = 1,  // the moments or data admit no curve
  exit_usage = 2,     // a bad command line
  exit_data = 3,      // the data cannot be read or are not usable
  exit_plot = 4,      // the picture cannot be drawn
  exit_inexact = 5,   // the exact fit did not converge
};

// The exit codes of korvath fit and korvath data, for their help texts.
extern const char* const exit_codes;

// The help texts of the subcommands ('korvath help COMMAND').
extern const char* const fit_help;
extern const char* const data_help;

// The subcommands, on their arguments (those after the command's word);
// each returns the exit code.
int command_fit(int argc, char** argv);
int command_data(int argc, char** argv);

// Reports a usage error of 'korvath COMMAND' (command "" for korvath
// itself) on standard error and returns exit_usage.
int usage_error(const char* command, const std::string& what);

inline bool is_help(std::string_view a) { return a == "--help" || a == "-h"; }

// The walk over a subcommand's arguments, as every subcommand reads them:
// an option's value follows it or follows '=' (--column=NAME), a "--" ends
// the options (every argument after it is a FILE), and an argument that
// does not start with '-', or is "-" itself, is a FILE.
class Arguments {
 public:
  Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Moves to the next argument (past a first "--"); false after the last.
  bool next() {
    while (++i_ < argc_) {
      arg_ = argv_[i_];
      if (!only_files_ && arg_ == "--") {
        only_files_ = true;
        continue;
      }
      const std::size_t eq = arg_.find('=');
      joined_ =
          !only_files_ && arg_.rfind("--", 0) == 0 && eq != std::string::npos;
      name_ = joined_ ? arg_.substr(0, eq) : arg_;
      joined_value_ = joined_ ? arg_.substr(eq + 1) : std::string();
      if (operand()) name_.clear();
      return true;
    }
    return false;
  }
  // The argument as given.
  const std::string& arg() const { return arg_; }
  // A FILE rather than an option.
  bool operand() const {
    return only_files_ || arg_.size() < 2 || arg_[0] != '-';
  }
  // The option's name, without "=VALUE"; "" for a FILE.
  const std::string& option() const { return name_; }
  // Whether the option came as NAME=VALUE.
  bool joined() const { return joined_; }
  // The option's value: after '=', or the next argument (false when there
  // is none).
  bool value(std::string* v) {
    if (joined_) {
      *v = joined_value_;
      return true;
    }
    if (i_ + 1 >= argc_) return false;
    *v = argv_[++i_];
    return true;
  }
  // The position in argv, for readers that take the arguments themselves.
  int* index() { return &i_; }
  int argc() const { return argc_; }
  char** argv() const { return argv_; }

  // What every subcommand does with an argument none of its own options
  // took: a FILE (one only) into *file, an option of reading the data
  // (read_option) into *read, else an unknown option. Returns false with
  // the problem for the usage error.
  bool rest(std::string* file, bool* have_file, ReadOptions* read,
            std::string* problem) {
    if (operand()) {
      if (*have_file) {
        *problem = "one FILE only; '" + printable(arg_) + "' is a second";
        return false;
      }
      *file = arg_;
      *have_file = true;
      return true;
    }
    const auto take = [this](std::string* v) { return value(v); };
    if (read_option(name_, joined_, take, read, problem)) {
      return problem->empty();
    }
    *problem = "unknown option '" + printable(arg_) + "'";
    return false;
  }

 private:
  int argc_;
  char** argv_;
  int i_ = -1;
  bool only_files_ = false, joined_ = false;
  std::string arg_, name_, joined_value_;
};

// --digits N: a whole number from 1 to 17.
bool parse_digits(const std::string& v, int* digits);

// The family's label, from the curve layer's table of families.
const char* family_name(int family);

std::string moments_text(const korvath_moments& m, const Style& style);

// The curve, its moments and, for SL, SB and two-point curves, where its
// values lie.
void print_curve(const korvath_curve& c, const Style& style);

// The percentage points a quality engineer reads: the 3-sigma tails
// (0.135 % and 99.865 %), the usual tolerance points and the quartiles.
constexpr double percent[] = {0.135, 1, 5, 25, 50, 75, 95, 99, 99.865};
constexpr std::size_t points = sizeof percent / sizeof percent[0];

// The curve's percentage points (NaN where it has none).
void curve_points(const korvath_curve& c, double* x);

// The normal curve's percentage points.
void normal_points(double mean, double sd, double* x);

// A table of percentage points, one column for each named array, the
// columns as wide as their widest value.
void print_points(
    const std::vector<std::pair<const char*, const double*>>& cols,
    const Style& style);

// The line that says how the exact fit ended.
std::string exact_text(bool converged, int iterations, double max_error);

// A warning when doubles near the mean lie so far apart, compared with the
// sd, that the curve's values are visibly rounded to them.
void warn_resolution(double mean, double sd, const Style& style);

// The warning of an exact fit that did not converge, on standard error.
void warn_inexact(const char* command, double max_error);

// Which moment fit: the exact one unless --core; --exact is the default's
// name, kept for scripts written when the core's fit was the default.
struct FitChoice {
  bool core = false;
  bool exact = false;
  int digits = 6;
};

// Reads --core, --exact and --digits N at argv[*i]; returns 1 when taken, 0
// when the argument is none of them, -1 after a usage error (in *code).
int fit_option(const char* command, int argc, char** argv, int* i,
               FitChoice* choice, int* code);

}  // namespace korvath::cli
